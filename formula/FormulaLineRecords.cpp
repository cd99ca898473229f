// Line records: the first stage of formula detection.
//
// A displayed formula often spreads over several text lines of the page:
// the limits of a sum stand on lines of their own, above and below the
// sign. The records put such lines back together, so that the classifier
// sees the whole formula at once:
//
//              n             <- a limits line: lower than 0.6 of the
//            ____               sign's height, meeting the sign's box
//            \                  grown by 0.4 of that height up and down
//      s  =   >   a_k        <- the sign's line
//            /___
//            k = 1           <- a limits line
//
// Steps (BuildLineRecords):
//   1. The Body's own text lines that lie inside the type-page box (each
//      edge with a slack of 1e-5).
//   2. GroupTextLines: a line joins a record when their vertical gap is
//      below 0.25 of the line's height (so lines at one height join, two
//      columns' lines too), or when one holds a sum or product sign whose
//      limits are the other.
//   3. Records sorted top first; equal tops keep their grouping order.
//   4. ComputeLineGaps: each record's gaps to its neighbours, and the
//      page's modal gap, the most frequent gap in whole units.
// MarkLineRules then leaves as candidates only the records with a math
// symbol, a digit or a function name; the others are plain text and get no
// features.
#include "formula/FormulaDetector.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "algo/DisjointSet.h"
#include "algo/Geometry.h"
#include "formula/FormulaParams.h"
#include "store/ProxyPage.h"

namespace {

double Height(const QEVRect& r)
{
    return std::fabs(r.top - r.bottom);
}

// One of a record's or line's limit signs (sum, product) with the limits in
// the other box: the sign's box grown by 0.4 of its height above and below,
// united with the box it stands in, overlaps the other box on both axes,
// and the other box is lower than 0.6 of the sign.
bool HasLimitsIn(const std::vector<QEVRect>& signs, const QEVRect& signsBox, const QEVRect& other)
{
    const double dOtherHeight = Height(other);
    for (const QEVRect& sign : signs) {
        const double h = Height(sign);
        QEVRect grown(sign.left, sign.top + 0.4 * h, sign.right, sign.bottom - 0.4 * h);
        RectUnion(&grown, &signsBox, &grown);
        if (VerticalGap(&grown, &other) < 0 && HorizontalGap(&grown, &other) < 0 &&
            dOtherHeight < 0.6 * h)
            return true;
    }
    return false;
}

// A text line of the page with its chars, in tree order.
FormulaTextLine ReadTextLine(const CQEVProxyPage& page, PageObj textLine)
{
    FormulaTextLine line(textLine);
    CQEVPageObjEnumerator glyphs = page.EnumerateObjects(textLine.nHandle, CONTENT_CHAR);
    PageObj glyph;
    while (glyphs.MoveNext()) {
        glyphs.Current(&glyph);
        line.AddChar(glyph);
    }
    return line;
}

}  // namespace

int CQEVFormulaDetector::BuildLineRecords(std::vector<FormulaLineRecord>* pRecords)
{
    pRecords->clear();
    if (!m_pPage)
        return QEV_E_FAIL;
    const int nBody = m_pPage->FindFirst(CONTENT_BODY);
    std::vector<FormulaTextLine> lines;
    if (nBody) {
        CQEVPageObjEnumerator it = m_pPage->EnumerateObjects(nBody, CONTENT_TEXTLINE);
        while (it.MoveNext()) {
            PageObj textLine;
            it.Current(&textLine);
            if (m_pPage->GetParent(textLine.nHandle) != nBody ||
                !RectContains(textLine.pContent->GetBox(), &m_typePageBox))
                continue;
            lines.push_back(ReadTextLine(*m_pPage, textLine));
        }
    }

    GroupTextLines(&lines, pRecords);
    std::stable_sort(pRecords->begin(), pRecords->end(), CompareLineTop);
    ComputeLineGaps(pRecords, &m_dModalLineGap);
    return QEV_OK;
}

void CQEVFormulaDetector::GroupTextLines(std::vector<FormulaTextLine>* pLines,
                                         std::vector<FormulaLineRecord>* pRecords)
{
    std::vector<FormulaTextLine>& lines = *pLines;
    size_t nFirst = 0;  // lines before it have gone into records
    while (nFirst < lines.size()) {
        FormulaLineRecord record;
        record.AddTextLine(lines[nFirst++]);
        // A line may join only through a line that joined after it was
        // looked at: pass again until a pass adds nothing. Lines that stay
        // are kept in order, behind the ones taken.
        bool bAdded = true;
        while (bAdded) {
            bAdded = false;
            size_t nKeep = nFirst;
            for (size_t i = nFirst; i < lines.size(); ++i) {
                if (JoinsLineRecord(lines[i], record)) {
                    record.AddTextLine(lines[i]);
                    bAdded = true;
                } else {
                    if (nKeep != i)
                        lines[nKeep] = std::move(lines[i]);
                    ++nKeep;
                }
            }
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(nKeep), lines.end());
        }
        pRecords->push_back(std::move(record));
    }
    lines.clear();
}

