/*
 * Checks how a font name and a 16-bit character code become a Unicode value in two steps: a code
 * table gives the glyph name, and glyph lists give that name's value. A code that fails either
 * step comes back unchanged, so an expected value equal to the code means that no mapping was
 * found. The parsing tests write small input files to a scratch folder, have a mapper read them
 * and look codes up. The loading tests call Load instead, with the extractor overridden by a fake
 * that writes a one-pair table.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formula/FontGlyphMapper.h"
#include "support/ScratchFolder.h"

namespace {

// The text as UTF-16LE without a byte-order mark, as the extractor writes it.
std::string Utf16Le(const std::wstring& strText)
{
    std::string strBytes;
    for (wchar_t c : strText) {
        // The low byte goes first, so A (0x41) becomes the bytes 41 00. Each wchar_t gives exactly
        // one 16-bit unit: no surrogate pairs are made, so a character above 0xFFFF would lose its
        // upper bits.
        strBytes.push_back(static_cast<char>(c & 0xFF));
        strBytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return strBytes;
}

// Glyph lists that give the names used below codes of their own, so that a
// mapped code shows which name it went through.
const char kNamesList[] = "A;2200\nB;2201\nC;2202\nD;2203\n";

struct Lookup {
    const wchar_t* szFont;
    uint16_t nCode;
    uint16_t nExpected;
};

class FontGlyphMapperTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to write
    // files without a folder.
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }

    // A mapper with the table and the glyph lists given.
    void Read(CQEVFontGlyphMapper* pMapper, const std::wstring& strTable, const std::string& strGlyphList,
              const std::string& strAdditional = "")
    {
        // Each call writes all three files, so one case's lists cannot leak into the next. A
        // failed ASSERT returns from Read only: the calling test records it and still runs its
        // lookups.
        ASSERT_TRUE(WriteFileBytes(m_folder.File("codeToName.txt"), Utf16Le(strTable)));
        ASSERT_TRUE(WriteFileBytes(m_folder.File("glyphlist.txt"), strGlyphList));
        ASSERT_TRUE(WriteFileBytes(m_folder.File("additional_glyphlist.txt"), strAdditional));
        pMapper->ParseCodeToName(m_folder.File("codeToName.txt"));
        pMapper->LoadGlyphLists(m_folder.Path() + "/");
    }

    // GoogleTest builds a new fixture object for each test, so no two tests share this folder.
    CScratchFolder m_folder;
};

struct TableCase {
    const char* szWhat;
    std::wstring strTable;
    std::vector<Lookup> lookups;
};

TEST_F(FontGlyphMapperTest, TableBlocksGiveEachFontItsGlyphNames)
{
    // In the first case 65 leads to the name A and on to 0x2200, while 67 has no pair and stays
    // 67. Where a bad token stops the reading, pairs before it still count, but later blocks are
    // lost, even well-formed ones such as F3's. 65601 is 65536 + 65, so cutting codes to 16 bits
    // would wrongly give 65 a name.
    const TableCase cases[] = {
        {"one block", L"F1 PDType1Font 2 65 A 66 B", {{L"F1", 65, 0x2200}, {L"F1", 66, 0x2201}, {L"F1", 67, 67}}},
        {"any white space between tokens", L"F1\r\nPDType1Font\t2\n 65  A\n66 B\n",
         {{L"F1", 65, 0x2200}, {L"F1", 66, 0x2201}}},
        {"a later block replaces the earlier one", L"F1 PDType1Font 2 65 A 66 B\nF1 PDType1Font 1 67 C",
         {{L"F1", 65, 65}, {L"F1", 66, 66}, {L"F1", 67, 0x2202}}},
        {"count 0 leaves the font without pairs", L"F1 PDType1Font 1 65 A F1 PDType1Font 0 F2 PDFont 1 65 B",
         {{L"F1", 65, 65}, {L"F2", 65, 0x2201}}},
        {"a negative count too", L"F1 PDFont -2 F2 PDFont 1 65 B", {{L"F2", 65, 0x2201}}},
        {"a count that is not a number stops reading", L"F1 PDFont 1 65 A F2 PDFont two 65 B F3 PDFont 1 65 C",
         {{L"F1", 65, 0x2200}, {L"F2", 65, 65}, {L"F3", 65, 65}}},
        {"so does a code that is not one", L"F1 PDFont 2 65 A 6x B F2 PDFont 1 65 C",
         {{L"F1", 65, 0x2200}, {L"F2", 65, 65}}},
        {"a block cut short keeps its pairs", L"F1 PDFont 3 65 A 66", {{L"F1", 65, 0x2200}, {L"F1", 66, 66}}},
        {"an unknown type is read and dropped", L"F2 PDTrueTypeFont 1 65 A F1 PDType1Font 1 66 B",
         {{L"F2", 65, 65}, {L"F1", 66, 0x2201}}},
        {"a code beyond 16 bits matches none", L"F1 PDFont 1 65601 A", {{L"F1", 65, 65}}},
        {"font names are compared whole", L"CMR10 PDFont 1 65 A", {{L"ABCDEF+CMR10", 65, 65}, {L"CMR10", 65, 0x2200}}},
        {"an empty table", L"", {{L"F1", 65, 65}}},
    };
    for (const TableCase& c : cases) {
        // New for each case, so that pairs from one table cannot answer for the next.
        CQEVFontGlyphMapper mapper;
        Read(&mapper, c.strTable, kNamesList);
        for (const Lookup& l : c.lookups)
            EXPECT_EQ(l.nExpected, mapper.MapCharCode(l.szFont, l.nCode)) << c.szWhat << ": " << l.nCode;
    }
}

TEST_F(FontGlyphMapperTest, TypeOneTableIsAskedFirst)
{
    CQEVFontGlyphMapper mapper;
    // Code 65 has a different name in each table, so the result shows which one won. Code 66 shows
    // that the fallback works code by code: having a Type 1 block does not hide a font's general
    // pairs.
    Read(&mapper, L"F1 PDFont 2 65 A 66 B\nF1 PDType1Font 1 65 C", kNamesList);
    EXPECT_EQ(0x2202, mapper.MapCharCode(L"F1", 65));   // C, from the Type 1 table
    EXPECT_EQ(0x2201, mapper.MapCharCode(L"F1", 66));   // B, only in the general table
    EXPECT_EQ(67, mapper.MapCharCode(L"F1", 67));
    EXPECT_EQ(65, mapper.MapCharCode(L"F2", 65));
}

struct GlyphListCase {
    const char* szWhat;
    std::string strList;
    std::string strAdditional;
    std::vector<Lookup> lookups;   // codes of font F, whose table names them
};

TEST_F(FontGlyphMapperTest, GlyphListsGiveNamesTheirUnicode)
{
    // The table: 1 Aacute, 2 A, 3 05B2, 4 B, 5 C, 6 D, 7 E.
    const std::wstring strTable = L"F PDFont 7 1 Aacute 2 A 3 05B2 4 B 5 C 6 D 7 E";
    // In the long comment case the space and the 255 x's make 256 characters after the #, so
    // B;0042 starts just past the limit and is read as an entry. In the dalethatafpatah case the
    // token 05B2 has no name of its own and serves as both name and value, which is why the
    // table's name 05B2 finds it.
    const GlyphListCase cases[] = {
        {"an entry", "Aacute;00C1\n", "", {{L"F", 1, 0x00C1}, {L"F", 2, 2}}},
        {"a # line is skipped to its end", "# A;0041 B;0042\nC;0043\n", "",
         {{L"F", 2, 2}, {L"F", 4, 4}, {L"F", 5, 0x43}}},
        {"# only as a token of its own", "#A;0041 B;0042", "", {{L"F", 2, 2}, {L"F", 4, 0x42}}},
        {"a comment ends after 256 characters", "# " + std::string(255, 'x') + "B;0042 C;0043\n", "",
         {{L"F", 4, 0x42}, {L"F", 5, 0x43}}},
        {"a second code is an entry of its own", "dalethatafpatah;05D3 05B2\n", "", {{L"F", 3, 0x05B2}}},
        {"the second list overrides the first", "A;0041\nB;0042\n", "A;0391\n",
         {{L"F", 2, 0x0391}, {L"F", 4, 0x42}}},
        {"a code that is not hexadecimal adds nothing", "A;00G1 B;x C; D;0044", "",
         {{L"F", 2, 2}, {L"F", 4, 4}, {L"F", 5, 5}, {L"F", 6, 0x44}}},
        {"at most four digits are read", "A;004142 B;4", "", {{L"F", 2, 0x41}, {L"F", 4, 4}}},
        {"lower-case digits", "A;00e9", "", {{L"F", 2, 0xE9}}},
        {"a name without a Unicode value", "A;0041", "", {{L"F", 7, 7}}},
    };
    for (const GlyphListCase& c : cases) {
        CQEVFontGlyphMapper mapper;
        Read(&mapper, strTable, c.strList, c.strAdditional);
        for (const Lookup& l : c.lookups)
            EXPECT_EQ(l.nExpected, mapper.MapCharCode(l.szFont, l.nCode)) << c.szWhat << ": " << l.nCode;
    }
}

TEST_F(FontGlyphMapperTest, GlyphListsAreReadAgainFromScratch)
{
    CQEVFontGlyphMapper mapper;
    Read(&mapper, L"F PDFont 2 1 A 2 B", "A;0041 B;0042");
    // Only the glyph list changes; the pairs from the code table stay in use. The new list has no
    // A, so code 1 falls back to itself. Merging the lists would still give 0x41 there.
    ASSERT_TRUE(WriteFileBytes(m_folder.File("glyphlist.txt"), "B;0062"));
    mapper.LoadGlyphLists(m_folder.Path() + "/");
    EXPECT_EQ(1, mapper.MapCharCode(L"F", 1));
    EXPECT_EQ(0x62, mapper.MapCharCode(L"F", 2));
    // Missing lists leave the glyph table empty.
    mapper.LoadGlyphLists(m_folder.Path() + "/none/");
    EXPECT_EQ(2, mapper.MapCharCode(L"F", 2));
}

// The extractor replaced: it records where it was asked to write the table
// and writes one there.
class CFakeExtractorMapper : public CQEVFontGlyphMapper {
public:
    int m_nRuns = 0;
    std::string m_strTablePath;
    // Stays 0 if the folder is missing or is not a real directory while the extractor runs.
    mode_t m_nFolderMode = 0;

protected:
    // The folder has to be examined here, during the run, because it is gone once Load returns.
    void RunExtractText(const std::string& strTablePath) override
    {
        ++m_nRuns;
        m_strTablePath = strTablePath;
        struct stat st;
        const std::string strFolder = strTablePath.substr(0, strTablePath.rfind('/'));
        // lstat does not follow links, so a symbolic link in the folder's place fails the
        // directory test. The mask drops the file type bits, which lets the mode be compared with
        // 0700 exactly.
        if (lstat(strFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            m_nFolderMode = st.st_mode & 07777;
        WriteFileBytes(strTablePath, Utf16Le(L"F1 PDType1Font 1 65 A"));
    }
};

TEST_F(FontGlyphMapperTest, LoadRunsTheExtractorForPdfPathsOnly)
{
    // In ./paper the last '.' is followed by /paper, which is not pdf, so nothing runs.
    const struct {
        const wchar_t* szPath;
        int nRuns;
    } cases[] = {
        {L"/docs/paper.pdf", 1}, {L"/docs/paper.PDF", 1}, {L"/docs/paper.Pdf", 1},
        {L"/docs/paper.pdfx", 1},   // three characters compared
        {L"/docs/paper", 1},        // no '.' at all
        {L"/docs/paper.txt", 0},    {L"/docs/paper.pd", 0},   {L"./paper", 0},   // the last '.' decides
        {L"/docs/paper.", 0},
    };
    for (const auto& c : cases) {
        // A mapper acts on its first Load only, so each path needs its own.
        CFakeExtractorMapper mapper;
        mapper.SetResourceFolder(m_folder.Path() + "/");
        mapper.Load(c.szPath);
        EXPECT_EQ(c.nRuns, mapper.m_nRuns) << c.szPath;
    }
}

TEST_F(FontGlyphMapperTest, LoadReadsTheTableOnceInAPrivateFolderThatItRemoves)
{
    CScratchFolder temp;
    const char* szOldTemp = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the text getenv points to. After that, szOldTemp only
    // tells whether the variable was set.
    const std::string strOldTemp = szOldTemp ? szOldTemp : "";
    setenv("TMPDIR", temp.Path().c_str(), 1);
    ASSERT_TRUE(WriteFileBytes(m_folder.File("glyphlist.txt"), kNamesList));

    CFakeExtractorMapper mapper;
    mapper.SetResourceFolder(m_folder.Path() + "/");
    mapper.Load(L"paper.pdf");
    mapper.Load(L"other.pdf");   // a second Load does nothing
    // Restored before the checks, for the tests that follow in the same process.
    if (szOldTemp)
        setenv("TMPDIR", strOldTemp.c_str(), 1);
    else
        unsetenv("TMPDIR");

    EXPECT_EQ(1, mapper.m_nRuns);
    EXPECT_EQ(0x2200, mapper.MapCharCode(L"F1", 65));
    // The table lay in a folder of its own under $TMPDIR, mode 0700, gone now.
    const std::string strPrefix = temp.Path() + "/kob-glyphs-";
    // Searching backwards from position 0 can match only at the start, so 0 means the path begins
    // with the prefix.
    EXPECT_EQ(0u, mapper.m_strTablePath.rfind(strPrefix, 0)) << mapper.m_strTablePath;
    EXPECT_EQ("/codeToName.txt", mapper.m_strTablePath.substr(mapper.m_strTablePath.rfind('/')));
    EXPECT_EQ(0700u, mapper.m_nFolderMode);
    EXPECT_FALSE(FileExists(mapper.m_strTablePath.substr(0, mapper.m_strTablePath.rfind('/'))));

    // A path that is not a PDF's also marks a mapper loaded.
    CFakeExtractorMapper other;
    other.Load(L"notes.txt");
    other.Load(L"paper.pdf");
    EXPECT_EQ(0, other.m_nRuns);
}

TEST_F(FontGlyphMapperTest, ClearEmptiesTheTables)
{
    CQEVFontGlyphMapper mapper;
    Read(&mapper, L"F1 PDType1Font 1 65 A", kNamesList);
    // Proves the pair was loaded; otherwise the 65 after Clear would show nothing.
    ASSERT_EQ(0x2200, mapper.MapCharCode(L"F1", 65));
    mapper.Clear();
    EXPECT_EQ(65, mapper.MapCharCode(L"F1", 65));
}

// Without a folder of the library's (these tests link its objects, not
// libkob.so), no extractor runs and nothing is written on standard error.
TEST(FontGlyphMapperNoLibraryTest, NoExtractorWithoutTheLibrarysFolder)
{
    CQEVFontGlyphMapper mapper;
    // Stops the test if a resource folder is set, since Load could then start the real extractor.
    ASSERT_EQ("", mapper.GetResourceFolder());
    ::testing::internal::CaptureStderr();
    mapper.Load(L"/docs/paper.pdf");
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(65, mapper.MapCharCode(L"F1", 65));
}

}  // namespace
