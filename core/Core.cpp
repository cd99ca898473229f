#include "core/Core.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <set>

#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/FigureAnalyzer.h"
#include "analysis/text/ListItemAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/text/NewParaAnalyzer.h"
#include "analysis/text/ParaAnalyzer.h"
#include "analysis/layout/ReadingOrderAnalyzer.h"
#include "analysis/text/SectionAnalyzer.h"
#include "analysis/text/TOCAnalyzer.h"
#include "analysis/table/TableAnalyzer.h"
#include "analysis/table/TableRegionAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "base/StringUtil.h"
#include "model/FontTable.h"
#include "core/PageExporter.h"
#include "model/PageModel.h"
#include "core/PageNode.h"
#include "store/PageResultCache.h"
#include "store/PageStore.h"
#include "formula/FormulaDetector.h"
#include "formula/FormulaStructAnalyzer.h"

CQEVCore::CQEVCore()
    : m_pSource(nullptr),
      m_bMainFontDone(false),
      m_bTOCDone(false),
      m_bSectionsDone(false),
      m_pTOCIterator(nullptr),
      m_pSectionIterator(nullptr),
      m_pStageHook(nullptr)
{
}

CQEVCore::~CQEVCore()
{
    Close();
}

// ---------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------

int CQEVCore::Open(IQEVDocumentSource* pSource)
{
    if (!pSource)
        return QEV_E_INVALIDARG;
    try {
        Close();
        // Whatever document is open in the process goes, also one that
        // another core opened: the page store and font table are shared.
        CQEVFontTable::Release();
        CQEVPageStore::Release();
        m_pSource = pSource;
        CQEVPageStore* pStore = CQEVPageStore::Instance();
        if (!pStore) {
            m_pSource = nullptr;
            return QEV_E_OUTOFMEMORY;
        }
        pStore->SetSource(pSource);
        int nCode = pStore->Open();
        if (nCode != QEV_OK) {
            CQEVPageStore::Release();
            m_pSource = nullptr;
            return nCode;
        }
        pStore->SetOwner(this);
        m_pResultCache.reset(new CQEVPageResultCache());
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        CQEVPageStore::Release();
        m_pSource = nullptr;
        return QEV_E_OUTOFMEMORY;
    }
}

void CQEVCore::Close()
{
    bool bOwnsDocument = false;
    if (CQEVPageStore* pStore = CQEVPageStore::Current())
        bOwnsDocument = pStore->GetOwner() == this;
    if (m_pSource) {
        m_pSource = nullptr;
        m_pResultCache.reset();
    }
    // A core that did not open the current document must not take it away
    // from the core that did.
    if (bOwnsDocument) {
        CQEVFontTable::Release();
        CQEVPageStore::Release();
    }
    DestroyAnalyzers(true);
    m_switches.Reset();
    for (auto& entry : m_pageNodes)
        delete entry.second;
    m_pageNodes.clear();
    m_bMainFontDone = false;
    m_bTOCDone = false;
    delete m_pTOCIterator;
    m_pTOCIterator = nullptr;
    delete m_pSectionIterator;
    m_pSectionIterator = nullptr;
}

int CQEVCore::Initialize(IQEVStrategy* pStrategy)
{
    if (!pStrategy)
        return QEV_E_INVALIDARG;
    m_switches.Reset();
    if (pStrategy->IsMainFontEnabled())
        m_switches.EnableMainFont();
    if (pStrategy->IsTypePageBoxEnabled())
        m_switches.EnableTypePageBox();
    if (pStrategy->IsParagraphEnabled())
        m_switches.EnableParagraph();
    if (pStrategy->IsTableRegionEnabled())
        m_switches.EnableTableRegion();
    if (pStrategy->IsTOCEnabled())
        m_switches.EnableTOC();
    if (pStrategy->IsFigureEnabled())
        m_switches.EnableFigure();
    if (pStrategy->IsFormulaEnabled())
        m_switches.EnableFormula();
    if (pStrategy->IsFormulaSamplesEnabled())
        m_switches.EnableFormulaSamples();
    return CreateAnalyzers();
}

