// The glyph-name mapper with the real Java VM and kob's extractor over
// Debian's PDFBox, on a page made by pdflatex (tests/data/glyph-codes.tex).
// A process can make one VM only, so every test here starts from a process
// of its own when CTest runs it; the test that needs another class path
// makes one more.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/StringUtil.h"
#include "formula/FontGlyphMapper.h"
#include "host/PdfFixture.h"

namespace {

const std::string kPdf = KOB_TEST_DATA_DIR "/glyph-codes.pdf";
// The build's FormulaRes/pdfbox/ beside libkob.so.
const std::string kResources = KOB_FORMULA_RES_DIR "/";

// Subset names as pdflatex made them.
const wchar_t kTextFont[] = L"KQDKQF+CMR10";
const wchar_t kBigSymbolFont[] = L"UYVLXV+CMEX10";
const wchar_t kFormFont[] = L"ZQQGKK+CMSS10";

// A mapper over the build's resources, loaded with the path.
void LoadFrom(CQEVFontGlyphMapper* pMapper, const std::wstring& strPath)
{
    pMapper->SetResourceFolder(kResources);
    pMapper->Load(strPath);
}

std::wstring Wide(const std::string& str)
{
    return Utf8ToWString(str.c_str());
}

std::string CopyOfThePdf(const CTempFolder& folder, const std::string& strName)
{
    const std::string strPath = folder.File(strName);
    EXPECT_TRUE(WriteFileBytes(strPath, ReadFileBytes(kPdf)));
    return strPath;
}

int CountLines(const std::string& str)
{
    int n = 0;
    for (char c : str)
        n += c == '\n';
    return n;
}

}  // namespace

// Text, display maths and a form XObject's font: each code reaches its glyph
// name and, through the glyph lists, its Unicode value. Nothing is written on
// standard error, and the host's locale is the same after the VM started
// (the VM sets it from the environment, which here says C.UTF-8).
TEST(JavaGlyphMapper, MapsTheCodesOfEveryFont)
{
    const std::string strLocale = std::setlocale(LC_ALL, nullptr);
    ASSERT_EQ("C", strLocale);
    CQEVFontGlyphMapper mapper;
    ::testing::internal::CaptureStderr();
    LoadFrom(&mapper, Wide(kPdf));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(strLocale, std::setlocale(LC_ALL, nullptr));

    EXPECT_EQ(0x2013, mapper.MapCharCode(kTextFont, 123));       // endash
    EXPECT_EQ(0x222B, mapper.MapCharCode(kBigSymbolFont, 90));   // integraldisplay
    EXPECT_EQ(0x2013, mapper.MapCharCode(kFormFont, 123));       // only in the form's resources
    EXPECT_EQ(124, mapper.MapCharCode(kTextFont, 124));          // not in the subset
    EXPECT_EQ(123, mapper.MapCharCode(L"CMR10", 123));           // names keep their subset tag
}

// Java gets the path as UTF-16 and opens it by its UTF-8 name.
TEST(JavaGlyphMapper, OpensAFileWithACyrillicName)
{
    CTempFolder folder;
    const std::string strPath = CopyOfThePdf(folder, "\xD0\xB4\xD0\xBE\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4.pdf");  // доклад.pdf
    CQEVFontGlyphMapper mapper;
    LoadFrom(&mapper, Wide(strPath));
    EXPECT_EQ(0x2013, mapper.MapCharCode(kTextFont, 123));
}

// The VM started in one folder; the host then changed its working folder and
// names the PDF relative to the new one.
TEST(JavaGlyphMapper, ReadsAPathRelativeToTheHostsWorkingFolderNow)
{
    CQEVFontGlyphMapper first;
    LoadFrom(&first, Wide(kPdf));
    ASSERT_EQ(0x2013, first.MapCharCode(kTextFont, 123));

    CTempFolder folder;
    CopyOfThePdf(folder, "relative.pdf");
    char aOld[4096];
    ASSERT_NE(nullptr, getcwd(aOld, sizeof aOld));
    ASSERT_EQ(0, chdir(folder.Path().c_str()));
    CQEVFontGlyphMapper second;
    ::testing::internal::CaptureStderr();
    LoadFrom(&second, L"relative.pdf");
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, chdir(aOld));
    EXPECT_EQ("", strErr);
    EXPECT_EQ(0x2013, second.MapCharCode(kTextFont, 123));
}

