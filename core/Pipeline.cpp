// The per-page pipeline: the stage table, creating the analyzers, and the
// core operations that run them.
//
// AnalyzePage runs, for one page, the analyses that the switches turned on,
// in the table's order, and always ends with the reading order:
//
//     main fonts (once per document)   type-page box     formula detection
//     formula samples                  figures           table regions
//     list items and paragraphs        table of contents (once per document)
//     reading order
//
// The first stage that answers a non-zero code ends the run with that code.
// Each analyzer decides for itself whether the page still needs it (the page
// status bits) and runs what it depends on; the pipeline only orders them.
//
// Progress. With a progress object the run first announces the weights of
// its switched-on stages in their announcement order (not the run order: the
// formula stage is announced last although it runs third), then Start. After
// each stage the pipeline pumps: Step until the host counts the stage done,
// then NextStage. Formula samples have no weight but pump like the others.
// After the reading order comes one NextStage, and whatever way the run
// ends, NextStage until the host counts every stage done.
#include "core/Pipeline.h"

#include <algorithm>
#include <new>
#include <vector>

#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/FigureAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/ReadingOrderAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/table/TableAnalyzer.h"
#include "analysis/table/TableRegionAnalyzer.h"
#include "analysis/text/ListItemAnalyzer.h"
#include "analysis/text/NewParaAnalyzer.h"
#include "analysis/text/ParaAnalyzer.h"
#include "analysis/text/SectionAnalyzer.h"
#include "analysis/text/TOCAnalyzer.h"
#include "base/Assert.h"
#include "base/Boundary.h"
#include "core/Core.h"
#include "formula/FormulaDetector.h"
#include "formula/FormulaStructAnalyzer.h"
#include "store/PageStore.h"

CQEVAnalyzers::CQEVAnalyzers() = default;

CQEVAnalyzers::~CQEVAnalyzers()
{
    DestroyAll();
}

void CQEVAnalyzers::DestroyAll()
{
    pMainFont.reset();
    pTypePage.reset();
    if (pParaGroup) {
        pParaGroup->Clear();
        pParaGroup.reset();
    }
    pDeco.reset();
    pFigure.reset();
    pTableRegion.reset();
    pNewPara.reset();
    pTOC.reset();
    if (pTable) {
        pTable->Clear();
        pTable.reset();
    }
    pReadingOrder.reset();
    pListItem.reset();
    pFormulaDetector.reset();
    pFormulaStruct.reset();
}

// ---------------------------------------------------------------------------
// The stage table
// ---------------------------------------------------------------------------

namespace {

// Relative progress weights of the announced stages.
const float kWeightMainFont = 10.0f;
const float kWeightTypePage = 4.0f;
const float kWeightFigure = 2.0f;
const float kWeightTableRegion = 2.0f;
const float kWeightParagraph = 2.0f;
const float kWeightTOC = 30.0f;
const float kWeightFormula = 30.0f;
const float kWeightFinal = 0.1f;    // the reading order, always announced, last

using Analyzers = CQEVAnalyzers;
using Params = CQEVAnalysisParams;

}  // namespace

