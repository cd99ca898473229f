// The library run on the sample document through the public headers, with
// the PDF source as its host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PdfFixture.h"
#include "common/Utf16.h"
#include "kob.h"
#include "kob/Options.h"
#include "pdf/PdfSource.h"
#include "support/NodeLines.h"

namespace {

const std::string kSample = KOB_SAMPLE_PDF;

// The sample opened by a core with the kob tool's default switches.
class SampleRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strMessage;
        ASSERT_EQ(CPdfDocumentSource::OPEN_OK, m_source.Open(kSample, &strMessage)) << strMessage;
        m_pCore = CreateQevCore();
        ASSERT_NE(nullptr, m_pCore);
        ASSERT_EQ(QEV_OK, m_pCore->Open(&m_source));
        IQEVStrategy* pStrategy = CreateStrategy();
        ASSERT_NE(nullptr, pStrategy);
        kobhost::EnableDefaultSwitches(pStrategy);
        ASSERT_EQ(QEV_OK, m_pCore->Initialize(pStrategy));
        DeleteStrategy(&pStrategy);
    }
    void TearDown() override
    {
        if (m_pCore)
            m_pCore->Close();
        DeleteQevCore(&m_pCore);
    }

    // The source's own count of a page's records, the glyphs those with a
    // valid box.
    void CountRecords(int nPage, int* pGlyphs, int* pImages, int* pPaths)
    {
        QEVFontList* f;
        QEVTextList* t;
        QEVImageList* i;
        QEVPathList* p;
        ASSERT_EQ(0, m_source.GetPageObjects(nPage, &f, &t, &i, &p));
        *pGlyphs = *pImages = *pPaths = 0;
        for (; t; t = t->pNext)
            *pGlyphs += t->pData->Seq >= 0;
        for (; i; i = i->pNext)
            ++*pImages;
        for (; p; p = p->pNext)
            ++*pPaths;
        m_source.ReleasePageObjects();
    }

    CPdfDocumentSource m_source;
    IQEVCore* m_pCore = nullptr;
};

std::string WithoutSpaces(std::string str)
{
    str.erase(std::remove(str.begin(), str.end(), ' '), str.end());
    return str;
}

// The texts (UTF-8) and boxes of a page's lines, in the order the page
// holds them.
std::vector<std::string> PageLines(IQEVCore* pCore, int nPage, std::vector<QEVRect>* pBoxes)
{
    std::vector<std::string> texts;
    for (const NodeLine& line : NodeLines(pCore, nPage)) {
        texts.push_back(kobhost::Utf16ToUtf8(line.strText.c_str()));
        pBoxes->push_back(line.box);
    }
    return texts;
}

// The core knows the sample has four pages.
TEST_F(SampleRun, PageCountReachesTheCore)
{
    int nType = 0;
    const int nCode = m_pCore->GetPageType(4, &nType);
    EXPECT_EQ(QEV_OK, nCode);
    EXPECT_EQ(QEV_E_INVALIDARG, m_pCore->GetPageType(5, &nType));
    EXPECT_EQ(QEV_E_INVALIDARG, m_pCore->GetPageType(0, &nType));
}

TEST_F(SampleRun, PageModelHoldsEverySourceRecord)
{
    for (int nPage = 1; nPage <= 4; ++nPage) {
        SCOPED_TRACE("page " + std::to_string(nPage));
        int nGlyphs = 0, nImages = 0, nPaths = 0;
        ASSERT_NO_FATAL_FAILURE(CountRecords(nPage, &nGlyphs, &nImages, &nPaths));
        const int kKinds[3] = {0, 1, 2};
        const int nExpected[3] = {nGlyphs, nImages, nPaths};
        for (int k = 0; k < 3; ++k) {
            int nCount = -1;
            QEVRect* pBoxes = nullptr;
            const int nCode = m_pCore->GetObjectBoxes(nPage, kKinds[k], &nCount, &pBoxes);
            ASSERT_EQ(QEV_OK, nCode);
            EXPECT_EQ(nExpected[k], nCount) << "kind " << kKinds[k];
            m_pCore->FreeRecords(reinterpret_cast<void**>(&pBoxes));
            EXPECT_EQ(nullptr, pBoxes);
        }
    }
}

