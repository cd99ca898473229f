// The core object behind IQEVCore: it owns the analyzers, its own copy of the
// analysis switches, the page nodes and iterators it hands out, and runs the
// per-page pipeline.
#ifndef KOB_CORE_CORE_H
#define KOB_CORE_CORE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QEVCore.h"
#include "core/Pipeline.h"
#include "core/Strategy.h"

class CQEVSectionAnalyzer;
struct CQEVPageResultCache;
struct CQEVStageRow;

class CQEVPageModel;
class CQEVPageStore;
class CQEVSectionIterator;
class CQEVTOCEntryIterator;

// Internal test seam: sees every analyzer call the core makes (the pipeline,
// the document-wide runs and the re-runs) and may answer for the analyzer.
// Not part of the public interface.
class IQEVStageHook {
public:
    virtual ~IQEVStageHook() {}
    // Before the stage's analyzer runs: true with *pCode answers for it.
    // nPage is 0 for the document-wide stages.
    virtual bool BeforeStage(QEVStage nStage, int nPage, int* pCode) = 0;
    // After the stage, with the code it ended with.
    virtual void AfterStage(QEVStage, int, int) {}
};

class CQEVCore : public IQEVCore {
public:
    CQEVCore();
    ~CQEVCore() override;
    CQEVCore(const CQEVCore&) = delete;
    CQEVCore& operator=(const CQEVCore&) = delete;

    int RunMainFontAnalysis(IQEVProgress* pProgress) override;
    const FontStyle* GetMainNonLatinFont() override;
    const FontStyle* GetMainLatinFont() override;
    int AnalyzeParaGroups(int nPage, IQEVProgress* pProgress) override;
    int GetParaGroups(int nPage, int** ppIds, int* pCount, QEVParaGroupPos** ppMap,
                      int* pMapLength) override;
    int FreeParaGroups(int nPage) override;
    int GetParaGroups2(int nPage, int** ppIds, int* pCount) override;
    int FreeParaGroups2(int nPage) override;
    int GetTOCEntryNodes(IQEVPageNode*** pppNodes, int* pCount) override;
    int GetTOCEntries(QEVTOCEntryRecord** ppEntries, int* pCount) override;
    int AnalyzeTables(int nPage, void* pArgument) override;
    int GetTables(int nPage, QEVRect** ppTables, int* pCount) override;
    int FreeTables(int nPage) override;
    int Open(IQEVDocumentSource* pSource) override;
    void Close() override;
    int GetMessageText(std::wstring* pText) override;
    int Initialize(IQEVStrategy* pStrategy) override;
    void SetPagesInMemory(unsigned int nPages) override;
    int SetTempDirectory(const wchar_t* szPath) override;
    int ReleasePage(int nPage) override;
    void GetSwapStatistics(QEVSwapStatistics* pStatistics) override;
    int AnalyzePage(int nPage, IQEVProgress* pProgress) override;
    int GetPageType(int nPage, int* pType) override;
    int SetDefaultReadDirection(int nDirection, bool bForce) override;
    int SetReadDirection(int nPage, int nDirection) override;
    int GetReadDirection(int nPage, int* pDirection) override;
    int GetTypePageBox(int nPage, QEVRect* pBox) override;
    int SetTypePageBox(int nPage, const QEVRect* pBox) override;
    int GetPageNode(int nPage, IQEVPageNode** ppNode) override;
    int RunTOCAnalysis(IQEVProgress* pProgress) override;
    int GetTOCEntryIterator(IQEVTOCEntryIterator** ppIterator) override;
    int AnalyzeSections() override;
    int GetSectionIterator(IQEVSectionIterator** ppIterator) override;
    int ExportLogicalXML(int nPage, const wchar_t* szPath) override;
    int ExportPhysicalXML(int nPage, const wchar_t* szPath) override;
    int GetObjectBoxes(int nPage, int nKind, int* pCount, QEVRect** ppBoxes) override;
    void FreeRecords(void** ppRecords) override;
    void LoadFormulaGlyphMap(const std::wstring& strPdfPath) override;
    void SetFormulaPage(int nPage) override;
    int ExportFormulaMathML(const double box[4], const std::string& strPath) override;
    void GetFormulaLineSamples(std::vector<QEVRect>** ppBoxes,
                               std::vector<std::vector<double> >** ppFeatures) override;
    std::vector<QEVRect>* GetFormulaRegionBoxes() override;
    std::vector<QEVRect>* GetEmbeddedFormulaBoxes() override;

