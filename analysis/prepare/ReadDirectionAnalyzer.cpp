#include "analysis/prepare/ReadDirectionAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "model/PageModel.h"
#include "algo/RadixSort.h"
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

}  // namespace

CQEVReadDirectionAnalyzer::CQEVReadDirectionAnalyzer()
    : m_nPageCount(0),
      m_pPage(nullptr),
      m_nDefault(0),
      m_bInitialised(false),
      m_bDetect(true),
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
            for (int nAxis = 0; nAxis < 2; ++nAxis) {
                BuildProfile(nAxis);
                NormalizeProfile(nAxis);
                ComputeVariance(nAxis);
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
    }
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
    const double dFactor = m_params.m_dDominance;
    int nDirection = m_nDefault;
    // A NaN variance fails both comparisons and leaves the default.
    if (dFactor * m_dVariance[0] <= m_dVariance[1])
        nDirection = 0;
    else if (dFactor * m_dVariance[1] <= m_dVariance[0])
        nDirection = 2;
    m_pPage->SetReadDirection(nDirection);
}
