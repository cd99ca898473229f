// Sections of a document.
//
// A section starts at a heading: a one-line numbered paragraph that the
// paragraph analysis marked as a heading. Its level comes from the font
// size: all character sizes of the document are clustered, the largest
// sizes forming level 1. A section runs to the next heading whose level is
// the same or higher (a number not above its own), or to the end of the
// document.
//
//     page 3   1 Introduction      level 1 --+
//              ...                           |
//              1.1 Scope           level 2 -+|   1.1 ends at 1.2
//              ...                          ||
//     page 4   1.2 Terms           level 2 -+|   1.2 ends on page 4, before 2
//              ...                          ||   (2 is not first on page 5)
//     page 5   text ...                     ||
//              2 Method            level 1 -++   1 ends at 2
//
// When the next such heading opens its page (the page's first paragraph is a
// heading, or the page has no paragraph), the section ends on the page
// before; otherwise it ends on the heading's own page, before the heading.
// A section's end text is the text of its last paragraph.
//
// Steps: the size levels (collect every character's size, distinct sizes in
// descending order, cluster); re-initialise the core for paragraphs only and
// analyse every page, collecting the heading paragraphs; one section per
// heading; the end of each section.
//
// Clustering walks the sizes from the largest: a size within the threshold
// (kLevelThreshold) of the first size of the current level joins it, any
// other opens the next level. The anchor is the level's first size, not the
// previous one, so a slow slope of sizes still opens new levels. More than
// kMaxLevels levels, and the sizes are clustered again with a threshold of a
// ninth of their range. Levels are keyed by the size truncated toward zero;
// the larger size that first produced a key keeps it.
#include "analysis/text/SectionAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>

#include "QEVTypes.h"
#include "QEVCore.h"
#include "algo/Geometry.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

// The page's paragraphs, depth first below the root.
CQEVPageObjEnumerator Paragraphs(CQEVPageModel* pModel)
{
    return pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_PARA);
}

const CQEVPagePara* ParaAt(CQEVPageModel* pModel, int nHandle)
{
    IQEVPageContent* pContent = pModel->GetContent(nHandle);
    if (!pContent || pContent->GetType() != CONTENT_PARA)
        return nullptr;
    return static_cast<const CQEVPagePara*>(pContent);
}

}  // namespace

CQEVSectionAnalyzer::~CQEVSectionAnalyzer()
{
    ClearSections();
}

void CQEVSectionAnalyzer::ClearSections()
{
    for (CQEVSection* pSection : m_sections)
        delete pSection;
    m_sections.clear();
}