    // One operation behind the interface, kept with the core's operations
    // though nothing calls it; it answers 0.
    int GetEmbeddedFormulaBoxesCode() { return 0; }

    // Inspection for tests: which analyzers exist, and the core's switches.
    struct AnalyzerSet {
        bool bMainFont, bTypePage, bParaGroup, bTOC, bTable, bTableRegion, bDeco, bFigure,
            bNewPara, bReadingOrder, bListItem, bFormulaDetector, bSection, bFormulaStruct;
    };
    AnalyzerSet GetAnalyzerSet() const;
    CQEVStrategy GetSwitches() const { return m_switches; }
    // Tests only: the hook is not owned; null removes it.
    void SetStageHook(IQEVStageHook* pHook) { m_pStageHook = pHook; }
    // Tests only: the analyzers, for filling the slots of those the core
    // keeps a place for but never creates (pParaGroup, pTable) with
    // analyzers made on the core's own. Initialize keeps what the slots
    // hold; Close deletes it with the others.
    CQEVAnalyzers& AnalyzersForTests() { return m_analyzers; }
    // For the formula training tool, which samples pages through the
    // detector itself: null unless formula detection is switched on.
    CQEVFormulaDetector* GetFormulaDetector() { return m_analyzers.pFormulaDetector.get(); }

private:
    // The pipeline (Pipeline.cpp).
    bool IsSwitchedOn(const CQEVStageRow& row);
    void AnnounceStages(IQEVProgress* pProgress);
    int AnalyzePageStages(int nPage, IQEVProgress* pProgress);
    // Runs one stage's analyzer (or the hook's answer for it).
    int RunStage(const CQEVStageRow& row, int nPage, IQEVProgress* pProgress);
    // A document-wide stage, unless its done flag says it ran.
    int RunOnce(const CQEVStageRow& row, IQEVProgress* pProgress);
    bool* DoneFlag(QEVStage nStage);
    // The stages that rerun, for those that a page's earlier status says
    // were done; their codes do not matter.
    void RerunPageStages(int nPage, uint32_t nEarlierStatus);
    // The open document's store and the page's model, loaded: 1 on a closed
    // core, 2 outside the document, else the load code.
    int LoadPage(int nPage, CQEVPageStore** ppStore, CQEVPageModel** ppModel);
    // Loads and pins the page, then runs body(store, model); the load code,
    // or 4 for an allocation failure anywhere inside, otherwise body's code.
    template <class TBody>
    int WithPage(int nPage, TBody&& body);
    // Rebuilds a page from the source, discarding what it had.
    int RebuildPage(CQEVPageStore* pStore, int nPage, CQEVPageModel** ppModel);
    template <class TExporter>
    int ExportPage(int nPage, const wchar_t* szPath);
    // Whether the result cached for nCachedPage answers for nPage: 0, 1 on
    // a closed core, 2 for a page outside the document, 5 for another page.
    int CheckCachedPage(int nPage, int nCachedPage);

    // Guarded: the operation boundary of Initialize.
    int CreateAnalyzers();
    // The section analyzer goes only with the document: a section analysis
    // that re-initialises the core must survive a failed Initialize.
    void DestroyAnalyzers(bool bWithSections);

    IQEVDocumentSource* m_pSource;
    CQEVAnalyzers m_analyzers;
    // Per-page results of the paragraph-group and table queries, kept for
    // the analyzers that fill them; made by Open, dropped by Close.
    std::unique_ptr<CQEVPageResultCache> m_pResultCache;
    std::unique_ptr<CQEVSectionAnalyzer> m_pSection;
    CQEVStrategy m_switches;
    std::map<int, IQEVPageNode*> m_pageNodes;
    bool m_bMainFontDone;
    bool m_bTOCDone;
    bool m_bSectionsDone;
    CQEVTOCEntryIterator* m_pTOCIterator;
    CQEVSectionIterator* m_pSectionIterator;
    IQEVStageHook* m_pStageHook;
    // What the last failure that came with a message said (GetMessageText).
    std::wstring m_strMessage;
};

#endif
