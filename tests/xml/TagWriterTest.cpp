/*
 * Turns a random but well-ordered list of steps into two files, one through CTagWriter and one
 * through the generic calls, and expects equal bytes. RandomDocument makes the list, Written plays
 * it into a file with the function it is given, and both runs use the same list, so a difference
 * can only come from the writing. Agreement alone would not show that the output is right, so
 * Example pins literal text; two further tests cover the error state after Close and on a full
 * device.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"
#include "xml/AttributeWriters.h"
#include "xml/TagWriter.h"
#include "xml/XMLWriter.h"

// The tag writer must write what the writer's generic calls and the
// attribute writers write for the same elements and values: random
// documents are written both ways and compared byte for byte.

namespace {

// The order counts: RandomDocument treats kInt and all after it as attributes, and kKinds, as the
// last, is the number of kinds to pick from. A new attribute kind belongs between kInt and kKinds.
enum Kind { kStart, kEnd, kContent, kInt, kHex, kRectHex, kRectFixed, kPlain, kText, kKinds };

// One call with its values. Only the fields its kind uses are filled, and nKind has no default, so
// it must be set before the step is played.
struct Step {
    Kind nKind;
    int nInt = 0;
    double dValue = 0;
    QEVRect rect;
    std::string strPlain;
    std::wstring strText;
    bool bNullText = false;
};

void WriteWithTags(CTextStreamXMLWriter& w, const Step& s)
{
    // A new tag writer for each step: nothing can be carried over in it, so whether a start tag is
    // still open must be known to the writer it wraps.
    CTagWriter tag(&w);
    switch (s.nKind) {
    case kStart: tag.Start("Leaf"); break;
    case kEnd: tag.End("Leaf"); break;
    case kContent: w.WriteText(s.strText.c_str(), -1); break;
    case kInt: tag.Int("LID", s.nInt); break;
    case kHex: tag.Hex("Size", s.dValue); break;
    case kRectHex: tag.RectHex("ClipBox", s.rect); break;
    case kRectFixed: tag.RectFixed("BBox", s.rect); break;
    case kPlain: tag.Plain("CLIDs", s.strPlain.data(), s.strPlain.size()); break;
    case kText: tag.Text("Text", s.bNullText ? nullptr : s.strText.c_str()); break;
    case kKinds: break;
    }
}

void WriteGenerically(CTextStreamXMLWriter& w, const Step& s)
{
    switch (s.nKind) {
    case kStart: w.StartElement("Leaf"); break;
    case kEnd: w.EndElement("Leaf"); break;
    case kContent: w.WriteText(s.strText.c_str(), -1); break;
    case kInt: WriteIntAttr(&w, "LID", s.nInt); break;
    case kHex: WriteDoubleHexAttr(&w, "Size", s.dValue); break;
    case kRectHex: WriteRectHexAttr(&w, "ClipBox", &s.rect); break;
    case kRectFixed: WriteRectAttr(&w, "BBox", &s.rect); break;
    case kPlain: WritePlainAttr(&w, "CLIDs", s.strPlain.data(), s.strPlain.size()); break;
    case kText: WriteStringAttr(&w, "Text", s.bNullText ? nullptr : s.strText.c_str()); break;
    case kKinds: break;
    }
}

// A well-formed document of n steps: attributes only in an open start tag,
// every element ended.
std::vector<Step> RandomDocument(unsigned nSeed, int n)
{
    std::mt19937 rng(nSeed);
    // Signed zeros, values near a rounding border at three decimals, huge and tiny ones, and
    // values that are not finite. The last is 2^52 - 0.5, near the limit where a double can still
    // hold a half.
    const double aAwkward[] = {0.0, -0.0, 1e-7, -1e-7, 0.0005, 0.0015, 0.0625, -2.5005, 1e300, -1e300,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::denorm_min(), 4503599627370495.5};
    const int aInts[] = {0, -1, 7, INT_MIN, INT_MAX, 1000000};
    // Markup characters, white space, a surrogate pair and a lone half, characters XML 1.0 does
    // not allow, and plain texts of exactly 16 characters and of more.
    const wchar_t* const aTexts[] = {L"", L"a", L"a<b&c", L"\"'>", L"\t\n\r", L"\u00E9\u4E2D",
                                     L"\xD835\xDC00", L"\xD835", L"\x01\xFFFE",
                                     L"sixteen letters.", L"a plain text of more than sixteen"};
    const int nTexts = static_cast<int>(sizeof(aTexts) / sizeof(aTexts[0]));
    auto pick = [&](int nCount) { return static_cast<int>(rng() % static_cast<unsigned>(nCount)); };
    auto value = [&]() {
        if (rng() % 3 == 0)
            return aAwkward[pick(sizeof(aAwkward) / sizeof(aAwkward[0]))];
        return std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng);
    };
    std::vector<Step> steps;
    int nDepth = 0;
    bool bOpenTag = false;
    // Runs past n until each open element has its end, so the list can be longer than n.
    for (int i = 0; i < n || nDepth > 0; ++i) {
        Step s;
        if (i >= n) {
            s.nKind = kEnd;
        } else {
            s.nKind = static_cast<Kind>(pick(kKinds));
            // An end or content outside any element becomes a start, so the depth cannot fall
            // below 0.
            if ((s.nKind == kEnd && nDepth == 0) || (s.nKind == kContent && nDepth == 0))
                s.nKind = kStart;
            // An attribute with no open start tag becomes content inside an element and a start
            // outside one.
            if (s.nKind >= kInt && !bOpenTag)
                s.nKind = nDepth > 0 ? kContent : kStart;
        }
        switch (s.nKind) {
        case kStart: ++nDepth; bOpenTag = true; break;
        // The parent's start tag was closed when its child began, so after an end no attribute may
        // follow until the next start.
        case kEnd: --nDepth; bOpenTag = false; break;
        case kContent: bOpenTag = false; s.strText = aTexts[pick(nTexts)]; break;
        case kInt: s.nInt = rng() % 2 ? aInts[pick(6)] : static_cast<int>(rng()); break;
        case kHex: s.dValue = value(); break;
        case kRectHex:
        case kRectFixed: {
            // Separate declarations fix the order of the random draws; as arguments of one call
            // they could be evaluated in any order.
            const double a = value(), b = value(), c = value(), d = value();
            // Half the rectangles are put in order, left not above right and top not below bottom:
            // a = 5 and c = 2 give left 2 and right 5.
            s.rect = rng() % 2 ? QEVRect(std::fmin(a, c), std::fmax(b, d), std::fmax(a, c), std::fmin(b, d))
                               : QEVRect(a, b, c, d);   // often not valid
            break;
        }
        case kPlain:
            // Now and then more than the tag writer formats in the buffer.
            s.strPlain.assign(rng() % 50 == 0 ? 40000 + pick(40000) : pick(30), '7');
            break;
        case kText:
            s.bNullText = rng() % 10 == 0;
            s.strText = aTexts[pick(nTexts)];
            break;
        case kKinds: break;
        }
        steps.push_back(s);
    }
    return steps;
}

class TagWriterTest : public ::testing::Test {
protected:
    template <class WriteFn>
    std::string Written(const std::string& strName, const std::vector<Step>& steps, WriteFn write)
    {
        const std::string strPath = m_folder.File(strName);
        {
            CTextStreamXMLWriter writer(m_folder.WideFile(strName).c_str());
            writer.StartDocument();
            for (const Step& s : steps)
                write(writer, s);
            writer.EndDocument();
            // Asked after EndDocument, so an error at the end of the document counts too. The
            // block then destroys the writer before the file is read.
            EXPECT_FALSE(writer.HasError());
        }
        std::string s;
        EXPECT_TRUE(ReadFileBytes(strPath, &s));
        return s;
    }

    CScratchFolder m_folder;
};

}  // namespace

TEST_F(TagWriterTest, WritesWhatTheGenericCallsWrite)
{
    for (unsigned nSeed = 1; nSeed <= 4; ++nSeed) {
        SCOPED_TRACE(nSeed);
        const std::vector<Step> steps = RandomDocument(nSeed, 20000);
        const std::string strTags = Written("tags.xml", steps, WriteWithTags);
        const std::string strGeneric = Written("generic.xml", steps, WriteGenerically);
        // Guards the test itself: a document below 262144 bytes would not cross enough buffer
        // borders to say much.
        ASSERT_GT(strGeneric.size(), 4u * 64 * 1024);     // several buffers
        ASSERT_EQ(strTags.size(), strGeneric.size());
        // Compared in slices, so a failure prints 4096 bytes and their offset instead of the whole
        // document.
        for (size_t i = 0; i < strTags.size(); i += 4096)
            ASSERT_EQ(strTags.substr(i, 4096), strGeneric.substr(i, 4096)) << "at byte " << i;
    }
}

TEST_F(TagWriterTest, Example)
{
    const std::string strPath = m_folder.File("e.xml");
    {
        CTextStreamXMLWriter writer(m_folder.WideFile("e.xml").c_str());
        CTagWriter tag(&writer);
        writer.StartDocument();
        tag.Start("Page");
        tag.Start("Leaf");
        tag.Text("Label", L"Char");
        tag.Int("LID", 7);
        tag.RectFixed("BBox", QEVRect(1, 9, 4, 2));
        tag.End("Leaf");
        // Started by the writer, given its attribute by the tag writer, filled by the writer and
        // ended by the tag writer: both must agree on the open tag.
        writer.StartElement(L"Other");
        tag.Hex("Size", 10.0);
        writer.WriteText(L"t", -1);
        tag.End("Other");
        tag.End("Page");
        writer.EndDocument();
    }
    std::string s;
    ASSERT_TRUE(ReadFileBytes(strPath, &s));
    // 10.0 is 1.25 * 2^3, so its exponent field is 1023 + 3 = 0x402 and its fraction begins with
    // 4. The empty Leaf still gets a separate end tag.
    EXPECT_EQ(s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Page><Leaf Label=\"Char\" LID=\"7\" "
                 "BBox=\"1.000 9.000 4.000 2.000\"></Leaf><Other Size=\"4024000000000000\">t</Other></Page>");
}

TEST_F(TagWriterTest, OutputAfterCloseIsAnError)
{
    CTextStreamXMLWriter writer(m_folder.WideFile("closed.xml").c_str());
    CTagWriter tag(&writer);
    writer.StartDocument();
    tag.Start("e");
    tag.End("e");
    writer.Close();
    EXPECT_FALSE(writer.HasError());
    // The call itself returns nothing to check; the loss shows in HasError, and the closed file
    // keeps its text.
    tag.Start("lost");
    EXPECT_TRUE(writer.HasError());
    std::string s;
    ASSERT_TRUE(ReadFileBytes(m_folder.File("closed.xml"), &s));
    EXPECT_EQ(s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><e></e>");
}

TEST_F(TagWriterTest, WriteFailuresAreSticky)
{
    ASSERT_EQ(access("/dev/full", W_OK), 0) << "this test needs /dev/full";
    CTextStreamXMLWriter writer(L"/dev/full");
    CTagWriter tag(&writer);
    writer.StartDocument();
    tag.Start("e");
    // A single attribute could stay in the buffer, so writing goes on until the device refuses.
    // The limit makes a missing error fail the test instead of looping forever.
    for (int i = 0; i < 100000 && !writer.HasError(); ++i)
        tag.RectHex("a", QEVRect(i, 1, 2, 0));
    EXPECT_TRUE(writer.HasError());
    tag.End("e");
    writer.EndDocument();
    // Later calls, even the one that ends the document, must not clear the error.
    EXPECT_TRUE(writer.HasError());
}
