// Line and word features of formula detection.
//
// Two line features look at the Delaunay graph of the line's characters
// (punctuation left out). Ordinary text gives a chain of flat edges between
// neighbours; a formula with fractions, limits or scripts gives steep ones:
//
//      a b c d e            x   2
//      o-o-o-o-o            o---o          feature 11: the mean angle
//                            \ /              of the edges, 0 to 90
//      mean angle ~0          o  y         feature 13: the number of
//                                             ordinary words
//
// An edge that passes through a third character's box is dropped first:
// it jumps over that character. Feature 13 then keeps only the edges that
// join two characters of one word (near for their widths, one style,
// neither an operator nor a bracket); each connected group of them is a
// word, and the distinct words longer than two characters that are neither
// function names nor numbers are counted.
//
// The other features are measures of boxes, gaps, sizes and character
// classes, listed where they are computed.
#include "formula/Features.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <set>

#include "algo/DisjointSet.h"
#include "algo/Geometry.h"
#include "analysis/Regex.h"
#include "analysis/text/PatternCatalogue.h"
#include "formula/FormulaParams.h"
#include "formula/FormulaRecords.h"
#include "model/FontTable.h"
#include "model/PageContent.h"

namespace {

// An equation number such as (3), (2.1) or （4a） at the end of a line.
const CQEVRegex g_reEquationNumber =
    CompilePattern(L"([(\uFF08])([[:digit:]]*\\.)?[[:digit:]]*([A-Za-z])?([)\uFF09])$");

const double kPi = 3.1415926536;

double Width(const QEVRect& r)
{
    return std::fabs(r.right - r.left);
}

double Height(const QEVRect& r)
{
    return std::fabs(r.top - r.bottom);
}

double CentreX(const QEVRect& r)
{
    return (r.left + r.right) / 2;
}

double CentreY(const QEVRect& r)
{
    return (r.top + r.bottom) / 2;
}

// (n sum x^2 - (sum x)^2) / n^2: the spread of the values.
template <class Value>
double Variance(size_t n, Value value)
{
    double dSum = 0.0, dSquares = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const double x = value(k);
        dSum += x;
        dSquares += x * x;
    }
    const double dn = static_cast<double>(n);
    return (dn * dSquares - dSum * dSum) / (dn * dn);
}

// Two texts are the same when both are there and equal unit by unit.
bool SameName(const wchar_t* a, const wchar_t* b)
{
    return a && b && std::wcscmp(a, b) == 0;
}

// The chars of the line that are not punctuation, in record order.
std::vector<PageObj> KeptChars(const FormulaLineRecord& line)
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    std::vector<PageObj> kept;
    kept.reserve(line.chars.size());
    for (const PageObj& c : line.chars) {
        if (!params.m_punctuation.Contains(FirstCode(c.pContent)))
            kept.push_back(c);
    }
    return kept;
}

double MeanEdgeAngle(const std::vector<PageObj>& chars, const std::vector<DelaunayEdge>& edges)
{
    if (edges.empty())
        return 0.0;
    const std::vector<QEVRect> boxes = BoxesOf(chars);
    double dSum = 0.0;
    for (const DelaunayEdge& e : edges) {
        const QEVRect& a = boxes[e.nFirst];
        const QEVRect& b = boxes[e.nSecond];
        const double dx = std::fabs(CentreX(a) - CentreX(b));
        const double dy = std::fabs(CentreY(a) - CentreY(b));
        dSum += std::atan2(dy, dx) * 180.0 / kPi;
    }
    return dSum / static_cast<double>(edges.size());
}

}  // namespace

void CQEVLineFeatures::Calculate(const CQEVFeaturesCalculator& calculator, const FormulaLineRecord& line)
{
    calculator.CalcLineFeatures(line, &m_values);
}

void CQEVWordFeatures::Calculate(const CQEVFeaturesCalculator& calculator, const FormulaWordRecord& word)
{
    calculator.CalcWordFeatures(word, &m_values);
}

