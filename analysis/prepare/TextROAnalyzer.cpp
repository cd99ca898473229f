// Text lines: grouping a region's characters into lines, merging short
// fragments, and ordering the lines of the page.
//
// The idea: two characters are on one line when they overlap across the
// reading direction by a fair share of the thinner one and the gap between
// them along it is small against their size. Each character asks the
// region's rectangle index for the characters near its search box (its box
// grown by 1.4 sizes along the line and 0.2 across), and joined pairs are
// merged in a disjoint set; each set is one line. (Joined characters
// overlap across the line, so the query itself leaves out a positive reach
// across: it would only add the neighbouring lines' characters, which
// never join.)
//
//     horizontal:    +--+ +--+   +--+          overlap across > 0.3 x thinner
//                    |Th| |e |   |ca|          gap along      < 2.5 x smaller size
//                    +--+ +--+   +--+
//            search <-1.4s->[ box ]<-1.4s->    (0.2 s up and down)
//
// A vertical page (ReadDirection 2 or 3) builds columns: the axes swap and
// the second size metric replaces the font size.
//
// Steps:
//   1. BuildLines, per region: collect and detach its characters, index
//      their boxes, join pairs, then make one CONTENT_TEXTLINE per set
//      (numbered by their first character; characters in collection order).
//      A character inside the type-page box never joins one outside it.
//   2. MergeShortLines, per region: a line of 1 to 4 characters whose box,
//      grown by one mean character along the reading direction, meets
//      another line (the first the index returns) that overlaps it across
//      the reading direction by more than half is moved into that line's
//      set. The index keeps the boxes as they were before any merge. Each
//      set has one receiving line that is never detached; a fragment whose
//      neighbour already belongs to its own set stays where it is.
//   3. ReorderPageLines: every line is refreshed and taken out of its
//      region, the regions leave the tree, and the lines are appended to
//      the page root by the mean source position (Seq) of their characters;
//      equal means keep the order in which the lines were found.
//
// Parameters (CQEVTextLineParams): m_dReachAlong, m_dReachAcross,
// m_dMinOverlap, m_dMaxGap, m_nShortLineLength, m_dMergeOverlap.
#include "analysis/prepare/TextROAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <vector>

#include "algo/DisjointSet.h"
#include "algo/Geometry.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "algo/RectIndex.h"

namespace {

struct RegionChar {
    const QEVRect* pBox;
    int nHandle;
    const FontStyle* pFont;
};

bool IsHorizontal(int nDirection)
{
    return nDirection == 0 || nDirection == 1;
}

double SizeFor(const FontStyle* pFont, bool bHorizontal)
{
    if (!pFont)
        return 0.0;
    return bHorizontal ? pFont->dSize : pFont->dSize2;
}

// Handles of the objects of a type below a node, in walk order.
std::vector<int> CollectHandles(const CQEVPageModel* pPage, int nStart, uint32_t nMask)
{
    std::vector<int> handles;
    CQEVPageObjEnumerator objects = pPage->CreateObjEnumerator(nStart, nMask);
    while (objects.MoveNext()) {
        PageObj obj;
        objects.Current(&obj);
        handles.push_back(obj.nHandle);
    }
    return handles;
}

}  // namespace

