// The analyses the core creates and runs, as one table.
//
// Every analysis is one row of the stage table (Pipeline.cpp): its switch,
// how its analyzer is made and run, its progress weight and the place of
// that weight among the announced ones, the page status bit it sets, whether
// it runs once per document, and whether a new read direction or type-page
// box runs it again. The table lists the rows in the order AnalyzePage runs
// them; CreateAnalyzers makes the analyzers in an order of their own, since
// an analyzer is handed the ones it works with when it is made.
//
// Adding an analysis is adding its analyzer to CQEVAnalyzers and its row to
// the table; nothing else in the core changes.
#ifndef KOB_CORE_PIPELINE_H
#define KOB_CORE_PIPELINE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "QEVProgress.h"
#include "analysis/AnalysisParams.h"
#include "core/Strategy.h"
#include "formula/FormulaParams.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVParaAnalyzer;
class CQEVTOCAnalyzer;
class CQEVTableAnalyzer;
class CQEVTableRegionAnalyzer;
class CQEVDecoAnalyzer;
class CQEVFigureAnalyzer;
class CQEVNewParaAnalyzer;
class CQEVReadingOrderAnalyzer;
class CQEVListItemAnalyzer;
class CQEVFormulaDetector;
class CQEVFormulaStructAnalyzer;

// The analyses, in the order AnalyzePage runs them. Decorations run only on
// demand, from the stages that need a page split into Body and Deco.
enum QEVStage {
    QEVSTAGE_MAINFONT,
    QEVSTAGE_TYPEPAGE,
    QEVSTAGE_DECORATION,
    QEVSTAGE_FORMULA,
    QEVSTAGE_FORMULASAMPLES,
    QEVSTAGE_FIGURE,
    QEVSTAGE_TABLEREGION,
    QEVSTAGE_PARAGRAPH,
    QEVSTAGE_TOC,
    QEVSTAGE_READINGORDER,
};

// Default settings that CreateAnalyzers builds each time and hands, piece by
// piece, to the analyzers it creates.
struct CQEVAnalysisParams {
    int m_nMainFontSampleSize = 20;         // pages sampled by the main-font analyzer
    CQEVTypePageParams m_typePage;
    CQEVNewParaParams m_newPara;            // handed to nobody: the analyzer builds its own
    CQEVTOCParams m_toc;
    CQEVTableRegionParams m_tableRegion;    // handed to nobody
    CQEVFormulaParams m_formula;            // copied into the process-wide block
};

// Every analyzer a core owns; null while its switch is off.
struct CQEVAnalyzers {
    CQEVAnalyzers();
    ~CQEVAnalyzers();
    CQEVAnalyzers(const CQEVAnalyzers&) = delete;
    CQEVAnalyzers& operator=(const CQEVAnalyzers&) = delete;

    // Deletes every analyzer.
    void DestroyAll();

    std::unique_ptr<CQEVMainFontAnalyzer> pMainFont;
    std::unique_ptr<CQEVTypePageAnalyzer> pTypePage;
    std::unique_ptr<CQEVDecoAnalyzer> pDeco;
    std::unique_ptr<CQEVFormulaDetector> pFormulaDetector;
    std::unique_ptr<CQEVNewParaAnalyzer> pNewPara;
    std::unique_ptr<CQEVListItemAnalyzer> pListItem;
    std::unique_ptr<CQEVFormulaStructAnalyzer> pFormulaStruct;
    std::unique_ptr<CQEVTOCAnalyzer> pTOC;
    std::unique_ptr<CQEVTableRegionAnalyzer> pTableRegion;
    std::unique_ptr<CQEVFigureAnalyzer> pFigure;
    std::unique_ptr<CQEVReadingOrderAnalyzer> pReadingOrder;
    // The paragraph-group and table-grid analyzers have a place here, for
    // the core's paragraph-group and table queries, but no analysis of the
    // pipeline creates them: those queries answer that they are missing.
    std::unique_ptr<CQEVParaAnalyzer> pParaGroup;
    std::unique_ptr<CQEVTableAnalyzer> pTable;
};

// One analysis of the core.
struct CQEVStageRow {
    QEVStage nStage;
    const char* szName;
    // The switch that asks for it; null when it is always there.
    bool (CQEVStrategy::*pSwitch)();
    // Where CreateAnalyzers makes its analyzer (0 first); -1 when another
    // row's analyzer serves it.
    int nCreateRank;
    // Makes the analyzer, handing it those made before it. Runs only while
    // Exists is false.
    void (*pCreate)(CQEVAnalyzers* pAnalyzers, const CQEVAnalysisParams& params, int nPages);
    bool (*pExists)(const CQEVAnalyzers& analyzers);
    // Runs the analysis of one page (0 for the document-wide ones); null
    // for an analysis that other stages run on demand.
    int (*pRun)(CQEVAnalyzers* pAnalyzers, int nPage, IQEVProgress* pProgress);
    // Progress weight and its place among the announced weights (0 first);
    // -1 when the stage announces none.
    float fWeight;
    int nAnnounceRank;
    uint32_t nStatusBit;        // set on a page the analysis is done with; 0 for none
    bool bOncePerDocument;      // runs the first time a page reaches it, then never again
    bool bRerun;                // runs again after a new read direction or type-page box
    bool bFinal;                // ends every AnalyzePage, switched on or not
};

// The stage table in run order, and its length.
extern const CQEVStageRow g_stageTable[];
extern const std::size_t g_nStageCount;

// The row of one stage.
const CQEVStageRow& StageRow(QEVStage nStage);

#endif
