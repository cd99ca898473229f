#!/usr/bin/env python3
"""Writes the formula training corpus: LaTeX documents that mix prose,
inline and display formulas and lines that look like formulas but are not
(rows of numbers, dates, numbered headings, reference lists).

Every display formula is set in the colour rgb(0, 0, 0.004) and every inline
formula in rgb(0, 0.004, 0): black to the eye, and the truth the training
tools read back from each glyph's fill colour. The documents vary in size
(10, 11, 12 pt), columns (one or two), faces (Computer Modern, Times,
Palatino) and in whether word spaces are drawn as glyphs: pdfTeX draws
none, many other producers draw them in the text font. A spaced document
asks pdfTeX for its fake spaces and for uncompressed output, and
draw-spaces.py then draws those spaces in the text font.

    make-corpus.py [--out DIR]

writes DIR/doc-000.tex ... and the two small documents of the smoke run,
DIR/smoke-a.tex and DIR/smoke-b.tex (Computer Modern, two pages each). The
seed is fixed: the same script writes the same files.
"""

import argparse
import os
import random

SEED = 20240528
DOCUMENTS = 120

# ---------------------------------------------------------------------------
# Vocabulary
# ---------------------------------------------------------------------------

NOUNS = """
method model system result value function analysis process structure
measure sample signal network estimate problem solution theory approach
algorithm parameter boundary region surface layer field flow density energy
pressure temperature rate error variance distribution sequence series matrix
vector operator space set graph node edge path cost weight limit bound order
degree term factor ratio level state phase mode frequency response input
output data experiment test case study observation condition property
relation effect change growth loss gain range scale section figure table
equation constraint interval domain kernel basis component element point
material sensor device circuit protocol channel channelling framework design
""".split()

VERBS = """
shows gives yields follows depends holds remains increases decreases
converges grows satisfies describes defines determines reduces improves
extends implies requires provides suggests indicates measures controls
""".split()

ADJECTIVES = """
small large linear nonlinear stable unstable finite infinite local global
uniform random discrete continuous smooth simple complex optimal standard
general special typical positive negative upper lower first second final
previous following main direct inverse total partial average critical
""".split()

ADVERBS = """
clearly roughly strictly directly easily quickly slowly often rarely
usually mostly nearly only also then thus hence moreover however
""".split()

CONNECTIVES = [
    "In this case", "As a result", "For this reason", "In practice",
    "On the other hand", "In the following", "Throughout the paper",
    "By construction", "In contrast", "For example", "In particular",
    "Under these conditions", "At the same time", "To this end",
]

SURNAMES = """
Abel Baker Carter Dalton Evans Fischer Garcia Hansen Ito Jensen Kumar Lopez
Meyer Novak Olsen Petrov Quinn Rossi Schmidt Tanaka Ueda Vogel Walsh Young
Zhang Moreau Keller Brandt Silva Costa Haas Lindqvist
""".split()

JOURNALS = [
    "Journal of Applied Analysis", "Annals of Computation", "Numerical Methods Review",
    "Proceedings of the Society for Modelling", "Transactions on Signal Design",
    "Letters in Structural Theory", "Quarterly of Discrete Systems",
]

MONTHS = """January February March April May June July August September
October November December""".split()

HEADINGS = [
    "Introduction", "Related work", "Background", "Preliminaries", "The model",
    "Method", "Analysis", "Main results", "Results", "Experiments", "Discussion",
    "Numerical examples", "Implementation", "Error bounds", "Stability",
    "Conclusion", "Proofs", "Setup", "Data", "Limitations", "Extensions",
]

# ---------------------------------------------------------------------------
# Formulas
# ---------------------------------------------------------------------------

LATIN = list("abcdefghkmnpqrstuvwxyz") + list("ABCFGHKLMNPQRSTUVWXYZ")
GREEK = [r"\alpha", r"\beta", r"\gamma", r"\delta", r"\epsilon", r"\theta",
         r"\lambda", r"\mu", r"\nu", r"\xi", r"\pi", r"\rho", r"\sigma",
         r"\tau", r"\phi", r"\omega", r"\Gamma", r"\Delta", r"\Lambda",
         r"\Sigma", r"\Phi", r"\Omega"]
FUNCTIONS = [r"\sin", r"\cos", r"\tan", r"\log", r"\ln", r"\exp", r"\max",
             r"\min", r"\det", r"\sup", r"\inf"]