int CQEVSectionAnalyzer::Analyze()
{
    m_nPageCount = 0;
    if (CQEVPageStore* pStore = CQEVPageStore::Current())
        pStore->GetPageCount(&m_nPageCount);
    int nCode = SizeLevels();
    if (nCode != QEV_OK)
        return nCode;
    nCode = RunPages();
    if (nCode != QEV_OK)
        return nCode;
    nCode = BuildSections();
    if (nCode != QEV_OK)
        return nCode;
    FillSections();
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Size levels
// ---------------------------------------------------------------------------

int CQEVSectionAnalyzer::SizeLevels()
{
    std::vector<double> sizes;
    int nCode = CollectSizes(&sizes);
    if (nCode != QEV_OK)
        return nCode;
    if (sizes.empty())
        return QEV_E_FAIL;  // a document without characters has no sections
    std::sort(sizes.begin(), sizes.end(), std::greater<double>());
    sizes.erase(std::unique(sizes.begin(), sizes.end(), DoubleEquals), sizes.end());
    return ClusterSizes(sizes);
}

int CQEVSectionAnalyzer::CollectSizes(std::vector<double>* pSizes)
{
    for (int nPage = 1; nPage <= m_nPageCount; ++nPage) {
        CQEVPageModel* pModel = nullptr;
        int nCode = LoadPageModel(nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        CQEVPageObjEnumerator chars =
            pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_CHAR);
        while (chars.MoveNext()) {
            PageObj obj;
            chars.Current(&obj);
            const FontStyle* pFont = static_cast<const CQEVPageChar*>(obj.pContent)->GetFont();
            // A size that is not a number would make the sort undefined.
            if (pFont && std::isfinite(pFont->dSize))
                pSizes->push_back(pFont->dSize);
        }
    }
    return QEV_OK;
}

int CQEVSectionAnalyzer::ClusterSizes(const std::vector<double>& sizes)
{
    int nCode = Cluster(sizes, kLevelThreshold);
    if (nCode == QEV_OK && m_nLevelCount > kMaxLevels)
        nCode = Cluster(sizes, (sizes.front() - sizes.back()) / static_cast<double>(kMaxLevels));
    return nCode;
}

int CQEVSectionAnalyzer::Cluster(const std::vector<double>& sizes, double dThreshold)
{
    m_sizeLevels.clear();
    m_nLevelCount = 0;
    if (sizes.empty())
        return QEV_E_FAIL;
    int nLevel = 1;
    double dAnchor = sizes.front();
    m_sizeLevels.emplace(SaturatingTruncate(dAnchor), nLevel);
    for (size_t i = 1; i < sizes.size(); ++i) {
        double dSize = sizes[i];
        if (std::fabs(dAnchor - dSize) > dThreshold) {
            ++nLevel;
            dAnchor = dSize;
        }
        m_sizeLevels.emplace(SaturatingTruncate(dSize), nLevel);  // a present key keeps its level
    }
    m_nLevelCount = nLevel;
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Headings
// ---------------------------------------------------------------------------

int CQEVSectionAnalyzer::RunPages()
{
    m_headings.clear();
    int nCode = InitCore();
    if (nCode != QEV_OK)
        return nCode;
    for (int nPage = 1; nPage <= m_nPageCount; ++nPage) {
        // A page whose analysis failed contributes the headings it has.
        m_pCore->AnalyzePage(nPage, nullptr);
        CQEVPageModel* pModel = nullptr;
        nCode = LoadPageModel(nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        AnalysePage(nPage, pModel);
    }
    return QEV_OK;
}

int CQEVSectionAnalyzer::InitCore()
{
    if (!m_pCore || !m_pStrategy)
        return QEV_E_FAIL;
    // Paragraphs only (with the main fonts, type page and figures they
    // need): from now on the core runs exactly these, until the host
    // initialises it again. Without the analyzers no page would get
    // headings: the failure is the answer, not an empty list of sections.
    return m_pCore->Initialize(m_pStrategy);
}

void CQEVSectionAnalyzer::AnalysePage(int nPage, CQEVPageModel* pModel)
{
    CQEVPageObjEnumerator paras = Paragraphs(pModel);
    while (paras.MoveNext()) {
        PageObj obj;
        paras.Current(&obj);
        if (static_cast<const CQEVPagePara*>(obj.pContent)->GetParaType() == kHeadingParaType)
            m_headings[nPage].push_back(obj.nHandle);
    }
}

// ---------------------------------------------------------------------------
// Sections
// ---------------------------------------------------------------------------

int CQEVSectionAnalyzer::BuildSections()
{
    ClearSections();
    for (const auto& page : m_headings) {
        CQEVPageModel* pModel = nullptr;
        int nCode = LoadPageModel(page.first, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        for (int nHandle : page.second) {
            const CQEVPagePara* pPara = ParaAt(pModel, nHandle);
            if (!pPara)
                continue;
            std::unique_ptr<CQEVSection> pSection(new CQEVSection());
            pSection->SetStartPage(page.first);
            pSection->SetHeadingId(nHandle);
            pSection->SetName(pPara->GetText());
            const FontStyle* pFont = pPara->GetChineseFont();
            if (!pFont)
                pFont = pPara->GetLatinFont();
            // Without a font the level stays 0 (unknown).
            if (pFont) {
                auto it = m_sizeLevels.find(SaturatingTruncate(pFont->dSize));
                if (it != m_sizeLevels.end())
                    pSection->SetLevel(it->second);
            }
            m_sections.push_back(pSection.get());
            pSection.release();
        }
    }
    return QEV_OK;
}

void CQEVSectionAnalyzer::FillSections()
{
    for (size_t i = 0; i < m_sections.size(); ++i) {
        CQEVSection* pSection = m_sections[i];
        // The first later heading of the same or a higher level.
        CQEVSection* pNext = nullptr;
        for (size_t j = i + 1; j < m_sections.size() && !pNext; ++j)
            if (m_sections[j]->GetLevel() <= pSection->GetLevel())
                pNext = m_sections[j];
        int nEndPage = m_nPageCount;
        int nEndObject = 0;  // none: the end page's last paragraph
        if (pNext) {
            if (pNext->GetStartPage() == pSection->GetStartPage() || !IsFirstOnPage(pNext)) {
                nEndPage = pNext->GetStartPage();
                nEndObject = pNext->GetHeadingId();
            } else {
                nEndPage = pNext->GetStartPage() - 1;
            }
        }
        pSection->SetEndPage(nEndPage);
        pSection->SetEndText(EndText(nEndPage, nEndObject));
    }
}

bool CQEVSectionAnalyzer::IsFirstOnPage(CQEVSection* pSection)
{
    CQEVPageModel* pModel = nullptr;
    if (LoadPageModel(pSection->GetStartPage(), &pModel) != QEV_OK)
        return false;
    CQEVPageObjEnumerator paras = Paragraphs(pModel);
    if (!paras.MoveNext())
        return true;
    PageObj obj;
    paras.Current(&obj);
    return static_cast<const CQEVPagePara*>(obj.pContent)->GetParaType() == kHeadingParaType;
}

int CQEVSectionAnalyzer::ParaBefore(int nPage, int nObject)
{
    CQEVPageModel* pModel = nullptr;
    if (LoadPageModel(nPage, &pModel) != QEV_OK)
        return 0;
    int nLast = 0;  // the root's handle: never a paragraph, so "none"
    CQEVPageObjEnumerator paras = Paragraphs(pModel);
    while (paras.MoveNext()) {
        PageObj obj;
        paras.Current(&obj);
        if (nObject != 0 && obj.nHandle == nObject)
            break;
        nLast = obj.nHandle;
    }
    return nLast;
}

std::wstring CQEVSectionAnalyzer::EndText(int nPage, int nObject)
{
    int nPara = ParaBefore(nPage, nObject);
    if (nPara == 0)
        return std::wstring();
    CQEVPageModel* pModel = nullptr;
    if (LoadPageModel(nPage, &pModel) != QEV_OK)
        return std::wstring();
    const CQEVPagePara* pPara = ParaAt(pModel, nPara);
    return pPara ? std::wstring(pPara->GetText()) : std::wstring();
}

// ---------------------------------------------------------------------------
// CQEVSectionIterator
// ---------------------------------------------------------------------------

CQEVSectionIterator::CQEVSectionIterator(const CQEVSectionAnalyzer* pAnalyzer)
{
    if (pAnalyzer)
        pAnalyzer->CopySections(&m_sections);
}

int CQEVSectionIterator::Next(IQEVSection** ppSection)
{
    if (!ppSection)
        return QEV_E_INVALIDARG;
    if (m_nPos >= m_sections.size()) {
        *ppSection = nullptr;
        return QEV_E_OUTOFMEMORY;  // nothing left, as the node iterators answer
    }
    *ppSection = m_sections[m_nPos++];
    return QEV_OK;
}
