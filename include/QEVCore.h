// The core: the one object through which a host opens a document, chooses
// the analyses, runs them and reads the results.
//
// Order of use: CreateQevCore; Open(source); optionally SetTempDirectory,
// SetPagesInMemory, SetDefaultReadDirection (they act on the process-wide page
// store that Open has just created, so settings made before Open are lost);
// CreateStrategy and its Enable operations; Initialize(strategy) (the core
// keeps its own copy, the strategy may be deleted right after); optionally
// RunMainFontAnalysis and RunTOCAnalysis; AnalyzePage for each page (pages
// start at 1) and AnalyzeSections once; queries, node walks and exports;
// Close; DeleteQevCore, DeleteStrategy.
//
// One document per process: the page store and the font table are
// process-wide, so a second core opened in the same process replaces the
// first core's document. Calls must not overlap.
//
// Every operation that reports a status returns a result code (QEVTypes.h);
// out values go through pointers. Arrays handed out by GetObjectBoxes and
// GetTables are released with FreeRecords.
//
// No exception leaves an operation: running out of memory answers
// QEV_E_OUTOFMEMORY (4), any other failure a code, and a failure that comes
// with a reason (a file that cannot be opened) keeps it for GetMessageText.
#ifndef KOB_QEVCORE_H
#define KOB_QEVCORE_H

#include <string>
#include <vector>

#include "QEVDocumentSource.h"
#include "QEVPageNode.h"
#include "QEVProgress.h"
#include "QEVSection.h"
#include "QEVStrategy.h"
#include "QEVTypes.h"

// Position of an element in the paragraph groups: {group index, position in
// group}, both -1 for an element in no group.
struct QEVParaGroupPos {
    int nGroup;
    int nPos;
};

// An entry record of GetTOCEntries. No analysis fills the result array, so
// hosts always receive a null array; the record's layout is not public.
struct QEVTOCEntryRecord;

class IQEVCore {
public:
    virtual ~IQEVCore() {}

    // Document-wide main fonts; 2000 without a main-font analyzer.
    virtual int RunMainFontAnalysis(IQEVProgress* pProgress) = 0;
    // Main fonts of the document's non-Latin and Latin characters; null when
    // not analysed.
    virtual const FontStyle* GetMainNonLatinFont() = 0;
    virtual const FontStyle* GetMainLatinFont() = 0;

    // Paragraph groups: this build has no paragraph-group analysis, so these
    // return QEV_E_NOPARAGROUP (5000).
    virtual int AnalyzeParaGroups(int nPage, IQEVProgress* pProgress) = 0;
    virtual int GetParaGroups(int nPage, int** ppIds, int* pCount, QEVParaGroupPos** ppMap,
                              int* pMapLength) = 0;
    virtual int FreeParaGroups(int nPage) = 0;
    virtual int GetParaGroups2(int nPage, int** ppIds, int* pCount) = 0;
    virtual int FreeParaGroups2(int nPage) = 0;

    // Every table-of-contents entry as a node; the array and its nodes belong
    // to the core's current TOC-entry iterator.
    virtual int GetTOCEntryNodes(IQEVPageNode*** pppNodes, int* pCount) = 0;
    // 6000 without a TOC analyzer; otherwise a null array and 0.
    virtual int GetTOCEntries(QEVTOCEntryRecord** ppEntries, int* pCount) = 0;

    // Tables: this build has no table-grid analysis, so these return
    // QEV_E_NOTABLE (7000).
    virtual int AnalyzeTables(int nPage, void* pArgument) = 0;
    virtual int GetTables(int nPage, QEVRect** ppTables, int* pCount) = 0;
    virtual int FreeTables(int nPage) = 0;

    // Opens a document (first closing whatever was open). The source is not
    // owned and must outlive the open document.
    virtual int Open(IQEVDocumentSource* pSource) = 0;
    virtual void Close() = 0;
    // The reason of the last failure that came with one, such as
    // "CFileStream -- Cannot open file!" for an export whose file cannot be
    // created; empty when there was none since Open.
    virtual int GetMessageText(std::wstring* pText) = 0;
    // Copies the switches and creates the analyzers they ask for.
    virtual int Initialize(IQEVStrategy* pStrategy) = 0;