RELATIONS = ["=", "=", "=", r"\le", r"\ge", "<", ">", r"\approx", r"\neq",
             r"\equiv", r"\sim", r"\propto"]
OPERATORS = ["+", "+", "-", "-", r"\cdot", r"\times", r"\pm"]
INDICES = list("ijknm") + ["i+1", "k-1", "0", "1", "2", "ij", "n+1", "t"]


class Formulas:
    """Random LaTeX math of many shapes, from short symbols to blocks."""

    def __init__(self, rnd):
        self.r = rnd

    def var(self):
        r = self.r
        v = r.choice(LATIN) if r.random() < 0.7 else r.choice(GREEK)
        p = r.random()
        if p < 0.25:
            v += "_{%s}" % r.choice(INDICES)
        elif p < 0.35:
            v += "^{%s}" % r.choice(["2", "3", "n", "k", "*", r"\prime", "-1", "T"])
        elif p < 0.42:
            v += "_{%s}^{%s}" % (r.choice(INDICES), r.choice(["2", "n", "*"]))
        elif p < 0.47:
            v = r"\hat{%s}" % v if r.random() < 0.5 else r"\bar{%s}" % v
        return v

    def number(self):
        r = self.r
        p = r.random()
        if p < 0.5:
            return str(r.randint(0, 9))
        if p < 0.8:
            return str(r.randint(10, 999))
        return "%d.%d" % (r.randint(0, 99), r.randint(0, 99))

    def atom(self, depth):
        r = self.r
        p = r.random()
        if p < 0.45 or depth <= 0:
            return self.var() if r.random() < 0.8 else self.number()
        if p < 0.55:
            return r"%s(%s)" % (r.choice(FUNCTIONS + ["f", "g", "h", "u", "F"]), self.expr(depth - 1, 2))
        if p < 0.65:
            return r"\frac{%s}{%s}" % (self.expr(depth - 1, 2), self.expr(depth - 1, 2))
        if p < 0.72:
            return r"\sqrt{%s}" % self.expr(depth - 1, 2)
        if p < 0.82:
            return r"\left(%s\right)" % self.expr(depth - 1, 3) + (
                "^{%s}" % r.choice(["2", "n", "-1", "1/2"]) if r.random() < 0.4 else "")
        if p < 0.88:
            return r"|%s|" % self.expr(depth - 1, 2)
        return r"%s^{%s}" % (r.choice(["e", "2", "x", r"\lambda"]), self.expr(depth - 1, 2))

    def expr(self, depth, terms):
        r = self.r
        n = r.randint(1, max(1, terms))
        out = self.atom(depth)
        for _ in range(n - 1):
            out += " %s %s" % (r.choice(OPERATORS), self.atom(depth))
        return out

    def bigop(self, depth):
        r = self.r
        i = r.choice(["i", "k", "j", "n"])
        lower = "%s=%s" % (i, r.choice(["0", "1", "2"]))
        upper = r.choice(["n", "N", "m", r"\infty", "K", "n-1"])
        op = r.choice([r"\sum", r"\sum", r"\prod", r"\int", r"\int", r"\oint", r"\bigcup"])
        if op in (r"\int", r"\oint"):
            a, b = r.choice([("0", "1"), ("0", r"\infty"), ("-\\infty", r"\infty"), ("a", "b"), ("0", "T")])
            body = self.expr(depth - 1, 2)
            return r"%s_{%s}^{%s} %s \, d%s" % (op, a, b, body, r.choice(list("xtsu")))
        return r"%s_{%s}^{%s} %s" % (op, lower, upper, self.expr(depth - 1, 2))

    def relation(self, depth, terms):
        r = self.r
        lhs = self.expr(max(0, depth - 1), 2) if r.random() < 0.6 else self.var()
        rhs = self.bigop(depth) if r.random() < 0.35 else self.expr(depth, terms)
        out = "%s %s %s" % (lhs, r.choice(RELATIONS), rhs)
        if r.random() < 0.2:
            out += " %s %s" % (r.choice(RELATIONS), self.expr(depth - 1, 2))
        return out

    def matrix(self):
        r = self.r
        rows, cols = r.randint(2, 3), r.randint(2, 3)
        cells = [" & ".join(self.atom(0) for _ in range(cols)) for _ in range(rows)]
        env = r.choice(["pmatrix", "bmatrix", "vmatrix"])
        return r"\begin{%s} %s \end{%s}" % (env, r" \\ ".join(cells), env)

    def cases(self):
        r = self.r
        n = r.randint(2, 3)
        rows = []
        for k in range(n):
            cond = r.choice([r"\text{if } %s > 0" % self.var(), r"\text{if } %s \le %s" % (self.var(), self.number()),
                             r"\text{otherwise}", "%s < %s" % (self.var(), self.var()), r"\text{for } k \ge 1"])
            rows.append("%s & %s" % (self.expr(1, 2), cond))
        return r"%s = \begin{cases} %s \end{cases}" % (self.var(), r" \\ ".join(rows))

    def inline(self):
        """A formula as a sentence carries it."""
        r = self.r
        p = r.random()
        if p < 0.3:
            return self.var()
        if p < 0.4:
            return self.number() if r.random() < 0.5 else "%s = %s" % (self.var(), self.number())
        if p < 0.65:
            return "%s %s %s" % (self.var(), r.choice(RELATIONS), self.expr(0, 2))
        if p < 0.75:
            return self.expr(1, 2)
        if p < 0.82:
            return r"%s \in %s" % (self.var(), r.choice([r"\mathbb{R}", r"[0,1]", "A", r"\{1,\dots,n\}",
                                                         r"\mathbb{N}", r"\Omega"]))
        if p < 0.88:
            return r"O(%s)" % r.choice([r"n \log n", "n^2", "1", r"\epsilon^{-1}", "h^2"])
        if p < 0.94:
            return r"\sum_{%s=1}^{n} %s" % (r.choice("ik"), self.var())
        return r"%s(%s)" % (r.choice(FUNCTIONS + ["f", "g"]), self.var())