int CQEVCore::CreateAnalyzers()
{
    if (!m_pSource)
        return QEV_E_FAIL;  // Initialize before Open
    try {
        CQEVAnalysisParams params;
        int nPages = m_pSource->GetPageCount();
        if (nPages <= 0) {
            DestroyAnalyzers(false);
            return QEV_E_FAIL;
        }
        if (m_switches.IsMainFontEnabled() && !m_pMainFont) {
            m_pMainFont.reset(new CQEVMainFontAnalyzer());
            m_pMainFont->SetPageCount(nPages);
            m_pMainFont->SetSampleSize(params.m_nMainFontSampleSize);
        }
        if (m_switches.IsTypePageBoxEnabled() && !m_pTypePage) {
            m_pTypePage.reset(new CQEVTypePageAnalyzer());
            m_pTypePage->SetPageCount(nPages);
            m_pTypePage->SetParams(params.m_typePage);
            m_pTypePage->SetMainFontAnalyzer(m_pMainFont.get());
        }
        if (!m_pDeco) {
            m_pDeco.reset(new CQEVDecoAnalyzer());
            m_pDeco->SetTypePageAnalyzer(m_pTypePage.get());
        }
        if (m_switches.IsFormulaEnabled() && !m_pFormulaDetector) {
            m_pFormulaDetector.reset(new CQEVFormulaDetector());
            SetGlobalFormulaParams(params.m_formula);
            m_pFormulaDetector->SetAnalyzers(m_pMainFont.get(), m_pTypePage.get(), m_pDeco.get());
        }
        if (m_switches.IsParagraphEnabled() && !m_pNewPara) {
            m_pNewPara.reset(new CQEVNewParaAnalyzer());
            m_pNewPara->SetAnalyzers(m_pMainFont.get(), m_pTypePage.get());
            if (!m_pListItem) {
                m_pListItem.reset(new CQEVListItemAnalyzer());
                m_pListItem->SetDecoAnalyzer(m_pDeco.get());
            }
            m_pNewPara->SetListItemAnalyzer(m_pListItem.get());
            if (!m_pFormulaStruct)
                m_pFormulaStruct.reset(new CQEVFormulaStructAnalyzer());
        }
        if (m_switches.IsTOCEnabled() && !m_pTOC) {
            m_pTOC.reset(new CQEVTOCAnalyzer());
            m_pTOC->SetParams(params.m_toc);
            m_pTOC->SetPageCount(nPages);
            m_pTOC->SetAnalyzers(m_pMainFont.get(), m_pTypePage.get());
        }
        if (m_switches.IsTableRegionEnabled() && !m_pTableRegion) {
            m_pTableRegion.reset(new CQEVTableRegionAnalyzer());
            m_pTableRegion->SetAnalyzers(m_pMainFont.get(), m_pTypePage.get(), m_pDeco.get());
        }
        if (m_switches.IsFigureEnabled() && !m_pFigure) {
            m_pFigure.reset(new CQEVFigureAnalyzer());
            m_pFigure->SetAnalyzers(m_pMainFont.get(), m_pTypePage.get(), m_pDeco.get(),
                                    m_pTableRegion.get());
        }
        if (!m_pReadingOrder)
            m_pReadingOrder.reset(new CQEVReadingOrderAnalyzer());
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        DestroyAnalyzers(false);
        return QEV_E_OUTOFMEMORY;
    }
}

void CQEVCore::DestroyAnalyzers(bool bWithSections)
{
    m_pMainFont.reset();
    m_pTypePage.reset();
    m_pParaGroup.reset();
    m_pDeco.reset();
    m_pFigure.reset();
    m_pTableRegion.reset();
    m_pNewPara.reset();
    m_pTOC.reset();
    if (m_pTable) {
        m_pTable->Clear();
        m_pTable.reset();
    }
    m_pReadingOrder.reset();
    m_pListItem.reset();
    if (bWithSections)
        m_pSection.reset();
    m_pFormulaDetector.reset();
    m_pFormulaStruct.reset();
}

CQEVCore::AnalyzerSet CQEVCore::GetAnalyzerSet() const
{
    AnalyzerSet set;
    set.bMainFont = m_pMainFont != nullptr;
    set.bTypePage = m_pTypePage != nullptr;
    set.bParaGroup = m_pParaGroup != nullptr;
    set.bTOC = m_pTOC != nullptr;
    set.bTable = m_pTable != nullptr;
    set.bTableRegion = m_pTableRegion != nullptr;
    set.bDeco = m_pDeco != nullptr;
    set.bFigure = m_pFigure != nullptr;
    set.bNewPara = m_pNewPara != nullptr;
    set.bReadingOrder = m_pReadingOrder != nullptr;
    set.bListItem = m_pListItem != nullptr;
    set.bFormulaDetector = m_pFormulaDetector != nullptr;
    set.bSection = m_pSection != nullptr;
    set.bFormulaStruct = m_pFormulaStruct != nullptr;
    return set;
}

