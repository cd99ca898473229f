#include "analysis/prepare/ReadDirectionAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "algo/RadixSort.h"
#include "algo/RectIndex.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/ProxyPage.h"

namespace {

// Punctuation that sits low or high in a line and would blur its band.
const uint16_t kSkippedPunctuation[] = {
    0x002C, 0xFF0C,     // comma, fullwidth comma
    0x002E, 0x3002,     // full stop, ideographic full stop
    0x003F, 0xFF1F,     // question mark, fullwidth
    0x0021, 0xFF01,     // exclamation mark, fullwidth
    0x0029, 0xFF09,     // right parenthesis, fullwidth
    0x0022, 0x201D,     // quotation mark, right double quotation mark
};

// One box edge on one axis.
struct SweepEvent {
    double dCoord;
    uint8_t nKind;      // 1 = a box begins, 0 = a box ends
};

const double kEps = 1e-6;

// A neighbour search reaches this factor beyond its limit, so that a
// neighbour at the limit lies clear inside it, where the index tests it
// fastest (what lies beyond the limit is a neighbour all the same).
const double kSearchMargin = 1.01;

}  // namespace

CQEVReadDirectionAnalyzer::CQEVReadDirectionAnalyzer()
    : m_nPageCount(0),
      m_pPage(nullptr),
      m_nDefault(0),
      m_bInitialised(false),
      m_bDetect(true),
      m_nVotes{0, 0},
      m_dVariance{0.0, 0.0}
{
}

void CQEVReadDirectionAnalyzer::SetDefault(int nDirection, bool bForce)
{
    m_nDefault = nDirection;
    m_bInitialised = true;
    m_bDetect = !bForce;
}

bool CQEVReadDirectionAnalyzer::IsSkippedPunctuation(wchar_t wc)
{
    const uint16_t nCode = static_cast<uint16_t>(wc);
    for (uint16_t nMark : kSkippedPunctuation) {
        if (nCode == nMark)
            return true;
    }
    return false;
}

int CQEVReadDirectionAnalyzer::AnalyzePage(CQEVProxyPage* pPage)
{
    if (!m_bInitialised) {
        m_nDefault = 0;
        m_bInitialised = true;
    }
    m_pPage = pPage;
    m_charBoxes.clear();
    m_charSizes.clear();
    m_nVotes[0] = m_nVotes[1] = 0;
    m_profile[0].clear();
    m_profile[1].clear();
    m_dVariance[0] = m_dVariance[1] = 0.0;
    if (!pPage)
        return QEV_E_INVALIDARG;
    int nCode = QEV_OK;
    CQEVPageModel* pModel = pPage->Resolve(&nCode);
    if (!pModel)
        return nCode;
    if (pModel->GetStatus() & PAGESTATUS_READDIRECTION)
        return QEV_OK;

    if (!m_bDetect) {
        pModel->SetReadDirection(m_nDefault);
    } else {
        try {
            CollectBoxes();
            nCode = Vote();
            if (nCode != QEV_OK)
                return nCode;
            if (!VoteDecides()) {
                for (int nAxis = 0; nAxis < 2; ++nAxis) {
                    BuildProfile(nAxis);
                    NormalizeProfile(nAxis);
                    ComputeVariance(nAxis);
                }
            }
        } catch (const std::bad_alloc&) {
            return QEV_E_OUTOFMEMORY;
        } catch (const std::length_error&) {
            return QEV_E_OUTOFMEMORY;
        }
        Decide();
    }
    pModel->AddStatus(PAGESTATUS_READDIRECTION);
    return QEV_OK;
}

