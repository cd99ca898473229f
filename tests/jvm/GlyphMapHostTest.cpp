// The glyph map as a host uses it: libkob.so and the poppler source over
// the page that pdflatex made (tests/data/glyph-codes.tex), the extractor
// and glyph lists found beside the library. The display integral is code 90
// of CMEX10, a glyph name poppler does not know, so the host hands the raw
// code on; the glyph map turns it into U+222B.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "common/Utf16.h"
#include "host/PdfFixture.h"
#include "kob.h"
#include "pdf/PdfSource.h"
#include "support/NodeLines.h"

namespace {

const char kPdf[] = KOB_TEST_DATA_DIR "/glyph-codes.pdf";

class GlyphMapRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strMessage;
        ASSERT_EQ(CPdfDocumentSource::OPEN_OK, m_source.Open(kPdf, &strMessage)) << strMessage;
        m_pCore = CreateQevCore();
        ASSERT_NE(nullptr, m_pCore);
        ASSERT_EQ(QEV_OK, m_pCore->Open(&m_source));
        IQEVStrategy* pStrategy = CreateStrategy();
        ASSERT_NE(nullptr, pStrategy);
        pStrategy->EnableParagraph();
        ASSERT_EQ(QEV_OK, m_pCore->Initialize(pStrategy));
        DeleteStrategy(&pStrategy);
        IQEVTester* pTester = CreateTester();
        ASSERT_NE(nullptr, pTester);
        ASSERT_EQ(QEV_OK, pTester->AnalysePage(1));
        DeleteTester(&pTester);
    }
    void TearDown() override
    {
        if (m_pCore)
            m_pCore->Close();
        DeleteQevCore(&m_pCore);
    }

    // The MathML of the display formula: the box of the page's lines other
    // than the two of text ("Pages 10–12." and the form's "Form 1–2").
    std::string FormulaAsMathML()
    {
        double box[4] = {1e9, -1e9, -1e9, 1e9};
        for (const NodeLine& line : NodeLines(m_pCore, 1)) {
            if (line.strText.find(L"Pages") != std::wstring::npos || line.strText.find(L"Form") != std::wstring::npos)
                continue;
            box[0] = std::min(box[0], line.box.left - 1);
            box[1] = std::max(box[1], line.box.top + 1);
            box[2] = std::max(box[2], line.box.right + 1);
            box[3] = std::min(box[3], line.box.bottom - 1);
        }
        m_pCore->SetFormulaPage(1);
        const std::string strPath = m_folder.File("formula.mml");
        EXPECT_EQ(QEV_OK, m_pCore->ExportFormulaMathML(box, strPath));
        return ReadFileBytes(strPath);
    }

    CPdfDocumentSource m_source;
    IQEVCore* m_pCore = nullptr;
    CTempFolder m_folder;
};

}  // namespace

TEST_F(GlyphMapRun, TheIntegralSignComesFromItsGlyphName)
{
    const std::string strWithout = FormulaAsMathML();
    EXPECT_NE(std::string::npos, strWithout.find("<mi>Z</mi>")) << strWithout;

    const std::string strLocale = std::setlocale(LC_ALL, nullptr);
    m_pCore->LoadFormulaGlyphMap(kobhost::Utf8ToUtf16(kPdf));
    EXPECT_EQ(strLocale, std::setlocale(LC_ALL, nullptr));
    const std::string strWith = FormulaAsMathML();
    EXPECT_NE(std::string::npos, strWith.find("<mo>&#x222B;</mo>")) << strWith;
    EXPECT_EQ(std::string::npos, strWith.find(">Z<")) << strWith;
}