// ---------------------------------------------------------------------------
// Page-store settings
// ---------------------------------------------------------------------------

void CQEVCore::SetPagesInMemory(unsigned int nPages)
{
    if (CQEVPageStore* pStore = CQEVPageStore::Current())
        pStore->SetCacheLimit(nPages);
}

int CQEVCore::SetTempDirectory(const wchar_t* szPath)
{
    if (!szPath)
        return QEV_E_INVALIDARG;
    try {
        std::string strPath = WStringToUtf8(szPath);
        struct stat st;
        if (stat(strPath.c_str(), &st) != 0) {
            if (mkdir(strPath.c_str(), 0700) != 0 && errno != EEXIST)
                return QEV_E_FAIL;
        } else if (!S_ISDIR(st.st_mode)) {
            return QEV_E_FAIL;
        }
        if (CQEVPageStore* pStore = CQEVPageStore::Current())
            pStore->SetTempFolder(szPath);
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVCore::SetDefaultReadDirection(int nDirection, bool bForce)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_OUTOFMEMORY;
    return pStore->SetDefaultReadDirection(nDirection, bForce);
}

// ---------------------------------------------------------------------------
// Operations of analyzers the core never creates
// ---------------------------------------------------------------------------

int CQEVCore::AnalyzeParaGroups(int, IQEVProgress*)
{
    return QEV_E_NOPARAGROUP;
}

int CQEVCore::GetParaGroups(int, int**, int*, QEVParaGroupPos**, int*)
{
    return QEV_E_NOPARAGROUP;
}

int CQEVCore::FreeParaGroups(int)
{
    return QEV_E_NOPARAGROUP;
}

int CQEVCore::GetParaGroups2(int, int**, int*)
{
    return QEV_E_NOPARAGROUP;
}

int CQEVCore::FreeParaGroups2(int)
{
    return QEV_E_NOPARAGROUP;
}

int CQEVCore::AnalyzeTables(int, void*)
{
    return QEV_E_NOTABLE;
}

int CQEVCore::GetTables(int, QEVRect**, int*)
{
    return QEV_E_NOTABLE;
}

int CQEVCore::FreeTables(int)
{
    return QEV_E_NOTABLE;
}

int CQEVCore::GetMessageText(std::wstring* pText)
{
    if (!pText)
        return QEV_E_INVALIDARG;
    pText->clear();
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// The per-page pipeline
//
// AnalyzePage runs, for one page, the analyses that the switches turned on,
// in a fixed order, and always ends with the reading order:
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
// Progress. With a progress object the run first announces its stages with
// their weights, in the order of the table below (not the run order: the
// formula stage is announced last although it runs third), then Start. After
// each stage the pipeline pumps: Step until the host counts the stage done,
// then NextStage. Formula samples have no weight but pump like the others.
// After the reading order comes one NextStage, and whatever way the run
// ends, NextStage until the host counts every stage done.
// ---------------------------------------------------------------------------

namespace {

// Relative weights of the announced stages, in announcement order.
const float kWeightMainFont = 10.0f;
const float kWeightTypePage = 4.0f;
const float kWeightFigure = 2.0f;
const float kWeightTableRegion = 2.0f;
const float kWeightParagraph = 2.0f;
const float kWeightTOC = 30.0f;
const float kWeightFormula = 30.0f;
const float kWeightFinal = 0.1f;    // the reading order, always announced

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

// The TOC analyzer's pages, looked up when the entries are collected: an
// iterator handed out before the analyzer exists, or after it went, sees
// the core's analyzer of that moment (none: no pages).
class CQEVCoreTOCPages : public IQEVTOCPageList {
public:
    explicit CQEVCoreTOCPages(const std::unique_ptr<CQEVTOCAnalyzer>* ppAnalyzer)
        : m_ppAnalyzer(ppAnalyzer) {}
    CQEVTOCPageEnumerator CreatePageEnumerator() const override
    {
        if (*m_ppAnalyzer)
            return (*m_ppAnalyzer)->CreatePageEnumerator();
        return CQEVTOCPageEnumerator(&m_none);
    }

private:
    const std::unique_ptr<CQEVTOCAnalyzer>* m_ppAnalyzer;
    std::set<int> m_none;
};

// The switches a section analysis initialises the core with.
CQEVStrategy& ParagraphsOnly()
{
    static CQEVStrategy s_strategy = [] {
        CQEVStrategy strategy;
        strategy.EnableParagraph();
        return strategy;
    }();
    return s_strategy;
}

}  // namespace

int CQEVCore::AnalyzePage(int nPage, IQEVProgress* pProgress)
{
    // Every run ends with the reading order, whose analyzer exists only
    // after a successful Initialize.
    if (!m_pSource || !m_pReadingOrder)
        return QEV_E_FAIL;
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_FAIL;
    CQEVProxyPage* pProxy = nullptr;
    int nCode = pStore->GetPage(nPage, &pProxy);
    if (nCode != QEV_OK)
        return nCode;
    try {
        // The analyzers hold pointers into the page while they work; loading
        // other pages (the document-wide stages) must not evict it.
        CQEVPagePin pin(pStore, nPage);
        nCode = AnalyzePageStages(nPage, pProgress);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    FinishStages(pProgress);
    return nCode;
}

int CQEVCore::AnalyzePageStages(int nPage, IQEVProgress* pProgress)
{
    if (pProgress) {
        std::vector<float> weights;
        if (m_switches.IsMainFontEnabled())
            weights.push_back(kWeightMainFont);
        if (m_switches.IsTypePageBoxEnabled())
            weights.push_back(kWeightTypePage);
        if (m_switches.IsFigureEnabled())
            weights.push_back(kWeightFigure);
        if (m_switches.IsTableRegionEnabled())
            weights.push_back(kWeightTableRegion);
        if (m_switches.IsParagraphEnabled())
            weights.push_back(kWeightParagraph);
        if (m_switches.IsTOCEnabled())
            weights.push_back(kWeightTOC);
        if (m_switches.IsFormulaEnabled())
            weights.push_back(kWeightFormula);
        weights.push_back(kWeightFinal);
        pProgress->SetStages(static_cast<int>(weights.size()), weights.data());
        pProgress->Start();
    }

    // A stage runs when its switch is on and its analyzer exists.
    struct PageStage {
        QEVStage nStage;
        bool bOn;
    };
    const PageStage stages[] = {
        {QEVSTAGE_MAINFONT, m_switches.IsMainFontEnabled() && m_pMainFont},
        {QEVSTAGE_TYPEPAGE, m_switches.IsTypePageBoxEnabled() && m_pTypePage},
        {QEVSTAGE_FORMULA, m_switches.IsFormulaEnabled() && m_pFormulaDetector},
        {QEVSTAGE_FORMULASAMPLES, m_switches.IsFormulaSamplesEnabled() && m_pFormulaDetector},
        {QEVSTAGE_FIGURE, m_switches.IsFigureEnabled() && m_pFigure},
        {QEVSTAGE_TABLEREGION, m_switches.IsTableRegionEnabled() && m_pTableRegion},
        {QEVSTAGE_PARAGRAPH, m_switches.IsParagraphEnabled() && m_pNewPara},
        {QEVSTAGE_TOC, m_switches.IsTOCEnabled() && m_pTOC},
    };
    for (const PageStage& stage : stages) {
        if (!stage.bOn)
            continue;
        int nCode;
        if (stage.nStage == QEVSTAGE_MAINFONT)
            nCode = RunMainFontStage(pProgress);
        else if (stage.nStage == QEVSTAGE_TOC)
            nCode = RunTOCStage(pProgress);
        else
            nCode = RunStage(stage.nStage, nPage, pProgress);
        if (nCode != QEV_OK)
            return nCode;
        PumpStage(pProgress);
    }
    int nCode = RunStage(QEVSTAGE_READINGORDER, nPage, pProgress);
    if (nCode == QEV_OK && pProgress)
        pProgress->NextStage();
    return nCode;
}

int CQEVCore::RunMainFontStage(IQEVProgress* pProgress)
{
    if (m_bMainFontDone)
        return QEV_OK;
    int nCode = RunStage(QEVSTAGE_MAINFONT, 0, pProgress);
    if (nCode == QEV_OK)
        m_bMainFontDone = true;
    return nCode;
}

int CQEVCore::RunTOCStage(IQEVProgress* pProgress)
{
    if (m_bTOCDone)
        return QEV_OK;
    int nCode = RunStage(QEVSTAGE_TOC, 0, pProgress);
    if (nCode == QEV_OK)
        m_bTOCDone = true;
    return nCode;
}

int CQEVCore::RunStage(QEVStage nStage, int nPage, IQEVProgress* pProgress)
{
    int nCode = QEV_OK;
    if (!m_pStageHook || !m_pStageHook->BeforeStage(nStage, nPage, &nCode))
        nCode = CallAnalyzer(nStage, nPage, pProgress);
    if (m_pStageHook)
        m_pStageHook->AfterStage(nStage, nPage, nCode);
    return nCode;
}

int CQEVCore::CallAnalyzer(QEVStage nStage, int nPage, IQEVProgress* pProgress)
{
    switch (nStage) {
    case QEVSTAGE_MAINFONT:
        return m_pMainFont ? m_pMainFont->Analyze(pProgress) : QEV_E_NOMAINFONT;
    case QEVSTAGE_TYPEPAGE:
        return m_pTypePage ? m_pTypePage->AnalyzePage(nPage, pProgress) : QEV_E_FAIL;
    case QEVSTAGE_FORMULA:
        return m_pFormulaDetector ? m_pFormulaDetector->DetectFormulas(nPage) : QEV_E_FAIL;
    case QEVSTAGE_FORMULASAMPLES:
        return m_pFormulaDetector ? m_pFormulaDetector->CollectFeatureSamples(nPage) : QEV_E_FAIL;
    case QEVSTAGE_FIGURE:
        return m_pFigure ? m_pFigure->AnalyzePage(nPage) : QEV_E_FAIL;
    case QEVSTAGE_TABLEREGION:
        return m_pTableRegion ? m_pTableRegion->AnalyzePage(nPage) : QEV_E_FAIL;
    case QEVSTAGE_PARAGRAPH:
        return m_pNewPara ? m_pNewPara->AnalyzePage(nPage) : QEV_E_FAIL;
    case QEVSTAGE_TOC:
        return m_pTOC ? m_pTOC->Analyze(pProgress) : QEV_E_NOTOC;
    case QEVSTAGE_READINGORDER:
        return m_pReadingOrder ? m_pReadingOrder->AnalyzePage(nPage) : QEV_E_FAIL;
    }
    return QEV_E_FAIL;
}

int CQEVCore::RunMainFontAnalysis(IQEVProgress* pProgress)
{
    if (!m_pMainFont)
        return QEV_E_NOMAINFONT;
    try {
        return RunStage(QEVSTAGE_MAINFONT, 0, pProgress);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVCore::RunTOCAnalysis(IQEVProgress* pProgress)
{
    if (!m_pTOC)
        return QEV_E_NOTOC;
    try {
        return RunTOCStage(pProgress);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVCore::AnalyzeSections()
{
    if (!m_pSource)
        return QEV_E_FAIL;
    try {
        if (m_pSection && m_bSectionsDone)
            return QEV_OK;
        if (!m_pSection) {
            m_pSection.reset(new CQEVSectionAnalyzer());
            m_pSection->SetCore(this, &ParagraphsOnly());
            // The flag survives Close; it speaks for the sections of the
            // analyzer that made them, not for a new one.
            m_bSectionsDone = false;
        }
        int nCode = m_pSection->Analyze();
        if (nCode == QEV_OK)
            m_bSectionsDone = true;
        return nCode;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

// ---------------------------------------------------------------------------
// Page queries. Each loads the page first and answers the load code when it
// cannot be loaded.
// ---------------------------------------------------------------------------

int CQEVCore::LoadPage(int nPage, CQEVPageStore** ppStore, CQEVPageModel** ppModel)
{
    *ppStore = nullptr;
    *ppModel = nullptr;
    CQEVPageStore* pStore = m_pSource ? CQEVPageStore::Current() : nullptr;
    if (!pStore)
        return QEV_E_FAIL;  // no document open on this core
    CQEVProxyPage* pProxy = nullptr;
    int nCode = pStore->GetPage(nPage, &pProxy);
    if (nCode != QEV_OK)
        return nCode;
    CQEVPageModel* pModel = nullptr;
    nCode = pStore->GetPageModel(nPage, &pModel);
    if (nCode != QEV_OK)
        return nCode;
    if (!pModel)
        return QEV_E_INVALIDARG;
    *ppStore = pStore;
    *ppModel = pModel;
    return QEV_OK;
}

template <class TBody>
int CQEVCore::WithPage(int nPage, TBody&& body)
{
    try {
        CQEVPageStore* pStore = nullptr;
        CQEVPageModel* pModel = nullptr;
        int nCode = LoadPage(nPage, &pStore, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        CQEVPagePin pin(pStore, nPage);
        return body(pStore, pModel);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

// ---------------------------------------------------------------------------
// Changing a page's read direction or type-page box
//
// Both rebuild the page from the source, so that nothing an earlier analysis
// built on the old value survives, then set the new value and run again the
// figure, table-region and paragraph analyses the page had before. A page
// that is swapped out is read back first (its status says what to re-run)
// and its swap file is discarded with it.
// ---------------------------------------------------------------------------

int CQEVCore::RebuildPage(CQEVPageStore* pStore, int nPage, CQEVPageModel** ppModel)
{
    *ppModel = nullptr;
    int nCode = pStore->UnloadPage(nPage);
    if (nCode == QEV_OK)
        nCode = pStore->EnsureLoaded(nPage);
    if (nCode == QEV_OK)
        nCode = pStore->GetPageModel(nPage, ppModel);
    return nCode;
}

void CQEVCore::RerunPageStages(int nPage, uint32_t nEarlierStatus)
{
    if ((nEarlierStatus & PAGESTATUS_FIGURE) && m_pFigure)
        RunStage(QEVSTAGE_FIGURE, nPage, nullptr);
    if ((nEarlierStatus & PAGESTATUS_TABLE) && m_pTableRegion)
        RunStage(QEVSTAGE_TABLEREGION, nPage, nullptr);
    if ((nEarlierStatus & PAGESTATUS_PARAGRAPH) && m_pNewPara)
        RunStage(QEVSTAGE_PARAGRAPH, nPage, nullptr);
}

int CQEVCore::SetTypePageBox(int nPage, const QEVRect* pBox)
{
    if (!pBox)
        return QEV_E_INVALIDARG;
    const QEVRect box = *pBox;
    return WithPage(nPage, [&](CQEVPageStore* pStore, CQEVPageModel* pModel) -> int {
        const int nDirection = pModel->GetReadDirection();
        const uint32_t nStatus = pModel->GetStatus();
        int nCode = RebuildPage(pStore, nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        pModel->SetReadDirection(nDirection);
        pModel->AddStatus(PAGESTATUS_READDIRECTION);
        pModel->SetTypePageBox(box);
        pModel->AddStatus(PAGESTATUS_TYPEPAGEBOX);
        RerunPageStages(nPage, nStatus);
        return QEV_OK;
    });
}

int CQEVCore::SetReadDirection(int nPage, int nDirection)
{
    return WithPage(nPage, [&](CQEVPageStore* pStore, CQEVPageModel* pModel) -> int {
        const QEVRect typePageBox = pModel->GetTypePageBox();
        const uint32_t nStatus = pModel->GetStatus();
        int nCode = RebuildPage(pStore, nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        pModel->SetReadDirection(nDirection);
        pModel->AddStatus(PAGESTATUS_READDIRECTION);
        // The text structure again, in the new direction (the read-direction
        // detection is skipped: the bit is set).
        nCode = pStore->PreparePage(nPage);
        if (nCode != QEV_OK)
            return nCode;
        // The box goes back without its bit: the next stage that needs it
        // computes it again for the new direction.
        if (nStatus & PAGESTATUS_TYPEPAGEBOX)
            pModel->SetTypePageBox(typePageBox);
        RerunPageStages(nPage, nStatus);
        return QEV_OK;
    });
}

int CQEVCore::GetPageType(int nPage, int* pType)
{
    if (!pType)
        return QEV_E_INVALIDARG;
    *pType = 0;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        *pType = pModel->GetPageType();
        return QEV_OK;
    });
}

int CQEVCore::GetReadDirection(int nPage, int* pDirection)
{
    if (!pDirection)
        return QEV_E_INVALIDARG;
    *pDirection = 0;
    return WithPage(nPage, [&](CQEVPageStore* pStore, CQEVPageModel* pModel) -> int {
        if (!(pModel->GetStatus() & PAGESTATUS_READDIRECTION)) {
            // A direction that could not be decided is not an answer.
            int nCode = pStore->PrepareReadDirection(nPage);
            if (nCode != QEV_OK)
                return nCode;
        }
        *pDirection = pModel->GetReadDirection();
        return QEV_OK;
    });
}

int CQEVCore::GetTypePageBox(int nPage, QEVRect* pBox)
{
    if (!pBox)
        return QEV_E_INVALIDARG;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        *pBox = pModel->GetTypePageBox();
        return QEV_OK;
    });
}

const FontStyle* CQEVCore::GetMainNonLatinFont()
{
    return m_pMainFont ? m_pMainFont->GetMainNonLatinFont() : nullptr;
}

const FontStyle* CQEVCore::GetMainLatinFont()
{
    return m_pMainFont ? m_pMainFont->GetMainLatinFont() : nullptr;
}

// ---------------------------------------------------------------------------
// Nodes and iterators handed to the host. A new object is made before the
// one it replaces is deleted, so a failed request leaves the host with what
// it held.
// ---------------------------------------------------------------------------

int CQEVCore::GetPageNode(int nPage, IQEVPageNode** ppNode)
{
    if (!ppNode)
        return QEV_E_INVALIDARG;
    *ppNode = nullptr;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        const int nRoot = pModel->GetRootHandle();
        int nCode = pModel->RefreshNode(nRoot);
        if (nCode != QEV_OK)
            return nCode;
        std::unique_ptr<IQEVPageNode> pNode(new CQEVPageNode(nPage, nRoot, CONTENT_ROOT));
        IQEVPageNode*& pSlot = m_pageNodes[nPage];
        delete pSlot;
        pSlot = pNode.release();
        *ppNode = pSlot;
        return QEV_OK;
    });
}

int CQEVCore::GetTOCEntryIterator(IQEVTOCEntryIterator** ppIterator)
{
    if (!ppIterator)
        return QEV_E_INVALIDARG;
    *ppIterator = nullptr;
    try {
        std::unique_ptr<IQEVTOCPageList> pPages(new CQEVCoreTOCPages(&m_pTOC));
        CQEVTOCEntryIterator* pIterator = new CQEVTOCEntryIterator(std::move(pPages));
        delete m_pTOCIterator;
        m_pTOCIterator = pIterator;
        *ppIterator = pIterator;
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVCore::GetTOCEntryNodes(IQEVPageNode*** pppNodes, int* pCount)
{
    if (!pppNodes || !pCount)
        return QEV_E_INVALIDARG;
    *pppNodes = nullptr;
    *pCount = 0;
    IQEVTOCEntryIterator* pIterator = nullptr;
    int nCode = GetTOCEntryIterator(&pIterator);
    if (nCode != QEV_OK)
        return nCode;
    while (pIterator->HasNext()) {
        IQEVPageNode* pNode = nullptr;
        nCode = pIterator->Next(&pNode);
        if (nCode != QEV_OK)
            return nCode;
    }
    *pppNodes = m_pTOCIterator->GetNodes();
    *pCount = *pppNodes ? m_pTOCIterator->GetCount() : 0;
    return QEV_OK;
}

int CQEVCore::GetTOCEntries(QEVTOCEntryRecord** ppEntries, int* pCount)
{
    if (!ppEntries || !pCount)
        return QEV_E_INVALIDARG;
    *ppEntries = nullptr;
    *pCount = 0;
    if (!m_pTOC)
        return QEV_E_NOTOC;
    m_pTOC->GetResults(ppEntries, pCount);
    return QEV_OK;
}

int CQEVCore::GetSectionIterator(IQEVSectionIterator** ppIterator)
{
    if (!ppIterator)
        return QEV_E_INVALIDARG;
    *ppIterator = nullptr;
    try {
        CQEVSectionIterator* pIterator = new CQEVSectionIterator(m_pSection.get());
        delete m_pSectionIterator;
        m_pSectionIterator = pIterator;
        *ppIterator = pIterator;
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

// ---------------------------------------------------------------------------
// Object boxes and exports
// ---------------------------------------------------------------------------

int CQEVCore::GetObjectBoxes(int nPage, int nKind, int* pCount, QEVRect** ppBoxes)
{
    if (!pCount || !ppBoxes)
        return QEV_E_INVALIDARG;
    *pCount = 0;
    *ppBoxes = nullptr;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        return pModel->GetObjectBoxes(nKind, pCount, ppBoxes);
    });
}

void CQEVCore::FreeRecords(void** ppRecords)
{
    if (ppRecords && *ppRecords) {
        delete[] static_cast<QEVRect*>(*ppRecords);
        *ppRecords = nullptr;
    }
}

template <class TExporter>
int CQEVCore::ExportPage(int nPage, const wchar_t* szPath)
{
    if (!szPath)
        return QEV_E_INVALIDARG;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        TExporter exporter;
        return exporter.Export(szPath, pModel);
    });
}

int CQEVCore::ExportLogicalXML(int nPage, const wchar_t* szPath)
{
    return ExportPage<CQEVPageLogExporter>(nPage, szPath);
}

int CQEVCore::ExportPhysicalXML(int nPage, const wchar_t* szPath)
{
    return ExportPage<CQEVPagePhyExporter>(nPage, szPath);
}

// ---------------------------------------------------------------------------
// Formula operations
//
// The formula box lists are process-wide: every call of a query refills its
// list from the core's formula detector (when there is one) and answers the
// same address, so a host's pointer stays valid while its content follows
// the last call.
// ---------------------------------------------------------------------------

namespace {

std::vector<QEVRect>& FormulaLineBoxes()
{
    static std::vector<QEVRect> s_boxes;
    return s_boxes;
}

std::vector<std::vector<double> >& FormulaLineFeatures()
{
    static std::vector<std::vector<double> > s_features;
    return s_features;
}

std::vector<QEVRect>& FormulaRegionBoxes()
{
    static std::vector<QEVRect> s_boxes;
    return s_boxes;
}

std::vector<QEVRect>& EmbeddedFormulaBoxes()
{
    static std::vector<QEVRect> s_boxes;
    return s_boxes;
}

// Empties a list and fills it with a copy; out of memory leaves it empty.
template <class T>
void Refill(std::vector<T>* pList, const std::vector<T>& source)
{
    pList->clear();
    try {
        *pList = source;
    } catch (const std::bad_alloc&) {
        pList->clear();
    }
}

}  // namespace

void CQEVCore::LoadFormulaGlyphMap(const std::wstring& strPdfPath)
{
    if (!m_pFormulaStruct)
        return;
    try {
        m_pFormulaStruct->LoadGlyphMap(strPdfPath);
    } catch (const std::bad_alloc&) {
    }
}

void CQEVCore::SetFormulaPage(int nPage)
{
    if (m_pFormulaStruct)
        m_pFormulaStruct->SetPage(nPage);
}

int CQEVCore::ExportFormulaMathML(const double box[4], const std::string& strPath)
{
    if (!box)
        return QEV_E_INVALIDARG;
    if (!m_pFormulaStruct)
        return QEV_E_FAIL;  // the paragraph switch was off
    try {
        return m_pFormulaStruct->ExportMathML(box, strPath);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

void CQEVCore::GetFormulaLineSamples(std::vector<QEVRect>** ppBoxes,
                                     std::vector<std::vector<double> >** ppFeatures)
{
    std::vector<QEVRect>& boxes = FormulaLineBoxes();
    std::vector<std::vector<double> >& features = FormulaLineFeatures();
    if (m_pFormulaDetector) {
        Refill(&boxes, m_pFormulaDetector->GetLineBoxes());
        Refill(&features, m_pFormulaDetector->GetLineFeatures());
    }
    if (ppBoxes)
        *ppBoxes = &boxes;
    if (ppFeatures)
        *ppFeatures = &features;
}

std::vector<QEVRect>* CQEVCore::GetFormulaRegionBoxes()
{
    std::vector<QEVRect>& boxes = FormulaRegionBoxes();
    if (m_pFormulaDetector)
        Refill(&boxes, m_pFormulaDetector->GetRegionBoxes());
    return &boxes;
}

std::vector<QEVRect>* CQEVCore::GetEmbeddedFormulaBoxes()
{
    std::vector<QEVRect>& boxes = EmbeddedFormulaBoxes();
    if (m_pFormulaDetector)
        Refill(&boxes, m_pFormulaDetector->GetEmbeddedBoxes());
    return &boxes;
}
