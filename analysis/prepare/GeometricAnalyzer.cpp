/*
 * Takes a page's characters out of its tree, measures them and runs the whitespace and region
 * passes over them. Glyphs, their bounds and their mean size are the state handed from loading to
 * the passes. Reset has to come before LoadPage, which appends to the glyph list and only grows
 * the bounds. Failures travel as return codes, and Analyze also turns allocation exceptions into
 * one.
 */
#include "analysis/prepare/GeometricAnalyzer.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "algo/Geometry.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

CQEVSearchBudget MakeSearchBudget(double dCandidatesPerObstacle, double dTestsPerObstacle,
                                  size_t nObstacles)
{
    // The base keeps small pages, which need relatively more candidates,
    // clear of the budget.
    const double dUnits = static_cast<double>(nObstacles) + 64.0;
    CQEVSearchBudget budget;
    // The casts drop any fraction. With 64 candidates per obstacle, 100 obstacles give 64 * 164 =
    // 10496, and none at all still give 4096.
    budget.nCandidates = static_cast<uint64_t>(dCandidatesPerObstacle * dUnits);
    budget.nTests = static_cast<uint64_t>(dTestsPerObstacle * dUnits);
    return budget;
}

void CIntGrid::Init(uint32_t nCols, uint32_t nRows)
{
    m_nCols = nCols;
    m_nRows = nRows;
    // Widening before multiplying keeps the product out of 32-bit arithmetic. Every cell restarts
    // at 0, so a reused grid carries no old labels.
    m_cells.assign(static_cast<size_t>(nCols) * nRows, 0);
}

CQEVGeometricAnalyzer::CQEVGeometricAnalyzer()
    : m_dMeanGlyphWidth(0.0),
      m_dMeanGlyphHeight(0.0),
      m_pPage(nullptr),
      m_nCandidatesQueued(0),
      m_nDuplicatesDropped(0),
      m_nHopelessSkipped(0)
{
}

CQEVGeometricAnalyzer::~CQEVGeometricAnalyzer() = default;

void CQEVGeometricAnalyzer::Reset()
{
    MakeEmptyRect(&m_glyphBounds);
    m_dMeanGlyphWidth = 0.0;
    m_dMeanGlyphHeight = 0.0;
    m_whitespace.clear();
    m_regions.clear();
    // The grid object survives later resets. A failed allocation leaves it null, which Analyze
    // reports as out of memory.
    if (!m_pGrid)
        m_pGrid.reset(new (std::nothrow) CIntGrid());
    m_glyphs.clear();
    m_glyphs.shrink_to_fit();
    m_pPage = nullptr;
    m_nCandidatesQueued = 0;
    m_nDuplicatesDropped = 0;
    m_nHopelessSkipped = 0;
}

int CQEVGeometricAnalyzer::LoadPage(int nPage)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_NODOCUMENT;
    CQEVPageModel* pModel = nullptr;
    int nCode = pStore->GetPageModel(nPage, &pModel);
    if (nCode != QEV_OK)
        return nCode;
    if (!pModel)
        return QEV_E_INVALIDARG;
    m_pPage = pModel;

    try {
        // Collect first, detach afterwards: the walk must not see the tree
        // change under it.
        CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_CHAR);
        while (chars.MoveNext()) {
            PageObj obj;
            chars.Current(&obj);
            // Only a pointer to the box is kept, so it must stay valid through the passes.
            m_glyphs.push_back(Glyph{obj.nHandle, obj.pContent->GetBox()});
        }
    } catch (const std::bad_alloc&) {
        m_glyphs.clear();
        return QEV_E_OUTOFMEMORY;
    }

    for (const Glyph& glyph : m_glyphs) {
        nCode = pModel->Unlink(glyph.nHandle);
        if (nCode != QEV_OK)
            return nCode;
    }
    MeasureGlyphs();
    return QEV_OK;
}

void CQEVGeometricAnalyzer::LoadBoxes(const QEVRect* pBoxes, size_t nBoxes)
{
    m_pPage = nullptr;
    m_glyphs.clear();
    for (size_t g = 0; g < nBoxes; ++g)
        m_glyphs.push_back(Glyph{0, &pBoxes[g]});
    // MeasureGlyphs extends the existing bounds, so they are emptied here and no Reset is needed
    // for them.
    MakeEmptyRect(&m_glyphBounds);
    MeasureGlyphs();
}

void CQEVGeometricAnalyzer::MeasureGlyphs()
{
    double dSumWidth = 0.0, dSumHeight = 0.0;
    for (const Glyph& glyph : m_glyphs) {
        RectUnion(&m_glyphBounds, glyph.pBox, &m_glyphBounds);
        // The absolute value keeps a flipped box from cancelling the others: widths 4 and -8
        // average 6.
        dSumWidth += std::fabs(glyph.pBox->right - glyph.pBox->left);
        dSumHeight += std::fabs(glyph.pBox->top - glyph.pBox->bottom);
    }
    m_dMeanGlyphWidth = 0.0;
    m_dMeanGlyphHeight = 0.0;
    // Without glyphs both means stay 0 instead of becoming 0 / 0.
    if (!m_glyphs.empty()) {
        m_dMeanGlyphWidth = dSumWidth / static_cast<double>(m_glyphs.size());
        m_dMeanGlyphHeight = dSumHeight / static_cast<double>(m_glyphs.size());
    }
}

int CQEVGeometricAnalyzer::Analyze()
{
    // Boxes from LoadBoxes have no page, so they end here with QEV_E_FAIL; their passes are called
    // directly.
    if (!m_pPage || !m_pGrid)
        return m_pPage ? QEV_E_OUTOFMEMORY : QEV_E_FAIL;
    try {
        int nCode = FindWhitespace();
        if (nCode == QEV_OK)
            nCode = BuildGrid();
        if (nCode == QEV_OK)
            nCode = PostProcessRects();
        return nCode;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        // A vector asked to exceed its maximum size throws this instead of bad_alloc.
        return QEV_E_OUTOFMEMORY;
    }
}
