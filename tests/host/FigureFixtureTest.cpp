// A page with a drawing, its labels and its caption, written here and run
// through the library's public interface and through the kob tool: the
// drawing becomes one figure that holds its caption and its labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfFixture.h"
#include "kob.h"
#include "pdf/PdfSource.h"
#include "support/Command.h"
#include "support/NodeLines.h"

namespace {

// Twelve lines of body text, a row of three boxes joined by arrows with 8 pt
// labels inside, the caption below, ten more lines of body text.
//
//     ==========================================   body, 10 pt
//       +------+     +------+     +------+
//       |Source|---->|Store |---->|Pages |          the drawing
//       +------+     +------+     +------+
//            Figure 1. The flow of a page.          the caption
//     ==========================================   body
std::string FlowPagePdf()
{
    auto text = [](double x, double y, int nLines) {
        std::string s = "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td";
        for (int i = 0; i < nLines; ++i) {
            std::string line;
            for (int k = 0; line.size() < 80; ++k)
                line += std::string(1, static_cast<char>('a' + (i * 7 + k * 3) % 26)) + (k % 6 == 5 ? " " : "");
            s += " (" + line.substr(0, 80) + ") Tj 0 -12 Td";
        }
        return s + " ET ";
    };
    std::string s = text(72, 740, 12);
    s += "1 w 100 470 90 60 re S 235 470 90 60 re S 370 470 90 60 re S ";
    s += "190 500 m 235 500 l S 325 500 m 370 500 l S ";
    s += "BT /F1 8 Tf 120 497 Td (Source) Tj 140 0 Td (Store) Tj 135 0 Td (Pages) Tj ET ";
    s += "BT /F1 10 Tf 200 450 Td (Figure 1. The flow of a page.) Tj ET ";
    s += text(72, 400, 10);
    return OnePagePdf(s, FontResources());
}

std::string Utf8(const wchar_t* sz)
{
    std::string s;
    for (; sz && *sz; ++sz)
        s.push_back(static_cast<char>(*sz));   // the fixture's text is ASCII
    return s;
}

TEST(FigureFixture, TheDrawingIsOneFigureWithItsLabelsAndCaption)
{
    CTempFolder folder;
    const std::string strPath = folder.File("flow.pdf");
    ASSERT_TRUE(WriteFileBytes(strPath, FlowPagePdf()));
    CPdfDocumentSource source;
    std::string strMessage;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(strPath, &strMessage)) << strMessage;
    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    ASSERT_TRUE(pCore && pStrategy);
    pStrategy->EnableFigure();
    ASSERT_EQ(QEV_OK, pCore->Open(&source));
    ASSERT_EQ(QEV_OK, pCore->Initialize(pStrategy));
    DeleteStrategy(&pStrategy);
    ASSERT_EQ(QEV_OK, pCore->AnalyzePage(1, nullptr));

    IQEVPageNode* pRoot = nullptr;
    ASSERT_EQ(QEV_OK, pCore->GetPageNode(1, &pRoot));
    // Each figure of the Body: its lines and its caption.
    std::vector<std::string> figures;
    ForEachChild(pRoot, [&](IQEVPageNode* pPart) {
        if (pPart->GetType() != CONTENT_BODY)
            return;
        ForEachChild(pPart, [&](IQEVPageNode* pBlock) {
            if (pBlock->GetType() != CONTENT_COMPIMAGE)
                return;
            EXPECT_EQ(9, static_cast<IQEVPageCompImageNode*>(pBlock)->GetImageType());
            std::string s;
            ForEachChild(pBlock, [&](IQEVPageNode* pChild) {
                const uint32_t nType = pChild->GetType();
                if (nType == CONTENT_TEXTCAPTION || nType == CONTENT_TEXTLINE)
                    s += std::string(s.empty() ? "" : " | ") + (nType == CONTENT_TEXTCAPTION ? "caption " : "") +
                         Utf8(pChild->GetText());
            });
            figures.push_back(s);
        });
    });
    ASSERT_EQ(1u, figures.size());
    // The caption goes in first; the labels are absorbed after it.
    EXPECT_EQ("caption Figure 1. The flow of a page. | Source | Store | Pages", figures[0]);
    pCore->Close();
    DeleteQevCore(&pCore);
}

TEST(FigureFixture, TheToolCountsTheFigureAndShowsItsCaption)
{
    CTempFolder folder;
    const std::string strPath = folder.File("flow.pdf");
    ASSERT_TRUE(WriteFileBytes(strPath, FlowPagePdf()));
    int nStatus = -1;
    const std::string strOut = CommandOutput(std::string(KOB_TOOL) + " analyze '" + strPath + "' --blocks --quiet", &nStatus);
    EXPECT_EQ(0, nStatus) << strOut;
    EXPECT_NE(std::string::npos, strOut.find(" figures  captioned ")) << strOut;
    // One figure, one with a caption.
    EXPECT_NE(std::string::npos, strOut.find("        1          1 ")) << strOut;
    // The figure's line under --blocks: its ImageType, the placement the
    // paragraph stage gave it (1: centred in the type page), and its
    // caption as its text.
    const size_t nFigure = strOut.find("\n      figure    image 1 ");
    ASSERT_NE(std::string::npos, nFigure) << strOut;
    const std::string strLine = strOut.substr(nFigure + 1, strOut.find('\n', nFigure + 1) - nFigure - 1);
    const std::string strCaption = " caption: Figure 1. The flow of a page.";
    ASSERT_GT(strLine.size(), strCaption.size()) << strLine;
    EXPECT_EQ(strCaption, strLine.substr(strLine.size() - strCaption.size())) << strLine;
}

}  // namespace