// Page 2 is set in two columns: its lines come in reading order, left column
// first, and no line runs across the gap between the columns.
TEST_F(SampleRun, TextLinesInReadingOrderColumnsApart)
{
    const int nPage = 2;
    int nCode = m_pCore->AnalyzePage(nPage, nullptr);
    ASSERT_EQ(QEV_OK, nCode);
    std::vector<std::string> texts;
    std::vector<QEVRect> boxes;
    for (const std::string& strText : PageLines(m_pCore, nPage, &boxes))
        texts.push_back(WithoutSpaces(strText));
    ASSERT_GT(texts.size(), 40u);

    auto find = [&](const std::string& strLine) {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == strLine)
                return static_cast<int>(i);
        ADD_FAILURE() << "no line \"" << strLine << "\"";
        return -1;
    };
    const int nIntro = find("1Introduction");
    const int nFirst = find("Adocumentsourcehandsthelibraryevery");
    const int nSecond = find("glyphofapagewithitsbox,itsbaselineandits");
    const int nHeading2 = find("2Linesandcolumns");
    const int nHeading3 = find("3Measuringthepage");
    const int nLeftLast = find("Aquadraticcomesoutofthesolutionof");
    const int nRightFirst = find("Therightcolumncontinuesthetextofthe");
    const int nRightLast = find("footnotesfollowrulesoftheirown.");
    EXPECT_LT(nIntro, nFirst);
    EXPECT_LT(nFirst, nSecond);
    EXPECT_LT(nSecond, nHeading2);
    EXPECT_LT(nHeading2, nHeading3);
    EXPECT_LT(nHeading3, nLeftLast);
    EXPECT_LT(nLeftLast, nRightFirst);
    EXPECT_LT(nRightFirst, nRightLast);

    // The gap between the columns lies around x = 297.5; only the centred
    // page number crosses it.
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == "-2-")
            continue;
        EXPECT_FALSE(boxes[i].left < 297.5 && boxes[i].right > 297.5) << "line across the columns: " << texts[i];
    }
}