void CQEVReadDirectionAnalyzer::CollectBoxes()
{
    CQEVPageModel* pModel = m_pPage->Resolve();
    if (!pModel)
        return;
    CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_CHAR);
    while (chars.MoveNext()) {
        PageObj obj;
        chars.Current(&obj);
        if (IsSkippedPunctuation(obj.pContent->GetText()[0]))
            continue;
        QEVRect box = *obj.pContent->GetBox();
        if (box.right < box.left)
            std::swap(box.left, box.right);
        if (box.top < box.bottom)
            std::swap(box.top, box.bottom);
        m_charBoxes.push_back(box);
        const FontStyle* pFont = static_cast<const CQEVPageChar*>(obj.pContent)->GetFont();
        const double dFontSize = pFont ? pFont->dSize : 0.0;
        m_charSizes.push_back(dFontSize > 0.0 ? dFontSize : box.top - box.bottom);
    }
}

// The neighbour vote. Only characters with extent both ways and a positive
// size take part (a box without height has no row, one without width no
// column); the index holds their centres as points. The reach is bounded
// by the box too (m_dMaxSizeToBox), so that a nonsense font size cannot make
// every search cover the page.
int CQEVReadDirectionAnalyzer::Vote()
{
    m_nVotes[0] = m_nVotes[1] = 0;
    const size_t nBoxes = m_charBoxes.size();
    std::vector<int> voters;
    voters.reserve(nBoxes);
    CRectIndex index(static_cast<int>(nBoxes));
    for (size_t i = 0; i < nBoxes; ++i) {
        const QEVRect& box = m_charBoxes[i];
        if (!(box.right > box.left && box.top > box.bottom && m_charSizes[i] > 0.0))
            continue;
        const double x = 0.5 * (box.left + box.right), y = 0.5 * (box.bottom + box.top);
        const QEVRect centre(x, y, x, y);
        index.Insert(&centre, static_cast<int>(i));
        voters.push_back(static_cast<int>(i));
    }
    const int nCode = index.Build();
    if (nCode != QEV_OK)
        return nCode;

    // Thin queries along a character's row and its column find every
    // neighbour that the bands admit (a band reaches at most half the
    // character's own height or width to either side) and few others. They
    // reach no farther than needed: the characters just before and after in
    // the source's order are most often neighbours in the line and bound the
    // nearest distance that way; a neighbour across farther than that bound
    // / m_dNearer cannot change the vote, so when there is none, the vote is
    // cast without searching along the line.
    const CQEVReadDirectionParams& p = m_params;
    std::vector<int> near;
    for (size_t m = 0; m < voters.size(); ++m) {
        const int i = voters[m];
        const QEVRect& a = m_charBoxes[static_cast<size_t>(i)];
        const double x = 0.5 * (a.left + a.right), y = 0.5 * (a.bottom + a.top);
        const double dReach = p.m_dReach * std::min(m_charSizes[static_cast<size_t>(i)],
                                                    p.m_dMaxSizeToBox * std::max(a.right - a.left, a.top - a.bottom));
        // The nearest neighbour in the band within dLimit (or a little
        // beyond), HUGE_VAL without one.
        auto nearest = [&](bool bRow, double dLimit) {
            const double dAlong = kSearchMargin * dLimit;
            const double dAcross = p.m_dBand * (bRow ? a.top - a.bottom : a.right - a.left);
            const QEVRect search = bRow ? QEVRect(x - dAlong, y + dAcross, x + dAlong, y - dAcross)
                                        : QEVRect(x - dAcross, y + dAlong, x + dAcross, y - dAlong);
            return NearestInBand(index, i, search, bRow, dReach, &near);
        };
        double dRowBound = HUGE_VAL, dColumnBound = HUGE_VAL;
        for (size_t n : {m - 1, m + 1}) {     // (m - 1 wraps past the end for the first)
            if (n >= voters.size())
                continue;
            dRowBound = std::min(dRowBound, BandDistance(i, voters[n], true, dReach));
            dColumnBound = std::min(dColumnBound, BandDistance(i, voters[n], false, dReach));
        }
        // The way with the nearer known neighbour first: across it, then,
        // only where that could change the vote, along it.
        const bool bRowFirst = dRowBound <= dColumnBound;
        const double dFirstBound = bRowFirst ? dRowBound : dColumnBound;
        const double dOtherBound = bRowFirst ? dColumnBound : dRowBound;
        const double dOther = nearest(!bRowFirst, std::min({dReach, dOtherBound, dFirstBound / p.m_dNearer}));
        double dFirst = dFirstBound;
        if (dOther < HUGE_VAL || dFirstBound == HUGE_VAL)
            dFirst = nearest(bRowFirst, std::min({dReach, dFirstBound, dOther / p.m_dNearer}));
        const double dRow = bRowFirst ? dFirst : dOther, dColumn = bRowFirst ? dOther : dFirst;
        if (dRow < p.m_dNearer * dColumn)
            ++m_nVotes[0];
        else if (dColumn < p.m_dNearer * dRow)
            ++m_nVotes[1];
    }
    return QEV_OK;
}