# ---------------------------------------------------------------------------
# Prose
# ---------------------------------------------------------------------------

class Writer:
    def __init__(self, rnd, narrow):
        self.r = rnd
        self.f = Formulas(rnd)
        # Two columns leave a display formula less room.
        self.narrow = narrow

    def words(self, n):
        r = self.r
        out = []
        for _ in range(n):
            p = r.random()
            if p < 0.45:
                out.append(r.choice(NOUNS))
            elif p < 0.6:
                out.append(r.choice(ADJECTIVES))
            elif p < 0.7:
                out.append(r.choice(VERBS))
            elif p < 0.76:
                out.append(r.choice(ADVERBS))
            else:
                out.append(r.choice(["the", "a", "of", "in", "and", "to", "for", "with", "is", "on", "by",
                                     "that", "this", "we", "are", "as", "at", "from"]))
        return out

    def number_phrase(self):
        r = self.r
        p = r.random()
        if p < 0.25:
            return "in %d" % r.randint(1950, 2023)
        if p < 0.45:
            return "%d %s" % (r.randint(2, 500), r.choice(NOUNS) + "s")
        if p < 0.6:
            return r"%d.%d\,\%%" % (r.randint(1, 99), r.randint(0, 9))
        if p < 0.75:
            return "[%d]" % r.randint(1, 40) if r.random() < 0.7 else "[%d, %d]" % (r.randint(1, 20), r.randint(21, 40))
        if p < 0.85:
            return "on %d %s %d" % (r.randint(1, 28), r.choice(MONTHS), r.randint(1980, 2023))
        if p < 0.93:
            return "Section %d.%d" % (r.randint(1, 6), r.randint(1, 5))
        return "pages %d--%d" % (r.randint(1, 200), r.randint(201, 400))

    def inline_formula(self):
        return r"\im{%s}" % self.f.inline()

    def sentence(self, formula_rate):
        """A sentence with numbers, citations and inline formulas."""
        r = self.r
        parts = []
        if r.random() < 0.25:
            parts.append(r.choice(CONNECTIVES) + ",")
        n = r.randint(6, 18)
        for w in self.words(n):
            parts.append(w)
            p = r.random()
            if p < formula_rate:
                # Formulas after a colon, in a list or in brackets as well as
                # in the run of the text.
                q = r.random()
                if q < 0.5:
                    parts.append(self.inline_formula())
                elif q < 0.65:
                    parts.append(self.inline_formula() + ",")
                elif q < 0.75:
                    parts[-1] += ":"
                    parts.append(self.inline_formula())
                elif q < 0.85:
                    parts.append("(%s)" % self.inline_formula())
                else:
                    parts.append("%s, %s and %s" % (self.inline_formula(), self.inline_formula(),
                                                   self.inline_formula()))
            elif p < formula_rate + 0.06:
                parts.append(self.number_phrase())
            elif p < formula_rate + 0.08:
                parts[-1] += ","
        text = " ".join(parts).rstrip(",:")
        text = text[0].upper() + text[1:]
        return text + r.choice([".", ".", ".", ".", ";", "."])

    def paragraph(self, formula_rate):
        return " ".join(self.sentence(formula_rate) for _ in range(self.r.randint(2, 6)))

    def display(self):
        """A display formula of one of many shapes, in its colour."""
        r = self.r
        f = self.f
        terms = 2 if self.narrow else 3
        depth = 1 if self.narrow else 2
        p = r.random()
        if p < 0.25:
            body = r"\begin{equation} %s \end{equation}" % f.relation(depth, terms)
        elif p < 0.4:
            body = r"\[ %s \]" % f.relation(depth, terms)
        elif p < 0.55:
            rows = [r"%s &%s %s" % (f.var() if i == 0 else "", r.choice(RELATIONS), f.expr(depth, terms))
                    for i in range(r.randint(2, 4))]
            env = r.choice(["align", "align*"])
            body = r"\begin{%s} %s \end{%s}" % (env, r" \\ ".join(rows), env)
        elif p < 0.7:
            body = r"\begin{equation} %s = %s \end{equation}" % (f.var(), f.bigop(depth))
        elif p < 0.8:
            body = r"\begin{equation} %s = \frac{%s}{%s} \end{equation}" % (
                f.var(), f.expr(depth, terms), f.expr(depth, 2))
        elif p < 0.9:
            body = r"\[ %s = %s %s \]" % (r.choice(["A", "M", r"\Sigma", "J"]), f.matrix(),
                                          f.matrix() if r.random() < 0.3 and not self.narrow else "")
        else:
            body = r"\begin{equation} %s \end{equation}" % f.cases()
        return r"{\color{kobdisplay}%s}" % body

    def heading(self, level, used):
        r = self.r
        name = r.choice([h for h in HEADINGS if h not in used] or HEADINGS)
        used.append(name)
        return r"\%s{%s}" % ("section" if level == 0 else "subsection", name)

    def number_table(self):
        """Rows of numbers: digits everywhere and no formula."""
        r = self.r
        cols = r.randint(3, 3 if self.narrow else 5)
        head = " & ".join([r.choice(NOUNS).capitalize()] + [str(r.randint(1990, 2023)) for _ in range(cols - 1)])
        rows = [head]
        for _ in range(r.randint(3, 7)):
            cells = [r.choice(NOUNS)] + ["%d.%d" % (r.randint(0, 999), r.randint(0, 99)) for _ in range(cols - 1)]
            rows.append(" & ".join(cells))
        caption = " ".join(self.words(r.randint(4, 9)))
        return "\n".join([
            r"\begin{table}[h]", r"\centering",
            r"\begin{tabular}{l%s}" % ("r" * (cols - 1)), r"\hline",
            (r" \\" + "\n").join(rows) + r" \\", r"\hline", r"\end{tabular}",
            r"\caption{%s.}" % caption.capitalize(), r"\end{table}"])

    def item_list(self, formula_rate):
        r = self.r
        env = r.choice(["itemize", "enumerate"])
        items = [r"\item " + self.sentence(formula_rate) for _ in range(r.randint(2, 5))]
        return "\n".join([r"\begin{%s}" % env] + items + [r"\end{%s}" % env])

    def references(self):
        r = self.r
        items = []
        for k in range(r.randint(5, 12)):
            authors = " and ".join("%s. %s" % (r.choice("ABCDEFGHJKLMNPRST"), r.choice(SURNAMES))
                                   for _ in range(r.randint(1, 3)))
            title = " ".join(self.words(r.randint(3, 8))).capitalize()
            year = r.randint(1960, 2023)
            vol, issue = r.randint(1, 120), r.randint(1, 12)
            first = r.randint(1, 900)
            items.append(r"\bibitem{r%d} %s. %s. \emph{%s}, %d(%d):%d--%d, %d." % (
                k, authors, title, r.choice(JOURNALS), vol, issue, first, first + r.randint(5, 40), year))
        return "\n".join([r"\begin{thebibliography}{99}"] + items + [r"\end{thebibliography}"])