void CQEVFeaturesCalculator::CalcLineFeatures(const FormulaLineRecord& line,
                                              std::vector<double>* pValues) const
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    const QEVRect& P = m_page.typePageBox;
    const QEVRect& B = line.box;
    const double W = std::fabs(P.right - P.left);
    const double m = m_page.dModalLineGap;
    const double dMainMetric = m_page.pMainFont ? m_page.pMainFont->dSize2 : 0.0;
    const std::vector<PageObj>& chars = line.chars;
    const double n = static_cast<double>(chars.size());

    std::vector<double>& v = *pValues;
    v.clear();
    v.reserve(13);
    // 1 to 3: the line's centre and edges against the type page.
    v.push_back(std::fabs((P.left + P.right) / 2 - (B.left + B.right) / 2) / W);
    v.push_back(std::fabs(B.left - P.left) / W);
    v.push_back(std::fabs(B.right - P.right) / W);
    // 4, 5: the gaps to the neighbours in modal gaps.
    v.push_back(std::fabs(m) < 1e-6 ? 1.0 : line.dGapToPrev / m);
    v.push_back(std::fabs(m) < 1e-6 ? 1.0 : line.dGapToNext / m);
    // 6: the height in main font sizes.
    v.push_back(std::fabs(dMainMetric) < 1e-6 ? 1.0 : Height(B) / dMainMetric);
    // 7, 8, 10, 12 from one pass over the chars.
    double dInk = 0.0, dSizes = 0.0, dSizeSquares = 0.0, dCentres = 0.0, dCentreSquares = 0.0;
    double dSymbols = 0.0;
    for (const PageObj& c : chars) {
        const QEVRect& r = *c.pContent->GetBox();
        dInk += Width(r) * Height(r);
        const double s = GlyphSize(c);
        dSizes += s;
        dSizeSquares += s * s;
        const double cy = CentreY(r);
        dCentres += cy;
        dCentreSquares += cy * cy;
        const uint16_t code = FirstCode(c.pContent);
        if (params.m_bigOperators.Contains(code) || params.m_operators.Contains(code) ||
            params.m_brackets.Contains(code))
            dSymbols += 1.0;
    }
    // 7: how much of the box the chars fill.
    v.push_back(dInk / (Width(B) * Height(B)));
    // 8: the spread of the font sizes, in dominant sizes squared.
    const double D = n * dSizeSquares - dSizes * dSizes;
    const FontStyle* pDominant = GetDominantFontStyle(line);
    v.push_back(std::fabs(D) < 1e-6 || !pDominant ? 0.0 : D / (pDominant->dSize * pDominant->dSize));
    // 9: an equation number at the end. The number ends with a closing
    // bracket: a text without one needs no search.
    const bool bClosed = line.strText.find_first_of(L")\uFF09") != std::wstring::npos;
    v.push_back(bClosed && Search(line.strText, g_reEquationNumber) ? 1.0 : 0.0);
    // 10: the spread of the chars' vertical centres against the height.
    v.push_back((dCentreSquares / n - (dCentres / n) * (dCentres / n)) / Height(B));
    // 11: the mean angle of the Delaunay edges between the kept chars.
    const std::vector<PageObj> kept = KeptChars(line);
    std::vector<DelaunayEdge> edges;
    BuildDelaunayEdges(kept, &edges);
    FilterCrossedEdges(kept, &edges);
    v.push_back(MeanEdgeAngle(kept, edges));
    // 12: the share of big operators, operators and brackets, in percent.
    v.push_back(100.0 * dSymbols / n);
    // 13: the distinct ordinary words of more than two chars.
    std::vector<std::wstring> words;
    GroupGlyphsIntoWords(kept, &edges, &words);
    DropNamesAndNumbers(&words);
    std::set<std::wstring> distinct;
    for (std::wstring& w : words) {
        if (w.size() > 2)
            distinct.insert(std::move(w));
    }
    v.push_back(static_cast<double>(distinct.size()));
}

