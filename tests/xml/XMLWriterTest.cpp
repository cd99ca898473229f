/*
 * Tests the XML writer and the attribute functions by writing documents to a scratch file and
 * comparing the bytes on disk with expected text. Body writes a whole document, reads it back and
 * takes off the declaration. Content and AttrValue build on it: they put one element e around the
 * caller's output and cut out its content or its attribute value. If the text does not have the
 * expected shape, they return it behind "malformed: ", so that the caller's comparison fails and
 * shows it. Tests of reopening, errors and closing drive a writer directly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "base/StringUtil.h"
#include "support/ScratchFolder.h"
#include "algo/Geometry.h"
#include "xml/AttributeWriters.h"
#include "xml/XMLWriter.h"

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class XMLWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }

    // The bytes of a file written by StartDocument, write(writer),
    // EndDocument, with the declaration checked and taken off.
    std::string Body(const std::function<void(CTextStreamXMLWriter&)>& write)
    {
        std::string strPath = m_folder.File("out.xml");
        {
            // The inner block ends the writer's life before the file is read back, because output
            // can sit in the runtime's buffer until the file is closed.
            CTextStreamXMLWriter writer(Utf8ToWString(strPath.c_str()).c_str());
            writer.StartDocument();
            write(writer);
            writer.EndDocument();
            EXPECT_FALSE(writer.HasError());
        }
        std::string s;
        EXPECT_TRUE(ReadFileBytes(strPath, &s));
        EXPECT_EQ(s.substr(0, kDecl.size()), kDecl);
        // A file shorter than the declaration is returned whole, because substr throws when its
        // start lies past the end.
        return s.size() >= kDecl.size() ? s.substr(kDecl.size()) : s;
    }
    // One element <e> whose content is what write produced.
    std::string Content(const std::function<void(CTextStreamXMLWriter&)>& write)
    {
        std::string s = Body([&](CTextStreamXMLWriter& w) {
            w.StartElement(L"e");
            write(w);
            w.EndElement(L"e");
        });
        // The 7 is the three bytes of the start tag plus the four of the end tag. It is tested
        // first because s.size() - 4 would wrap round on a shorter text. With abc between the tags
        // there are ten bytes, and substr(3, 3) gives abc.
        if (s.size() < 7 || s.compare(0, 3, "<e>") != 0 || s.compare(s.size() - 4, 4, "</e>") != 0)
            return "malformed: " + s;
        return s.substr(3, s.size() - 7);
    }
    // The value of one attribute written by write, as it stands in the file.
    std::string AttrValue(const std::function<int(CXMLWriter*)>& write, int nExpectedCode = 0)
    {
        // The callback must write one attribute named a and nothing else, because the value is cut
        // out by position.
        std::string s = Body([&](CTextStreamXMLWriter& w) {
            w.StartElement(L"e");
            EXPECT_EQ(write(&w), nExpectedCode);
            w.EndElement(L"e");
        });
        const std::string strHead = "<e a=\"";
        if (s.compare(0, strHead.size(), strHead) != 0 || s.size() < strHead.size() + 6)
            return "malformed: " + s;
        // Six bytes stand before the value and six after it: the closing quote, the end of the
        // start tag and the four-byte end tag. With the value -7 the text has 14 bytes, and 14 - 6
        // - 6 leaves 2.
        return s.substr(strHead.size(), s.size() - strHead.size() - 6);
    }

    CScratchFolder m_folder;
};

}  // namespace

TEST_F(XMLWriterTest, DocumentStartsWithTheDeclarationAndNothingElse)
{
    // An empty result means that the declaration is the whole file, without even a line feed after
    // it.
    EXPECT_EQ(Body([](CTextStreamXMLWriter&) {}), "");
}

TEST_F(XMLWriterTest, ElementsHaveNoEmptyTagsAndNoWhitespace)
{
    EXPECT_EQ(Body([](CTextStreamXMLWriter& w) {
                  // A start tag stays open after StartElement so that attributes can follow; a
                  // child, a text or the end tag closes it. Attribute b gets no text between its
                  // start and its end and comes out with an empty value.
                  w.StartElement(L"Page");
                  w.StartElement(L"Empty");
                  w.EndElement(L"Empty");
                  w.StartElement(L"One");
                  w.StartAttribute(L"a");
                  w.WriteInt(1);
                  w.EndAttribute();
                  w.EndElement(L"One");
                  w.StartElement(L"Two");
                  w.StartAttribute(L"a");
                  w.WriteText(L"x", -1);
                  w.EndAttribute();
                  w.StartAttribute(L"b");
                  w.EndAttribute();
                  w.WriteText(L"t", -1);
                  w.EndElement(L"Two");
                  w.EndElement(L"Page");
              }),
              "<Page><Empty></Empty><One a=\"1\"></One><Two a=\"x\" b=\"\">t</Two></Page>");
}

TEST_F(XMLWriterTest, FiveCharactersAreEscapedInContentAndAttributes)
{
    // The same bytes are expected from wide text, from narrow text holding the single byte E9, and
    // from an attribute.
    const std::string kEscaped = "a&amp;b&lt;c&gt;d&apos;e&quot;f\xC3\xA9";
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText(L"a&b<c>d'e\"f\u00E9", -1); }),
              kEscaped);
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText("a&b<c>d'e\"f\xE9", -1); }),
              kEscaped);
    EXPECT_EQ(AttrValue([](CXMLWriter* w) {
                  return WriteStringAttr(w, L"a", L"a&b<c>d'e\"f\u00E9");
              }),
              kEscaped);
    // Entities next to each other and at both ends.
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText(L"<<>>", -1); }),
              "&lt;&lt;&gt;&gt;");
}

TEST_F(XMLWriterTest, WideTextIsWrittenAsUtf8)
{
    // A surrogate pair makes one character only when its halves touch: 0xD83D and 0xDE00 give 0x3D
    // * 0x400 + 0x200 + 0x10000 = 0x1F600, but with an ampersand between them each half becomes
    // U+FFFD. The literal is split before "a" because the hex escape would otherwise take that
    // letter as a further digit.
    struct Case {
        std::wstring strText;
        std::string strBytes;
    } aCases[] = {
        {std::wstring(1, wchar_t(0x00E9)), "\xC3\xA9"},
        {std::wstring(1, wchar_t(0x4E2D)), "\xE4\xB8\xAD"},
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},     // U+1F600
        {std::wstring{wchar_t(0xD800), L'a'}, "\xEF\xBF\xBD" "a"},                  // lone surrogate
        {std::wstring{wchar_t(0xD83D), L'&', wchar_t(0xDE00)}, "\xEF\xBF\xBD&amp;\xEF\xBF\xBD"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::PrintToString(c.strBytes));
        EXPECT_EQ(Content([&](CTextStreamXMLWriter& w) { w.WriteText(c.strText.c_str(), -1); }),
                  c.strBytes);
    }
    // Element and attribute names too.
    EXPECT_EQ(Body([](CTextStreamXMLWriter& w) {
                  w.StartElement(L"\u00E9l");
                  w.StartAttribute(L"\u4E2D");
                  w.EndAttribute();
                  w.EndElement(L"\u00E9l");
              }),
              "<\xC3\xA9l \xE4\xB8\xAD=\"\"></\xC3\xA9l>");
    // Names given as UTF-8 go out as they are.
    EXPECT_EQ(Body([](CTextStreamXMLWriter& w) {
                  // Narrow names and narrow text follow different rules: these bytes pass through
                  // unchanged, while WriteText would read each of them as a character of its own.
                  w.StartElement("\xC3\xA9l");
                  w.StartAttribute("\xE4\xB8\xAD");
                  w.EndAttribute();
                  WriteIntAttr(&w, "n", 3);
                  w.EndElement("\xC3\xA9l");
              }),
              "<\xC3\xA9l \xE4\xB8\xAD=\"\" n=\"3\"></\xC3\xA9l>");
}

// Whatever the text holds, the file stays well-formed XML 1.0, and tabs and
// line breaks read back as themselves, in content and in attribute values.
TEST_F(XMLWriterTest, CharactersXmlCannotHoldAndLineBreaks)
{
    const std::string kFFFD = "\xEF\xBF\xBD";
    // The two results differ only for tab and line feed. An XML parser turns a raw carriage return
    // into a line feed anywhere, so it is written as a reference in both places. Raw tabs and line
    // feeds become spaces only in attribute values, so only there are they references. U+FFFD
    // itself is permitted and stays.
    struct Case {
        std::wstring strText;
        std::string strContent;     // as element content
        std::string strAttribute;   // as an attribute value
    } aCases[] = {
        {{wchar_t(0x01), L'a', wchar_t(0x0B), wchar_t(0x0F), wchar_t(0x1F)},
         kFFFD + "a" + kFFFD + kFFFD + kFFFD, kFFFD + "a" + kFFFD + kFFFD + kFFFD},
        {{wchar_t(0xFFFE), wchar_t(0xFFFF), wchar_t(0xFFFD)}, kFFFD + kFFFD + kFFFD,
         kFFFD + kFFFD + kFFFD},
        {{wchar_t(0xDC00), L'a', wchar_t(0xDBFF)}, kFFFD + "a" + kFFFD, kFFFD + "a" + kFFFD},
        {L"a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::PrintToString(c.strContent));
        EXPECT_EQ(Content([&](CTextStreamXMLWriter& w) { w.WriteText(c.strText.c_str(), -1); }),
                  c.strContent);
        EXPECT_EQ(AttrValue([&](CXMLWriter* w) { return WriteStringAttr(w, L"a", c.strText.c_str()); }),
                  c.strAttribute);
    }
    // Narrow text the same way.
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText("\x01x\r", -1); }), kFFFD + "x&#13;");
    EXPECT_EQ(AttrValue([](CXMLWriter* w) {
                  w->StartAttribute(L"a");
                  w->WriteText("\t\x1F", -1);
                  // Success becomes 0, the code AttrValue expects unless told otherwise.
                  return w->EndAttribute() ? 0 : 1;
              }),
              "&#9;" + kFFFD);
}

TEST_F(XMLWriterTest, NarrowTextWithHighBytesIsReadAsCp1252)
{
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText("caf\xE9", -1); }), "caf\xC3\xA9");
    // Byte 80 is the euro sign in CP1252 but a control character in Latin-1, so this case tells
    // the two apart; E9 is the same in both.
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText("\x80", -1); }), "\xE2\x82\xAC");
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText("plain", -1); }), "plain");
}

TEST_F(XMLWriterTest, TextLengthAndNul)
{
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText(L"abcdef", 3); }), "abc");
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText("abcdef", 3); }), "abc");
    // Five units are offered, but the NUL after ab ends the text: the length is an upper limit.
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText(L"ab\0cd", 5); }), "ab");
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteText("ab\0cd", 5); }), "ab");
    // Empty and null texts write nothing but still close the start tag.
    for (int nCase = 0; nCase < 3; ++nCase) {
        EXPECT_EQ(Body([&](CTextStreamXMLWriter& w) {
                      w.StartElement(L"e");
                      w.StartAttribute(L"a");
                      w.EndAttribute();
                      if (nCase == 0)
                          w.WriteText(L"abc", 0);
                      else if (nCase == 1)
                          w.WriteText(static_cast<const wchar_t*>(nullptr), -1);
                      else
                          w.WriteText(static_cast<const char*>(nullptr), -1);
                      w.StartElement(L"c");
                      w.EndElement(L"c");
                      w.EndElement(L"e");
                  }),
                  "<e a=\"\"><c></c></e>");
    }
}

TEST_F(XMLWriterTest, WriteBoolClosesAnOpenStartTag)
{
    EXPECT_EQ(Body([](CTextStreamXMLWriter& w) {
                  w.StartElement(L"e");
                  w.WriteBool(false);
                  w.WriteBool(true);
                  w.EndElement(L"e");
              }),
              "<e>falsetrue</e>");
}

TEST_F(XMLWriterTest, WriteIntAndWriteDouble)
{
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteInt(INT_MIN); }), "-2147483648");
    EXPECT_EQ(Content([](CTextStreamXMLWriter& w) { w.WriteInt(0); }), "0");
    // Six decimals are formed, then trailing zeros and a trailing point are dropped: 0.125000
    // becomes 0.125, and 100.000000 becomes 100 with its integer zeros kept. 1e-7 rounds to
    // 0.000000 and ends as 0, while -1e-7 keeps its sign.
    struct Case {
        double dValue;
        std::string strText;
    } aCases[] = {
        {1.0, "1"},   {0.125, "0.125"}, {-3.5, "-3.5"}, {12.5, "12.5"}, {100.0, "100"},
        {0.0, "0"},   {1e-7, "0"},      {-1e-7, "-0"},  {0.000125, "0.000125"}, {-123456.789, "-123456.789"},
        {INFINITY, "inf"}, {1e300, FormatC("%.0f", 1e300)},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.dValue);
        EXPECT_EQ(Content([&](CTextStreamXMLWriter& w) { w.WriteDouble(c.dValue); }), c.strText);
    }
    // Confirms that the last row really asks for 301 digits, far more than an everyday number
    // needs.
    EXPECT_EQ(FormatC("%.0f", 1e300).size(), 301u);
}

// The number writers format with to_chars; printf's "%f", "%.3f", "%d"
// and "%016llX" are the forms the files have always had. Awkward values
// (signed zeros, values that round to zero, exact ties, which both round to
// even, the largest magnitudes, NaN and infinities) and a sweep of random
// bit patterns and random coordinates come out byte for byte as printf
// writes them.
TEST_F(XMLWriterTest, NumbersAreWrittenAsPrintfWritesThem)
{
    // An exact tie needs a value that binary can hold. 0.0078125 is 1/128 and lies halfway between
    // 0.007812 and 0.007813, so six decimals give the even 0.007812. For the three decimals of
    // rectangles, 0.0625 does the same and gives 0.062.
    std::vector<double> values = {
        0.0, -0.0, 1e-7, -1e-7, 4e-7, 5e-7, -5e-7, 6e-7, 0.0000005, 0.0000015, 0.0000025,
        0.0078125, 0.0234375, 0.0625, 0.1875, 0.3125, 0.4375, 0.0005, 0.0015, 1.0005, 2.675,
        0.5, 1.5, 2.5, -2.5, 999.9995, 999.9999995, 1e15 + 0.5, 9007199254740993.0, 1e22, 1e300,
        -1e300, DBL_MAX, -DBL_MAX, DBL_MIN, 5e-324, -5e-324, 123456.789, -612.000001,
        NAN, -NAN, INFINITY, -INFINITY,
    };
    // The fixed seed lets a failure be repeated.
    std::mt19937_64 rng(18);
    std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
    for (int i = 0; i < 3000; ++i) {
        uint64_t nBits = rng();
        double d;
        std::memcpy(&d, &nBits, sizeof(d));
        values.push_back(d);
        values.push_back(coordinate(rng));
        // Scales by a power of two from -60 to 19. The remainder is cast to int before 60 is taken
        // off, because the unsigned subtraction would wrap.
        values.push_back(std::ldexp(coordinate(rng), static_cast<int>(rng() % 80) - 60));
    }
    // printf's "%f" with the writer's trimming: trailing zeros, then a
    // trailing point, dropped.
    auto trimmed = [](double d) {
        std::string s = FormatC("%f", d);
        // inf and nan have no point and are left alone. In a whole number such as 100.000000 the
        // search stops at the point, so the zeros before it survive.
        if (s.find('.') != std::string::npos) {
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.')
                s.pop_back();
        }
        return s;
    };
    // Two rectangles per value: one whose sides are the value and the value
    // plus one, one whose sides are its magnitude with either sign.
    auto rects = [](double d) {
        // For large values such as 1e22, adding 1.0 changes nothing, so left and right of the
        // first rectangle coincide.
        return std::vector<QEVRect>{QEVRect(d, 1.0, d + 1.0, 0.0),
                                    QEVRect(-std::fabs(d), std::fabs(d), std::fabs(d), -std::fabs(d))};
    };
    std::string strExpected;
    for (double d : values) {
        uint64_t nBits;
        std::memcpy(&nBits, &d, sizeof(nBits));
        // Keeps the low 32 bits of the pattern. The same signed number is expected for i and u,
        // since unsigned values are written as the signed number with those bits.
        const int32_t nInt = static_cast<int32_t>(nBits);
        strExpected += "<v d=\"" + trimmed(d) + "\" i=\"" + FormatC("%d", nInt) + "\" u=\"" + FormatC("%d", nInt) +
                       "\" h=\"" + FormatC("%016llX", static_cast<unsigned long long>(nBits)) + "\"";
        // The expected text asks IsValidRect itself, so this checks the digits and the fixed text
        // for rejected rectangles, not the rule that decides between them.
        for (const QEVRect& r : rects(d)) {
            strExpected += " r=\"" +
                           (IsValidRect(&r) ? FormatC("%.3f %.3f %.3f %.3f", r.left, r.top, r.right, r.bottom)
                                            : std::string("0.0 0.0 0.0 0.0")) +
                           "\"";
        }
        strExpected += "></v>";
    }
    const std::string strWritten = Body([&](CTextStreamXMLWriter& w) {
        // The attributes must come in the order used for strExpected, as the whole text is
        // compared.
        for (double d : values) {
            uint64_t nBits;
            std::memcpy(&nBits, &d, sizeof(nBits));
            w.StartElement(L"v");
            w.StartAttribute(L"d");
            w.WriteDouble(d);
            w.EndAttribute();
            WriteIntAttr(&w, L"i", static_cast<int32_t>(nBits));
            WriteUIntAttr(&w, L"u", static_cast<uint32_t>(nBits));
            WriteDoubleHexAttr(&w, L"h", d);
            for (const QEVRect& r : rects(d))
                WriteRectAttr(&w, L"r", &r);
            w.EndElement(L"v");
        }
    });
    // Sizes are compared first, then pieces of 4096 bytes, so that a difference is reported with
    // its place and a short excerpt instead of the whole document.
    ASSERT_EQ(strWritten.size(), strExpected.size());
    for (size_t i = 0; i < strWritten.size(); i += 4096)
        ASSERT_EQ(strWritten.substr(i, 4096), strExpected.substr(i, 4096)) << "at byte " << i;
}

TEST_F(XMLWriterTest, AttributeWriters)
{
    // The hex form shows the bits of the double: 1.5 has sign 0, exponent 3FF for a power of zero,
    // and the top fraction bit set for the half, which gives 3FF8 and twelve zeros.
    struct Case {
        const char* szWhat;
        std::function<int(CXMLWriter*)> write;
        std::string strValue;
    } aCases[] = {
        {"int", [](CXMLWriter* w) { return WriteIntAttr(w, L"a", -7); }, "-7"},
        {"uint top bit", [](CXMLWriter* w) { return WriteUIntAttr(w, L"a", 0x80000000u); }, "-2147483648"},
        {"uint all bits", [](CXMLWriter* w) { return WriteUIntAttr(w, L"a", 0xFFFFFFFFu); }, "-1"},
        {"uint small", [](CXMLWriter* w) { return WriteUIntAttr(w, L"a", 5u); }, "5"},
        {"string null", [](CXMLWriter* w) { return WriteStringAttr(w, L"a", nullptr); }, ""},
        {"hex 1.5", [](CXMLWriter* w) { return WriteDoubleHexAttr(w, L"a", 1.5); }, "3FF8000000000000"},
        {"hex -0", [](CXMLWriter* w) { return WriteDoubleHexAttr(w, L"a", -0.0); }, "8000000000000000"},
        {"hex 10", [](CXMLWriter* w) { return WriteDoubleHexAttr(w, L"a", 10.0); }, "4024000000000000"},
        {"rect hex",
         [](CXMLWriter* w) {
             QEVRect r(1.5, 2, 3, 0);
             return WriteRectHexAttr(w, L"a", &r);
         },
         "3FF8000000000000 4000000000000000 4008000000000000 0000000000000000"},
        {"rect",
         [](CXMLWriter* w) {
             // Three decimals remain: 3.0004 becomes 3.000 and -0.0006 rounds away from zero to
             // -0.001.
             QEVRect r(1.5, 2, 3.0004, -0.0006);
             return WriteRectAttr(w, L"a", &r);
         },
         "1.500 2.000 3.000 -0.001"},
        {"rect invalid",
         [](CXMLWriter* w) {
             QEVRect r;  // the empty accumulator
             return WriteRectAttr(w, L"a", &r);
         },
         "0.0 0.0 0.0 0.0"},
        {"rect inverted",
         [](CXMLWriter* w) {
             // Left 5 lies beyond right 3 and top 1 below bottom 2, so the fixed zeros are
             // written, with one decimal where a valid rectangle has three.
             QEVRect r(5, 1, 3, 2);
             return WriteRectAttr(w, L"a", &r);
         },
         "0.0 0.0 0.0 0.0"},
        {"rect huge",
         [](CXMLWriter* w) {
             // Each huge side takes 301 digits, a point and three decimals, 305 characters in all,
             // and two of them must fit in one attribute.
             QEVRect r(0, 1e300, 1e300, 0);
             return WriteRectAttr(w, L"a", &r);
         },
         FormatC("0.000 %.3f %.3f 0.000", 1e300, 1e300)},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        EXPECT_EQ(AttrValue(c.write), c.strValue);
    }
}

TEST_F(XMLWriterTest, AttributeWritersRejectNullArguments)
{
    EXPECT_EQ(WriteIntAttr(nullptr, L"a", 1), 1);
    EXPECT_EQ(WriteUIntAttr(nullptr, L"a", 1), 1);
    EXPECT_EQ(WriteStringAttr(nullptr, L"a", L"x"), 1);
    EXPECT_EQ(WriteDoubleHexAttr(nullptr, L"a", 1), 1);
    QEVRect r(0, 1, 1, 0);
    EXPECT_EQ(WriteRectHexAttr(nullptr, L"a", &r), 1);
    EXPECT_EQ(WriteRectAttr(nullptr, L"a", &r), 1);
    // Nothing is written for a null name or rectangle.
    EXPECT_EQ(Body([](CTextStreamXMLWriter& w) {
                  // The calls run while the start tag is still open, so anything they wrote would
                  // show up inside it.
                  w.StartElement(L"e");
                  EXPECT_EQ(WriteIntAttr(&w, static_cast<const wchar_t*>(nullptr), 1), 1);
                  EXPECT_EQ(WriteIntAttr(&w, static_cast<const char*>(nullptr), 1), 1);
                  EXPECT_EQ(WriteRectHexAttr(&w, L"a", nullptr), 1);
                  EXPECT_EQ(WriteRectAttr(&w, L"a", nullptr), 1);
                  w.EndElement(L"e");
              }),
              "<e></e>");
}

TEST_F(XMLWriterTest, OpeningEmptiesAnExistingFile)
{
    std::string strPath = m_folder.File("old.xml");
    ASSERT_TRUE(WriteFileBytes(strPath, "previous contents"));
    std::string s;
    {
        CTextStreamXMLWriter writer(Utf8ToWString(strPath.c_str()).c_str());
        // Construction alone has emptied the file; StartDocument has not been called yet.
        ASSERT_TRUE(ReadFileBytes(strPath, &s));
        EXPECT_EQ(s, "");
        writer.StartDocument();
        writer.StartElement(L"first");
        writer.EndElement(L"first");
        // A second document replaces the first.
        writer.StartDocument();
        // The second body has 7 bytes against the 15 of the first, so anything left over from the
        // first would stand behind it.
        writer.StartElement(L"b");
        writer.EndElement(L"b");
        writer.EndDocument();
    }
    ASSERT_TRUE(ReadFileBytes(strPath, &s));
    EXPECT_EQ(s, kDecl + "<b></b>");
}

TEST_F(XMLWriterTest, MissingFolderThrows)
{
    try {
        // If the constructor returns, FAIL records it; an exception of another type is not caught
        // here and fails the test through googletest.
        CTextStreamXMLWriter writer(m_folder.WideFile("no/such/out.xml").c_str());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CFileStream -- Cannot open file!");
    }
}

TEST_F(XMLWriterTest, WriteFailuresAreSticky)
{
    // On Linux, /dev/full opens normally and refuses the data written to it as if the disk were
    // full.
    ASSERT_EQ(access("/dev/full", W_OK), 0) << "this test needs /dev/full";
    CTextStreamXMLWriter writer(L"/dev/full");
    writer.StartDocument();
    writer.StartElement(L"e");
    // The C runtime buffers; once its buffer is full every attribute fails.
    int nFirstFailure = -1;
    // Ten thousand attributes of 6 to 9 bytes come to about 89 KB, more than a usual stdio buffer.
    // The bound ends the loop if no write fails, and nFirstFailure then stays -1.
    for (int i = 0; i < 10000 && nFirstFailure < 0; ++i) {
        if (WriteIntAttr(&writer, L"a", i) != 0)
            nFirstFailure = i;
    }
    EXPECT_GE(nFirstFailure, 0);
    EXPECT_TRUE(writer.HasError());
    // An attribute of another name fails too, as the error is not tied to the call that met it.
    EXPECT_EQ(WriteIntAttr(&writer, L"b", 1), 1);
}

TEST_F(XMLWriterTest, FailureOnlyAtCloseIsReported)
{
    ASSERT_EQ(access("/dev/full", W_OK), 0) << "this test needs /dev/full";
    CTextStreamXMLWriter writer(L"/dev/full");
    writer.StartDocument();
    writer.StartElement(L"e");
    writer.EndElement(L"e");
    EXPECT_FALSE(writer.HasError());   // still in the runtime's buffer
    // The device can refuse the bytes only when they leave the buffer. HasError is asked after
    // Close, so the writer has to remember the error once the file is closed.
    writer.EndDocument();
    writer.Close();
    EXPECT_TRUE(writer.HasError());
}

TEST_F(XMLWriterTest, HexValuesAreTheBitsAsPrintfWritesThem)
{
    // The fixed patterns cover leading zeros, letters and decimal digits, and all bits set, which
    // as a double is a NaN whose bits must come through unchanged.
    std::vector<uint64_t> patterns = {0, ~uint64_t{0}, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull,
                                      0x8000000000000000ull, 0x0A0B0C0D0E0F0909ull};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200; ++i)
        patterns.push_back(rng());
    std::string strExpected, strValue;
    for (uint64_t nBits : patterns) {
        double d;
        std::memcpy(&d, &nBits, sizeof(d));
        strExpected += FormatC("%016llX", static_cast<unsigned long long>(nBits)) + " ";
        // Each call writes and reads back a document of its own; the space after the value matches
        // the one in strExpected.
        strValue += AttrValue([d](CXMLWriter* w) { return WriteDoubleHexAttr(w, L"a", d); }) + " ";
    }
    EXPECT_EQ(strValue, strExpected);
}
