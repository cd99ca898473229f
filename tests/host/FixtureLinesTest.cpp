// Small PDFs written here, run through the library with the PDF source as
// its host: what the source hands over (or leaves out) shows in the page's
// text lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfFixture.h"
#include "kob.h"
#include "pdf/PdfSource.h"
#include "support/NodeLines.h"

namespace {

// The texts of the text lines of the one page of a PDF, analysed with the
// default switches.
std::vector<std::wstring> LinesOf(const std::string& strPdf)
{
    CTempFolder folder;
    const std::string strPath = folder.File("fixture.pdf");
    EXPECT_TRUE(WriteFileBytes(strPath, strPdf));
    CPdfDocumentSource source;
    std::string strMessage;
    EXPECT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(strPath, &strMessage)) << strMessage;
    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    std::vector<std::wstring> lines;
    if (pCore && pStrategy && pCore->Open(&source) == QEV_OK && pCore->Initialize(pStrategy) == QEV_OK) {
        EXPECT_EQ(QEV_OK, pCore->AnalyzePage(1, nullptr));
        for (const NodeLine& line : NodeLines(pCore, 1))
            lines.push_back(line.strText);
    } else {
        ADD_FAILURE() << "the core cannot open the fixture";
    }
    DeleteStrategy(&pStrategy);
    if (pCore)
        pCore->Close();
    DeleteQevCore(&pCore);
    return lines;
}

TEST(FixtureLines, SlugAboveThePageGivesNoLine)
{
    const std::vector<std::wstring> lines =
        LinesOf(OnePagePdf("BT /F1 10 Tf 72 810 Td (BBB) Tj ET BT /F1 10 Tf 72 700 Td (AB) Tj ET",
                           FontResources(), "/MediaBox [0 0 612 842] /CropBox [0 0 612 792]"));
    EXPECT_EQ(std::vector<std::wstring>{L"AB"}, lines);
}

TEST(FixtureLines, NonEmbeddedCjkFontGivesItsLines)
{
    const std::vector<std::wstring> lines =
        LinesOf(OnePagePdf("BT /F2 10 Tf 72 700 Td <4E2D65876587672C> Tj 0 -14 Td <4E2D6587> Tj ET",
                           CjkFontResources("UniGB-UCS2-H", "GB1")));
    const std::vector<std::wstring> expected = {L"\u4E2D\u6587\u6587\u672C", L"\u4E2D\u6587"};
    EXPECT_EQ(expected, lines);
}

}  // namespace