// The exports of a page are well-formed XML and hold every record.
TEST_F(SampleRun, ExportsAreWellFormed)
{
    CTempFolder folder;
    const int nPage = 3;
    const std::string strLogical = folder.File("logical.xml"), strPhysical = folder.File("physical.xml");
    int nCode = m_pCore->ExportLogicalXML(nPage, kobhost::Utf8ToUtf16(strLogical).c_str());
    ASSERT_EQ(QEV_OK, nCode);
    ASSERT_EQ(QEV_OK, m_pCore->ExportPhysicalXML(nPage, kobhost::Utf8ToUtf16(strPhysical).c_str()));

    for (const std::string& strPath : {strLogical, strPhysical}) {
        const std::string strCommand = "xmllint --noout '" + strPath + "'";
        EXPECT_EQ(0, std::system(strCommand.c_str())) << strPath << ":\n" << ReadFileBytes(strPath).substr(0, 300);
    }
    const std::string strXml = ReadFileBytes(strPhysical);
    int nGlyphs, nImages, nPaths;
    CountRecords(nPage, &nGlyphs, &nImages, &nPaths);
    auto count = [&](const std::string& strWhat) {
        int n = 0;
        for (size_t nPos = strXml.find(strWhat); nPos != std::string::npos; nPos = strXml.find(strWhat, nPos + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(nGlyphs, count("Label=\"Char\""));
    EXPECT_EQ(nPaths, count("Label=\"Path\""));
    EXPECT_EQ(nPaths, count("<PathOP "));
    EXPECT_NE(std::string::npos, ReadFileBytes(strLogical).find("PageNum=\"3\""));
}

// Each page's type-page box stops above the page number at its foot, and
// the main Latin font is the body's Times-Roman at 10 points.
TEST_F(SampleRun, TypePageBoxesEndAbovePageNumbers)
{
    IQEVStrategy* pStrategy = CreateStrategy();
    ASSERT_NE(nullptr, pStrategy);
    pStrategy->EnableTypePageBox();
    ASSERT_EQ(QEV_OK, m_pCore->Initialize(pStrategy));
    DeleteStrategy(&pStrategy);
    IQEVTester* pTester = CreateTester();
    ASSERT_NE(nullptr, pTester);
    for (int nPage = 1; nPage <= 4; ++nPage) {
        SCOPED_TRACE("page " + std::to_string(nPage));
        ASSERT_EQ(QEV_OK, m_pCore->AnalyzePage(nPage, nullptr));
        ASSERT_EQ(QEV_OK, pTester->AnalysePage(nPage));
        QEVRect typePage;
        ASSERT_EQ(QEV_OK, m_pCore->GetTypePageBox(nPage, &typePage));
        std::vector<QEVRect> boxes;
        const std::vector<std::string> texts = PageLines(m_pCore, nPage, &boxes);
        const std::string strNumber = "-" + std::to_string(nPage) + "-";
        int nFound = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (WithoutSpaces(texts[i]) == strNumber) {
                ++nFound;
                EXPECT_GE(typePage.bottom, boxes[i].top - 1e-6);
            } else {
                // Every other line lies in the box.
                EXPECT_GE(boxes[i].bottom, typePage.bottom - 1e-6) << texts[i];
                EXPECT_LE(boxes[i].top, typePage.top + 1e-6) << texts[i];
            }
        }
        EXPECT_EQ(1, nFound) << "the page number line";
    }
    DeleteTester(&pTester);
    const FontStyle* pLatin = m_pCore->GetMainLatinFont();
    ASSERT_NE(nullptr, pLatin);
    EXPECT_STREQ(L"Times-Roman", pLatin->pFont->Name);
    EXPECT_EQ(10.0, pLatin->dSize);
}

// The two display equations of page 2 that need no fraction, written as
// MathML from the boxes of their lines. The letters n and w touch, so they
// join on their clip boxes into one identifier.
TEST_F(SampleRun, EquationsAsMathML)
{
    IQEVStrategy* pStrategy = CreateStrategy();
    ASSERT_NE(nullptr, pStrategy);
    pStrategy->EnableParagraph();
    ASSERT_EQ(QEV_OK, m_pCore->Initialize(pStrategy));
    DeleteStrategy(&pStrategy);
    IQEVTester* pTester = CreateTester();
    ASSERT_NE(nullptr, pTester);
    ASSERT_EQ(QEV_OK, pTester->AnalysePage(2));
    DeleteTester(&pTester);
    std::vector<QEVRect> boxes;
    const std::vector<std::string> texts = PageLines(m_pCore, 2, &boxes);
    auto exportLine = [&](const std::string& strLine, const std::string& strPath) {
        for (size_t i = 0; i < texts.size(); ++i) {
            if (WithoutSpaces(texts[i]) != strLine)
                continue;
            const QEVRect& r = boxes[i];
            const double box[4] = {r.left - 1, r.top + 1, r.right + 1, r.bottom - 1};
            EXPECT_EQ(QEV_OK, m_pCore->ExportFormulaMathML(box, strPath));
            return ReadFileBytes(strPath);
        }
        ADD_FAILURE() << "no line \"" << strLine << "\"";
        return std::string();
    };
    CTempFolder folder;
    m_pCore->SetFormulaPage(2);
    EXPECT_EQ("<math xmlns=\"http://www.w3.org/1998/Math/MathML\">\n"
              "    <mrow>\n"
              "        <mi>l</mi>\n"
              "        <mo>=</mo>\n"
              "        <mi>p</mi>\n"
              "        <mo>\xE2\x88\x92</mo>\n"
              "        <mi>s</mi>\n"
              "    </mrow>\n"
              "</math>\n",
              exportLine("l=p\xE2\x88\x92s", folder.File("leading.mml")));
    const std::string strSum = folder.File("sum.mml");
    const std::string strXml = exportLine("L=ni=1\xCE\xA3wi\xE2\x89\x88nw.", strSum);
    EXPECT_EQ(0, std::system(("xmllint --noout '" + strSum + "'").c_str())) << strXml;
    for (const char* szPart : {"<mi>L</mi>", "<msub>\n            <mi>w</mi>\n            <mi>i</mi>\n        </msub>",
                               "<mi>nw</mi>"})
        EXPECT_NE(std::string::npos, strXml.find(szPart)) << szPart << " in\n" << strXml;
}

// Records the sub-steps a stage announces and counts its steps; a stage is
// done after 100 steps.
class CSubStepProgress : public IQEVProgress {
public:
    void SetStages(int, const float*) override {}
    void SetSubSteps(int nCount, const float* pWeights) override { weights.assign(pWeights, pWeights + nCount); }
    void NextStage() override {}
    void Step() override { ++nSteps; }
    void Start() override {}
    bool AllStagesDone() override { return true; }
    bool IsStageDone() override { return nSteps >= 100; }

    std::vector<float> weights;
    int nSteps = 0;
};

// The contents page links each entry to its heading, as the PDF's own
// outline does: the same pages, the headings' lines, page 1 a contents page,
// each entry split around its leader dots.
// With the default switches the paragraph stage runs: page 2's Body holds
// its paragraphs in reading order, the whole left column before the right
// one, and each numbered heading is a paragraph of its own typed as a
// heading (4).
TEST_F(SampleRun, ParagraphsReadColumnByColumn)
{
    const int nPage = 2;
    ASSERT_EQ(QEV_OK, m_pCore->AnalyzePage(nPage, nullptr));
    struct Para {
        int nType;
        QEVRect box;
        std::string strText;
    };
    std::vector<Para> paras;
    IQEVPageNode* pRoot = nullptr;
    ASSERT_EQ(QEV_OK, m_pCore->GetPageNode(nPage, &pRoot));
    IQEVPageNodeIterator* pParts = nullptr;
    ASSERT_EQ(QEV_OK, pRoot->GetChildren(&pParts));
    while (pParts->HasNext()) {
        IQEVPageNode* pPart = nullptr;
        ASSERT_EQ(QEV_OK, pParts->Next(&pPart));
        if (pPart->GetType() != CONTENT_BODY)
            continue;
        IQEVPageNodeIterator* pBlocks = nullptr;
        ASSERT_EQ(QEV_OK, pPart->GetChildren(&pBlocks));
        while (pBlocks->HasNext()) {
            IQEVPageNode* pBlock = nullptr;
            ASSERT_EQ(QEV_OK, pBlocks->Next(&pBlock));
            if (pBlock->GetType() == CONTENT_PARA)
                paras.push_back(Para{static_cast<IQEVPageParaNode*>(pBlock)->GetParaType(), *pBlock->GetBBox(),
                                     WithoutSpaces(kobhost::Utf16ToUtf8(pBlock->GetText()))});
        }
    }
    ASSERT_GT(paras.size(), 10u);

    // The columns meet at 288: 72 to 273.6 and 302.4 to 504.
    bool bRightColumnStarted = false;
    for (const Para& para : paras) {
        if (para.box.left > 288)
            bRightColumnStarted = true;
        else
            EXPECT_FALSE(bRightColumnStarted && para.box.right < 288) << "left after right: " << para.strText;
    }
    EXPECT_TRUE(bRightColumnStarted);
    for (const char* szHeading : {"1Introduction", "2Linesandcolumns", "3Measuringthepage"}) {
        auto it = std::find_if(paras.begin(), paras.end(), [&](const Para& p) { return p.strText == szHeading; });
        ASSERT_NE(paras.end(), it) << szHeading;
        EXPECT_EQ(4, it->nType) << szHeading;
    }
}

TEST_F(SampleRun, ContentsEntriesLinkToTheHeadings)
{
    IQEVStrategy* pStrategy = CreateStrategy();
    ASSERT_NE(nullptr, pStrategy);
    pStrategy->EnableTOC();
    ASSERT_EQ(QEV_OK, m_pCore->Initialize(pStrategy));
    DeleteStrategy(&pStrategy);
    CSubStepProgress progress;
    ASSERT_EQ(QEV_OK, m_pCore->RunTOCAnalysis(&progress));
    EXPECT_EQ((std::vector<float>{10, 40, 10, 5, 5}), progress.weights);
    EXPECT_EQ(100, progress.nSteps);    // the stage ends with all its steps
    CSubStepProgress again;
    ASSERT_EQ(QEV_OK, m_pCore->RunTOCAnalysis(&again));      // done once
    EXPECT_TRUE(again.weights.empty());

    std::vector<PdfOutlineItem> chapters;
    for (const PdfOutlineItem& item : m_source.GetOutline())
        if (item.nLevel == 1)
            chapters.push_back(item);
    ASSERT_EQ(7u, chapters.size());

    IQEVTOCEntryIterator* pEntries = nullptr;
    ASSERT_EQ(QEV_OK, m_pCore->GetTOCEntryIterator(&pEntries));
    size_t nEntry = 0;
    while (pEntries->HasNext()) {
        IQEVPageNode* pNode = nullptr;
        ASSERT_EQ(QEV_OK, pEntries->Next(&pNode));
        ASSERT_EQ(static_cast<uint32_t>(CONTENT_TOCENTRY), pNode->GetType());
        ASSERT_LT(nEntry, chapters.size());
        IQEVPageTOCEntryNode* pEntry = static_cast<IQEVPageTOCEntryNode*>(pNode);
        const PdfOutlineItem& chapter = chapters[nEntry];
        const std::string strChapter = WithoutSpaces(kobhost::Utf16ToUtf8(chapter.strTitle.c_str()));
        EXPECT_EQ(chapter.nPage, pEntry->GetDstPage()) << strChapter;
        IQEVPageNode* pTarget = nullptr;
        ASSERT_EQ(QEV_OK, pEntry->GetTarget(&pTarget));
        EXPECT_EQ(std::to_string(nEntry + 1) + strChapter,
                  WithoutSpaces(kobhost::Utf16ToUtf8(pTarget->GetText())));

        std::vector<int> itemTypes;
        std::string strTitle;
        IQEVPageNodeIterator* pItems = nullptr;
        ASSERT_EQ(QEV_OK, pNode->GetChildren(&pItems));
        while (pItems->HasNext()) {
            IQEVPageNode* pItem = nullptr;
            ASSERT_EQ(QEV_OK, pItems->Next(&pItem));
            ASSERT_EQ(static_cast<uint32_t>(CONTENT_TOCITEM), pItem->GetType());
            itemTypes.push_back(static_cast<IQEVPageTOCItemNode*>(pItem)->GetItemType());
            if (itemTypes.size() == 1)
                strTitle = WithoutSpaces(kobhost::Utf16ToUtf8(pItem->GetText()));
        }
        EXPECT_EQ((std::vector<int>{0, 1, 0}), itemTypes) << strChapter;
        EXPECT_EQ(std::to_string(nEntry + 1) + strChapter, strTitle);
        ++nEntry;
    }
    EXPECT_EQ(chapters.size(), nEntry);
    int nType = 0;
    ASSERT_EQ(QEV_OK, m_pCore->GetPageType(1, &nType));
    EXPECT_EQ(2, nType);
    ASSERT_EQ(QEV_OK, m_pCore->GetPageType(2, &nType));
    EXPECT_EQ(3, nType);
}

// The table on page 3, with its rules, is one table object of the Body that
// holds its sixteen cells and its eight rules, and nothing else.
TEST_F(SampleRun, TheTableIsOneTableObjectWithItsCellsAndRules)
{
    ASSERT_EQ(QEV_OK, m_pCore->AnalyzePage(3, nullptr));
    IQEVPageNode* pRoot = nullptr;
    ASSERT_EQ(QEV_OK, m_pCore->GetPageNode(3, &pRoot));
    int nTables = 0;
    size_t nLines = 0, nRules = 0;
    std::string strCells;
    ForEachChild(pRoot, [&](IQEVPageNode* pPart) {
        if (pPart->GetType() != CONTENT_BODY)
            return;
        ForEachChild(pPart, [&](IQEVPageNode* pBlock) {
            if (pBlock->GetType() != CONTENT_TABLE)
                return;
            ++nTables;
            ForEachChild(pBlock, [&](IQEVPageNode* pChild) {
                if (pChild->GetType() == CONTENT_TEXTLINE) {
                    ++nLines;
                    strCells += WithoutSpaces(kobhost::Utf16ToUtf8(pChild->GetText())) + "|";
                } else {
                    nRules += pChild->GetType() == CONTENT_PATHLINE;
                    EXPECT_EQ(static_cast<uint32_t>(CONTENT_PATHLINE), pChild->GetType());
                }
            });
        });
    });
    EXPECT_EQ(1, nTables);
    EXPECT_EQ(16u, nLines) << strCells;
    EXPECT_EQ(8u, nRules);
    EXPECT_EQ(0u, strCells.find("Element|Face|Size|Leading|Title|Bold|12|14|")) << strCells;
}

}  // namespace