# ---------------------------------------------------------------------------
# Documents
# ---------------------------------------------------------------------------

# The item mark from the maths fonts: the text bullet of Computer Modern
# comes from a font that texlive-latex-base has only as a bitmap.
PREAMBLE_COLOURS = r"""\usepackage{color}
\definecolor{kobdisplay}{rgb}{0,0,0.004}
\definecolor{kobinline}{rgb}{0,0.004,0}
\newcommand{\im}[1]{{\color{kobinline}$#1$}}
\renewcommand{\labelitemi}{$\bullet$}
"""

FACES = {"cm": "", "times": r"\usepackage{mathptmx}" + "\n", "palatino": r"\usepackage{mathpazo}" + "\n"}


def document(rnd, size, columns, face, spaces, sections, small=False):
    w = Writer(rnd, columns == 2)
    options = ["%dpt" % size, "a4paper" if rnd.random() < 0.5 else "letterpaper"]
    if columns == 2:
        options.append("twocolumn")
    margin = rnd.choice(["2cm", "2.5cm", "3cm"]) if columns == 2 else rnd.choice(["2.5cm", "3cm", "3.5cm"])
    out = [r"\documentclass[%s]{article}" % ",".join(options),
           r"\usepackage{amsmath,amssymb}",
           r"\usepackage[margin=%s]{geometry}" % margin,
           FACES[face] + PREAMBLE_COLOURS]
    if spaces:
        # Word spaces drawn as glyphs, as many PDF producers draw them
        # (draw-spaces.py moves them into the text font).
        out.append(r"\pdfinterwordspaceon\pdfcompresslevel=0 \pdfobjcompresslevel=0")
    out.append(r"\begin{document}")
    title = " ".join(w.words(rnd.randint(3, 7))).capitalize()
    author = " and ".join("%s. %s" % (rnd.choice("ABCDEFGHJKLMNPRST"), rnd.choice(SURNAMES))
                          for _ in range(rnd.randint(1, 3)))
    out += [r"\title{%s}" % title, r"\author{%s}" % author,
            r"\date{%d %s %d}" % (rnd.randint(1, 28), rnd.choice(MONTHS), rnd.randint(1990, 2023)),
            r"\maketitle"]
    if not small:
        out += [r"\begin{abstract}", w.paragraph(0.03), r"\end{abstract}"]
    used = []
    for s in range(sections):
        out.append(w.heading(0, used))
        for sub in range(1 if small else rnd.randint(0, 2) + 1):
            if sub > 0:
                out.append(w.heading(1, used))
            for _ in range(rnd.randint(1, 2) if small else rnd.randint(2, 4)):
                rate = rnd.choice([0.0, 0.02, 0.05, 0.08, 0.12])
                para = w.paragraph(rate)
                p = rnd.random()
                # The small documents have a display in every paragraph.
                if p < 0.5 or small:
                    # A display in the run of a paragraph, the text going on
                    # after it.
                    para += "\n" + w.display() + "\n" + w.sentence(rate)
                    if rnd.random() < 0.3:
                        para += "\n" + w.display() + "\n" + w.sentence(rate)
                elif p < 0.6 and not small:
                    para += "\n\n" + w.item_list(rate)
                elif p < 0.68 and not small:
                    para += "\n\n" + w.number_table()
                out.append(para + "\n")
    out.append(w.references())
    out.append(r"\end{document}")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rnd = random.Random(SEED)
    for k in range(DOCUMENTS):
        size = rnd.choice([10, 11, 12])
        columns = rnd.choice([1, 1, 2])
        face = rnd.choice(["cm", "times", "palatino"])
        spaces = rnd.random() < 0.35
        text = document(rnd, size, columns, face, spaces, rnd.randint(2, 5))
        with open(os.path.join(args.out, "doc-%03d.tex" % k), "w", encoding="ascii") as f:
            f.write(text)
    # The smoke run's two documents: Computer Modern only, which the
    # texlive-latex-base package alone typesets.
    # The smoke run typesets these two alone, without draw-spaces.py.
    for name, size, spaces in (("smoke-a", 10, False), ("smoke-b", 11, False)):
        text = document(random.Random("%d-%s" % (SEED, name)), size, 1, "cm", spaces, 2, small=True)
        with open(os.path.join(args.out, name + ".tex"), "w", encoding="ascii") as f:
            f.write(text)


if __name__ == "__main__":
    main()