const CQEVStageRow g_stageTable[] = {
    {QEVSTAGE_MAINFONT, "MainFont", &CQEVStrategy::IsMainFontEnabled, 0,
     [](Analyzers* a, const Params& params, int nPages) {
         a->pMainFont.reset(new CQEVMainFontAnalyzer());
         a->pMainFont->SetPageCount(nPages);
         a->pMainFont->SetSampleSize(params.m_nMainFontSampleSize);
     },
     [](const Analyzers& a) { return a.pMainFont != nullptr; },
     [](Analyzers* a, int, IQEVProgress* pProgress) { return a->pMainFont->Analyze(pProgress); },
     kWeightMainFont, 0, 0, true, false, false},

    {QEVSTAGE_TYPEPAGE, "TypePage", &CQEVStrategy::IsTypePageBoxEnabled, 1,
     [](Analyzers* a, const Params& params, int nPages) {
         a->pTypePage.reset(new CQEVTypePageAnalyzer());
         a->pTypePage->SetPageCount(nPages);
         a->pTypePage->SetParams(params.m_typePage);
         a->pTypePage->SetMainFontAnalyzer(a->pMainFont.get());
     },
     [](const Analyzers& a) { return a.pTypePage != nullptr; },
     [](Analyzers* a, int nPage, IQEVProgress* pProgress) {
         return a->pTypePage->AnalyzePage(nPage, pProgress);
     },
     kWeightTypePage, 1, PAGESTATUS_TYPEPAGEBOX, false, false, false},

    // Always made; the stages that need Body and Deco run it themselves.
    {QEVSTAGE_DECORATION, "Decoration", nullptr, 2,
     [](Analyzers* a, const Params&, int) {
         a->pDeco.reset(new CQEVDecoAnalyzer());
         a->pDeco->SetTypePageAnalyzer(a->pTypePage.get());
     },
     [](const Analyzers& a) { return a.pDeco != nullptr; },
     nullptr, 0.0f, -1, PAGESTATUS_DECORATION, false, false, false},

    {QEVSTAGE_FORMULA, "Formula", &CQEVStrategy::IsFormulaEnabled, 3,
     [](Analyzers* a, const Params& params, int) {
         a->pFormulaDetector.reset(new CQEVFormulaDetector());
         SetGlobalFormulaParams(params.m_formula);
         a->pFormulaDetector->SetAnalyzers(a->pMainFont.get(), a->pTypePage.get(), a->pDeco.get());
     },
     [](const Analyzers& a) { return a.pFormulaDetector != nullptr; },
     [](Analyzers* a, int nPage, IQEVProgress*) { return a->pFormulaDetector->DetectFormulas(nPage); },
     kWeightFormula, 6, PAGESTATUS_FORMULA, false, false, false},

    // Runs only where the formula detector exists: it collects the samples.
    {QEVSTAGE_FORMULASAMPLES, "FormulaSamples", &CQEVStrategy::IsFormulaSamplesEnabled, -1,
     nullptr, [](const Analyzers& a) { return a.pFormulaDetector != nullptr; },
     [](Analyzers* a, int nPage, IQEVProgress*) {
         return a->pFormulaDetector->CollectFeatureSamples(nPage);
     },
     0.0f, -1, 0, false, false, false},

    {QEVSTAGE_FIGURE, "Figure", &CQEVStrategy::IsFigureEnabled, 7,
     [](Analyzers* a, const Params&, int) {
         a->pFigure.reset(new CQEVFigureAnalyzer());
         a->pFigure->SetMainFontAnalyzer(a->pMainFont.get());
         a->pFigure->SetTypePageAnalyzer(a->pTypePage.get());
         a->pFigure->SetDecoAnalyzer(a->pDeco.get());
         a->pFigure->SetTableRegionAnalyzer(a->pTableRegion.get());
     },
     [](const Analyzers& a) { return a.pFigure != nullptr; },
     [](Analyzers* a, int nPage, IQEVProgress*) { return a->pFigure->AnalyzePage(nPage); },
     kWeightFigure, 2, PAGESTATUS_FIGURE, false, true, false},

    {QEVSTAGE_TABLEREGION, "TableRegion", &CQEVStrategy::IsTableRegionEnabled, 6,
     [](Analyzers* a, const Params&, int) {
         a->pTableRegion.reset(new CQEVTableRegionAnalyzer());
         a->pTableRegion->SetMainFontAnalyzer(a->pMainFont.get());
         a->pTableRegion->SetTypePageAnalyzer(a->pTypePage.get());
         a->pTableRegion->SetDecoAnalyzer(a->pDeco.get());
     },
     [](const Analyzers& a) { return a.pTableRegion != nullptr; },
     [](Analyzers* a, int nPage, IQEVProgress*) { return a->pTableRegion->AnalyzePage(nPage); },
     kWeightTableRegion, 3, PAGESTATUS_TABLE, false, true, false},

    // List items first, then paragraphs; the formula structure analyzer,
    // for a formula's MathML, comes with them.
    {QEVSTAGE_PARAGRAPH, "Paragraph", &CQEVStrategy::IsParagraphEnabled, 4,
     [](Analyzers* a, const Params&, int) {
         a->pNewPara.reset(new CQEVNewParaAnalyzer());
         a->pNewPara->SetAnalyzers(a->pMainFont.get(), a->pTypePage.get());
         if (!a->pListItem) {
             a->pListItem.reset(new CQEVListItemAnalyzer());
             a->pListItem->SetDecoAnalyzer(a->pDeco.get());
         }
         a->pNewPara->SetListItemAnalyzer(a->pListItem.get());
         if (!a->pFormulaStruct)
             a->pFormulaStruct.reset(new CQEVFormulaStructAnalyzer());
     },
     [](const Analyzers& a) { return a.pNewPara != nullptr; },
     [](Analyzers* a, int nPage, IQEVProgress*) { return a->pNewPara->AnalyzePage(nPage); },
     kWeightParagraph, 4, PAGESTATUS_PARAGRAPH, false, true, false},

    {QEVSTAGE_TOC, "TOC", &CQEVStrategy::IsTOCEnabled, 5,
     [](Analyzers* a, const Params& params, int nPages) {
         a->pTOC.reset(new CQEVTOCAnalyzer());
         a->pTOC->SetParams(params.m_toc);
         a->pTOC->SetPageCount(nPages);
         a->pTOC->SetAnalyzers(a->pMainFont.get(), a->pTypePage.get());
     },
     [](const Analyzers& a) { return a.pTOC != nullptr; },
     [](Analyzers* a, int, IQEVProgress* pProgress) { return a->pTOC->Analyze(pProgress); },
     kWeightTOC, 5, 0, true, false, false},

    {QEVSTAGE_READINGORDER, "ReadingOrder", nullptr, 8,
     [](Analyzers* a, const Params&, int) { a->pReadingOrder.reset(new CQEVReadingOrderAnalyzer()); },
     [](const Analyzers& a) { return a.pReadingOrder != nullptr; },
     [](Analyzers* a, int nPage, IQEVProgress*) { return a->pReadingOrder->AnalyzePage(nPage); },
     kWeightFinal, 7, 0, false, false, true},
};