int CQEVTextROAnalyzer::AnalyzePage(CQEVPageModel* pPage)
{
    if (!pPage)
        return QEV_E_INVALIDARG;
    try {
        std::vector<int> regions = CollectHandles(pPage, pPage->GetRootHandle(), CONTENT_CC);
        for (int nRegion : regions) {
            const int nDirection = pPage->GetReadDirection();
            int nCode = BuildLines(pPage, nRegion, nDirection);
            if (nCode == QEV_OK)
                nCode = MergeShortLines(pPage, nRegion, nDirection);
            if (nCode != QEV_OK)
                return nCode;
        }
        return ReorderPageLines(pPage);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVTextROAnalyzer::BuildLines(CQEVPageModel* pPage, int nRegion, int nDirection)
{
    const bool bHorizontal = IsHorizontal(nDirection);
    std::vector<RegionChar> chars;
    chars.reserve(1000);
    {
        CQEVPageObjEnumerator objects = pPage->CreateObjEnumerator(nRegion, CONTENT_CHAR);
        while (objects.MoveNext()) {
            PageObj obj;
            objects.Current(&obj);
            const CQEVPageChar* pChar = static_cast<const CQEVPageChar*>(obj.pContent);
            chars.push_back(RegionChar{pChar->GetBox(), obj.nHandle, pChar->GetFont()});
        }
    }
    const int nChars = static_cast<int>(chars.size());
    if (nChars == 0)
        return QEV_OK;

    CRectIndex index(nChars);
    for (int i = 0; i < nChars; ++i) {
        int nCode = pPage->Unlink(chars[i].nHandle);
        if (nCode != QEV_OK)
            return nCode;
        index.Insert(chars[i].pBox, i);
    }
    int nCode = index.Build();
    if (nCode != QEV_OK)
        return nCode;

    CDisjointSet lines;
    lines.Resize(static_cast<unsigned>(nChars));
    const QEVRect& typePage = pPage->GetTypePageBox();
    std::vector<char> inside(static_cast<size_t>(nChars));
    std::vector<double> sizes(static_cast<size_t>(nChars));
    for (int i = 0; i < nChars; ++i) {
        inside[i] = RectContains(chars[i].pBox, &typePage) ? 1 : 0;
        sizes[i] = SizeFor(chars[i].pFont, bHorizontal);
    }

    const double dAlong = m_params.m_dReachAlong, dAcross = m_params.m_dReachAcross;
    std::vector<int> near;
    near.reserve(256);
    for (int i = 0; i < nChars; ++i) {
        const double dSize = sizes[i];
        QEVRect search = *chars[i].pBox;
        NormalizeRect(&search);
        // A positive reach across finds no more joins (see above).
        const double dReach = dAlong * dSize;
        const double dSide = dAcross * dSize > 0 ? 0.0 : dAcross * dSize;
        if (bHorizontal) {
            search.left -= dReach;
            search.right += dReach;
            search.bottom -= dSide;
            search.top += dSide;
        } else {
            search.left -= dSide;
            search.right += dSide;
            search.bottom -= dReach;
            search.top += dReach;
        }
        near.clear();
        index.Query(&search, &near);
        for (int j : near) {
            if (j == i || inside[i] != inside[j])
                continue;
            if (JoinsLine(*chars[i].pBox, dSize, *chars[j].pBox, sizes[j], bHorizontal, m_params))
                lines.Union(i, j);
        }
    }

    // One line per set, numbered by its first character.
    const unsigned nLines = lines.CountSets();
    std::vector<int> lineHandles(nLines, 0);
    for (unsigned k = 0; k < nLines; ++k) {
        nCode = pPage->CreateNode(&lineHandles[k], CONTENT_TEXTLINE);
        if (nCode == QEV_OK)
            nCode = pPage->AddChild(nRegion, lineHandles[k]);
        if (nCode != QEV_OK)
            return nCode;
    }
    std::vector<int> lineOfRoot(static_cast<size_t>(nChars), -1);
    int nNext = 0;
    for (int i = 0; i < nChars; ++i) {
        int nRoot = lines.Find(i);
        if (lineOfRoot[nRoot] < 0)
            lineOfRoot[nRoot] = nNext++;
        nCode = pPage->AddChild(lineHandles[lineOfRoot[nRoot]], chars[i].nHandle);
        if (nCode != QEV_OK)
            return nCode;
    }
    return pPage->RefreshNode(nRegion);
}

int CQEVTextROAnalyzer::MergeShortLines(CQEVPageModel* pPage, int nRegion, int nDirection)
{
    const bool bHorizontal = IsHorizontal(nDirection);
    const std::vector<int> handles = CollectHandles(pPage, nRegion, CONTENT_TEXTLINE);
    const int nLines = static_cast<int>(handles.size());
    if (nLines == 0)
        return QEV_OK;

    // Boxes and lengths as they are before any merge.
    std::vector<QEVRect> boxes(static_cast<size_t>(nLines));
    std::vector<size_t> lengths(static_cast<size_t>(nLines));
    CRectIndex index(200);
    for (int k = 0; k < nLines; ++k) {
        const IQEVPageContent* pLine = pPage->GetContent(handles[k]);
        boxes[k] = *pLine->GetBox();
        lengths[k] = std::wcslen(pLine->GetText());
        index.Insert(&boxes[k], k);
    }
    int nCode = index.Build();
    if (nCode != QEV_OK)
        return nCode;

    CDisjointSet sets;
    sets.Resize(static_cast<unsigned>(nLines));
    // The line that receives the fragments of a set, by the set's root: a
    // live line, never one that has been merged away.
    std::vector<int> receiver(static_cast<size_t>(nLines));
    for (int k = 0; k < nLines; ++k)
        receiver[k] = k;

    std::vector<int> near;
    for (int k = 0; k < nLines; ++k) {
        const size_t c = lengths[k];
        if (c < 1 || c > static_cast<size_t>(m_params.m_nShortLineLength))
            continue;
        QEVRect search = boxes[k];
        if (bHorizontal) {
            double dStep = std::fabs(search.right - search.left) / static_cast<double>(c);
            search.left -= dStep;
            search.right += dStep;
        } else {
            double dStep = std::fabs(search.top - search.bottom) / static_cast<double>(c);
            search.top += dStep;
            search.bottom -= dStep;
        }
        near.clear();
        index.Query(&search, &near);
        int nCand = -1;
        for (int j : near) {
            if (j != k) {
                nCand = j;
                break;
            }
        }
        if (nCand < 0)
            continue;

        const QEVRect& cand = boxes[nCand];
        double dOverlap, dExtent;
        if (bHorizontal) {
            dOverlap = std::min(cand.top, search.top) - std::max(cand.bottom, search.bottom);
            dExtent = std::fabs(search.top - search.bottom);
        } else {
            dOverlap = std::min(cand.right, search.right) - std::max(cand.left, search.left);
            dExtent = std::fabs(search.right - search.left);
        }
        if (!(dExtent > 0.0) || !(dOverlap / dExtent > m_params.m_dMergeOverlap))
            continue;

        const int nReceiver = receiver[sets.Find(nCand)];
        if (nReceiver == k)
            continue;   // the neighbour was already merged into this line
        const int nTo = handles[nReceiver];
        for (int nChild = pPage->GetFirstChild(handles[k]); nChild; nChild = pPage->GetFirstChild(handles[k])) {
            nCode = pPage->Unlink(nChild);
            if (nCode == QEV_OK)
                nCode = pPage->AddChild(nTo, nChild);
            if (nCode != QEV_OK)
                return nCode;
        }
        nCode = pPage->Unlink(handles[k]);
        if (nCode != QEV_OK)
            return nCode;
        sets.Union(k, nCand);
        receiver[sets.Find(nCand)] = nReceiver;
    }
    return QEV_OK;
}

int CQEVTextROAnalyzer::ReorderPageLines(CQEVPageModel* pPage)
{
    struct LineRecord {
        int nHandle;
        int nMeanSeq;
    };
    const int nRoot = pPage->GetRootHandle();
    const std::vector<int> lineHandles = CollectHandles(pPage, nRoot, CONTENT_TEXTLINE);
    std::vector<LineRecord> lines;
    lines.reserve(lineHandles.size());
    for (int nLine : lineHandles) {
        int nCode = pPage->RefreshNode(nLine);
        if (nCode != QEV_OK)
            return nCode;
        lines.push_back(LineRecord{nLine, 0});
    }
    for (LineRecord& line : lines) {
        int nCode = pPage->Unlink(line.nHandle);
        if (nCode != QEV_OK)
            return nCode;
        long long nSum = 0, nCount = 0;
        for (int nChild = pPage->GetFirstChild(line.nHandle); nChild; nChild = pPage->GetNextSibling(nChild)) {
            const IQEVPageContent* pContent = pPage->GetContent(nChild);
            if (pContent->GetType() != CONTENT_CHAR)
                continue;
            nSum += static_cast<const CQEVPageChar*>(pContent)->GetSeq();
            ++nCount;
        }
        line.nMeanSeq = nCount ? static_cast<int>(nSum / nCount) : 0;
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LineRecord& a, const LineRecord& b) { return a.nMeanSeq < b.nMeanSeq; });

    for (int nRegion : CollectHandles(pPage, nRoot, CONTENT_CC)) {
        int nCode = pPage->Unlink(nRegion);
        if (nCode != QEV_OK)
            return nCode;
    }
    for (const LineRecord& line : lines) {
        int nCode = pPage->AddChild(nRoot, line.nHandle);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}