bool CQEVFormulaDetector::JoinsLineRecord(const FormulaTextLine& line, const FormulaLineRecord& record)
{
    const QEVRect& lineBox = *line.line.pContent->GetBox();
    if (VerticalGap(&lineBox, &record.box) < 0.25 * Height(lineBox))
        return true;
    return HasLimitsIn(line.limitSigns, lineBox, record.box) ||
           HasLimitsIn(record.limitSigns, record.box, lineBox);
}

bool CQEVFormulaDetector::AreSignAndLimits(const FormulaTextLine& a, const FormulaTextLine& b)
{
    const QEVRect& boxA = *a.line.pContent->GetBox();
    const QEVRect& boxB = *b.line.pContent->GetBox();
    return HasLimitsIn(a.limitSigns, boxA, boxB) || HasLimitsIn(b.limitSigns, boxB, boxA);
}

void CQEVFormulaDetector::SeparateLineGroups(std::vector<FormulaLineRecord>* pRecords) const
{
    std::vector<FormulaLineRecord> separated;
    separated.reserve(pRecords->size());
    for (FormulaLineRecord& r : *pRecords) {
        const size_t n = r.textLines.size();
        if (r.nState != FORMULALINE_CANDIDATE || n < 2) {
            separated.push_back(std::move(r));
            continue;
        }
        std::vector<FormulaTextLine> lines;
        lines.reserve(n);
        for (const PageObj& textLine : r.textLines)
            lines.push_back(ReadTextLine(*m_pPage, textLine));
        CDisjointSet groups;
        groups.Resize(static_cast<unsigned>(n));
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                if (AreSignAndLimits(lines[i], lines[j]))
                    groups.Union(static_cast<int>(i), static_cast<int>(j));
            }
        }
        if (groups.CountSets() == 1) {
            separated.push_back(std::move(r));
            continue;
        }
        // One record per group, in the order of the groups' first lines.
        std::vector<int> recordOfGroup(n, -1);
        const size_t nFirst = separated.size();
        for (size_t i = 0; i < n; ++i) {
            int& nRecord = recordOfGroup[static_cast<size_t>(groups.Find(static_cast<int>(i)))];
            if (nRecord < 0) {
                nRecord = static_cast<int>(separated.size() - nFirst);
                separated.emplace_back();
            }
            separated[nFirst + static_cast<size_t>(nRecord)].AddTextLine(lines[i]);
        }
    }
    *pRecords = std::move(separated);
}

bool CQEVFormulaDetector::CompareLineTop(const FormulaLineRecord& a, const FormulaLineRecord& b)
{
    return a.box.top > b.box.top;
}

void CQEVFormulaDetector::ComputeLineGaps(std::vector<FormulaLineRecord>* pRecords,
                                          double* pModalGap) const
{
    std::vector<FormulaLineRecord>& records = *pRecords;
    // Gaps counted in whole units; on equal counts the smaller gap wins.
    std::map<int, int> counts;
    for (size_t i = 1; i < records.size(); ++i)
        ++counts[SaturatingTruncate(std::fabs(VerticalGap(&records[i - 1].box, &records[i].box)))];
    const double dModal = records.size() < 2 ? 0.0 : static_cast<double>(ModalKey(counts));
    *pModalGap = dModal;

    const double dFarTop = m_pMainFontStyle ? 5.0 * m_pMainFontStyle->dSize2 : 0.0;
    for (size_t i = 0; i < records.size(); ++i) {
        FormulaLineRecord& r = records[i];
        r.dGapToPrev = i == 0 ? dModal : records[i - 1].dGapToNext;
        if (i + 1 == records.size()) {
            r.dGapToNext = dModal;
            continue;
        }
        const FormulaLineRecord& next = records[i + 1];
        r.dGapToNext = VerticalGap(&r.box, &next.box);
        // Meant to give a record far above its successor the modal gap
        // instead. The records are sorted top first, so the successor's top
        // never lies above and this never applies; the trained models have
        // seen exactly these gaps, so it stays as it is.
        if (i > 0 && m_pMainFontStyle && next.box.top - r.box.top > dFarTop)
            r.dGapToNext = dModal;
    }
}

void CQEVFormulaDetector::MarkLineRules(std::vector<FormulaLineRecord>* pRecords)
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    auto isMathChar = [&params](uint16_t c) {
        return params.m_bigOperators.Contains(c) || params.m_operators.Contains(c) ||
               params.m_brackets.Contains(c) || params.m_greek.Contains(c) ||
               params.m_miscSymbols.Contains(c) || (c >= '0' && c <= '9');
    };
    for (FormulaLineRecord& r : *pRecords) {
        if (std::any_of(r.chars.begin(), r.chars.end(),
                        [&](const PageObj& c) { return isMathChar(FirstCode(c.pContent)); }))
            continue;
        // A function name counts unless a letter of its own style follows it
        // ("sin" in "since"); the text's positions serve as char indices.
        bool bName = false;
        for (int k = 0; k < params.m_nFunctionNames && !bName; ++k) {
            const std::wstring& name = params.m_functionNames[k];
            const size_t p = r.strText.find(name);
            if (p == std::wstring::npos || p + name.size() >= r.chars.size())
                continue;
            const PageObj& after = r.chars[p + name.size()];
            bName = !IsAsciiLetter(FirstCode(after.pContent)) || GlyphStyle(r.chars[p]) != GlyphStyle(after);
        }
        if (!bName)
            r.nState = FORMULALINE_PLAIN;
    }
}
