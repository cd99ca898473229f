// The tool's JSON writer: what it escapes, and that a real JSON parser
// (jq) reads its arrays back as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PdfFixture.h"
#include "kob/JsonWriter.h"

namespace {

using kobhost::JsonArray;
using kobhost::JsonQuote;
using kobhost::JsonRecord;
using kobhost::JsonValue;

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
    const std::vector<JsonRecord> records = {
        {{"title", JsonValue::Text(L"A \"quoted\"\ttitle \\ \u00E9")}, {"page", JsonValue::Number(12)},
         {"none", JsonValue::Null()}},
        {{"title", JsonValue::Text(L"")}, {"page", JsonValue::Number(-1)}, {"none", JsonValue::Null()}},
    };
    CTempFolder folder;
    const std::string strPath = folder.File("records.json");
    std::string strError;
    ASSERT_TRUE(kobhost::WriteTextFile(strPath, JsonArray(records), &strError)) << strError;
    const std::string strCheck = "jq -e '.[0].title == \"A \\\"quoted\\\"\\ttitle \\\\ \\u00e9\" and .[0].page == 12 "
                                 "and .[0].none == null and .[1].title == \"\" and .[1].page == -1 and length == 2' '" +
                                 strPath + "' > /dev/null";
    EXPECT_EQ(0, std::system(strCheck.c_str())) << ReadFileBytes(strPath);
    EXPECT_FALSE(kobhost::WriteTextFile(folder.File("missing/records.json"), "[]", &strError));
    EXPECT_FALSE(strError.empty());
}

}  // namespace