const std::size_t g_nStageCount = sizeof(g_stageTable) / sizeof(g_stageTable[0]);

const CQEVStageRow& StageRow(QEVStage nStage)
{
    for (const CQEVStageRow& row : g_stageTable) {
        if (row.nStage == nStage)
            return row;
    }
    QEV_ASSERT(false);
    return g_stageTable[0];
}

// ---------------------------------------------------------------------------
// Creating and destroying the analyzers
// ---------------------------------------------------------------------------

namespace {

// The rows that make an analyzer, in the order they make it.
std::vector<const CQEVStageRow*> RowsInCreateOrder()
{
    std::vector<const CQEVStageRow*> rows;
    for (const CQEVStageRow& row : g_stageTable) {
        if (row.nCreateRank >= 0)
            rows.push_back(&row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CQEVStageRow* a, const CQEVStageRow* b) {
        return a->nCreateRank < b->nCreateRank;
    });
    return rows;
}

}  // namespace

bool CQEVCore::IsSwitchedOn(const CQEVStageRow& row)
{
    return !row.pSwitch || (m_switches.*row.pSwitch)();
}

int CQEVCore::CreateAnalyzers()
{
    if (!m_pSource)
        return QEV_E_FAIL;  // Initialize before Open
    const int nCode = CallGuarded(
        [&]() -> int {
            CQEVAnalysisParams params;
            int nPages = m_pSource->GetPageCount();
            if (nPages <= 0)
                return QEV_E_FAIL;
            // An analyzer that exists already is kept as it is.
            for (const CQEVStageRow* pRow : RowsInCreateOrder()) {
                if (IsSwitchedOn(*pRow) && !pRow->pExists(m_analyzers))
                    pRow->pCreate(&m_analyzers, params, nPages);
            }
            return QEV_OK;
        },
        &m_strMessage);
    // A document without pages, or a failure halfway, leaves no analyzer.
    if (nCode != QEV_OK)
        DestroyAnalyzers(false);
    return nCode;
}

void CQEVCore::DestroyAnalyzers(bool bWithSections)
{
    m_analyzers.DestroyAll();
    if (bWithSections)
        m_pSection.reset();
}

CQEVCore::AnalyzerSet CQEVCore::GetAnalyzerSet() const
{
    AnalyzerSet set;
    set.bMainFont = m_analyzers.pMainFont != nullptr;
    set.bTypePage = m_analyzers.pTypePage != nullptr;
    set.bParaGroup = m_analyzers.pParaGroup != nullptr;
    set.bTOC = m_analyzers.pTOC != nullptr;
    set.bTable = m_analyzers.pTable != nullptr;
    set.bTableRegion = m_analyzers.pTableRegion != nullptr;
    set.bDeco = m_analyzers.pDeco != nullptr;
    set.bFigure = m_analyzers.pFigure != nullptr;
    set.bNewPara = m_analyzers.pNewPara != nullptr;
    set.bReadingOrder = m_analyzers.pReadingOrder != nullptr;
    set.bListItem = m_analyzers.pListItem != nullptr;
    set.bFormulaDetector = m_analyzers.pFormulaDetector != nullptr;
    set.bSection = m_pSection != nullptr;
    set.bFormulaStruct = m_analyzers.pFormulaStruct != nullptr;
    return set;
}

// ---------------------------------------------------------------------------
// Running the stages
// ---------------------------------------------------------------------------

namespace {

// Ends the current stage: its remaining steps, then the stage itself.
void PumpStage(IQEVProgress* pProgress)
{
    if (!pProgress)
        return;
    while (!pProgress->IsStageDone())
        pProgress->Step();
    pProgress->NextStage();
}

// Ends every stage the host still counts open.
void FinishStages(IQEVProgress* pProgress)
{
    if (!pProgress)
        return;
    while (!pProgress->AllStagesDone())
        pProgress->NextStage();
}

}  // namespace

