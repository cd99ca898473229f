// The text of a PDF page survives the physical export: the "Text" values of
// its character leaves, joined in order, are what a PDF reader extracts,
// also for characters beyond the first plane, which the source hands over
// as the two halves of a surrogate pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PdfFixture.h"
#include "common/Utf16.h"
#include "kob.h"
#include "pdf/PdfSource.h"
#include "support/Command.h"

namespace {

// The texts of the physical export's character leaves, joined, as libxml2
// reads them.
std::string JoinedLeafTexts(const std::string& strPath)
{
    int nStatus = 0;
    const std::string strCount =
        CommandOutput("xmllint --xpath 'count(/Page/Leaf[@Label=\"Char\"])' '" + strPath + "'", &nStatus);
    EXPECT_EQ(0, nStatus) << "xmllint is missing or refuses " << strPath;
    std::string strJoined;
    const int nLeaves = std::atoi(strCount.c_str());
    for (int i = 1; i <= nLeaves; ++i) {
        std::string strText = CommandOutput("xmllint --xpath 'string((/Page/Leaf[@Label=\"Char\"])[" +
                                                std::to_string(i) + "]/@Text)' '" + strPath + "'",
                                            &nStatus);
        EXPECT_EQ(0, nStatus);
        // xmllint ends what it prints with a line feed of its own.
        if (!strText.empty() && strText.back() == '\n')
            strText.pop_back();
        strJoined += strText;
    }
    return strJoined;
}

std::string WithoutWhitespace(const std::string& str)
{
    std::string strOut;
    for (char c : str)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\t' && c != '\r')
            strOut.push_back(c);
    return strOut;
}

TEST(ExportText, CharactersBeyondTheFirstPlaneReadAsThePdfReaderReadsThem)
{
    CTempFolder folder;
    const std::string strPdf = folder.File("wide.pdf");
    // A, U+1D400, B, U+20000 (codes 0xC1 and 0xC2 of the fixture's font).
    ASSERT_TRUE(WriteFileBytes(strPdf, OnePagePdf("BT /F1 10 Tf 72 700 Td (A) Tj <C1> Tj (B) Tj <C2> Tj ET",
                                                  FontResources())));
    int nStatus = 0;
    const std::string strExtracted =
        WithoutWhitespace(CommandOutput("pdftotext -enc UTF-8 '" + strPdf + "' -", &nStatus));
    ASSERT_EQ(0, nStatus) << "pdftotext (poppler-utils) is missing";
    ASSERT_EQ("A\xF0\x9D\x90\x80" "B\xF0\xA0\x80\x80", strExtracted);

    CPdfDocumentSource source;
    std::string strMessage;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(strPdf, &strMessage)) << strMessage;
    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    ASSERT_NE(nullptr, pCore);
    ASSERT_NE(nullptr, pStrategy);
    ASSERT_EQ(QEV_OK, pCore->Open(&source));
    ASSERT_EQ(QEV_OK, pCore->Initialize(pStrategy));
    DeleteStrategy(&pStrategy);
    // As built from the source, and after the analysis has put the
    // characters into lines.
    for (bool bAnalysed : {false, true}) {
        SCOPED_TRACE(bAnalysed ? "analysed" : "built");
        if (bAnalysed) {
            ASSERT_EQ(QEV_OK, pCore->AnalyzePage(1, nullptr));
        }
        const std::string strXml = folder.File(bAnalysed ? "analysed.xml" : "built.xml");
        ASSERT_EQ(QEV_OK, pCore->ExportPhysicalXML(1, kobhost::Utf8ToUtf16(strXml).c_str()));
        EXPECT_EQ(strExtracted, JoinedLeafTexts(strXml));
    }
    pCore->Close();
    DeleteQevCore(&pCore);
}

}  // namespace