    // Page-store settings of the open document (SetDefaultReadDirection,
    // below, is one too); they must come after Open. Without an open
    // document SetPagesInMemory does nothing and the others answer
    // QEV_E_NODOCUMENT (1000). SetTempDirectory makes the folder
    // (one level) when it is missing, and answers 1 when it can neither
    // find nor make it; the swap files go below it.
    virtual void SetPagesInMemory(unsigned int nPages) = 0;
    virtual int SetTempDirectory(const wchar_t* szPath) = 0;

    // Runs every switched-on analysis of one page (1-based).
    virtual int AnalyzePage(int nPage, IQEVProgress* pProgress) = 0;

    virtual int GetPageType(int nPage, int* pType) = 0;
    // The direction of pages whose own cannot be decided (forced: of every
    // page); QEV_E_NODOCUMENT without an open document.
    virtual int SetDefaultReadDirection(int nDirection, bool bForce) = 0;
    virtual int SetReadDirection(int nPage, int nDirection) = 0;
    virtual int GetReadDirection(int nPage, int* pDirection) = 0;
    virtual int GetTypePageBox(int nPage, QEVRect* pBox) = 0;
    virtual int SetTypePageBox(int nPage, const QEVRect* pBox) = 0;

    // The node of a page's root.
    virtual int GetPageNode(int nPage, IQEVPageNode** ppNode) = 0;

    virtual int RunTOCAnalysis(IQEVProgress* pProgress) = 0;
    virtual int GetTOCEntryIterator(IQEVTOCEntryIterator** ppIterator) = 0;
    virtual int AnalyzeSections() = 0;
    virtual int GetSectionIterator(IQEVSectionIterator** ppIterator) = 0;

    // XML exports of one page (UTF-8 files). Each answers 0 when the file
    // is written; 2 for a null path or a page outside the document; 1 when
    // the file cannot be created (GetMessageText: "CFileStream -- Cannot
    // open file!") or not written completely (a full disk); 4 when memory
    // runs out; a code of loading the page (1001 when the source fails).
    virtual int ExportLogicalXML(int nPage, const wchar_t* szPath) = 0;
    virtual int ExportPhysicalXML(int nPage, const wchar_t* szPath) = 0;

    // Boxes of all objects of one kind on a page: kind 0 to 8 = characters,
    // images, paths, text lines, figures, tables, formulas, embedded formulas,
    // paragraphs. A new array (null when empty) to release with FreeRecords.
    virtual int GetObjectBoxes(int nPage, int nKind, int* pCount, QEVRect** ppBoxes) = 0;
    // Releases an array of GetObjectBoxes or GetTables and nulls the pointer.
    virtual void FreeRecords(void** ppRecords) = 0;

    // Formula operations. They need the paragraph switch: without it they do
    // nothing, and ExportFormulaMathML answers 1.
    virtual void LoadFormulaGlyphMap(const std::wstring& strPdfPath) = 0;
    // The page (1-based) of the formulas that ExportFormulaMathML writes.
    virtual void SetFormulaPage(int nPage) = 0;
    // Writes the formula made of the glyphs inside the box ({left, top,
    // right, bottom}, as QEVRect) on the formula page as a MathML document
    // to the file (UTF-8 path), created or replaced; a box without glyphs
    // gives an empty file. 2 for a null box and for a page outside the
    // document (also before any SetFormulaPage) and the load code of a page
    // that cannot be loaded, with the file left as it was; 1 when the file
    // cannot be made or written.
    virtual int ExportFormulaMathML(const double box[4], const std::string& strPath) = 0;
    // The formula lists are process-wide; each call of a query refills its
    // list, so a pointer stays valid but its content changes with the next
    // call.
    virtual void GetFormulaLineSamples(std::vector<QEVRect>** ppBoxes,
                                       std::vector<std::vector<double> >** ppFeatures) = 0;
    virtual std::vector<QEVRect>* GetFormulaRegionBoxes() = 0;
    virtual std::vector<QEVRect>* GetEmbeddedFormulaBoxes() = 0;

    // A host that is done with a page (one that walks the pages once, say)
    // lets it go: the page leaves memory without being written to a swap
    // file, and a swap file it has is deleted. A later use builds the page
    // again from the source, with none of its analyses run; a host whose
    // analyses come back to pages (contents, sections) keeps them instead.
    // 2 for a page outside the document, QEV_E_NODOCUMENT without one.
    virtual int ReleasePage(int nPage) = 0;
    // What swapping pages has cost since Open; zeros without a document.
    virtual void GetSwapStatistics(QEVSwapStatistics* pStatistics) = 0;
};

#endif
