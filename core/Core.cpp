#include "core/Core.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "analysis/DecoAnalyzer.h"
#include "analysis/FigureAnalyzer.h"
#include "analysis/ListItemAnalyzer.h"
#include "analysis/MainFontAnalyzer.h"
#include "analysis/NewParaAnalyzer.h"
#include "analysis/ParaAnalyzer.h"
#include "analysis/ReadingOrderAnalyzer.h"
#include "analysis/SectionAnalyzer.h"
#include "analysis/TOCAnalyzer.h"
#include "analysis/TableAnalyzer.h"
#include "analysis/TableRegionAnalyzer.h"
#include "analysis/TypePageAnalyzer.h"
#include "base/StringUtil.h"
#include "core/FontTable.h"
#include "core/PageResultCache.h"
#include "core/PageStore.h"
#include "formula/FormulaDetector.h"
#include "formula/FormulaStructAnalyzer.h"

CQEVCore::CQEVCore()
    : m_pSource(nullptr),
      m_bMainFontDone(false),
      m_bTOCDone(false),
      m_bSectionsDone(false),
      m_pTOCIterator(nullptr),
      m_pSectionIterator(nullptr)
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
// Pipeline and queries (filled in as their analyses land)
// ---------------------------------------------------------------------------

int CQEVCore::RunMainFontAnalysis(IQEVProgress*)
{
    return QEV_E_FAIL;
}

const FontStyle* CQEVCore::GetMainNonLatinFont()
{
    return nullptr;
}

const FontStyle* CQEVCore::GetMainLatinFont()
{
    return nullptr;
}

int CQEVCore::GetTOCEntryNodes(IQEVPageNode***, int*)
{
    return QEV_E_FAIL;
}

int CQEVCore::GetTOCEntries(QEVTOCEntryRecord**, int*)
{
    return QEV_E_FAIL;
}

int CQEVCore::AnalyzePage(int, IQEVProgress*)
{
    return QEV_E_FAIL;
}

int CQEVCore::GetPageType(int, int*)
{
    return QEV_E_FAIL;
}

int CQEVCore::SetReadDirection(int, int)
{
    return QEV_E_FAIL;
}

int CQEVCore::GetReadDirection(int, int*)
{
    return QEV_E_FAIL;
}

int CQEVCore::GetTypePageBox(int, QEVRect*)
{
    return QEV_E_FAIL;
}

int CQEVCore::SetTypePageBox(int, const QEVRect*)
{
    return QEV_E_FAIL;
}

int CQEVCore::GetPageNode(int, IQEVPageNode**)
{
    return QEV_E_FAIL;
}

int CQEVCore::RunTOCAnalysis(IQEVProgress*)
{
    return QEV_E_FAIL;
}

int CQEVCore::GetTOCEntryIterator(IQEVTOCEntryIterator**)
{
    return QEV_E_FAIL;
}

int CQEVCore::AnalyzeSections()
{
    return QEV_E_FAIL;
}

int CQEVCore::GetSectionIterator(IQEVSectionIterator**)
{
    return QEV_E_FAIL;
}

int CQEVCore::ExportLogicalXML(int, const wchar_t*)
{
    return QEV_E_FAIL;
}

int CQEVCore::ExportPhysicalXML(int, const wchar_t*)
{
    return QEV_E_FAIL;
}

int CQEVCore::GetObjectBoxes(int, int, int*, QEVRect**)
{
    return QEV_E_FAIL;
}

void CQEVCore::FreeRecords(void** ppRecords)
{
    if (ppRecords && *ppRecords) {
        delete[] static_cast<QEVRect*>(*ppRecords);
        *ppRecords = nullptr;
    }
}

void CQEVCore::LoadFormulaGlyphMap(const std::wstring&)
{
}

void CQEVCore::SetFormulaPage(int)
{
}

int CQEVCore::ExportFormulaMathML(const double*, const std::string&)
{
    return QEV_E_FAIL;
}

void CQEVCore::GetFormulaLineSamples(std::vector<QEVRect>** ppBoxes,
                                     std::vector<std::vector<double> >** ppFeatures)
{
    if (ppBoxes)
        *ppBoxes = nullptr;
    if (ppFeatures)
        *ppFeatures = nullptr;
}

std::vector<QEVRect>* CQEVCore::GetFormulaRegionBoxes()
{
    return nullptr;
}

std::vector<QEVRect>* CQEVCore::GetEmbeddedFormulaBoxes()
{
    return nullptr;
}
