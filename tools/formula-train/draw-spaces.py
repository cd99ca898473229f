#!/usr/bin/env python3
"""Draws the word spaces of the corpus's spaced documents in their text font.

pdfTeX draws no glyph for a word space. With \\pdfinterwordspaceon it draws
one, but in a font of its own ("DummySpace") at 1 pt, which no other
producer does: such a space is a tiny glyph of another font and size, and
the word features that measure the spread of sizes and heights in a word
would learn that. Producers that draw their spaces (groff, office suites)
draw them in the font and size of the text around them, and so does this
script: every

    /Fd 1 Tf( )Tj           (Fd the DummySpace font)

becomes

    W Tw( )Tj 0 Tw

so the space is code 32 of the font in use, at its size, advancing by the
word spacing W (a quarter of the size); the text that follows is placed by
its own Td, as before. The documents are written uncompressed
(\\pdfcompresslevel=0, \\pdfobjcompresslevel=0), so the content streams are
plain text; the file is written again with its stream lengths and its
cross-reference table made anew.

    draw-spaces.py FILE.pdf ...

rewrites each file that draws DummySpace glyphs in place and leaves the
others alone.
"""

import re
import sys

OBJECT = re.compile(rb"(\d+) 0 obj\n")
STREAM = re.compile(rb"stream\r?\n")
DIRECT_LENGTH = re.compile(rb"/Length (\d+)(?!\d)(?! \d+ 0 R)")
FONT_SWITCH = re.compile(rb"/(F\d+) ([\d.]+) Tf(\( \)Tj)?")


def read_objects(data):
    """The file's objects in order: [number, dictionary bytes, stream or None]."""
    objects = []
    pos = 0
    while True:
        m = OBJECT.search(data, pos)
        if not m:
            return objects
        start = m.end()
        end = data.index(b"endobj", start)
        s = STREAM.search(data, start)
        if s and s.start() < end:
            head = data[start:s.start()]
            length = int(DIRECT_LENGTH.search(head).group(1))
            body = data[s.end():s.end() + length]
            end = data.index(b"endobj", s.end() + length)
            objects.append([int(m.group(1)), head, body])
        else:
            objects.append([int(m.group(1)), data[start:end], None])
        pos = end + len(b"endobj")


def dummy_font_names(objects):
    """The resource names under which pages use the DummySpace font."""
    fonts = {o[0] for o in objects
             if o[2] is None and b"/Type /Font\n" in o[1] and b"DummySpace" in o[1]}
    names = set()
    for o in objects:
        for name, ref in re.findall(rb"/(F\d+) (\d+) 0 R", o[1]):
            if int(ref) in fonts:
                names.add(name)
    return names


def draw_spaces(stream, dummies):
    """The content stream with its fake spaces drawn in the font in use."""
    parts = []
    last = 0
    size = None
    count = 0
    for m in FONT_SWITCH.finditer(stream):
        if m.group(1) not in dummies:
            size = float(m.group(2))
        elif m.group(3) and size is not None:
            parts.append(stream[last:m.start()])
            parts.append(b" %.3f Tw( )Tj 0 Tw " % (size / 4))
            last = m.end()
            count += 1
    parts.append(stream[last:])
    return b"".join(parts), count


def write_pdf(head, objects, trailer):
    out = bytearray(head)
    offsets = {}
    for number, dictionary, body in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number
        if body is None:
            out += dictionary + b"endobj\n"
        else:
            dictionary = DIRECT_LENGTH.sub(b"/Length %d" % len(body), dictionary, count=1)
            out += dictionary + b"stream\n" + body + b"\nendstream\nendobj\n"
    size = max(offsets) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n" + trailer + b"\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def respace(path):
    with open(path, "rb") as f:
        data = f.read()
    objects = read_objects(data)
    dummies = dummy_font_names(objects)
    if not dummies:
        return 0
    total = 0
    for o in objects:
        # Page contents only: no font programs, images or other streams.
        if o[2] is not None and not re.search(rb"/Type|/Subtype|/Length1", o[1]):
            o[2], count = draw_spaces(o[2], dummies)
            total += count
    # The header is the version line and the binary comment after it.
    head = data[:data.index(b"\n", data.index(b"\n") + 1) + 1]
    trailer = re.search(rb"trailer\n(<<.*?>>)\n", data, re.S).group(1)
    with open(path, "wb") as f:
        f.write(write_pdf(head, objects, trailer))
    return total


def main():
    for path in sys.argv[1:]:
        respace(path)


if __name__ == "__main__":
    main()
