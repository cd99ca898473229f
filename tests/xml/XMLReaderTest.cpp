/*
 * Tests the XML reader by writing small documents to disk, opening them and checking the codes,
 * nodes, attributes and line numbers that come back. A test has one scratch folder and one reader,
 * and its documents go to the same file name, so the reader is often reopened within a test. Whole
 * documents run through ReadAll, which turns nodes into text with Describe and stops at the first
 * code other than QEV_OK. Tests that need the steps between call Read and MoveToNextAttribute
 * themselves, and first read past the declaration, which is a node of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QEVTypes.h"
#include "base/StringUtil.h"
#include "support/ScratchFolder.h"
#include "xml/AttributeReaders.h"
#include "xml/XMLReader.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// UTF-16 bytes of an ASCII text, high byte first or last.
std::string Utf16(const std::string& s, bool bBigEndian)
{
    // The text must stay below 0x80, as each byte becomes one sixteen-bit unit: "ab" gives 00 61
    // 00 62 or 61 00 62 00. Callers put a byte order mark in front themselves.
    std::string out;
    for (char c : s) {
        if (bBigEndian) {
            out.push_back('\0');
            out.push_back(c);
        } else {
            out.push_back(c);
            out.push_back('\0');
        }
    }
    return out;
}

// One node as text: "type name [attr=value ...] value".
std::string Describe(CXMLReader& reader)
{
    std::string s = std::to_string(reader.GetNodeType()) + " " + WStringToUtf8(reader.GetName());
    std::string strValue;
    // The node's own value is taken before the loop, because once an attribute is selected GetName
    // and GetValue speak of that attribute.
    if (const wchar_t* szValue = reader.GetValue())
        strValue = " [" + WStringToUtf8(szValue) + "]";
    while (reader.MoveToNextAttribute())
        s += " " + WStringToUtf8(reader.GetName()) + "=" + WStringToUtf8(reader.GetValue());
    return s + strValue;
}

class XMLReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }

    // Opens a document given as bytes; the Open code.
    int OpenBytes(const std::string& strBytes)
    {
        // EXPECT and not ASSERT, because the fatal macros can only be used in functions that
        // return void.
        EXPECT_TRUE(WriteFileBytes(m_folder.File("doc.xml"), strBytes));
        return m_reader.Open(m_folder.WideFile("doc.xml").c_str());
    }
    // Reads the document to its first non-zero code, describing each node
    // read; the code that ended it.
    int ReadAll(const std::string& strBytes, std::vector<std::string>* pNodes)
    {
        int nCode = OpenBytes(strBytes);
        if (nCode != QEV_OK)
            return nCode;
        // The bound turns a reader that never reports an end into a -1, which no test expects,
        // instead of an endless loop.
        for (int i = 0; i < 1000; ++i) {
            nCode = m_reader.Read();
            // XMLREADER_E_ROOTCLOSED comes together with the node that closes the root element, so
            // that node is still described before the code is returned. Other codes return at
            // once.
            if (nCode != QEV_OK && nCode != XMLREADER_E_ROOTCLOSED)
                return nCode;
            pNodes->push_back(Describe(m_reader));
            if (nCode != QEV_OK)
                return nCode;
        }
        return -1;
    }
    int FirstError(const std::string& strBody)
    {
        std::vector<std::string> nodes;
        return ReadAll(kDecl + strBody, &nodes);
    }

    CScratchFolder m_folder;
    CXMLReader m_reader;
};

}  // namespace

TEST_F(XMLReaderTest, EncodingIsDetectedAndChecked)
{
    const std::string kBody = "<a></a>";
    const std::string kUtf16Decl = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    struct Case {
        std::string strBytes;
        int nCode;
        int nEncoding;
    };
    // The bytes decide the encoding, with or without a mark, and an encoding named in the
    // declaration must then agree: UTF-8 named in data that starts with FF FE gives code 15 and
    // still encoding 2. Lower-case "utf-8" is expected to fail too, while naming no encoding is
    // accepted.
    const Case kCases[] = {
        {kDecl + kBody, 0, 5},                            // what the writer makes
        {std::string("\xEF\xBB\xBF") + kDecl + kBody, 0, 0},
        {"\xFE\xFF" + Utf16(kUtf16Decl + kBody, true), 0, 1},
        {"\xFF\xFE" + Utf16(kUtf16Decl + kBody, false), 0, 2},
        {Utf16(kUtf16Decl + kBody, false), 0, 3},
        {Utf16(kUtf16Decl + kBody, true), 0, 4},
        {"<?xml version=\"1.0\"?>" + kBody, 0, 5},         // no encoding named
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kBody, 15, 5},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + kBody, 15, 5},
        {"\xFF\xFE" + Utf16(std::string(kDecl) + kBody, false), 15, 2},
        {"<a></a>", 12, 6},                               // no declaration
        {"abc", 9, 6},
        {"", 9, 6},
        {"\xFE\x00", 9, 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.strBytes);
        EXPECT_EQ(OpenBytes(c.strBytes), c.nCode);
        // The encoding is compared only after codes 0 and 15, so the 6 in the remaining rows is
        // never checked.
        if (c.nCode == 0 || c.nCode == 15) {
            EXPECT_EQ(m_reader.GetEncoding(), c.nEncoding);
        }
    }
    EXPECT_EQ(m_reader.Open(m_folder.WideFile("missing.xml").c_str()), QEV_E_STREAMOPEN);
}

TEST_F(XMLReaderTest, UnicodeDocumentsReadTheSameInEveryEncoding)
{
    std::vector<std::string> nodes;
    const std::string kDoc = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b=\"c\">d</a>";
    ASSERT_EQ(ReadAll("\xFE\xFF" + Utf16(kDoc, true), &nodes), XMLREADER_E_ROOTCLOSED);
    EXPECT_EQ(nodes, (std::vector<std::string>{"6 ", "2 a b=c", "5  [d]", "3 a"}));

    // UTF-16 data that ends in the middle of a tag.
    nodes.clear();
    EXPECT_EQ(ReadAll(Utf16("<?xml version=\"1.0\"?><a b", false), &nodes), XMLREADER_E_BADCHAR);
}

TEST_F(XMLReaderTest, EveryKindOfNode)
{
    // The prefix p: is dropped from both tag names, and the line feed between the comment and the
    // root makes no node. References are resolved in text and attribute values, while the comment
    // and the CDATA section keep their bare less-than signs.
    const std::string kDoc =
        std::string(kDecl) +
        "<!DOCTYPE page [ wow! ]>"
        "<!-- a comment! with <b -->\n"
        "<p:Page No=\"1\" Title='a \"b\" &lt;c&gt;' Empty=\"\" Amp=\"&amp;&apos;&quot;\">"
        "&lt;x&gt; y/z"
        "<Leaf A = \"1\"/>"
        "<![CDATA[raw <stuff]]>"
        "<Inner></Inner>"
        "</p:Page>";
    std::vector<std::string> nodes;
    ASSERT_EQ(ReadAll(kDoc, &nodes), XMLREADER_E_ROOTCLOSED);
    // The leading numbers are node types. Leaf, closed within its own tag, is one node of type 4,
    // while Inner with separate tags is a 2 followed by a 3.
    const std::vector<std::string> kExpected = {
        "6 ",
        "0 ",
        "7  [ a comment! with <b ]",
        "2 Page No=1 Title=a \"b\" <c> Empty= Amp=&'\"",
        "5  [<x> y/z]",
        "4 Leaf A=1",
        "1  [raw <stuff]",
        "2 Inner",
        "3 Inner",
        "3 Page",
    };
    EXPECT_EQ(nodes, kExpected);
    EXPECT_EQ(m_reader.Read(), XMLREADER_E_ROOTCLOSED);
}

TEST_F(XMLReaderTest, AttributesAreSelectedInOrder)
{
    ASSERT_EQ(OpenBytes(std::string(kDecl) + "<a x=\"1\" y=\"\"><b></b></a>"), QEV_OK);
    ASSERT_EQ(m_reader.Read(), QEV_OK);   // declaration
    EXPECT_FALSE(m_reader.HasAttributes());
    EXPECT_FALSE(m_reader.MoveToNextAttribute());
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    EXPECT_TRUE(m_reader.HasAttributes());
    EXPECT_EQ(m_reader.GetValue(), nullptr);
    EXPECT_TRUE(m_reader.MoveToNextAttribute());
    EXPECT_STREQ(m_reader.GetName(), L"x");
    EXPECT_TRUE(m_reader.MoveToNextAttribute());
    EXPECT_STREQ(m_reader.GetName(), L"y");
    // An empty value is an empty text, not a missing one.
    ASSERT_NE(m_reader.GetValue(), nullptr);
    EXPECT_STREQ(m_reader.GetValue(), L"");
    EXPECT_FALSE(m_reader.MoveToNextAttribute());
    // Read goes on from the element although its attributes were being walked, and drops that
    // selection: the name is now that of b.
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    EXPECT_STREQ(m_reader.GetName(), L"b");
    EXPECT_FALSE(m_reader.HasAttributes());
}

TEST_F(XMLReaderTest, MalformedDocuments)
{
    struct Case {
        const char* szBody;
        int nCode;
    };
    // Of the references, 0x110000 is one past the last code point, 99999999999 does not fit in 32
    // bits, 6a puts a letter into a decimal number and X41 has a capital X, which XML does not
    // accept. Of the bytes, C3 and E2 82 lack a continuation byte, 80 lacks a lead byte, and F4 90
    // 80 80 would decode to 0x110000.
    const Case kCases[] = {
        {"<a></b>", 21},
        {"</a>", 21},
        {"<a><b></a>", 21},
        {"<a b=\"1\"", 19},            // the data ends
        {"<a>text", 19},
        {"<>", 22},
        {"< a>", 22},
        {"<a></>", 22},
        {"<a/ >", 23},
        {"<a></a x>", 23},
        {"<a =\"1\">", 23},
        {"<a b>", 24},
        {"<a b=1>", 24},
        {"<a b=\"x&lx;\">", 24},
        {"<a b=\"&ab;\">", 24},
        {"<a b=\"&nbsp;\">", 24},
        {"<a b=\"&#0;\">", 24},          // references to what XML cannot hold
        {"<a b=\"&#x1F;\">", 24},
        {"<a b=\"&#xFFFE;\">", 24},
        {"<a b=\"&#xD800;\">", 24},
        {"<a b=\"&#x110000;\">", 24},
        {"<a b=\"&#99999999999;\">", 24},
        {"<a b=\"&#;\">", 24},
        {"<a b=\"&#x;\">", 24},
        {"<a b=\"&#6a;\">", 24},
        {"<a b=\"&#X41;\">", 24},
        {"<a>\x01</a>", 19},            // characters XML does not allow
        {"<a b=\"\x0B\">", 19},
        {"<a>\x1F</a>", 19},
        {"<a>\xEF\xBF\xBE</a>", 19},    // U+FFFE
        {"<a>\xEF\xBF\xBF</a>", 19},    // U+FFFF
        {"<a>\xED\xA0\x80</a>", 19},    // an encoded surrogate
        {"<a>&bogus;</a>", 24},
        {"<a><!-- no end -></a>", 20},
        {"<a><![CDATA[x]></a>", 20},
        {"<a><![CDATA[]]></a>", 0},
        {"<a><![CDATA[></a>", 29},
        {"<a><!></a>", 23},
        {"<?xml-stylesheet href=\"a\"?><a></a>", 12},
        {"<?php x ?><a></a>", 12},
        {"<a>\xC3</a>", 19},
        {"<a>\x80</a>", 19},
        {"<a>\xF5\x80\x80\x80</a>", 19},
        {"<a>\xF4\x90\x80\x80</a>", 19},   // beyond U+10FFFF
        {"<a>\xE2\x82</a>", 19},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szBody);
        // One reader goes through all the rows, so Open must clear what the document before it
        // left behind, such as elements still open.
        int nCode = FirstError(c.szBody);
        // A 0 in the table means well-formed. ReadAll reads on until a non-zero code, so such a
        // document ends with XMLREADER_E_ROOTCLOSED.
        EXPECT_EQ(nCode, c.nCode == 0 ? XMLREADER_E_ROOTCLOSED : c.nCode);
    }
}

TEST_F(XMLReaderTest, CharacterReferencesReadAsTheirCharacters)
{
    ASSERT_EQ(OpenBytes(std::string(kDecl) +
                        "<a t=\"&#9;&#10;&#13;&#x41;&#x1d400;&#60;\">x\t&#13;&#x20AC;</a>"),
              QEV_OK);
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    ASSERT_TRUE(m_reader.MoveToNextAttribute());
    // 0x1D400 lies above 0xFFFF and arrives as two units: less 0x10000 it is 0xD400, whose upper
    // ten bits, 0x35, give 0xD835 and whose lower ten bits, 0, give 0xDC00. Reference 60 is a
    // plain less-than sign here and opens no tag.
    EXPECT_EQ(std::wstring(m_reader.GetValue()),
              (std::wstring{L'\t', L'\n', L'\r', L'A', wchar_t(0xD835), wchar_t(0xDC00), L'<'}));
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    ASSERT_EQ(m_reader.GetNodeType(), CXMLReader::NODE_TEXT);
    EXPECT_EQ(std::wstring(m_reader.GetValue()), (std::wstring{L'x', L'\t', L'\r', wchar_t(0x20AC)}));
}

TEST_F(XMLReaderTest, FourByteSequencesBecomeSurrogatePairs)
{
    // U+1D400 MATHEMATICAL BOLD CAPITAL A, then a two- and a three-byte
    // character.
    ASSERT_EQ(OpenBytes(std::string(kDecl) + "<a t=\"\xF0\x9D\x90\x80\xC3\xA9\xE2\x82\xAC\"></a>"),
              QEV_OK);
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    ASSERT_TRUE(m_reader.MoveToNextAttribute());
    std::wstring strValue = m_reader.GetValue();
    ASSERT_EQ(strValue.size(), 4u);
    EXPECT_EQ(static_cast<uint16_t>(strValue[0]), 0xD835);
    EXPECT_EQ(static_cast<uint16_t>(strValue[1]), 0xDC00);
    EXPECT_EQ(static_cast<uint16_t>(strValue[2]), 0xE9);
    EXPECT_EQ(static_cast<uint16_t>(strValue[3]), 0x20AC);
}

TEST_F(XMLReaderTest, EmptyRootElementClosesTheDocument)
{
    std::vector<std::string> nodes;
    EXPECT_EQ(ReadAll(std::string(kDecl) + "<a/>", &nodes), XMLREADER_E_ROOTCLOSED);
    EXPECT_EQ(nodes, (std::vector<std::string>{"6 ", "4 a"}));
    EXPECT_EQ(m_reader.Read(), XMLREADER_E_ROOTCLOSED);
}

TEST_F(XMLReaderTest, LineFeedsAreCounted)
{
    ASSERT_EQ(OpenBytes(std::string(kDecl) + "\n<a\nb=\"x\ny\">\n</a>"), QEV_OK);
    EXPECT_EQ(m_reader.GetLine(), 1);
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    // Counting starts at 1, and three line feeds have gone by: after the declaration, inside the
    // tag and inside the value. The one after the start tag is not counted yet.
    EXPECT_EQ(m_reader.GetLine(), 4);
}

TEST_F(XMLReaderTest, AttributeReaders)
{
    ASSERT_EQ(OpenBytes(std::string(kDecl) +
                        "<a i=\"-2147483648\" u=\"-1\" s=\"x&lt;\" d=\"8000000000000000\" "
                        "r=\"3FF0000000000000 0 BFF0000000000000 7FF0000000000000\"></a>"),
              QEV_OK);
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    ASSERT_EQ(m_reader.Read(), QEV_OK);
    int nValue = 0;
    uint32_t nUnsigned = 0;
    const wchar_t* szText = nullptr;
    double dValue = 1.0;
    QEVRect rect;
    EXPECT_EQ(ReadIntAttr(nullptr, L"i", &nValue), QEV_E_INVALIDARG);
    EXPECT_EQ(ReadIntAttr(&m_reader, L"i", &nValue), QEV_OK);
    EXPECT_EQ(nValue, INT32_MIN);
    // A name that does not match still uses up the attribute: this call takes "u", and the next
    // one finds "s".
    EXPECT_EQ(ReadIntAttr(&m_reader, L"x", &nValue), QEV_E_FAIL);   // the next one is "u"
    EXPECT_EQ(ReadStringAttr(&m_reader, L"s", &szText), QEV_OK);
    EXPECT_STREQ(szText, L"x<");
    EXPECT_EQ(ReadDoubleHexAttr(&m_reader, L"d", &dValue), QEV_OK);
    // Minus zero compares equal to 0.0, so the sign bit has to be tested separately.
    EXPECT_TRUE(dValue == 0.0 && std::signbit(dValue));
    EXPECT_EQ(ReadRectHexAttr(&m_reader, L"r", &rect), QEV_OK);
    EXPECT_EQ(rect.left, 1.0);
    EXPECT_EQ(rect.top, 0.0);
    EXPECT_EQ(rect.right, -1.0);
    EXPECT_EQ(rect.bottom, HUGE_VAL);
    EXPECT_EQ(ReadUIntAttr(&m_reader, L"u", &nUnsigned), QEV_E_FAIL);   // no attribute left

    // Value formats, each in an element of its own.
    struct Case {
        const char* szValue;
        bool bInt;
        bool bHex;
        bool bRect;
    };
    // Integers must fit in 32 signed bits, so 2147483648 fails as one but passes as ten hex
    // digits. Hex values end at sixteen digits, and a rectangle needs four fields with exactly one
    // space between them and none at the end.
    const Case kCases[] = {
        {"12", true, true, false},
        {"-0", true, false, false},
        {"2147483647", true, true, false},
        {"2147483648", false, true, false},
        {"-2147483649", false, false, false},
        {"", false, false, false},
        {" 1", false, false, false},
        {"1x", false, false, false},
        {"+1", false, false, false},
        {"ABCDEF0123456789", false, true, false},
        {"ABCDEF01234567890", false, false, false},
        {"1 2 3 4", false, false, true},
        {"1 2 3", false, false, false},
        {"1 2 3 4 ", false, false, false},
        {"1  2 3 4", false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szValue);
        std::string strAttrs;
        // The attributes must stand in the order of the calls below, since each reader function
        // takes the next attribute.
        for (const char* szName : {"i", "u", "d", "r"})
            strAttrs += std::string(" ") + szName + "=\"" + c.szValue + "\"";
        ASSERT_EQ(OpenBytes(std::string(kDecl) + "<a" + strAttrs + "></a>"), QEV_OK);
        ASSERT_EQ(m_reader.Read(), QEV_OK);
        ASSERT_EQ(m_reader.Read(), QEV_OK);
        nValue = 77;
        EXPECT_EQ(ReadIntAttr(&m_reader, L"i", &nValue) == QEV_OK, c.bInt);
        if (!c.bInt) {
            EXPECT_EQ(nValue, 77);   // left unchanged
        }
        // The unsigned reader accepts the same texts as the signed one, so 2147483648 is refused
        // here too.
        EXPECT_EQ(ReadUIntAttr(&m_reader, L"u", &nUnsigned) == QEV_OK, c.bInt);
        EXPECT_EQ(ReadDoubleHexAttr(&m_reader, L"d", &dValue) == QEV_OK, c.bHex);
        EXPECT_EQ(ReadRectHexAttr(&m_reader, L"r", &rect) == QEV_OK, c.bRect);
    }
}
