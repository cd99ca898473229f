/*
 * Learns from a sample of pages the box that holds the text without what repeats along its edges,
 * and stores it in page models. Analyze runs the main font analysis first, because its two sizes
 * scale the band depth, the splitting and the clustering; Compute then samples pages, cuts four
 * edge bands and looks for repeated items in them. m_nMode is set after the boxes, so learning is
 * tried again until it has succeeded once. AnalyzePage builds on that result and lets GetPageBox
 * choose the box of one page. Even and odd pages are learned apart, so their margins may differ.
 */
#include "analysis/layout/TypePageAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "algo/Geometry.h"
#include "algo/GroupByPasses.h"
#include "algo/StringDistance.h"
#include "analysis/ProgressSteps.h"
#include "analysis/layout/CharBlock.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "base/StringUtil.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

// The page's model, loaded; null when it cannot be loaded.
CQEVPageModel* LoadModel(int nPage, int* pCode)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    CQEVProxyPage* pProxy = nullptr;
    *pCode = pStore ? pStore->GetPage(nPage, &pProxy) : QEV_E_FAIL;
    return pProxy ? pProxy->Resolve(pCode) : nullptr;
}

bool IsEven(int nPage)
{
    return nPage % 2 == 0;
}

// The share of a cluster's items its groups must stay below for the
// cluster to count as repeated, on three and on two sampled pages (four or
// more take the repetition ratio of the parameters).
const double kRepeatedShareOfThree = 0.4;
// Slightly above one half and compared with >=, so exactly two items per group pass: 0.51 * 4 =
// 2.04 for four items in two groups.
const double kRepeatedShareOfTwo = 0.51;

}  // namespace

CQEVTypePageAnalyzer::CQEVTypePageAnalyzer()
    : m_nPageCount(0),
      m_evenPageBox(0, 0, 0, 0),
      m_oddPageBox(0, 0, 0, 0),
      m_evenTypeBox(0, 0, 0, 0),
      m_oddTypeBox(0, 0, 0, 0),
      m_nMode(MODE_UNDECIDED),
      m_pMainFont(nullptr)
{
}

// Without a main font both units are 0: the bands then have no depth, and only items with equal
// centres cluster.
double CQEVTypePageAnalyzer::HorizontalUnit() const
{
    const FontStyle* pFont = m_pMainFont ? m_pMainFont->GetMainFont() : nullptr;
    return pFont ? pFont->dSize : 0.0;
}

double CQEVTypePageAnalyzer::VerticalUnit() const
{
    const FontStyle* pFont = m_pMainFont ? m_pMainFont->GetMainFont() : nullptr;
    return pFont ? pFont->dSize2 : 0.0;
}

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------