double CQEVReadDirectionAnalyzer::BandDistance(int i, int j, bool bRow, double dReach) const
{
    const CQEVReadDirectionParams& p = m_params;
    const double dSize = m_charSizes[static_cast<size_t>(i)], dOther = m_charSizes[static_cast<size_t>(j)];
    if (j == i || std::fabs(dOther - dSize) > p.m_dSameSize * std::max(dOther, dSize))
        return HUGE_VAL;
    const QEVRect& a = m_charBoxes[static_cast<size_t>(i)];
    const QEVRect& b = m_charBoxes[static_cast<size_t>(j)];
    const double dx = std::fabs(0.5 * (b.left + b.right) - 0.5 * (a.left + a.right));
    const double dy = std::fabs(0.5 * (b.bottom + b.top) - 0.5 * (a.bottom + a.top));
    if (dx > dReach || dy > dReach)
        return HUGE_VAL;
    const bool bInRow = dy < p.m_dBand * std::min(a.top - a.bottom, b.top - b.bottom);
    const bool bInColumn = dx < p.m_dBand * std::min(a.right - a.left, b.right - b.left);
    if (bInRow == bInColumn)
        return HUGE_VAL;   // neither, or both: the same place, no neighbour
    if (bRow)
        return bInRow ? dx : HUGE_VAL;
    return bInColumn ? dy : HUGE_VAL;
}

double CQEVReadDirectionAnalyzer::NearestInBand(const CRectIndex& index, int i, const QEVRect& search, bool bRow,
                                                double dReach, std::vector<int>* pNear) const
{
    double dNearest = HUGE_VAL;
    pNear->clear();
    index.Query(&search, pNear);
    for (int j : *pNear)
        dNearest = std::min(dNearest, BandDistance(i, j, bRow, dReach));
    return dNearest;
}

bool CQEVReadDirectionAnalyzer::VoteDecides() const
{
    const double dFactor = m_params.m_dVoteDominance;
    return (m_nVotes[0] > 0 && m_nVotes[0] >= dFactor * m_nVotes[1]) ||
           (m_nVotes[1] > 0 && m_nVotes[1] >= dFactor * m_nVotes[0]);
}

