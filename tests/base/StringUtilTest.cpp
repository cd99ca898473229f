#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtil.h"

namespace {

// Wide strings hold UTF-16 units; build them from a list of units.
std::wstring W(std::initializer_list<uint16_t> units)
{
    std::wstring s;
    for (uint16_t u : units)
        s.push_back(static_cast<wchar_t>(u));
    return s;
}

std::vector<uint16_t> Units(const std::wstring& s)
{
    return std::vector<uint16_t>(s.begin(), s.end());
}

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> Bytes(const char* p, size_t n)
{
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + n);
}

std::vector<uint16_t> Units(const wchar_t* p, size_t n)
{
    return std::vector<uint16_t>(p, p + n);
}

// Name of the process-wide locale category LC_ALL as the C runtime reports it.
std::string CurrentLocale()
{
    const char* sz = std::setlocale(LC_ALL, nullptr);
    return sz ? sz : "";
}

}  // namespace

TEST(StringUtilTest, Utf16ToUtf8Table)
{
    struct Case {
        std::wstring sWide;
        std::vector<uint8_t> aUtf8;
    } aCases[] = {
        {W({}), {}},
        {W({'A', 'b'}), {0x41, 0x62}},
        {W({0x00E9}), {0xC3, 0xA9}},
        {W({0x07FF, 0x0800}), {0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
        {W({0x4E2D}), {0xE4, 0xB8, 0xAD}},
        {W({0xFFFF}), {0xEF, 0xBF, 0xBF}},
        {W({0xD83D, 0xDE00}), {0xF0, 0x9F, 0x98, 0x80}},         // U+1F600
        {W({0xDBFF, 0xDFFF}), {0xF4, 0x8F, 0xBF, 0xBF}},         // U+10FFFF
        {W({0xD83D}), {0xEF, 0xBF, 0xBD}},                       // lone high surrogate at the end
        {W({0xD83D, 'x'}), {0xEF, 0xBF, 0xBD, 0x78}},            // high surrogate then no low one
        {W({0xDE00, 0xD83D}), {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},  // reversed pair
        {W({'a', 0, 'b'}), {0x61, 0x00, 0x62}},                  // a zero unit is data to the codec
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(Bytes(Utf16ToUtf8(c.sWide.data(), c.sWide.size())), c.aUtf8);
    }
    // A wchar_t value that is not a UTF-16 unit.
    const wchar_t aBad[] = {static_cast<wchar_t>(0x1F600)};
    EXPECT_EQ(Bytes(Utf16ToUtf8(aBad, 1)), (std::vector<uint8_t>{0xEF, 0xBF, 0xBD}));
}

TEST(StringUtilTest, Utf8ToUtf16Table)
{
    struct Case {
        std::string sUtf8;
        std::wstring sWide;
    } aCases[] = {
        {"", W({})},
        {"Ab", W({'A', 'b'})},
        {"\xC3\xA9", W({0x00E9})},
        {"\xE4\xB8\xAD", W({0x4E2D})},
        {"\xF0\x9F\x98\x80", W({0xD83D, 0xDE00})},
        {"\xF4\x8F\xBF\xBF", W({0xDBFF, 0xDFFF})},
        // Ill-formed input: one U+FFFD per maximal ill-formed subpart.
        {"\x80", W({0xFFFD})},                                  // stray continuation byte
        {"\xC0\xAF", W({0xFFFD, 0xFFFD})},                      // overlong '/'
        {"\xE0\x80\xAF", W({0xFFFD, 0xFFFD, 0xFFFD})},          // overlong, three bytes
        {"\xED\xA0\x80", W({0xFFFD, 0xFFFD, 0xFFFD})},          // encoded surrogate
        {"\xF4\x90\x80\x80", W({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},  // above U+10FFFF
        {"\xE4\xB8", W({0xFFFD})},                              // truncated at the end
        {"\xE4\xB8x", W({0xFFFD, 'x'})},                        // truncated, then ASCII
        {"\xF0\x9F\x98", W({0xFFFD})},
        {"\xFF" "a", W({0xFFFD, 'a'})},
        {std::string("a\0b", 3), W({'a', 0, 'b'})},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Units(Utf8ToUtf16(c.sUtf8.data(), c.sUtf8.size())), Units(c.sWide))
            << "input of " << c.sUtf8.size() << " bytes";
}

TEST(StringUtilTest, CodecRoundTripsEveryScalarValue)
{
    std::wstring sAll;
    for (uint32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c < 0x10000) {
            sAll.push_back(static_cast<wchar_t>(c));
        } else {
            sAll.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            sAll.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    std::string s8 = Utf16ToUtf8(sAll.data(), sAll.size());
    EXPECT_TRUE(Utf8ToUtf16(s8.data(), s8.size()) == sAll);
}

TEST(StringUtilTest, Utf8WrappersStopAtTheTerminator)
{
    EXPECT_EQ(Units(Utf8ToWString("\xE4\xB8\xAD")), Units(W({0x4E2D})));
    EXPECT_TRUE(Utf8ToWString(nullptr).empty());
    EXPECT_TRUE(Utf8ToWString("").empty());

    std::wstring s = W({0x00E9, 0xD83D, 0xDE00, 0, 'x'});
    EXPECT_EQ(Bytes(WStringToUtf8(s)), (std::vector<uint8_t>{0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(Bytes(WStringToUtf8(s.c_str())), Bytes(WStringToUtf8(s)));
    EXPECT_TRUE(WStringToUtf8(static_cast<const wchar_t*>(nullptr)).empty());
    EXPECT_EQ(Bytes(WStringToUtf8(W({0xDC00}))), (std::vector<uint8_t>{0xEF, 0xBF, 0xBD}));
}

TEST(StringUtilTest, WideToMultiByte)
{
    std::wstring s = W({0x00E9});
    std::unique_ptr<char[]> p(WideToMultiByte(1, s.c_str(), -1));
    ASSERT_TRUE(p);
    EXPECT_EQ(Bytes(p.get(), 3), (std::vector<uint8_t>{0xC3, 0xA9, 0x00}));

    // The ANSI code page is CP1252 whatever the host's locale.
    p.reset(WideToMultiByte(0, s.c_str(), -1));
    ASSERT_TRUE(p);
    EXPECT_EQ(Bytes(p.get(), 2), (std::vector<uint8_t>{0xE9, 0x00}));

    // A length without the terminator: the result is still terminated.
    std::wstring sAb = W({'a', 'b', 'c'});
    p.reset(WideToMultiByte(1, sAb.c_str(), 2));
    ASSERT_TRUE(p);
    EXPECT_STREQ(p.get(), "ab");

    // Characters CP1252 lacks become '?'; the euro sign is in it (0x80).
    std::wstring sMixed = W({0x4E2D, 0x20AC, 0xD83D, 0xDE00, 'z'});
    p.reset(WideToMultiByte(0, sMixed.c_str(), -1));
    ASSERT_TRUE(p);
    EXPECT_EQ(Bytes(p.get(), 5), (std::vector<uint8_t>{'?', 0x80, '?', 'z', 0x00}));

    std::wstring sEmpty;
    EXPECT_EQ(WideToMultiByte(1, sEmpty.c_str(), 0), nullptr);
    EXPECT_EQ(WideToMultiByte(1, nullptr, -1), nullptr);
    EXPECT_EQ(WideToMultiByte(1, s.c_str(), -2), nullptr);
}

TEST(StringUtilTest, MultiByteToWideSignExtends)
{
    std::unique_ptr<wchar_t[]> p(MultiByteToWide("A\xE9\x80\x7F"));
    ASSERT_TRUE(p);
    EXPECT_EQ(Units(p.get(), 5), (std::vector<uint16_t>{0x41, 0xFFE9, 0xFF80, 0x7F, 0}));
    EXPECT_EQ(MultiByteToWide(nullptr), nullptr);
}

TEST(StringUtilTest, CodePages)
{
    std::unique_ptr<wchar_t[]> pw(CodePageToWide(CODEPAGE_GBK, "\xD6\xD0" "a"));
    ASSERT_TRUE(pw);
    EXPECT_EQ(Units(pw.get(), 3), (std::vector<uint16_t>{0x4E2D, 'a', 0}));

    pw.reset(CodePageToWide(CODEPAGE_WESTERN, "\xE9"));
    ASSERT_TRUE(pw);
    EXPECT_EQ(Units(pw.get(), 2), (std::vector<uint16_t>{0x00E9, 0}));

    pw.reset(CodePageToWide(CODEPAGE_UTF8, "\xF0\x9F\x98\x80"));
    ASSERT_TRUE(pw);
    EXPECT_EQ(Units(pw.get(), 3), (std::vector<uint16_t>{0xD83D, 0xDE00, 0}));

    // A bad CP936 byte pair and a lead byte cut off at the end.
    pw.reset(CodePageToWide(CODEPAGE_GBK, "\xD6\x7F" "b\xD6"));
    ASSERT_TRUE(pw);
    std::vector<uint16_t> aGot = Units(pw.get(), std::char_traits<wchar_t>::length(pw.get()));
    ASSERT_FALSE(aGot.empty());
    EXPECT_EQ(aGot.front(), 0xFFFD);
    EXPECT_EQ(aGot.back(), 0xFFFD);

    std::wstring sZhong = W({0x4E2D});
    std::unique_ptr<char[]> pn(WideToCodePage(CODEPAGE_GBK, sZhong.c_str()));
    ASSERT_TRUE(pn);
    EXPECT_EQ(Bytes(pn.get(), 3), (std::vector<uint8_t>{0xD6, 0xD0, 0x00}));

    pn.reset(WideToCodePage(CODEPAGE_UTF8, sZhong.c_str()));
    ASSERT_TRUE(pn);
    EXPECT_EQ(Bytes(pn.get(), 4), (std::vector<uint8_t>{0xE4, 0xB8, 0xAD, 0x00}));

    EXPECT_EQ(CodePageToWide(CODEPAGE_GBK, nullptr), nullptr);
    EXPECT_EQ(WideToCodePage(CODEPAGE_GBK, nullptr), nullptr);
    EXPECT_EQ(CodePageToWide(4242424242u, "a"), nullptr);  // no such code page

    // Empty texts give just the terminator.
    pn.reset(WideToCodePage(CODEPAGE_WESTERN, L""));
    ASSERT_TRUE(pn);
    EXPECT_EQ(pn[0], '\0');
}

TEST(StringUtilTest, StringToWStringReadsCp936AndKeepsTheLocale)
{
    std::string sBefore = CurrentLocale();
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    std::string sHost = CurrentLocale();

    EXPECT_EQ(Units(StringToWString("\xD6\xD0 ok")), Units(W({0x4E2D, ' ', 'o', 'k'})));
    EXPECT_EQ(Units(StringToWString(std::string("ab\0cd", 5))), Units(W({'a', 'b'})));
    EXPECT_TRUE(StringToWString("").empty());
    EXPECT_EQ(CurrentLocale(), sHost);

    std::setlocale(LC_ALL, sBefore.c_str());
}

TEST(StringUtilTest, IsDecimalDigitTable)
{
    struct Case {
        uint16_t nCode;
        bool bDigit;
    };
    const Case aCases[] = {
        {'0', true},    {'5', true},     {'9', true},     {'/', false},     {':', false},
        {'a', false},   {0xFF10, true},  {0xFF19, true},  {0xFF0F, false},  {0xFF1A, false},
        {0x0660, false},  // Arabic-Indic zero: a digit to Unicode, not to page numbers
        {0x00B2, false},  // superscript two
        {0x4E00, false},  // the Chinese numeral one
        {0, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(IsDecimalDigit(static_cast<wchar_t>(c.nCode)), c.bDigit) << std::hex << c.nCode;
}

TEST(StringUtilTest, FormatInt)
{
    wchar_t aBuf[260];
    EXPECT_TRUE(FormatInt(-12, aBuf, 260));
    EXPECT_EQ(Units(aBuf, 4), (std::vector<uint16_t>{'-', '1', '2', 0}));
    EXPECT_TRUE(FormatInt(-2147483647 - 1, aBuf, 12));
    EXPECT_EQ(std::char_traits<wchar_t>::length(aBuf), 11u);
    EXPECT_FALSE(FormatInt(-12, aBuf, 3));  // no room for the terminator
    EXPECT_EQ(aBuf[0], L'\0');
    EXPECT_TRUE(FormatInt(-12, aBuf, 4));
    EXPECT_FALSE(FormatInt(1, aBuf, 0));
    EXPECT_FALSE(FormatInt(1, nullptr, 10));
}

TEST(StringUtilTest, FormatCGrowsAndAppends)
{
    EXPECT_EQ(FormatC("%.3f", 612.0), "612.000");
    EXPECT_EQ(FormatDouble("%g", 0.5), "0.5");
    std::string sHuge = FormatC("%.3f", 1e300);
    EXPECT_EQ(sHuge.size(), 305u);  // 301 digits, the point and three decimals
    EXPECT_EQ(sHuge.substr(0, 4), "1000");
    EXPECT_EQ(sHuge.substr(sHuge.size() - 4), ".000");

    std::string s = "x=";
    AppendFormatC(&s, "%d;%s", 7, std::string(300, 'y').c_str());
    EXPECT_EQ(s.size(), 2u + 2u + 300u);
    EXPECT_EQ(s.substr(0, 5), "x=7;y");
}

// A host that runs under a locale whose decimal separator is a comma still
// gets numbers with a point. tools/install-deps.sh generates de_DE.UTF-8 for
// this test.
TEST(StringUtilTest, FormatCIgnoresTheThreadsLocale)
{
    locale_t loc = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    ASSERT_NE(loc, static_cast<locale_t>(0)) << "no locale de_DE.UTF-8: tools/install-deps.sh generates it";
    locale_t old = uselocale(loc);
    char aPlain[32];
    std::snprintf(aPlain, sizeof(aPlain), "%.3f", 612.0);
    EXPECT_STREQ(aPlain, "612,000");  // the host's locale is in force
    EXPECT_EQ(FormatC("%.3f", 612.0), "612.000");
    EXPECT_EQ(FormatDouble("%.1f", -0.25), "-0.2");
    uselocale(old);
    freelocale(loc);
}