void CQEVFeaturesCalculator::CalcWordFeatures(const FormulaWordRecord& word,
                                              std::vector<double>* pValues) const
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    const std::vector<PageObj>& chars = word.chars;
    const size_t n = chars.size();
    auto box = [&chars](size_t k) -> const QEVRect& { return *chars[k].pContent->GetBox(); };

    std::vector<double>& v = *pValues;
    // 1 to 4: the spread of the second size metrics, baselines, widths and
    // heights.
    v.push_back(Variance(n, [&](size_t k) {
        const FontStyle* pStyle = GlyphStyle(chars[k]);
        return pStyle ? pStyle->dSize2 : 0.0;
    }));
    v.push_back(Variance(n, [&](size_t k) {
        return static_cast<const CQEVPageChar*>(chars[k].pContent)->GetBaseLine();
    }));
    v.push_back(Variance(n, [&](size_t k) { return Width(box(k)); }));
    v.push_back(Variance(n, [&](size_t k) { return Height(box(k)); }));
    // 5: the spread of the gaps between neighbours.
    if (n <= 1) {
        v.push_back(0.0);
    } else {
        double dGaps = 0.0, dSquares = 0.0;
        for (size_t k = 1; k < n; ++k) {
            const double g = box(k).left - box(k - 1).right;
            dGaps += g;
            dSquares += g * g;
        }
        const double dm = static_cast<double>(n - 1);
        v.push_back((dm * dSquares - dGaps * dGaps) / (dm * dm));
    }
    // 6, 7: the entropy and the share of ASCII letters.
    size_t nLetters = 0;
    bool bSymbol = false;
    for (const PageObj& c : chars) {
        const uint16_t code = FirstCode(c.pContent);
        if (IsAsciiLetter(code))
            ++nLetters;
        bSymbol = bSymbol || params.m_bigOperators.Contains(code) || params.m_operators.Contains(code) ||
                  params.m_brackets.Contains(code) || params.m_greek.Contains(code) ||
                  params.m_miscSymbols.Contains(code) || IsAsciiDigit(code);
    }
    const double p = static_cast<double>(nLetters) / static_cast<double>(n);
    v.push_back(nLetters == 0 || nLetters == n ? 1.0 : -p * std::log2(p) - (1 - p) * std::log2(1 - p));
    v.push_back(p);
    // 8: a math symbol or a digit.
    v.push_back(bSymbol ? 1.0 : 0.0);
    // 9 to 12: the classes of the first and last char and of the neighbours.
    v.push_back(n ? GetFormulaCharClass(FirstCode(chars.front().pContent)) : 0.0);
    v.push_back(n ? GetFormulaCharClass(FirstCode(chars.back().pContent)) : 0.0);
    v.push_back(word.dPrevClass);
    v.push_back(word.dNextClass);
}

void BuildDelaunayEdges(const std::vector<PageObj>& chars, std::vector<DelaunayEdge>* pEdges)
{
    pEdges->clear();
    if (chars.size() < 3)
        return;
    std::vector<DelaunayPoint> points;
    points.reserve(chars.size());
    for (const PageObj& c : chars) {
        const QEVRect& r = *c.pContent->GetBox();
        points.push_back(DelaunayPoint{CentreX(r), CentreY(r)});
    }
    CQEVDelaunayGraph graph(std::move(points));
    graph.Triangulate();
    *pEdges = graph.GetEdges();
}

void FilterCrossedEdges(const std::vector<PageObj>& chars, std::vector<DelaunayEdge>* pEdges)
{
    // Only boxes that reach into an edge's x span can lie across it: with
    // the boxes sorted by left edge, those start at most one box width
    // before the span and no later than its end.
    const std::vector<QEVRect> boxes = BoxesOf(chars);
    const size_t n = boxes.size();
    std::vector<int32_t> byLeft(n);
    double dMaxWidth = 0.0;
    for (size_t k = 0; k < n; ++k) {
        byLeft[k] = static_cast<int32_t>(k);
        dMaxWidth = std::max(dMaxWidth, boxes[k].right - boxes[k].left);
    }
    std::stable_sort(byLeft.begin(), byLeft.end(),
                     [&boxes](int32_t a, int32_t b) { return boxes[a].left < boxes[b].left; });
    std::vector<double> lefts(n);
    for (size_t k = 0; k < n; ++k)
        lefts[k] = boxes[byLeft[k]].left;
    // A little more than the widest box, for the rounding of its width.
    dMaxWidth = dMaxWidth * (1 + 1e-12) + 1e-12;

    auto crossed = [&](const DelaunayEdge& e) {
        const QEVRect& a = boxes[e.nFirst];
        const QEVRect& b = boxes[e.nSecond];
        const double x1 = CentreX(a), y1 = CentreY(a), x2 = CentreX(b), y2 = CentreY(b);
        const double xLo = std::min(x1, x2), xHi = std::max(x1, x2);
        const double yLo = std::min(y1, y2), yHi = std::max(y1, y2);
        for (size_t k = std::lower_bound(lefts.begin(), lefts.end(), xLo - dMaxWidth) - lefts.begin();
             k < n && lefts[k] <= xHi; ++k) {
            const int32_t id = byLeft[k];
            if (id == e.nFirst || id == e.nSecond)
                continue;
            const QEVRect& r = boxes[id];
            if (r.right < xLo || r.top < yLo || r.bottom > yHi)
                continue;  // beside, below or above the edge
            if (ClipSegmentToRect(r.left, r.right, r.bottom, r.top, x1, y1, x2, y2))
                return true;
        }
        return false;
    };
    pEdges->erase(std::remove_if(pEdges->begin(), pEdges->end(), crossed), pEdges->end());
}