int CQEVTypePageAnalyzer::Analyze(IQEVProgress* pProgress)
{
    int nCode = QEV_OK;
    try {
        if (pProgress) {
            const float weights[2] = {2.0f, 2.0f};
            pProgress->SetSubSteps(2, weights);
        }
        // Runs on every call and before Compute, which measures in the main font's sizes.
        nCode = m_pMainFont ? m_pMainFont->Analyze(nullptr) : QEV_E_FAIL;
        if (nCode == QEV_OK && m_nMode == MODE_UNDECIDED)
            nCode = Compute(pProgress);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    // Reached after the catch as well, so a failed run also closes its progress stage.
    StepToStageEnd(pProgress);
    return nCode;
}

int CQEVTypePageAnalyzer::AnalyzePage(int nPage, IQEVProgress* pProgress)
{
    int nCode = Analyze(pProgress);
    if (nCode != QEV_OK)
        return nCode;
    try {
        CQEVPageModel* pModel = LoadModel(nPage, &nCode);
        if (!pModel)
            return nCode;
        // A box the host set, or an earlier pass wrote, stays.
        if (pModel->GetStatus() & PAGESTATUS_TYPEPAGEBOX)
            return QEV_OK;
        QEVRect box;
        GetPageBox(nPage, &box);
        pModel->SetTypePageBox(box);
        // Set after the box is written, so an exception in GetPageBox leaves the page open for
        // another attempt.
        pModel->AddStatus(PAGESTATUS_TYPEPAGEBOX);
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

// Takes the learned type box when the page box matches the average page of the chosen parity, else
// the page's own text box. The clip box serves when no parity was learned, or when that text box
// is needed but not valid.
void CQEVTypePageAnalyzer::GetPageBox(int nPage, QEVRect* pBox)
{
    int nCode = QEV_OK;
    const CQEVPageModel* pModel = LoadModel(nPage, &nCode);
    if (!pModel) {
        *pBox = QEVRect();
        return;
    }
    const QEVRect pageBox = pModel->GetClipBox();
    QEVRect contentBox = *BuildCharBlock(pageBox, pModel)->GetBox();
    if (!IsValidRect(&contentBox))
        contentBox = pageBox;

    // Unlike in Compute, the page number does not decide the parity here; a single learned parity
    // serves every page.
    bool bEven;
    if (m_nMode == MODE_EVEN || m_nMode == MODE_ODD) {
        bEven = m_nMode == MODE_EVEN;
    } else if (m_nMode == MODE_PARITY) {
        // The parity whose type box holds more of the page's characters; the
        // odd one on a tie.
        long nInEven = 0, nInOdd = 0;
        CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_CHAR);
        while (chars.MoveNext()) {
            PageObj obj;
            chars.Current(&obj);
            nInEven += RectContains(obj.pContent->GetBox(), &m_evenTypeBox);
            nInOdd += RectContains(obj.pContent->GetBox(), &m_oddTypeBox);
        }
        bEven = nInEven > nInOdd;
    } else {
        *pBox = pageBox;
        return;
    }
    const QEVRect& reference = bEven ? m_evenPageBox : m_oddPageBox;
    *pBox = RectsOverlapByRatio(&pageBox, &reference, m_params.m_dPageBoxMatch)
                ? (bEven ? m_evenTypeBox : m_oddTypeBox)
                : contentBox;
}

// ---------------------------------------------------------------------------
// Learning the boxes
// ---------------------------------------------------------------------------

int CQEVTypePageAnalyzer::Compute(IQEVProgress* pProgress)
{
    SelectPages();
    Samples samples;
    int nCode = CollectPageSamples(&samples);
    if (nCode != QEV_OK)
        return nCode;
    Samples even, odd;
    for (PageSample& sample : samples)
        (IsEven(sample.nPage) ? even : odd).push_back(std::move(sample));
    // Each parity is handed over whole, because its bands depend on the union of all its text
    // boxes.
    if (!even.empty() && (nCode = CollectBands(&even)) != QEV_OK)
        return nCode;
    if (!odd.empty() && (nCode = CollectBands(&odd)) != QEV_OK)
        return nCode;
    if (pProgress)
        pProgress->Step();

    // One parity speaks for both when the other has too few samples.
    const double e = static_cast<double>(even.size()), o = static_cast<double>(odd.size());
    // Were the factor 3, 10 even and 3 odd samples would give 9 < 10 and the even pages would
    // speak for both; with 4 odd ones both sides are learned. A side without samples loses to the
    // other one, so ComputeParityBoxes gets at least one sample.
    const double f = m_params.m_dParityFactor;
    if (even.empty() && odd.empty()) {
        m_nMode = MODE_NOTEXT;
    } else if (o * f < e) {
        ComputeParityBoxes(even, true);
        // Assigned after the boxes: if computing them throws, the mode stays undecided and the
        // next Analyze learns again.
        m_nMode = MODE_EVEN;
    } else if (e * f < o) {
        ComputeParityBoxes(odd, false);
        m_nMode = MODE_ODD;
    } else {
        ComputeParityBoxes(even, true);
        ComputeParityBoxes(odd, false);
        m_nMode = MODE_PARITY;
    }
    if (pProgress)
        pProgress->Step();
    return QEV_OK;
}

void CQEVTypePageAnalyzer::SelectPages()
{
    // The centre window; ten pages or more are narrowed further, by a page
    // at both ends twice and at the start once more.
    const int n = m_nPageCount, w = m_params.m_nSampleWindow;
    int nStart = 1, nEnd = n;
    // With 100 pages and a window of 20 this gives pages 41 to 60. The clamps matter when the
    // window is wider than the document.
    if (n > 15) {
        nStart = std::max(1, (n - w) / 2 + 1);
        nEnd = std::min(n, w + (n - w) / 2);
    }
    // The size is tested before each round: 15 pages shrink to 2..14, 3..13 and 4..13, while 12
    // pages stop at 3..10.
    for (int i = 0; i < 3 && nEnd - nStart + 1 >= 10; ++i) {
        ++nStart;
        if (i < 2)
            --nEnd;
    }
    for (int nPage = nStart; nPage <= nEnd; ++nPage)
        m_sampledPages.insert(nPage);
}

int CQEVTypePageAnalyzer::CollectPageSamples(Samples* pSamples)
{
    for (int nPage : m_sampledPages) {
        int nCode = QEV_OK;
        const CQEVPageModel* pModel = LoadModel(nPage, &nCode);
        if (!pModel)
            return QEV_E_OUTOFMEMORY;
        PageSample sample;
        sample.nPage = nPage;
        sample.pageBox = pModel->GetClipBox();
        sample.contentBox = *BuildCharBlock(sample.pageBox, pModel)->GetBox();
        // Pages without a valid text box are left out, so later sample counts mean pages with
        // text, not pages sampled.
        if (IsValidRect(&sample.contentBox))
            pSamples->push_back(std::move(sample));
    }
    return QEV_OK;
}

// Lays four bands along the inside of the samples' common text box and collects each page's items
// in them. The bands are the same for all pages of the parity, which makes item positions
// comparable between pages.
int CQEVTypePageAnalyzer::CollectBands(Samples* pSamples)
{
    QEVRect u;
    for (const PageSample& sample : *pSamples)
        RectUnion(&u, &sample.contentBox, &u);
    const double s = HorizontalUnit(), m = VerticalUnit(), d = m_params.m_dBandDepth;
    // The y axis points up, so inward from the top means subtracting. With a depth of 3 and both
    // sizes 10, a top edge at 750 gives a band from 750 down to 720.
    const QEVRect inner(u.left + d * s, u.top - d * m, u.right - d * s, u.bottom + d * m);
    // The order must follow the Band values that index this array. Bands overlap in the corners,
    // so a corner text can be an item of two bands.
    const QEVRect bands[BAND_COUNT] = {
        QEVRect(u.left, u.top, u.right, inner.top),
        QEVRect(u.left, inner.bottom, u.right, u.bottom),
        QEVRect(u.left, u.top, inner.left, u.bottom),
        QEVRect(inner.right, u.top, u.right, u.bottom),
    };
    // A second pass over the pages, as the bands are known only once all text boxes are united.
    for (PageSample& sample : *pSamples) {
        int nCode = QEV_OK;
        const CQEVPageModel* pModel = LoadModel(sample.nPage, &nCode);
        if (!pModel)
            return QEV_E_OUTOFMEMORY;
        for (int k = 0; k < BAND_COUNT; ++k)
            CollectBandItems(bands[k], pModel, k == BAND_TOP || k == BAND_BOTTOM, &sample.bands[k]);
    }
    return QEV_OK;
}

void CQEVTypePageAnalyzer::CollectBandItems(const QEVRect& band, const CQEVPageModel* pModel,
                                            bool bHorizontal, std::vector<BandItem>* pItems) const
{
    const double s = HorizontalUnit(), m = VerticalUnit();
    // The gap limit applies along the run and the cross limit across it, so the two font sizes
    // change places for the side bands.
    const CQEVSplitRule rule{m_params.m_dSplitCross * (bHorizontal ? m : s),
                             m_params.m_dSplitGap * (bHorizontal ? s : m), bHorizontal};
    CQEVCharBlocks blocks;
    BuildCharBlock(band, pModel)->Split(rule, &blocks);
    for (const std::unique_ptr<CQEVCharBlock>& pBlock : blocks) {
        // The run's text in reading order: left to right, or top down.
        std::vector<const CQEVPageChar*> chars = pBlock->GetChars();
        auto centre = [bHorizontal](const CQEVPageChar* pChar) {
            const QEVRect* r = pChar->GetBox();
            // Negated because y grows upwards: ascending keys then read top down.
            return bHorizontal ? (r->left + r->right) / 2 : -(r->top + r->bottom) / 2;
        };
        std::stable_sort(chars.begin(), chars.end(), [&](const CQEVPageChar* a, const CQEVPageChar* b) {
            return centre(a) < centre(b);
        });
        BandItem item;
        for (const CQEVPageChar* pChar : chars) {
            const wchar_t wc = pChar->GetText()[0];
            // Masking digits makes changing page numbers alike: "Page 12" and "Page 13" both
            // become "Page @@".
            item.strText.push_back(IsDecimalDigit(wc) ? L'@' : wc);
        }
        item.box = *pBlock->GetBox();
        pItems->push_back(std::move(item));
    }
}

// Averages the page boxes into the reference that GetPageBox matches against, and moves each edge
// of the common text box inwards past repeated text. The samples must not be empty, since their
// count is the divisor.
void CQEVTypePageAnalyzer::ComputeParityBoxes(const Samples& samples, bool bEven)
{
    QEVRect reference(0, 0, 0, 0), u;
    for (const PageSample& sample : samples) {
        reference.left += sample.pageBox.left;
        reference.top += sample.pageBox.top;
        reference.right += sample.pageBox.right;
        reference.bottom += sample.pageBox.bottom;
        RectUnion(&u, &sample.contentBox, &u);
    }
    const double n = static_cast<double>(samples.size());
    reference = QEVRect(reference.left / n, reference.top / n, reference.right / n, reference.bottom / n);

    double edges[BAND_COUNT];
    for (int k = 0; k < BAND_COUNT; ++k) {
        std::vector<BandItem> items;
        for (const PageSample& sample : samples)
            items.insert(items.end(), sample.bands[k].begin(), sample.bands[k].end());
        // The count is that of this parity's samples, against which the group sizes are measured.
        edges[k] = FindBandEdge(items, static_cast<Band>(k), static_cast<int>(samples.size()));
    }
    // An edge of exactly 0 is no edge: the text's own edge stays there.
    const QEVRect typeBox(edges[BAND_LEFT] != 0.0 ? edges[BAND_LEFT] : u.left,
                          edges[BAND_TOP] != 0.0 ? edges[BAND_TOP] : u.top,
                          edges[BAND_RIGHT] != 0.0 ? edges[BAND_RIGHT] : u.right,
                          edges[BAND_BOTTOM] != 0.0 ? edges[BAND_BOTTOM] : u.bottom);
    (bEven ? m_evenPageBox : m_oddPageBox) = reference;
    (bEven ? m_evenTypeBox : m_oddTypeBox) = typeBox;
}

// Returns the inner edge of the repeated text in one band, or 0.0 when there is none, which the
// caller reads as no edge.
double CQEVTypePageAnalyzer::FindBandEdge(const std::vector<BandItem>& items, Band nBand, int nSamples) const
{
    const bool bAcross = nBand == BAND_TOP || nBand == BAND_BOTTOM;
    const double t = m_params.m_dClusterAlignment * (bAcross ? VerticalUnit() : HorizontalUnit());
    std::vector<double> centres;
    for (const BandItem& item : items)
        centres.push_back(bAcross ? (item.box.top + item.box.bottom) / 2 : (item.box.left + item.box.right) / 2);

    // Clusters of items at the same height (or x); a cluster that is not
    // repeated drops what the clusters before it found.
    QEVRect a;
    for (const std::vector<size_t>& cluster : GroupByPasses(items.size(), [&](size_t x, size_t g) {
             return std::fabs(centres[x] - centres[g]) <= t;
         })) {
        std::vector<const BandItem*> members;
        for (size_t i : cluster)
            members.push_back(&items[i]);
        // The test may have added groups of this very cluster to the box before returning false,
        // so the reset clears those too. What remains comes from the clusters after the last
        // unrepeated one.
        if (!IsRepeatedCluster(members, nSamples, &a))
            a = QEVRect();
    }
    if (!IsValidRect(&a))
        return 0.0;
    // The side facing the page's middle is taken, so the repeated text falls outside the type box:
    // a head from 730 to 750 gives a top edge of 730.
    switch (nBand) {
    case BAND_TOP: return a.bottom;
    case BAND_BOTTOM: return a.top;
    case BAND_LEFT: return a.right;
    default: return a.left;
    }
}

// Adds the boxes of groups of the right size to the accumulator, then judges the whole cluster by
// how few groups its items form. Both happen independently, so the accumulator can grow although
// the result is false.
bool CQEVTypePageAnalyzer::IsRepeatedCluster(const std::vector<const BandItem*>& cluster, int nSamples,
                                             QEVRect* pAccumulator) const
{
    // Groups of items lying over each other with similar texts.
    auto similar = [&](size_t x, size_t g) {
        const BandItem& a = *cluster[x];
        const BandItem& b = *cluster[g];
        // Negative gaps on both axes mean that the boxes overlap; boxes that only touch do not
        // count.
        if (!(HorizontalGap(&a.box, &b.box) < 0 && VerticalGap(&a.box, &b.box) < 0))
            return false;
        int nDistance = 0;
        // A failure here leaves as bad_alloc and becomes the out-of-memory code in Analyze.
        if (EditDistance(a.strText.c_str(), static_cast<int>(a.strText.size()), b.strText.c_str(),
                         static_cast<int>(b.strText.size()), &nDistance) != QEV_OK)
            throw std::bad_alloc();
        // Measured against the shorter text, so a long text cannot excuse many edits: with a
        // similarity of 0.25, texts of 8 and 20 characters may differ by 2 edits, and an empty
        // text matches only another empty one.
        const double dShorter = static_cast<double>(std::min(a.strText.size(), b.strText.size()));
        return nDistance <= m_params.m_dTextSimilarity * dShorter;
    };
    const auto groups = GroupByPasses(cluster.size(), similar);
    // A group from every sampled page, or from all but one of three or more,
    // is text that repeats.
    for (const std::vector<size_t>& group : groups) {
        const size_t nSize = group.size();
        // With five samples, groups of 5 or 4 items count; with two, only groups of 2. Larger
        // groups add nothing.
        if (nSize == static_cast<size_t>(nSamples) || (nSamples >= 3 && nSize == static_cast<size_t>(nSamples - 1))) {
            for (size_t i : group)
                RectUnion(pAccumulator, &cluster[i]->box, pAccumulator);
        }
    }
    // Fewer groups for the same items mean more repetition. For three samples, six items in two
    // groups pass (2.4 > 2), but five items in two groups do not (2.0 > 2 is false).
    const double c = static_cast<double>(cluster.size()), g = static_cast<double>(groups.size());
    if (nSamples >= 4)
        return m_params.m_dRepetitionRatio * c > g;
    if (nSamples == 3)
        return kRepeatedShareOfThree * c > g;
    if (nSamples == 2)
        return kRepeatedShareOfTwo * c >= g;
    // One sample cannot show repetition, though its single-item groups matched the count above;
    // returning false makes FindBandEdge discard them, and the text's own edge stays.
    return false;
}