// The coverage profile: a sweep over the begin and end edges of the boxes
// along one axis, one segment between consecutive edges with the number of
// boxes covering it. Boxes without extent on the axis are left out. Edges
// are sorted on the exact coordinate, ends before begins where they meet,
// so that two boxes that touch give a zero-length segment between them and
// the order is the same on every run.
void CQEVReadDirectionAnalyzer::BuildProfile(int nAxis)
{
    std::vector<ProfileSegment>& profile = m_profile[nAxis];
    profile.clear();
    // By coordinate, then kind, equal events in box order: the ends in box
    // order, then the begins, and a stable sort on the coordinate.
    std::vector<SweepEvent> events(2 * m_charBoxes.size());
    size_t nBoxes = 0;
    for (const QEVRect& box : m_charBoxes) {
        double dLow = nAxis == 0 ? box.left : box.bottom;
        double dHigh = nAxis == 0 ? box.right : box.top;
        if (!(dHigh > dLow))
            continue;
        events[nBoxes] = SweepEvent{dHigh, 0};
        events[m_charBoxes.size() + nBoxes] = SweepEvent{dLow, 1};
        ++nBoxes;
    }
    if (nBoxes < m_charBoxes.size())   // begins down to just after the ends
        std::copy(events.begin() + static_cast<std::ptrdiff_t>(m_charBoxes.size()),
                  events.begin() + static_cast<std::ptrdiff_t>(m_charBoxes.size() + nBoxes),
                  events.begin() + static_cast<std::ptrdiff_t>(nBoxes));
    events.resize(2 * nBoxes);
    StableSortByValue(&events, [](const SweepEvent& e) { return e.dCoord; });
    if (events.size() < 2)
        return;
    profile.reserve(events.size() - 1);
    double dDepth = 0.0;
    for (size_t k = 0; k < events.size(); ++k) {
        if (k > 0)
            profile.push_back(ProfileSegment{events[k - 1].dCoord, events[k].dCoord, dDepth});
        dDepth += events[k].nKind == 1 ? 1.0 : -1.0;
    }
}

void CQEVReadDirectionAnalyzer::NormalizeProfile(int nAxis)
{
    std::vector<ProfileSegment>& profile = m_profile[nAxis];
    if (profile.empty())
        return;
    double dMax = profile[0].dDepth;
    for (const ProfileSegment& seg : profile) {
        if (seg.dDepth > dMax + kEps)
            dMax = seg.dDepth;
    }
    for (ProfileSegment& seg : profile)
        seg.dDepth /= dMax;
}

void CQEVReadDirectionAnalyzer::ComputeVariance(int nAxis)
{
    const std::vector<ProfileSegment>& profile = m_profile[nAxis];
    m_dVariance[nAxis] = 0.0;
    if (profile.size() < 2)
        return;
    double dMin = profile[0].dFrom;
    double dMax = profile[0].dTo;
    for (const ProfileSegment& seg : profile) {
        if (seg.dFrom < dMin - kEps)
            dMin = seg.dFrom;
        if (seg.dTo > dMax + kEps)
            dMax = seg.dTo;
    }
    const double dL = dMax - dMin;
    double dS2 = 0.0, dWeighted = 0.0;
    for (const ProfileSegment& seg : profile) {
        double dLen = seg.dTo - seg.dFrom;
        dS2 += dLen * dLen;
        dWeighted += dLen * seg.dDepth;
    }
    const double dDenominator = dL * dL - dS2;
    if (!(dDenominator > 0.0)) {
        // All length in one segment: the correction is undefined, and so is
        // the variance; the decision falls to the default direction.
        m_dVariance[nAxis] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double dMean = dWeighted / dL;
    double dSum = 0.0;
    for (const ProfileSegment& seg : profile) {
        double dLen = seg.dTo - seg.dFrom;
        double dDiff = seg.dDepth - dMean;
        dSum += dLen * dDiff * dDiff;
    }
    m_dVariance[nAxis] = dSum * dL / dDenominator;
}

void CQEVReadDirectionAnalyzer::Decide()
{
    if (!m_pPage)
        return;
    int nDirection = m_nDefault;
    if (VoteDecides()) {
        nDirection = m_nVotes[0] > m_nVotes[1] ? 0 : 2;
    } else {
        // A NaN variance fails both comparisons and leaves the default.
        const double dFactor = m_params.m_dDominance;
        if (dFactor * m_dVariance[0] <= m_dVariance[1])
            nDirection = 0;
        else if (dFactor * m_dVariance[1] <= m_dVariance[0])
            nDirection = 2;
    }
    m_pPage->SetReadDirection(nDirection);
}