void GroupGlyphsIntoWords(const std::vector<PageObj>& chars, std::vector<DelaunayEdge>* pEdges,
                          std::vector<std::wstring>* pWords)
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    auto breaksWords = [&params](uint16_t c) {
        return params.m_operators.Contains(c) || params.m_brackets.Contains(c);
    };
    const std::vector<QEVRect> boxes = BoxesOf(chars);
    auto apart = [&](const DelaunayEdge& e) {
        const QEVRect& a = boxes[e.nFirst];
        const QEVRect& b = boxes[e.nSecond];
        const double dDistance = Distance(CentreX(a), CentreY(a), CentreX(b), CentreY(b));
        return !(dDistance / ((Width(a) + Width(b)) * 0.5) < 1.398) ||
               !SameFontStyle(GlyphStyle(chars[e.nFirst]), GlyphStyle(chars[e.nSecond])) ||
               breaksWords(FirstCode(chars[e.nFirst].pContent)) ||
               breaksWords(FirstCode(chars[e.nSecond].pContent));
    };
    pEdges->erase(std::remove_if(pEdges->begin(), pEdges->end(), apart), pEdges->end());

    std::vector<std::vector<DelaunayEdge> > groups;
    GroupEdgesIntoComponents(pEdges, &groups);
    for (const std::vector<DelaunayEdge>& group : groups) {
        std::vector<int32_t> members;
        for (const DelaunayEdge& e : group) {
            members.push_back(e.nFirst);
            members.push_back(e.nSecond);
        }
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        std::stable_sort(members.begin(), members.end(),
                         [&boxes](int32_t a, int32_t b) { return boxes[a].left < boxes[b].left; });
        std::wstring text;
        for (int32_t k : members)
            text.push_back(static_cast<wchar_t>(FirstCode(chars[k].pContent)));
        pWords->push_back(std::move(text));
    }
}

void GroupEdgesIntoComponents(std::vector<DelaunayEdge>* pEdges,
                              std::vector<std::vector<DelaunayEdge> >* pGroups)
{
    std::vector<DelaunayEdge>& edges = *pEdges;
    int32_t nPoints = 0;
    for (const DelaunayEdge& e : edges)
        nPoints = std::max(nPoints, std::max(e.nFirst, e.nSecond) + 1);
    CDisjointSet sets;
    sets.Resize(static_cast<unsigned>(nPoints));
    for (const DelaunayEdge& e : edges)
        sets.Union(e.nFirst, e.nSecond);
    // Groups in the order of their first edge, by the root of their points.
    std::vector<int> groupOfRoot(static_cast<size_t>(nPoints), -1);
    for (const DelaunayEdge& e : edges) {
        int& nGroup = groupOfRoot[static_cast<size_t>(sets.Find(e.nFirst))];
        if (nGroup < 0) {
            nGroup = static_cast<int>(pGroups->size());
            pGroups->emplace_back();
        }
        (*pGroups)[static_cast<size_t>(nGroup)].push_back(e);
    }
    edges.clear();
}

void DropNamesAndNumbers(std::vector<std::wstring>* pWords)
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    auto drop = [&params](const std::wstring& w) {
        const auto names = params.m_functionNames.begin();
        return std::find(names, names + params.m_nFunctionNames, w) != names + params.m_nFunctionNames ||
               Match(w, g_reDigitRun);
    };
    pWords->erase(std::remove_if(pWords->begin(), pWords->end(), drop), pWords->end());
}

const FontStyle* GetDominantFontStyle(const FormulaLineRecord& line)
{
    CQEVStyleTally tally;
    for (const PageObj& c : line.chars)
        tally.Add(GlyphStyle(c));
    return tally.GetMostFrequent();
}

bool SameFontStyle(const FontStyle* a, const FontStyle* b)
{
    if (!a || !b || !(std::fabs(a->dSize - b->dSize) <= 1e-6) || !(std::fabs(a->dSize2 - b->dSize2) <= 1e-6))
        return false;
    const FontInfo* fa = a->pFont;
    const FontInfo* fb = b->pFont;
    return fa && fb && fa->Word1 == fb->Word1 && SameName(fa->Name, fb->Name) &&
           SameName(fa->Name2, fb->Name2);
}