bool* CQEVCore::DoneFlag(QEVStage nStage)
{
    switch (nStage) {
    case QEVSTAGE_MAINFONT: return &m_bMainFontDone;
    case QEVSTAGE_TOC: return &m_bTOCDone;
    default: return nullptr;
    }
}

int CQEVCore::AnalyzePage(int nPage, IQEVProgress* pProgress)
{
    // Every run ends with the reading order, whose analyzer exists only
    // after a successful Initialize.
    if (!m_pSource || !m_analyzers.pReadingOrder)
        return QEV_E_FAIL;
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_FAIL;
    CQEVProxyPage* pProxy = nullptr;
    int nCode = pStore->GetPage(nPage, &pProxy);
    if (nCode != QEV_OK)
        return nCode;
    nCode = CallGuarded(
        [&] {
            // The analyzers hold pointers into the page while they work;
            // loading other pages (the document-wide stages) must not evict it.
            CQEVPagePin pin(pStore, nPage);
            return AnalyzePageStages(nPage, pProgress);
        },
        &m_strMessage);
    FinishStages(pProgress);
    return nCode;
}

void CQEVCore::AnnounceStages(IQEVProgress* pProgress)
{
    std::vector<const CQEVStageRow*> announced;
    for (const CQEVStageRow& row : g_stageTable) {
        if (row.nAnnounceRank >= 0 && IsSwitchedOn(row))
            announced.push_back(&row);
    }
    std::stable_sort(announced.begin(), announced.end(),
                     [](const CQEVStageRow* a, const CQEVStageRow* b) {
                         return a->nAnnounceRank < b->nAnnounceRank;
                     });
    std::vector<float> weights;
    for (const CQEVStageRow* pRow : announced)
        weights.push_back(pRow->fWeight);
    pProgress->SetStages(static_cast<int>(weights.size()), weights.data());
    pProgress->Start();
}

int CQEVCore::AnalyzePageStages(int nPage, IQEVProgress* pProgress)
{
    if (pProgress)
        AnnounceStages(pProgress);
    const CQEVStageRow* pFinal = nullptr;
    for (const CQEVStageRow& row : g_stageTable) {
        if (row.bFinal) {
            pFinal = &row;
            continue;
        }
        // A stage runs when its switch is on and its analyzer exists.
        if (!row.pRun || !IsSwitchedOn(row) || !row.pExists(m_analyzers))
            continue;
        int nCode = row.bOncePerDocument ? RunOnce(row, pProgress)
                                         : RunStage(row, nPage, pProgress);
        if (nCode != QEV_OK)
            return nCode;
        PumpStage(pProgress);
    }
    QEV_ASSERT(pFinal);
    int nCode = RunStage(*pFinal, nPage, pProgress);
    if (nCode == QEV_OK && pProgress)
        pProgress->NextStage();
    return nCode;
}

int CQEVCore::RunOnce(const CQEVStageRow& row, IQEVProgress* pProgress)
{
    bool* pDone = DoneFlag(row.nStage);
    if (pDone && *pDone)
        return QEV_OK;
    int nCode = RunStage(row, 0, pProgress);
    if (nCode == QEV_OK && pDone)
        *pDone = true;
    return nCode;
}

int CQEVCore::RunStage(const CQEVStageRow& row, int nPage, IQEVProgress* pProgress)
{
    int nCode = QEV_OK;
    if (!m_pStageHook || !m_pStageHook->BeforeStage(row.nStage, nPage, &nCode))
        nCode = row.pRun(&m_analyzers, nPage, pProgress);
    if (m_pStageHook)
        m_pStageHook->AfterStage(row.nStage, nPage, nCode);
    return nCode;
}

void CQEVCore::RerunPageStages(int nPage, uint32_t nEarlierStatus)
{
    for (const CQEVStageRow& row : g_stageTable) {
        if (row.bRerun && (nEarlierStatus & row.nStatusBit) && row.pExists(m_analyzers))
            RunStage(row, nPage, nullptr);
    }
}

// ---------------------------------------------------------------------------
// The document-wide runs
// ---------------------------------------------------------------------------

int CQEVCore::RunMainFontAnalysis(IQEVProgress* pProgress)
{
    if (!m_analyzers.pMainFont)
        return QEV_E_NOMAINFONT;
    // The analyzer's own flag makes a second run cheap; the core's flag is
    // the pipeline's.
    return CallGuarded([&] { return RunStage(StageRow(QEVSTAGE_MAINFONT), 0, pProgress); },
                       &m_strMessage);
}

int CQEVCore::RunTOCAnalysis(IQEVProgress* pProgress)
{
    if (!m_analyzers.pTOC)
        return QEV_E_NOTOC;
    return CallGuarded([&] { return RunOnce(StageRow(QEVSTAGE_TOC), pProgress); }, &m_strMessage);
}