// A missing PDF: the extractor's exception is one line on standard error,
// the tables stay empty, and the VM serves the next document.
TEST(JavaGlyphMapper, MissingPdfIsReportedAndTheProcessGoesOn)
{
    CTempFolder folder;
    CQEVFontGlyphMapper missing;
    ::testing::internal::CaptureStderr();
    LoadFrom(&missing, Wide(folder.File("missing.pdf")));
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, CountLines(strErr)) << strErr;
    EXPECT_EQ(0u, strErr.find("Java Exception: java.io.FileNotFoundException: " + folder.File("missing.pdf")))
        << strErr;
    EXPECT_EQ(123, missing.MapCharCode(kTextFont, 123));

    CQEVFontGlyphMapper next;
    LoadFrom(&next, Wide(kPdf));
    EXPECT_EQ(0x2013, next.MapCharCode(kTextFont, 123));
}

// A font that is not embedded names its glyphs in its encoding's
// differences; an encrypted document gives no table, without a word (PDFBox
// would need Bouncy Castle to decrypt it).
TEST(JavaGlyphMapper, EncodingDifferencesAndNothingFromAnEncryptedFile)
{
    CTempFolder folder;
    const std::string strPlain = folder.File("plain.pdf"), strEncrypted = folder.File("encrypted.pdf");
    ASSERT_TRUE(WriteFileBytes(strPlain, OnePagePdf("BT /F1 10 Tf 72 700 Td <5A> Tj ET", FontResources())));
    ASSERT_TRUE(WriteFileBytes(
        strEncrypted, OnePagePdf("BT /F1 10 Tf 72 700 Td <5A> Tj ET", FontResources(), "",
                                 "/Encrypt << /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, 'A') +
                                     "> /U <" + std::string(64, 'B') +
                                     "> >> /ID [<00112233445566778899AABBCCDDEEFF> "
                                     "<00112233445566778899AABBCCDDEEFF>]")));
    CQEVFontGlyphMapper plain, encrypted;
    ::testing::internal::CaptureStderr();
    LoadFrom(&plain, Wide(strPlain));
    LoadFrom(&encrypted, Wide(strEncrypted));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(0x222B, plain.MapCharCode(L"ABCDEF+Helvetica", 90));   // /Differences [90 /integraldisplay]
    EXPECT_EQ(90, encrypted.MapCharCode(L"ABCDEF+Helvetica", 90));
}

// The VM made on the main thread serves a mapper on another thread, which is
// attached for its run and detached again; a third run on the main thread
// still works.
TEST(JavaGlyphMapper, ASecondMapperLoadsFromAnotherThread)
{
    CQEVFontGlyphMapper first, second, third;
    LoadFrom(&first, Wide(kPdf));
    std::thread worker([&second] { LoadFrom(&second, Wide(kPdf)); });
    worker.join();
    LoadFrom(&third, Wide(kPdf));
    EXPECT_EQ(0x2013, first.MapCharCode(kTextFont, 123));
    EXPECT_EQ(0x2013, second.MapCharCode(kTextFont, 123));
    EXPECT_EQ(0x2013, third.MapCharCode(kTextFont, 123));
}

// With kob's jar left off the class path, the class of that name is PDFBox's
// own, whose usage path calls System.exit: it is refused with one line, and
// the process lives on. The class path is fixed when the VM starts, so this
// runs in a process of its own (the test program started again).
TEST(JavaGlyphMapperDeathTest, PdfBoxsOwnClassIsRefused)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    CTempFolder folder;   // the glyph lists but no kob-extract.jar
    ASSERT_TRUE(WriteFileBytes(folder.File("glyphlist.txt"), ReadFileBytes(kResources + "glyphlist.txt")));
    EXPECT_EXIT(
        {
            CQEVFontGlyphMapper mapper;
            mapper.SetResourceFolder(folder.Path() + "/");
            mapper.Load(Wide(kPdf));
            std::_Exit(mapper.MapCharCode(kTextFont, 123) == 123 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0),
        "^kob: the class org\\.apache\\.pdfbox\\.ExtractText on the class path is not kob's extractor[^\n]*\n$");
}
