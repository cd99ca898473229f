// The tool's JSON writer: what it escapes, and that a real JSON parser
// (jq) reads its arrays back as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PdfFixture.h"
#include "kob/JsonWriter.h"
#include "kob/StructureOutput.h"

namespace {

using kobhost::JsonArray;
using kobhost::JsonQuote;
using kobhost::JsonRecord;
using kobhost::JsonValue;

// Compares exact bytes, so both the surrounding quotes and the escaping count. The surrogate pair
// D83D DE00 combines to U+1F600, written as the four UTF-8 bytes F0 9F 98 80. The literal after
// the lone surrogate is split before the b, because a hex escape would otherwise take that letter
// as another digit.
TEST(JsonWriter, Escapes)
{
    struct Case {
        std::wstring strIn;
        const char* szOut;
    } cases[] = {
        {L"plain", "\"plain\""},
        {L"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {L"tab\tline\nret\r", "\"tab\\tline\\nret\\r\""},
        {std::wstring(L"bell") + wchar_t(7) + wchar_t(0x1F), "\"bell\\u0007\\u001f\""},
        {L"\u00C9l\u00E8ve", "\"\xC3\x89l\xC3\xA8ve\""},
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\"\xF0\x9F\x98\x80\""},   // a pair: one character
        {std::wstring{L'a', wchar_t(0xD83D), L'b'}, "\"a\xEF\xBF\xBD" "b\""},        // alone: U+FFFD
        {L"", "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonQuote(c.strIn), c.szOut);
}

TEST(JsonWriter, ArraysParseBack)
{
    EXPECT_EQ(JsonArray({}), "[]\n");
    // The second record holds the edge values: an empty text, which must stay distinct from null,
    // and a negative number.
    const std::vector<JsonRecord> records = {
        {{"title", JsonValue::Text(L"A \"quoted\"\ttitle \\ \u00E9")}, {"page", JsonValue::Number(12)},
         {"none", JsonValue::Null()}},
        {{"title", JsonValue::Text(L"")}, {"page", JsonValue::Number(-1)}, {"none", JsonValue::Null()}},
    };
    CTempFolder folder;
    const std::string strPath = folder.File("records.json");
    std::string strError;
    // An assertion that ends the test here, since jq would have nothing to read if the write
    // failed.
    ASSERT_TRUE(kobhost::WriteTextFile(strPath, JsonArray(records), &strError)) << strError;
    // Each backslash passes through C++ first and then jq; the single quotes keep the shell out,
    // so the filter itself must not contain one. With -e, jq exits with 0 only if its last result
    // is neither false nor null, which turns the filter into a pass or fail status.
    const std::string strCheck = "jq -e '.[0].title == \"A \\\"quoted\\\"\\ttitle \\\\ \\u00e9\" and .[0].page == 12 "
                                 "and .[0].none == null and .[1].title == \"\" and .[1].page == -1 and length == 2' '" +
                                 strPath + "' > /dev/null";
    EXPECT_EQ(0, std::system(strCheck.c_str())) << ReadFileBytes(strPath);
    // The subfolder does not exist, so the write has to fail and leave a message instead of
    // creating it.
    EXPECT_FALSE(kobhost::WriteTextFile(folder.File("missing/records.json"), "[]", &strError));
    EXPECT_FALSE(strError.empty());
}

// The three files of the tool, with the keys they share, read back by jq.
TEST(JsonWriter, StructureFilesParseBack)
{
    // The entry page and the target page differ, so exchanged keys would show. The number is text
    // and must come back as the string "2", not as a number.
    kobhost::TocEntryView entry;
    entry.nEntryPage = 1;
    entry.strTitle = L"1 Intro \"quoted\"";
    entry.strNumber = L"2";
    entry.nTargetPage = 2;
    entry.strTargetText = L"1. Intro";
    kobhost::SectionView section;
    section.strTitle = L"1. Intro";
    section.nLevel = 1;
    section.nStartPage = 2;
    section.nEndPage = 3;
    section.strEndText = L"The end.\n";
    // Page 0 stands for an item without a target, which the outline check expects as null.
    const PdfOutlineItem items[] = {{L"Intro", 1, 2}, {L"Nowhere", 2, 0}};
    CTempFolder folder;
    std::string strError;
    // Comparing whole objects with == also catches a missing or extra key, while key order does
    // not matter.
    struct File {
        const char* szName;
        std::string strJson;
        const char* szCheck;
    } files[] = {
        {"toc.json", kobhost::TocJson({entry}),
         ".[0] == {\"title\": \"1 Intro \\\"quoted\\\"\", \"page\": 2, \"entry_page\": 1, \"number\": \"2\", "
         "\"target_text\": \"1. Intro\"}"},
        {"sections.json", kobhost::SectionsJson({section}),
         ".[0] == {\"title\": \"1. Intro\", \"level\": 1, \"page\": 2, \"end_page\": 3, \"end_text\": \"The end.\\n\"}"},
        {"outline.json", kobhost::OutlineJson({items[0], items[1]}),
         ".[0] == {\"title\": \"Intro\", \"level\": 1, \"page\": 2} and .[1].page == null and length == 2"},
        {"empty.json", kobhost::SectionsJson({}), "length == 0"},
    };
    for (const File& f : files) {
        ASSERT_TRUE(kobhost::WriteTextFile(folder.File(f.szName), f.strJson, &strError)) << strError;
        const std::string strCommand = std::string("jq -e '") + f.szCheck + "' '" + folder.File(f.szName) + "' > /dev/null";
        EXPECT_EQ(0, std::system(strCommand.c_str())) << f.szName << ":\n" << f.strJson;
    }
}

}  // namespace
