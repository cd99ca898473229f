#include "Analyze.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NodeChildren.h"
#include "ProgressBar.h"
#include "StructureOutput.h"
#include "common/Utf16.h"
#include "kob.h"
#include "pdf/PdfSource.h"

namespace kobhost {

namespace {

// The most pages a run that comes back to pages keeps in memory by default.
const unsigned kMaxResidentPages = 2000;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Makes the folder and its parents as needed, then proves that a file can be
// made in it (permission bits alone do not tell, for instance for root on a
// read-only file system).
bool PrepareFolder(const std::string& strDir, std::string* pError)
{
    for (size_t nPos = 1; nPos <= strDir.size(); ++nPos) {
        if (nPos != strDir.size() && strDir[nPos] != '/')
            continue;
        const std::string strPart = strDir.substr(0, nPos);
        if (mkdir(strPart.c_str(), 0777) != 0 && errno != EEXIST) {
            *pError = std::strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (stat(strDir.c_str(), &st) != 0) {
        *pError = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *pError = "not a folder";
        return false;
    }
    const std::string strProbe = strDir + "/.kob-write-test-" + std::to_string(getpid());
    const int fd = open(strProbe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        *pError = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(strProbe.c_str());
    return true;
}

// "-" for a box the library has not set (the empty rectangle).
std::string FormatBox(const QEVRect& r)
{
    if (!(r.left <= r.right && r.bottom <= r.top) || r.right - r.left > 1e9 || r.top - r.bottom > 1e9)
        return "-";
    char sz[96];
    std::snprintf(sz, sizeof sz, "%.1f,%.1f,%.1f,%.1f", r.left, r.top, r.right, r.bottom);
    return sz;
}

// The objects of one kind on a page, or -1 when the library cannot say.
int CountObjects(IQEVCore* pCore, int nPage, int nKind)
{
    int nCount = 0;
    QEVRect* pBoxes = nullptr;
    const int nCode = pCore->GetObjectBoxes(nPage, nKind, &nCount, &pBoxes);
    pCore->FreeRecords(reinterpret_cast<void**>(&pBoxes));
    return nCode == QEV_OK ? nCount : -1;
}

// The first nMax characters of a text, on one line: control characters
// become spaces, and a surrogate pair counts as one character.
std::string TextStart(const wchar_t* szText, int nMax)
{
    std::wstring str;
    for (int n = 0; szText && *szText && n < nMax; ++szText, ++n) {
        const uint16_t u = static_cast<uint16_t>(*szText);
        str.push_back(u < 0x20 || u == 0x7F ? L' ' : *szText);
        if (u >= 0xD800 && u <= 0xDBFF && szText[1])
            str.push_back(*++szText);
    }
    return Utf16ToUtf8(str.c_str());
}

std::string Cell(int n)
{
    return n < 0 ? "-" : std::to_string(n);
}

// What the split into Body and Deco left on a page: the text lines under
// each, and the path lines and path curves; -1 each before the split.
struct SplitCounts {
    int nBodyLines = -1;
    int nDecoLines = -1;
    int nPathLines = -1;
    int nPathCurves = -1;
};

// Counts the lines, path lines and path curves below a node.
void CountBelow(IQEVPageNode* pNode, int* pLines, SplitCounts* pCounts)
{
    ForEachChild(pNode, [&](IQEVPageNode* pChild) {
        const uint32_t nType = pChild->GetType();
        *pLines += (nType & (CONTENT_TEXTLINE | CONTENT_TEXTCAPTION)) != 0;
        pCounts->nPathLines += nType == CONTENT_PATHLINE;
        pCounts->nPathCurves += nType == CONTENT_PATHNONLINE;
        CountBelow(pChild, pLines, pCounts);
    });
}

SplitCounts CountSplit(IQEVCore* pCore, int nPage)
{
    SplitCounts counts;
    IQEVPageNode* pRoot = nullptr;
    IQEVPageNodeIterator* pTop = nullptr;
    if (pCore->GetPageNode(nPage, &pRoot) != QEV_OK || !pRoot || pRoot->GetChildren(&pTop) != QEV_OK || !pTop)
        return counts;
    while (pTop->HasNext()) {
        IQEVPageNode* pPart = nullptr;
        if (pTop->Next(&pPart) != QEV_OK || !pPart)
            break;
        const uint32_t nType = pPart->GetType();
        if (nType != CONTENT_BODY && nType != CONTENT_DECO)
            return SplitCounts();   // not split
        if (counts.nPathLines < 0)
            counts.nPathLines = counts.nPathCurves = counts.nBodyLines = counts.nDecoLines = 0;
        CountBelow(pPart, nType == CONTENT_BODY ? &counts.nBodyLines : &counts.nDecoLines, &counts);
    }
    return counts;
}

// "Name size" of a main font, "-" for none.
std::string DescribeFont(const FontStyle* pStyle)
{
    if (!pStyle || !pStyle->pFont)
        return "-";
    const wchar_t* szName = pStyle->pFont->Name2 && *pStyle->pFont->Name2 ? pStyle->pFont->Name2 : pStyle->pFont->Name;
    char sz[32];
    std::snprintf(sz, sizeof sz, " %.1f", pStyle->dSize);
    return (szName && *szName ? Utf16ToUtf8(szName) : std::string("(unnamed)")) + sz;
}

// The figures below a node, and how many of them hold a caption, walking
// the whole tree (tables may hold figures too).
void CountFigures(IQEVPageNode* pNode, int* pFigures, int* pCaptioned)
{
    bool bCaption = false;
    ForEachChild(pNode, [&](IQEVPageNode* pChild) {
        bCaption = bCaption || pChild->GetType() == CONTENT_TEXTCAPTION;
        CountFigures(pChild, pFigures, pCaptioned);
    });
    if (pNode->GetType() == CONTENT_COMPIMAGE) {
        ++*pFigures;
        *pCaptioned += bCaption ? 1 : 0;
    }
}

// The number of the page's figures that have a caption; -1 when the page's
// tree cannot be read.
int CountCaptionedFigures(IQEVCore* pCore, int nPage)
{
    IQEVPageNode* pRoot = nullptr;
    if (pCore->GetPageNode(nPage, &pRoot) != QEV_OK || !pRoot)
        return -1;
    int nFigures = 0, nCaptioned = 0;
    CountFigures(pRoot, &nFigures, &nCaptioned);
    return nCaptioned;
}

// What a figure's line of --blocks shows as its text: its caption's.
std::string FigureCaptionText(IQEVPageNode* pFigure)
{
    IQEVPageNodeIterator* pChildren = nullptr;
    if (pFigure->GetChildren(&pChildren) != QEV_OK || !pChildren)
        return "";
    while (pChildren->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        if (pChildren->Next(&pChild) != QEV_OK || !pChild)
            break;
        if (pChild->GetType() == CONTENT_TEXTCAPTION)
            return "caption: " + TextStart(pChild->GetText(), 60);
    }
    return "no caption";
}

// Owns what the factories hand out, so that every return path releases it.
struct CoreObjects {
    IQEVCore* pCore = nullptr;
    IQEVStrategy* pStrategy = nullptr;
    ~CoreObjects()
    {
        if (pCore) {
            pCore->Close();
            DeleteQevCore(&pCore);
        }
        DeleteStrategy(&pStrategy);
    }
};

class CAnalyzeRun {
public:
    CAnalyzeRun(const AnalyzeOptions& options, FILE* pOut, FILE* pErr)
        : m_options(options), m_pOut(pOut), m_pErr(pErr)
    {
    }
    int Run();

private:
    int Fail(const std::string& strMessage)
    {
        std::fprintf(m_pErr, "kob: %s\n", strMessage.c_str());
        return EXIT_BADINPUT;
    }
    void Warn(const std::string& strMessage)
    {
        m_pProgress->Finish();
        std::fprintf(m_pErr, "kob: %s\n", strMessage.c_str());
    }
    bool AnalyzeOnePage(int nPage);
    void WalkBlocks(int nPage, bool bPrint);
    void PrintEmbedded(IQEVPageNode* pNode);
    void PrintParagraphCounts();
    void TellMissingData();
    bool Export(int nPage, bool bLogical);
    bool ExportFormulas(int nPage);
    bool PrintContents();
    bool PrintSections();
    bool WriteOutline();
    bool WriteJson(const char* szName, const std::string& strJson);
    bool IsOn(const char* szSwitch) const;
    bool IsOnePass() const;
    unsigned PagesInMemory(int nPages) const;
    void StartOnePass();
    void FinishPage(int nPage);
    double SwapSeconds();
    void PrintSwapTiming();

    const AnalyzeOptions& m_options;
    FILE* m_pOut;
    FILE* m_pErr;
    CPdfDocumentSource m_source;
    CoreObjects m_objects;
    std::unique_ptr<CProgressBar> m_pProgress;
    double m_dAnalyzeSeconds = 0.0;   // inside AnalyzePage, the source's share taken out
    double m_dExportSeconds = 0.0;    // inside the exports, likewise
    int m_nExports = 0;
    int m_nTextLines = 0;               // over the pages analysed
    bool m_bToldMissingData = false;
    std::map<int, int> m_paraTypes;     // paragraphs by ParaType, list items left out
    std::map<int, int> m_itemLevels;    // list items (ParaType 8) by IndentLevel
};

bool CAnalyzeRun::IsOn(const char* szSwitch) const
{
    for (const std::string& s : m_options.switches)
        if (s == szSwitch)
            return true;
    return false;
}

int CAnalyzeRun::Run()
{
    const double dStart = Now();
    const std::string& strFile = m_options.strFile;
    std::string strMessage;
    if (m_source.Open(strFile, &strMessage) != CPdfDocumentSource::OPEN_OK)
        return Fail(strFile + ": " + strMessage);
    const int nPages = m_source.GetPageCount();
    if (nPages <= 0)
        return Fail(strFile + ": the document has no pages");
    const int nFirst = m_options.nFirstPage > 0 ? m_options.nFirstPage : 1;
    const int nLast = m_options.nLastPage > 0 ? m_options.nLastPage : nPages;
    if (nLast > nPages) {
        return Fail("pages " + std::to_string(nFirst) + "-" + std::to_string(nLast) +
                    " are outside the document (" + std::to_string(nPages) + (nPages == 1 ? " page)" : " pages)"));
    }
    std::string strError;
    if (!m_options.strOutDir.empty() && !PrepareFolder(m_options.strOutDir, &strError))
        return Fail("cannot write to the output folder " + m_options.strOutDir + ": " + strError);
    if (!m_options.strTempDir.empty() && !PrepareFolder(m_options.strTempDir, &strError))
        return Fail("cannot use the temporary folder " + m_options.strTempDir + ": " + strError);

    IQEVCore*& pCore = m_objects.pCore;
    pCore = CreateQevCore();
    m_objects.pStrategy = CreateStrategy();
    if (!pCore || !m_objects.pStrategy)
        return Fail("cannot create the core: out of memory");
    int nCode = QEV_OK;
    try {
        nCode = pCore->Open(&m_source);
        if (nCode != QEV_OK)
            return Fail(strFile + ": the library cannot open the document (code " + std::to_string(nCode) + ")");
        if (const unsigned nLimit = PagesInMemory(nPages))
            pCore->SetPagesInMemory(nLimit);
        if (!m_options.strTempDir.empty()) {
            nCode = pCore->SetTempDirectory(Utf8ToUtf16(m_options.strTempDir).c_str());
            if (nCode != QEV_OK)
                return Fail("the library cannot use the temporary folder " + m_options.strTempDir + " (code " +
                            std::to_string(nCode) + ")");
        }
        for (const SwitchInfo& s : Switches())
            if (IsOn(s.szName))
                s.pEnable(m_objects.pStrategy);
        nCode = pCore->Initialize(m_objects.pStrategy);
        if (nCode != QEV_OK)
            return Fail("the library cannot set up the analyses (code " + std::to_string(nCode) + ")");
        // The formulas' glyphs may carry the PDF fonts' own codes: the library
        // reads the fonts' glyph names from the file first.
        if (m_options.bMathML)
            pCore->LoadFormulaGlyphMap(Utf8ToUtf16(strFile));
    } catch (const std::exception& e) {
        return Fail(strFile + ": " + e.what());
    }

    std::string strSwitches;
    for (const SwitchInfo& s : Switches())
        if (s.pIsEnabled(m_objects.pStrategy))
            strSwitches += (strSwitches.empty() ? "" : ",") + std::string(s.szName);
    std::fprintf(m_pOut, "%s: %d %s; pages %d-%d; switches: %s\n", strFile.c_str(), nPages,
                 nPages == 1 ? "page" : "pages", nFirst, nLast, strSwitches.empty() ? "none" : strSwitches.c_str());
    std::fprintf(m_pOut, "%5s %5s %9s  %-31s %6s %8s %10s %7s %11s %8s %8s %5s %5s %10s %11s %9s\n", "page",
                 "type", "direction", "type-page box", "lines", "figures", "captioned", "tables", "paragraphs",
                 "formulas", "embedded", "body", "deco", "pathlines", "pathcurves", "contents");
    std::fflush(m_pOut);

    const bool bDraw = !m_options.bQuiet && isatty(fileno(m_pErr));
    m_pProgress.reset(new CProgressBar(m_pErr, bDraw, nLast - nFirst + 1));
    bool bAllOk = true;
    StartOnePass();
    for (int nPage = nFirst; nPage <= nLast; ++nPage) {
        m_pProgress->BeginPage(nPage - nFirst, nPage);
        bAllOk = AnalyzeOnePage(nPage) && bAllOk;
        FinishPage(nPage);
    }
    m_pProgress->Finish();
    if (m_objects.pStrategy->IsMainFontEnabled())
        std::fprintf(m_pOut, "main fonts: Latin %s, non-Latin %s\n", DescribeFont(pCore->GetMainLatinFont()).c_str(),
                     DescribeFont(pCore->GetMainNonLatinFont()).c_str());
    if (IsOn("paragraph"))
        PrintParagraphCounts();
    if (IsOn("toc"))
        bAllOk = PrintContents() && bAllOk;
    if (IsOn("paragraph"))
        bAllOk = PrintSections() && bAllOk;
    if (!m_options.strOutDir.empty()) {
        bAllOk = WriteOutline() && bAllOk;
        std::fprintf(m_pOut, "%d export%s written to %s\n", m_nExports, m_nExports == 1 ? "" : "s",
                     m_options.strOutDir.c_str());
    }

    if (m_options.bTiming) {
        const double dTotal = Now() - dStart;
        const int nRun = nLast - nFirst + 1;
        std::fprintf(m_pOut,
                     "time: %.3f s for %d %s (%.1f pages/s); PDF source %.3f s, analysis %.3f s, exports %.3f s\n",
                     dTotal, nRun, nRun == 1 ? "page" : "pages", dTotal > 0 ? nRun / dTotal : 0.0,
                     m_source.GetSeconds(), m_dAnalyzeSeconds, m_dExportSeconds);
        PrintSwapTiming();
    }
    return bAllOk ? EXIT_DONE : EXIT_PARTIAL;
}

bool CAnalyzeRun::AnalyzeOnePage(int nPage)
{
    IQEVCore* pCore = m_objects.pCore;
    bool bOk = true;
    int nType = -1, nDirection = -1;
    QEVRect box;
    bool bBox = false;
    int nLines = -1, nFigures = -1, nCaptioned = -1, nTables = -1, nParagraphs = -1, nFormulas = -1, nEmbedded = -1;
    SplitCounts split;
    try {
        const double t0 = Now(), s0 = m_source.GetSeconds(), w0 = SwapSeconds();
        const int nCode = pCore->AnalyzePage(nPage, m_pProgress.get());
        m_dAnalyzeSeconds += (Now() - t0) - (m_source.GetSeconds() - s0) - (SwapSeconds() - w0);
        if (nCode != QEV_OK) {
            Warn("page " + std::to_string(nPage) + ": analysis failed (code " + std::to_string(nCode) + ")");
            bOk = false;
        }
        TellMissingData();
        if (pCore->GetPageType(nPage, &nType) != QEV_OK)
            nType = -1;
        if (pCore->GetReadDirection(nPage, &nDirection) != QEV_OK)
            nDirection = -1;
        bBox = pCore->GetTypePageBox(nPage, &box) == QEV_OK;
        nLines = CountObjects(pCore, nPage, 3);
        m_nTextLines += std::max(nLines, 0);
        nFigures = CountObjects(pCore, nPage, 4);
        nCaptioned = CountCaptionedFigures(pCore, nPage);
        nTables = CountObjects(pCore, nPage, 5);
        nParagraphs = CountObjects(pCore, nPage, 8);
        nFormulas = CountObjects(pCore, nPage, 6);
        nEmbedded = CountObjects(pCore, nPage, 7);
        split = CountSplit(pCore, nPage);
    } catch (const std::exception& e) {
        Warn("page " + std::to_string(nPage) + ": " + e.what());
        bOk = false;
    }
    if (!m_options.strOutDir.empty()) {
        if (m_options.bLogical)
            bOk = Export(nPage, true) && bOk;
        if (m_options.bPhysical)
            bOk = Export(nPage, false) && bOk;
        if (m_options.bMathML)
            bOk = ExportFormulas(nPage) && bOk;
    }
    m_pProgress->Finish();
    std::fprintf(m_pOut, "%5d %5s %9s  %-31s %6s %8s %10s %7s %11s %8s %8s %5s %5s %10s %11s %9s\n", nPage,
                 Cell(nType).c_str(), Cell(nDirection).c_str(), bBox ? FormatBox(box).c_str() : "-",
                 Cell(nLines).c_str(), Cell(nFigures).c_str(), Cell(nCaptioned).c_str(), Cell(nTables).c_str(),
                 Cell(nParagraphs).c_str(), Cell(nFormulas).c_str(), Cell(nEmbedded).c_str(),
                 Cell(split.nBodyLines).c_str(), Cell(split.nDecoLines).c_str(), Cell(split.nPathLines).c_str(),
                 Cell(split.nPathCurves).c_str(), nType == 2 ? "yes" : "no");
    if (m_options.bBlocks || IsOn("paragraph"))
        WalkBlocks(nPage, m_options.bBlocks);
    std::fflush(m_pOut);
    return bOk;
}

// The embedded formulas below a node, in tree order: one indented line
// each.
void CAnalyzeRun::PrintEmbedded(IQEVPageNode* pNode)
{
    ForEachChild(pNode, [this](IQEVPageNode* pChild) {
        if (pChild->GetType() == CONTENT_FORMULAEM) {
            std::fprintf(m_pOut, "        %-9s %-6s %-31s %s\n", "embedded", "", FormatBox(*pChild->GetBBox()).c_str(),
                         TextStart(pChild->GetText(), 60).c_str());
        } else if (pChild->GetType() != CONTENT_CHAR) {
            PrintEmbedded(pChild);
        }
    });
}

// The Body's figures, tables, paragraphs and formulas, in the order the
// reading order left them: counted by paragraph type and list level, and
// with bPrint one line each with kind, type, box and the start of the text,
// and below each block, and below the Body's bare text lines, the embedded
// formulas it holds.
void CAnalyzeRun::WalkBlocks(int nPage, bool bPrint)
{
    IQEVPageNode* pRoot = nullptr;
    IQEVPageNodeIterator* pTop = nullptr;
    try {
        if (m_objects.pCore->GetPageNode(nPage, &pRoot) != QEV_OK || !pRoot || pRoot->GetChildren(&pTop) != QEV_OK ||
            !pTop)
            return;
        while (pTop->HasNext()) {
            IQEVPageNode* pBody = nullptr;
            if (pTop->Next(&pBody) != QEV_OK || !pBody)
                return;
            IQEVPageNodeIterator* pBlocks = nullptr;
            if (pBody->GetType() != CONTENT_BODY || pBody->GetChildren(&pBlocks) != QEV_OK || !pBlocks)
                continue;
            while (pBlocks->HasNext()) {
                IQEVPageNode* pBlock = nullptr;
                if (pBlocks->Next(&pBlock) != QEV_OK || !pBlock)
                    break;
                // The node kind follows from its type code.
                std::string strKind, strType;
                if (pBlock->GetType() == CONTENT_PARA) {
                    IQEVPageParaNode* pPara = static_cast<IQEVPageParaNode*>(pBlock);
                    const int nType = pPara->GetParaType();
                    if (nType == 8) {
                        ++m_itemLevels[pPara->GetIndentLevel()];
                        strKind = "list item";
                        strType = "level " + std::to_string(pPara->GetIndentLevel());
                    } else {
                        ++m_paraTypes[nType];
                        strKind = "paragraph";
                        strType = "type " + std::to_string(nType);
                    }
                } else if (pBlock->GetType() == CONTENT_COMPIMAGE) {
                    strKind = "figure";
                    strType = "image " + std::to_string(static_cast<IQEVPageCompImageNode*>(pBlock)->GetImageType());
                } else if (pBlock->GetType() == CONTENT_TABLE) {
                    strKind = "table";
                } else if (pBlock->GetType() == CONTENT_FORMULA) {
                    strKind = "formula";
                }
                if (bPrint && !strKind.empty()) {
                    const std::string strText = pBlock->GetType() == CONTENT_COMPIMAGE ? FigureCaptionText(pBlock)
                                                                                       : TextStart(pBlock->GetText(), 60);
                    std::fprintf(m_pOut, "      %-9s %-8s %-31s %s\n", strKind.c_str(), strType.c_str(),
                                 FormatBox(*pBlock->GetBBox()).c_str(), strText.c_str());
                }
                if (bPrint && pBlock->GetType() != CONTENT_FORMULA)
                    PrintEmbedded(pBlock);
            }
            return;
        }
    } catch (const std::exception& e) {
        Warn("page " + std::to_string(nPage) + ": the blocks cannot be read: " + e.what());
    }
}

// "paragraphs: 12 (type 0: 5, type 4: 7); list items: 3 (level 1: 2, level 2: 1)"
void CAnalyzeRun::PrintParagraphCounts()
{
    auto counts = [](const std::map<int, int>& by, const char* szWhat) {
        int nAll = 0;
        std::string str;
        for (const auto& entry : by) {
            nAll += entry.second;
            str += std::string(str.empty() ? "" : ", ") + szWhat + " " + std::to_string(entry.first) + ": " +
                   std::to_string(entry.second);
        }
        return std::to_string(nAll) + (str.empty() ? "" : " (" + str + ")");
    };
    std::fprintf(m_pOut, "paragraphs: %s; list items: %s\n", counts(m_paraTypes, "type").c_str(),
                 counts(m_itemLevels, "level").c_str());
}

// Once a run: the text that poppler could not map without its data files
// comes out wrong, and nothing else would show it.
void CAnalyzeRun::TellMissingData()
{
    const std::vector<std::string>& missing = m_source.GetMissingData();
    if (m_bToldMissingData || missing.empty())
        return;
    m_bToldMissingData = true;
    Warn("poppler lacks the data to map some of the text (" + missing.front() +
         "): its characters and boxes are wrong; install poppler-data");
}

bool CAnalyzeRun::Export(int nPage, bool bLogical)
{
    char szName[64];
    std::snprintf(szName, sizeof szName, "/page-%04d.%s.xml", nPage, bLogical ? "logical" : "physical");
    const std::string strPath = m_options.strOutDir + szName;
    const std::wstring strWide = Utf8ToUtf16(strPath);
    const char* szWhat = bLogical ? "logical" : "physical";
    try {
        const double t0 = Now(), s0 = m_source.GetSeconds(), w0 = SwapSeconds();
        const int nCode = bLogical ? m_objects.pCore->ExportLogicalXML(nPage, strWide.c_str())
                                   : m_objects.pCore->ExportPhysicalXML(nPage, strWide.c_str());
        m_dExportSeconds += (Now() - t0) - (m_source.GetSeconds() - s0) - (SwapSeconds() - w0);
        if (nCode != QEV_OK) {
            Warn("page " + std::to_string(nPage) + ": the " + szWhat + " export failed (code " +
                 std::to_string(nCode) + ")");
            return false;
        }
    } catch (const std::exception& e) {
        Warn("page " + std::to_string(nPage) + ": the " + szWhat + " export failed: " + e.what());
        return false;
    }
    ++m_nExports;
    return true;
}

// Each formula the analysis found on the page (object kind 6), as
// pN-fK.mml with K counting the page's formulas from 1.
bool CAnalyzeRun::ExportFormulas(int nPage)
{
    IQEVCore* pCore = m_objects.pCore;
    const std::string strPage = "page " + std::to_string(nPage);
    try {
        const double t0 = Now(), s0 = m_source.GetSeconds();
        int nCount = 0;
        QEVRect* pBoxes = nullptr;
        int nCode = pCore->GetObjectBoxes(nPage, 6, &nCount, &pBoxes);
        if (nCode != QEV_OK) {
            Warn(strPage + ": the formulas cannot be listed (code " + std::to_string(nCode) + ")");
            return false;
        }
        std::vector<QEVRect> boxes(pBoxes, pBoxes + (pBoxes ? nCount : 0));
        pCore->FreeRecords(reinterpret_cast<void**>(&pBoxes));
        bool bOk = true;
        pCore->SetFormulaPage(nPage);
        for (size_t k = 0; k < boxes.size(); ++k) {
            const QEVRect& r = boxes[k];
            const double box[4] = {r.left, r.top, r.right, r.bottom};
            const std::string strName = "p" + std::to_string(nPage) + "-f" + std::to_string(k + 1) + ".mml";
            nCode = pCore->ExportFormulaMathML(box, m_options.strOutDir + "/" + strName);
            if (nCode != QEV_OK) {
                Warn(strPage + ": " + strName + " cannot be written (code " + std::to_string(nCode) + ")");
                bOk = false;
            } else {
                ++m_nExports;
            }
        }
        m_dExportSeconds += (Now() - t0) - (m_source.GetSeconds() - s0);
        return bOk;
    } catch (const std::exception& e) {
        Warn(strPage + ": the formulas cannot be written: " + e.what());
        return false;
    }
}

// The entries, then toc.json beside the exports.
bool CAnalyzeRun::PrintContents()
{
    std::vector<TocEntryView> entries;
    int nCode = QEV_OK;
    try {
        nCode = ReadTocEntries(m_objects.pCore, m_source.GetPageCount(), &entries);
    } catch (const std::exception& e) {
        Warn(std::string("the table of contents cannot be read: ") + e.what());
        return false;
    }
    if (nCode != QEV_OK) {
        Warn("the table of contents cannot be read (code " + std::to_string(nCode) + ")");
        return false;
    }
    PrintTocEntries(m_pOut, entries);
    return WriteJson("toc.json", TocJson(entries));
}

// The sections, then sections.json beside the exports.
bool CAnalyzeRun::PrintSections()
{
    std::vector<SectionView> sections;
    int nCode = QEV_OK;
    try {
        nCode = m_objects.pCore->AnalyzeSections();
        if (nCode == QEV_OK)
            nCode = ReadSections(m_objects.pCore, &sections);
    } catch (const std::exception& e) {
        Warn(std::string("the sections cannot be read: ") + e.what());
        return false;
    }
    // The section analysis answers 1 for a document without characters: no
    // text, no sections, and nothing went wrong.
    if (nCode == QEV_E_FAIL && m_nTextLines == 0) {
        sections.clear();
        nCode = QEV_OK;
    }
    if (nCode != QEV_OK) {
        Warn("the sections cannot be read (code " + std::to_string(nCode) + ")");
        return false;
    }
    PrintSectionList(m_pOut, sections);
    return WriteJson("sections.json", SectionsJson(sections));
}

// ---------------------------------------------------------------------------
// One pass over the pages
//
// Unless an analysis comes back to pages after the run (the contents, the
// sections), every page is needed only while its own row is made: the tool
// lets it go then, so that the library never writes a swap file that no one
// reads and memory holds about one page, whatever the document's length.
// The main fonts, which sample pages all over the document, run first, and
// the pages they loaded go too (each comes back from the source when its
// turn comes).
// ---------------------------------------------------------------------------

bool CAnalyzeRun::IsOnePass() const
{
    return !IsOn("toc") && !IsOn("paragraph");
}

// The page limit the run sets, or 0 to keep the library's own. The contents
// and the sections come back to every page after the run's own pass, and a
// page read back from its swap file costs more than analysing it: on a long
// document with the library's limit, three to five times the run. Such a
// run keeps the whole document in memory (about 1 MB a page), up to
// kMaxResidentPages, unless --pages-in-memory says otherwise.
unsigned CAnalyzeRun::PagesInMemory(int nPages) const
{
    if (m_options.nPagesInMemory > 0)
        return m_options.nPagesInMemory;
    if (IsOnePass())
        return 0;
    return std::min(static_cast<unsigned>(nPages), kMaxResidentPages);
}

void CAnalyzeRun::StartOnePass()
{
    if (!IsOnePass() || !m_objects.pStrategy->IsMainFontEnabled())
        return;
    IQEVCore* pCore = m_objects.pCore;
    try {
        const double t0 = Now(), s0 = m_source.GetSeconds(), w0 = SwapSeconds();
        const int nCode = pCore->RunMainFontAnalysis(nullptr);
        m_dAnalyzeSeconds += (Now() - t0) - (m_source.GetSeconds() - s0) - (SwapSeconds() - w0);
        if (nCode != QEV_OK)
            return;     // the first page runs them again and reports the failure
        for (int nPage = 1; nPage <= m_source.GetPageCount(); ++nPage)
            pCore->ReleasePage(nPage);
    } catch (const std::exception& e) {
        Warn(std::string("the main fonts cannot be found: ") + e.what());
    }
}

void CAnalyzeRun::FinishPage(int nPage)
{
    if (IsOnePass())
        m_objects.pCore->ReleasePage(nPage);
}

double CAnalyzeRun::SwapSeconds()
{
    QEVSwapStatistics statistics;
    m_objects.pCore->GetSwapStatistics(&statistics);
    return statistics.dSecondsWriting + statistics.dSecondsReading;
}

void CAnalyzeRun::PrintSwapTiming()
{
    QEVSwapStatistics statistics;
    m_objects.pCore->GetSwapStatistics(&statistics);
    std::fprintf(m_pOut, "swap: %.3f s; %d %s written in %.3f s, %d read back in %.3f s\n",
                 statistics.dSecondsWriting + statistics.dSecondsReading, statistics.nPagesWritten,
                 statistics.nPagesWritten == 1 ? "page" : "pages", statistics.dSecondsWriting,
                 statistics.nPagesRead, statistics.dSecondsReading);
}

// The PDF's own outline, to set beside the entries and sections.
bool CAnalyzeRun::WriteOutline()
{
    return WriteJson("outline.json", OutlineJson(m_source.GetOutline()));
}

// Writes one JSON file into the output folder, when there is one.
bool CAnalyzeRun::WriteJson(const char* szName, const std::string& strJson)
{
    if (m_options.strOutDir.empty())
        return true;
    std::string strError;
    if (!WriteTextFile(m_options.strOutDir + "/" + szName, strJson, &strError)) {
        Warn(std::string("cannot write ") + szName + ": " + strError);
        return false;
    }
    return true;
}

}  // namespace

int RunAnalyze(const AnalyzeOptions& options, FILE* pOut, FILE* pErr)
{
    try {
        CAnalyzeRun run(options, pOut, pErr);
        return run.Run();
    } catch (const std::bad_alloc&) {
        std::fprintf(pErr, "kob: out of memory\n");
        return EXIT_BADINPUT;
    }
}

}  // namespace kobhost
