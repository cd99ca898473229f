// The PDF source's records, checked against the host contract of
// QEVTypes.h on the sample document and on small PDFs written here. None of
// this needs the library's analyses.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "PdfFixture.h"
#include "common/Utf16.h"
#include "pdf/PdfSource.h"

namespace {

const std::string kSample = KOB_SAMPLE_PDF;

// Copies of what one GetPageObjects handed out.
struct PageDump {
    std::vector<FontInfo> fonts;
    std::vector<std::string> fontNames, fontNames2;
    std::vector<PhyText> texts;
    std::vector<PhyImage> images;
    std::vector<PhyPath> paths;
    std::vector<PathOP> ops;  // the one operation of each path record

    std::string Text() const
    {
        std::wstring s;
        for (const PhyText& t : texts)
            s.push_back(static_cast<wchar_t>(t.wcUnicode));
        return kobhost::Utf16ToUtf8(s.c_str());
    }
};

PageDump Dump(CPdfDocumentSource& source, int nPage)
{
    PageDump d;
    QEVFontList* pFonts = nullptr;
    QEVTextList* pTexts = nullptr;
    QEVImageList* pImages = nullptr;
    QEVPathList* pPaths = nullptr;
    EXPECT_EQ(0, source.GetPageObjects(nPage, &pFonts, &pTexts, &pImages, &pPaths));
    for (; pFonts; pFonts = pFonts->pNext) {
        d.fonts.push_back(*pFonts->pData);
        d.fontNames.push_back(kobhost::Utf16ToUtf8(pFonts->pData->Name));
        d.fontNames2.push_back(kobhost::Utf16ToUtf8(pFonts->pData->Name2));
    }
    for (; pTexts; pTexts = pTexts->pNext)
        d.texts.push_back(*pTexts->pData);
    for (; pImages; pImages = pImages->pNext)
        d.images.push_back(*pImages->pData);
    for (; pPaths; pPaths = pPaths->pNext) {
        d.paths.push_back(*pPaths->pData);
        EXPECT_NE(nullptr, pPaths->pData->Ops);
        EXPECT_EQ(nullptr, pPaths->pData->Ops ? pPaths->pData->Ops->next : nullptr);
        d.ops.push_back(pPaths->pData->Ops ? *pPaths->pData->Ops : PathOP());
    }
    source.ReleasePageObjects();
    return d;
}

// A fixture document opened as a source.
struct FixtureDoc {
    CTempFolder folder;
    CPdfDocumentSource source;
    explicit FixtureDoc(const std::string& strPdf)
    {
        const std::string strPath = folder.File("fixture.pdf");
        EXPECT_TRUE(WriteFileBytes(strPath, strPdf));
        std::string strMessage;
        EXPECT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(strPath, &strMessage)) << strMessage;
    }
};

bool Valid(const QEVRect& r)
{
    return std::fabs(r.right - r.left) > 1e-6 && std::fabs(r.top - r.bottom) > 1e-6 && r.left <= r.right &&
           r.bottom <= r.top;
}

void ExpectRect(const QEVRect& r, double l, double t, double rt, double b, double eps = 1e-3)
{
    EXPECT_NEAR(l, r.left, eps);
    EXPECT_NEAR(t, r.top, eps);
    EXPECT_NEAR(rt, r.right, eps);
    EXPECT_NEAR(b, r.bottom, eps);
}

// ---------------------------------------------------------------------------
// The sample
// ---------------------------------------------------------------------------

TEST(PdfSource, SamplePagesAndBoxes)
{
    CPdfDocumentSource source;
    std::string strMessage;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(kSample, &strMessage)) << strMessage;
    EXPECT_EQ(4, source.GetPageCount());
    QEVRect box;
    ASSERT_TRUE(source.GetPageBox(2, &box));
    ExpectRect(box, 0, 842, 595, 0);
    EXPECT_FALSE(source.GetPageBox(0, &box));
    EXPECT_FALSE(source.GetPageBox(5, &box));
    QEVFontList* f;
    QEVTextList* t;
    QEVImageList* i;
    QEVPathList* p;
    EXPECT_NE(0, source.GetPageObjects(5, &f, &t, &i, &p));
    EXPECT_EQ(nullptr, t);
}

TEST(PdfSource, SampleGlyphRecordsKeepTheContract)
{
    CPdfDocumentSource source;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(kSample, nullptr));
    std::map<std::string, int> idOfName;
    for (int nPage = 1; nPage <= 4; ++nPage) {
        SCOPED_TRACE("page " + std::to_string(nPage));
        QEVRect pageBox;
        ASSERT_TRUE(source.GetPageBox(nPage, &pageBox));
        const PageDump d = Dump(source, nPage);
        ASSERT_FALSE(d.texts.empty());

        // One font record per font, ids stable across pages.
        std::set<int> listed;
        for (size_t k = 0; k < d.fonts.size(); ++k) {
            EXPECT_TRUE(listed.insert(d.fonts[k].FontID).second) << "font listed twice";
            auto it = idOfName.emplace(d.fontNames[k], d.fonts[k].FontID).first;
            EXPECT_EQ(it->second, d.fonts[k].FontID) << d.fontNames[k];
        }

        int nSeq = 0;
        std::map<int, int> lastOffset;  // by text object
        for (const PhyText& t : d.texts) {
            EXPECT_EQ(1u, listed.count(t.FontID)) << "glyph of a font not listed";
            // Every glyph of the sample is an ordinary one: a box with height
            // that holds its baseline, inside the page.
            ASSERT_TRUE(Valid(t.BBox));
            EXPECT_EQ(nSeq++, t.Seq);
            EXPECT_LT(t.BBox.bottom, t.BaseLine);
            EXPECT_GT(t.BBox.top, t.BaseLine);
            EXPECT_NEAR(t.XPos, t.BBox.left, 1e-6);
            EXPECT_GE(t.BBox.left, pageBox.left);
            EXPECT_LE(t.BBox.right, pageBox.right);
            EXPECT_GT(t.FontSize, 4.0);
            EXPECT_NEAR(t.FontSize, t.FontSize2, 1e-9);
            // Offsets count the glyphs of their text object from 0; the
            // records of one glyph share its offset.
            auto it = lastOffset.find(t.ObjIndex);
            if (it == lastOffset.end())
                EXPECT_EQ(0, t.Offset);
            else
                EXPECT_TRUE(t.Offset == it->second || t.Offset == it->second + 1) << t.Offset;
            lastOffset[t.ObjIndex] = t.Offset;
            // Nothing clips the sample's text: both clip boxes are the
            // glyph's own box.
            ExpectRect(t.ClipBox, t.BBox.left, t.BBox.top, t.BBox.right, t.BBox.bottom, 1e-9);
            ExpectRect(t.LeafClipBox, t.BBox.left, t.BBox.top, t.BBox.right, t.BBox.bottom, 1e-9);
        }
    }
    EXPECT_EQ(1u, idOfName.count("Times-Roman"));
    EXPECT_EQ(1u, idOfName.count("Times-Bold"));
}

TEST(PdfSource, SampleTextIsInTheGlyphs)
{
    CPdfDocumentSource source;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(kSample, nullptr));
    EXPECT_NE(std::string::npos, Dump(source, 1).Text().find("Reading a Page the Way People Do"));
    const std::string strPage2 = Dump(source, 2).Text();
    EXPECT_NE(std::string::npos, strPage2.find("Introduction"));
    EXPECT_NE(std::string::npos, strPage2.find("The right column continues the text of the"));
}

TEST(PdfSource, SameObjectsForTheSamePage)
{
    CPdfDocumentSource source;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(kSample, nullptr));
    QEVFontList* f1;
    QEVTextList* t1;
    QEVImageList* i1;
    QEVPathList* p1;
    ASSERT_EQ(0, source.GetPageObjects(3, &f1, &t1, &i1, &p1));
    const PhyText first = *t1->pData;
    source.ReleasePageObjects();
    const PageDump a = Dump(source, 3);
    Dump(source, 1);  // another page in between rebuilds page 3 from the file
    const PageDump b = Dump(source, 3);
    ASSERT_EQ(a.texts.size(), b.texts.size());
    ASSERT_EQ(a.paths.size(), b.paths.size());
    EXPECT_EQ(first.Seq, a.texts[0].Seq);
    for (size_t k = 0; k < a.texts.size(); ++k) {
        EXPECT_EQ(a.texts[k].wcUnicode, b.texts[k].wcUnicode);
        EXPECT_EQ(a.texts[k].FontID, b.texts[k].FontID);
        EXPECT_EQ(a.texts[k].BBox.left, b.texts[k].BBox.left);
        EXPECT_EQ(a.texts[k].BBox.top, b.texts[k].BBox.top);
    }
    for (size_t k = 0; k < a.paths.size(); ++k) {
        EXPECT_EQ(a.paths[k].ObjIndex, b.paths[k].ObjIndex);
        EXPECT_EQ(a.ops[k].OpType, b.ops[k].OpType);
        EXPECT_EQ(a.paths[k].BBox.left, b.paths[k].BBox.left);
    }
}

TEST(PdfSource, SampleTableRulesAndFigureBoxes)
{
    CPdfDocumentSource source;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(kSample, nullptr));
    const PageDump d = Dump(source, 3);
    int nRules = 0, nRects = 0;
    for (size_t k = 0; k < d.paths.size(); ++k) {
        const PhyPath& p = d.paths[k];
        // A path's records run from Offset 0 and a move is followed by what
        // it starts, with the same box.
        if (k == 0 || d.paths[k - 1].ObjIndex != p.ObjIndex)
            EXPECT_EQ(0, p.Offset);
        else
            EXPECT_EQ(d.paths[k - 1].Offset + 1, p.Offset);
        if (d.ops[k].OpType == PATHOP_MOVE) {
            ASSERT_LT(k + 1, d.paths.size());
            EXPECT_EQ(p.ObjIndex, d.paths[k + 1].ObjIndex);
            EXPECT_EQ(p.BBox.left, d.paths[k + 1].BBox.left);
            EXPECT_EQ(p.BBox.top, d.paths[k + 1].BBox.top);
        }
        // The table's rules: stroked lines 0.4 wide, longer than 50 points.
        if (d.ops[k].OpType == PATHOP_LINE && p.EndType == PATHEND_STROKE &&
            std::fabs(p.BBox.right - p.BBox.left) + std::fabs(p.BBox.top - p.BBox.bottom) > 50) {
            ++nRules;
            EXPECT_NEAR(0.4, p.Width, 1e-9);
            EXPECT_EQ(0xFF000000u, p.StrokeColor);
            EXPECT_EQ(1.0, p.StrokeOpacity);
            EXPECT_EQ(0.0, p.FillOpacity);
        }
        // The figure's four boxes: one rectangle record each.
        if (d.ops[k].OpType == PATHOP_RECT) {
            ++nRects;
            EXPECT_NEAR(54.0, d.ops[k].Operand2, 1e-6);
            EXPECT_NEAR(36.0, d.ops[k].Operand3, 1e-6);
            ExpectRect(p.BBox, d.ops[k].Operand0, d.ops[k].Operand1 + 36.0, d.ops[k].Operand0 + 54.0,
                       d.ops[k].Operand1);
        }
    }
    EXPECT_EQ(8, nRules);  // the frame, the line under the heads, three column rules
    EXPECT_EQ(4, nRects);
}

// ---------------------------------------------------------------------------
// Fixtures written here
// ---------------------------------------------------------------------------

TEST(PdfSource, LigatureSplitsItsBoxAndUnmappedCodeIsKept)
{
    FixtureDoc doc(OnePagePdf("BT /F1 10 Tf 72 700 Td (AB) Tj <01> Tj (Z) Tj ET", FontResources()));
    const PageDump d = Dump(doc.source, 1);
    ASSERT_EQ(1u, d.fonts.size());
    EXPECT_EQ("ABCDEF+Helvetica", d.fontNames[0]);
    EXPECT_EQ("Helvetica", d.fontNames2[0]);
    EXPECT_EQ(32u, d.fonts[0].Word1 & 32u);  // the nonsymbolic flag of the descriptor
    ASSERT_EQ(6u, d.texts.size());
    EXPECT_EQ("ABffiZ", d.Text());
    // Code 90 names a glyph no Unicode table knows: the raw code stays.
    EXPECT_EQ(90, d.texts[5].wcUnicode);
    // 500 units at 10 points: 5 points a glyph; the ligature's three records
    // share its glyph and split its advance.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(k, d.texts[k].Seq);
        EXPECT_EQ(d.texts[0].ObjIndex, d.texts[k].ObjIndex);
        EXPECT_NEAR(707.5, d.texts[k].BBox.top, 1e-6);
        EXPECT_NEAR(697.5, d.texts[k].BBox.bottom, 1e-6);
        EXPECT_NEAR(700.0, d.texts[k].BaseLine, 1e-6);
        EXPECT_NEAR(10.0, d.texts[k].FontSize, 1e-9);
    }
    const int kOffsets[6] = {0, 1, 2, 2, 2, 3};
    const double kLefts[6] = {72, 77, 82, 82 + 5.0 / 3, 82 + 10.0 / 3, 87};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(kOffsets[k], d.texts[k].Offset) << k;
        EXPECT_NEAR(kLefts[k], d.texts[k].BBox.left, 1e-6) << k;
    }
    EXPECT_NEAR(87.0, d.texts[4].BBox.right, 1e-6);
}

// A subclass sees every glyph record once, as its page is read, with the
// fill colour of its glyph in RGB whatever space the page set it in.
class CPaintRecorder : public CPdfDocumentSource {
public:
    struct Seen {
        int nPage, nObj, nOffset;
        uint16_t nCode;
        double r, g, b;
    };
    std::vector<Seen> seen;

protected:
    void OnGlyph(int nPage, const PhyText& glyph, const PdfGlyphPaint& paint) override
    {
        seen.push_back({nPage, glyph.ObjIndex, glyph.Offset, glyph.wcUnicode, paint.dFill[0], paint.dFill[1],
                        paint.dFill[2]});
    }
};

TEST(PdfSource, GlyphsAreToldWithTheirFillColour)
{
    CTempFolder folder;
    const std::string strPath = folder.File("paint.pdf");
    ASSERT_TRUE(WriteFileBytes(strPath, OnePagePdf("BT /F1 10 Tf 72 700 Td (A) Tj 0 0 0.004 rg (B) Tj "
                                                   "0 0.004 0 rg <01> Tj 0.5 g (Z) Tj ET "
                                                   "BT 1 0 0 rg /F1 10 Tf 72 680 Td (A) Tj ET",
                                                   FontResources())));
    CPaintRecorder source;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(strPath, nullptr));
    Dump(source, 1);
    Dump(source, 1);    // handed out again: not read again
    struct Want {
        int nObj, nOffset;
        char c;
        double r, g, b;
    };
    // The ligature's three records share its glyph's offset and paint.
    const Want kWant[] = {{0, 0, 'A', 0, 0, 0},     {0, 1, 'B', 0, 0, 0.004}, {0, 2, 'f', 0, 0.004, 0},
                          {0, 2, 'f', 0, 0.004, 0}, {0, 2, 'i', 0, 0.004, 0}, {0, 3, 90, 0.5, 0.5, 0.5},
                          {1, 0, 'A', 1, 0, 0}};
    ASSERT_EQ(sizeof kWant / sizeof kWant[0], source.seen.size());
    for (size_t k = 0; k < source.seen.size(); ++k) {
        SCOPED_TRACE(k);
        const CPaintRecorder::Seen& s = source.seen[k];
        EXPECT_EQ(1, s.nPage);
        EXPECT_EQ(kWant[k].nObj, s.nObj);
        EXPECT_EQ(kWant[k].nOffset, s.nOffset);
        EXPECT_EQ(kWant[k].c, s.nCode);
        // poppler keeps colour components in 16-bit fixed point.
        EXPECT_NEAR(kWant[k].r, s.r, 1e-4);
        EXPECT_NEAR(kWant[k].g, s.g, 1e-4);
        EXPECT_NEAR(kWant[k].b, s.b, 1e-4);
    }
}

TEST(PdfSource, HorizontalScalingWidensTheSecondSize)
{
    FixtureDoc doc(OnePagePdf("BT /F1 10 Tf 50 Tz 72 700 Td (A) Tj ET", FontResources()));
    const PageDump d = Dump(doc.source, 1);
    ASSERT_EQ(1u, d.texts.size());
    EXPECT_NEAR(10.0, d.texts[0].FontSize, 1e-9);
    EXPECT_NEAR(5.0, d.texts[0].FontSize2, 1e-9);
    EXPECT_NEAR(2.5, d.texts[0].BBox.right - d.texts[0].BBox.left, 1e-6);
}

// Vertical writing: glyphs hang from the current point, half an em to either
// side of the centre line, and advance downward.
TEST(PdfSource, VerticalWritingHangsFromTheCentreLine)
{
    const std::string strResources =
        "<< /Font << /F2 << /Type /Font /Subtype /Type0 /BaseFont /TestCJK /Encoding /Identity-V "
        "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /TestCJK "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 "
        "/FontDescriptor << /Type /FontDescriptor /FontName /TestCJK /Flags 4 /FontBBox [0 -120 1000 880] "
        "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> >>] >> >> >>";
    FixtureDoc doc(OnePagePdf("BT /F2 10 Tf 100 700 Td <00410042> Tj ET", strResources));
    const PageDump d = Dump(doc.source, 1);
    ASSERT_EQ(2u, d.texts.size());
    ExpectRect(d.texts[0].BBox, 95, 700, 105, 690);
    ExpectRect(d.texts[1].BBox, 95, 690, 105, 680);
    EXPECT_NEAR(100.0, d.texts[0].BaseLine, 1e-6);
    EXPECT_NEAR(10.0, d.texts[0].FontSize2, 1e-9);
    EXPECT_EQ(0x41, d.texts[0].wcUnicode);  // no Unicode: the character code
}

TEST(PdfSource, ClipGivesTheGlyphsVisiblePart)
{
    FixtureDoc doc(
        OnePagePdf("q 72 690 8 20 re W n BT /F1 10 Tf 72 700 Td (AB) Tj ET Q BT /F1 10 Tf 72 600 Td (A) Tj ET",
                   FontResources()));
    const PageDump d = Dump(doc.source, 1);
    ASSERT_EQ(3u, d.texts.size());
    ExpectRect(d.texts[0].ClipBox, 72, 707.5, 77, 697.5);
    ExpectRect(d.texts[0].LeafClipBox, 72, 707.5, 77, 697.5);
    ExpectRect(d.texts[1].ClipBox, 77, 707.5, 80, 697.5);
    ExpectRect(d.texts[1].LeafClipBox, 77, 707.5, 80, 697.5);
    ExpectRect(d.texts[1].BBox, 77, 707.5, 82, 697.5);
    // After the restore nothing clips the glyph.
    const QEVRect& box = d.texts[2].BBox;
    ExpectRect(d.texts[2].ClipBox, box.left, box.top, box.right, box.bottom);
}

// The letters of one word touch on their clip boxes, where the formula
// analysis joins them into one identifier.
TEST(PdfSource, LettersOfOneWordTouchOnTheirClipBoxes)
{
    FixtureDoc doc(OnePagePdf("BT /F1 10 Tf 72 700 Td (ab) Tj ET", FontResources()));
    const PageDump d = Dump(doc.source, 1);
    ASSERT_EQ(2u, d.texts.size());
    EXPECT_NEAR(d.texts[0].ClipBox.right, d.texts[1].ClipBox.left, 1e-9);
    EXPECT_LT(d.texts[0].ClipBox.left, d.texts[0].ClipBox.right);
    EXPECT_LT(d.texts[1].ClipBox.left, d.texts[1].ClipBox.right);
}

TEST(PdfSource, PathOperationsAndPaint)
{
    const std::string strContent =
        "1 0 0 rg 0 0 1 RG 2 w\n"
        "10 10 100 50 re f\n"
        "200 100 m 300 100 l S\n"
        "/GS1 gs 50 200 m 50 300 100 300 100 200 c B\n"
        "300 300 m 400 300 l 350 400 l h S\n"
        "q 100 0 0 50 10 400 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x10\x20\x30\x40 EI Q\n"
        "BT /F1 10 Tf 10 600 Td (A) Tj ET\n";
    FixtureDoc doc(OnePagePdf(strContent, FontResources("/ExtGState << /GS1 << /ca 0.5 /CA 1 >> >>")));
    const PageDump d = Dump(doc.source, 1);
    ASSERT_EQ(9u, d.paths.size());
    const int kTypes[9] = {PATHOP_RECT, PATHOP_MOVE, PATHOP_LINE,  PATHOP_MOVE, PATHOP_CURVE,
                           PATHOP_MOVE, PATHOP_LINE, PATHOP_LINE, PATHOP_CLOSE};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(kTypes[k], d.ops[k].OpType) << k;

    // re f: one rectangle, filled red, no stroke.
    EXPECT_EQ(PATHEND_FILL, d.paths[0].EndType);
    EXPECT_EQ(0.0, d.paths[0].Width);
    EXPECT_EQ(0xFFFF0000u, d.paths[0].FillColor);
    EXPECT_EQ(0u, d.paths[0].StrokeColor);
    EXPECT_EQ(0.0, d.paths[0].StrokeOpacity);
    ExpectRect(d.paths[0].BBox, 10, 60, 110, 10);
    EXPECT_EQ(10.0, d.ops[0].Operand0);
    EXPECT_EQ(50.0, d.ops[0].Operand3);

    // m l S: the move takes the line's box; both records are one path.
    EXPECT_EQ(PATHEND_STROKE, d.paths[1].EndType);
    EXPECT_EQ(2.0, d.paths[1].Width);
    EXPECT_EQ(0xFF0000FFu, d.paths[1].StrokeColor);
    EXPECT_EQ(d.paths[1].ObjIndex, d.paths[2].ObjIndex);
    EXPECT_EQ(0, d.paths[1].Offset);
    EXPECT_EQ(1, d.paths[2].Offset);
    ExpectRect(d.paths[1].BBox, 200, 100, 300, 100);
    ExpectRect(d.paths[2].BBox, 200, 100, 300, 100);
    EXPECT_EQ(300.0, d.ops[2].Operand0);

    // B: filled at half opacity and stroked, one set of records; the curve's
    // box is its tight extent (it peaks at 275, not at its control points).
    EXPECT_EQ(PATHEND_FILLSTROKE, d.paths[3].EndType);
    EXPECT_EQ(PATHEND_FILLSTROKE, d.paths[4].EndType);
    EXPECT_EQ(0.5, d.paths[4].FillOpacity);
    EXPECT_EQ(0x80FF0000u, d.paths[4].FillColor);
    EXPECT_EQ(0xFF0000FFu, d.paths[4].StrokeColor);
    EXPECT_EQ(2.0, d.paths[4].Width);
    ExpectRect(d.paths[4].BBox, 50, 275, 100, 200);
    EXPECT_EQ(100.0, d.ops[4].Operand0);  // the end point first
    EXPECT_EQ(200.0, d.ops[4].Operand1);
    EXPECT_EQ(50.0, d.ops[4].Operand2);   // then the control points
    EXPECT_EQ(300.0, d.ops[4].Operand3);

    // A closed triangle: the closing line back to the start.
    EXPECT_EQ(300.0, d.ops[8].Operand0);
    EXPECT_EQ(300.0, d.ops[8].Operand1);
    ExpectRect(d.paths[8].BBox, 300, 400, 350, 300);

    // The inline image is the unit square under its transform, and the text
    // after it is still read.
    ASSERT_EQ(1u, d.images.size());
    ExpectRect(d.images[0].BBox, 10, 450, 110, 400);
    ASSERT_EQ(1u, d.texts.size());
    EXPECT_EQ('A', d.texts[0].wcUnicode);

    // Text objects, paths and images are numbered together in drawing order.
    std::set<int> ids = {d.paths[0].ObjIndex, d.paths[1].ObjIndex, d.paths[3].ObjIndex, d.paths[5].ObjIndex,
                         d.images[0].ObjIndex, d.texts[0].ObjIndex};
    EXPECT_EQ(6u, ids.size());
}

TEST(PdfSource, CropBoxAndRotationMakeThePage)
{
    {
        FixtureDoc doc(OnePagePdf("BT /F1 10 Tf 110 150 Td (A) Tj ET", FontResources(),
                                  "/MediaBox [0 0 300 300] /CropBox [100 100 250 200]"));
        QEVRect box;
        ASSERT_TRUE(doc.source.GetPageBox(1, &box));
        ExpectRect(box, 0, 100, 150, 0);
        const PageDump d = Dump(doc.source, 1);
        ASSERT_EQ(1u, d.texts.size());
        EXPECT_NEAR(10.0, d.texts[0].XPos, 1e-6);
        EXPECT_NEAR(50.0, d.texts[0].YPos, 1e-6);
    }
    {
        FixtureDoc doc(OnePagePdf("BT /F1 10 Tf 20 50 Td (A) Tj ET", FontResources(),
                                  "/MediaBox [0 0 200 100] /Rotate 90"));
        QEVRect box;
        ASSERT_TRUE(doc.source.GetPageBox(1, &box));
        ExpectRect(box, 0, 200, 100, 0);
        const PageDump d = Dump(doc.source, 1);
        ASSERT_EQ(1u, d.texts.size());
        // Turned a quarter clockwise: user (20, 50) is shown at (50, 180),
        // the glyph advances downward and its ascent points right.
        EXPECT_NEAR(50.0, d.texts[0].XPos, 1e-6);
        EXPECT_NEAR(180.0, d.texts[0].YPos, 1e-6);
        ExpectRect(d.texts[0].BBox, 47.5, 180, 57.5, 175);
    }
}

// A printer's slug line outside the crop box (inside the media box) and a
// glyph left of the page give no records; a glyph that reaches over the
// right edge is partly shown and stays.
TEST(PdfSource, GlyphsOffThePageGiveNoRecords)
{
    FixtureDoc doc(OnePagePdf("BT /F1 10 Tf 72 810 Td (AB) Tj ET BT /F1 10 Tf -20 700 Td (A) Tj ET "
                              "BT /F1 10 Tf 72 700 Td (A) Tj 537 0 Td (B) Tj ET",
                              FontResources(), "/MediaBox [0 0 612 842] /CropBox [0 0 612 792]"));
    const PageDump d = Dump(doc.source, 1);
    ASSERT_EQ(2u, d.texts.size());
    EXPECT_EQ("AB", d.Text());
    EXPECT_EQ(0, d.texts[0].Seq);
    EXPECT_EQ(1, d.texts[1].Seq);
    ExpectRect(d.texts[1].BBox, 609, 707.5, 614, 697.5);
}

// A CID font that is not embedded maps its codes through poppler-data's
// CMap (UCS-2 codes to CIDs of Adobe-GB1) and the collection's Unicode
// table; without them the glyphs would be lost or wrong.
TEST(PdfSource, NonEmbeddedCjkFontMapsThroughPopplerData)
{
    FixtureDoc doc(OnePagePdf("BT /F2 10 Tf 72 700 Td <4E2D6587> Tj ET", CjkFontResources("UniGB-UCS2-H", "GB1")));
    const PageDump d = Dump(doc.source, 1);
    ASSERT_EQ(2u, d.texts.size());
    EXPECT_EQ(0x4E2D, d.texts[0].wcUnicode);
    EXPECT_EQ(0x6587, d.texts[1].wcUnicode);
    ExpectRect(d.texts[0].BBox, 72, 708.8, 82, 698.8);
    ExpectRect(d.texts[1].BBox, 82, 708.8, 92, 698.8);
    EXPECT_TRUE(doc.source.GetMissingData().empty());
}

// What poppler says it lacks to map text is kept, each message once: the
// second page loads the font again and poppler says the same again.
TEST(PdfSource, MissingCMapIsReportedOnce)
{
    const std::string strContent = "BT /F2 10 Tf 72 700 Td <4E2D6587> Tj ET";
    const std::string strResources = CjkFontResources("KobMissing-H", "GB1");
    CTempFolder folder;
    const std::string strPath = folder.File("cjk.pdf");
    ASSERT_TRUE(WriteFileBytes(strPath, PagesPdf({{strContent, strResources}, {strContent, strResources}})));
    CPdfDocumentSource source;
    ASSERT_EQ(CPdfDocumentSource::OPEN_OK, source.Open(strPath, nullptr));
    Dump(source, 1);
    const std::vector<std::string> expected = {
        "Couldn't find 'KobMissing-H' CMap file for 'Adobe-GB1' collection",
        "Unknown CMap 'KobMissing-H' for character collection 'Adobe-GB1'"};
    EXPECT_EQ(expected, source.GetMissingData());
    Dump(source, 2);
    EXPECT_EQ(expected, source.GetMissingData());
}

// ---------------------------------------------------------------------------
// Files that are not good PDFs
// ---------------------------------------------------------------------------

TEST(PdfSource, BadFilesAreRefusedWithTheirReason)
{
    CTempFolder folder;
    const std::string strSample = ReadFileBytes(kSample);
    ASSERT_GT(strSample.size(), 1000u);
    const std::string strGood = OnePagePdf("BT /F1 10 Tf 72 700 Td (A) Tj ET", FontResources());
    const std::string strEncrypt =
        "/Encrypt << /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, '1') + "> /U <" +
        std::string(64, '2') + "> >> /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]";
    struct Case {
        const char* szName;
        std::string strBytes;   // the file's content; null name: no file at all
        CPdfDocumentSource::OpenError nExpected;
        const char* szMessage;
    };
    const std::vector<Case> cases = {
        {"missing", std::string(), CPdfDocumentSource::OPEN_NOTFOUND, "cannot open the file"},
        {"empty", "", CPdfDocumentSource::OPEN_NOTPDF, "not a PDF file"},
        {"text", "This is a plain text file.\n", CPdfDocumentSource::OPEN_NOTPDF, "not a PDF file"},
        {"truncated", strSample.substr(0, strSample.size() / 2), CPdfDocumentSource::OPEN_TRUNCATED, "truncated"},
        {"encrypted", OnePagePdf("", FontResources(), "", strEncrypt), CPdfDocumentSource::OPEN_ENCRYPTED,
         "password"},
        {"damaged", "%PDF-1.4\n1 0 obj garbage\n%%EOF\n", CPdfDocumentSource::OPEN_DAMAGED, "damaged"},
        {"good", strGood, CPdfDocumentSource::OPEN_OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string strPath = folder.File(std::string(c.szName) + ".pdf");
        if (std::string(c.szName) != "missing") {
            ASSERT_TRUE(WriteFileBytes(strPath, c.strBytes));
        }
        CPdfDocumentSource source;
        std::string strMessage;
        EXPECT_EQ(c.nExpected, source.Open(strPath, &strMessage));
        EXPECT_NE(std::string::npos, strMessage.find(c.szMessage)) << strMessage;
        EXPECT_EQ(c.nExpected == CPdfDocumentSource::OPEN_OK ? 1 : 0, source.GetPageCount());
    }
    CPdfDocumentSource source;
    std::string strMessage;
    EXPECT_EQ(CPdfDocumentSource::OPEN_NOTFOUND, source.Open(folder.Path(), &strMessage));
    EXPECT_EQ("not a file", strMessage);
}

// ---------------------------------------------------------------------------
// The outline
// ---------------------------------------------------------------------------

typedef std::vector<std::tuple<std::string, int, int> > OutlineRows;   // title, level, page

OutlineRows Outline(CPdfDocumentSource& source)
{
    OutlineRows rows;
    for (const PdfOutlineItem& item : source.GetOutline())
        rows.emplace_back(kobhost::Utf16ToUtf8(item.strTitle.c_str()), item.nLevel, item.nPage);
    return rows;
}

// Three pages and an outline whose items lead to them directly, by a name
// of the name tree, by a name of the old destination dictionary (the file
// has both), by a URI (no page) and by a name nobody defines (no page).
std::string OutlinePdf()
{
    CPdfBuilder pdf;
    const int nCatalog =
        pdf.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /Names << /Dests 12 0 R >> /Dests 13 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    for (int i = 0; i < 3; ++i)
        pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    pdf.Add("<< /Type /Outlines /First 7 0 R /Last 10 0 R /Count 5 >>");                          // 6
    pdf.Add("<< /Title (Chapter One) /Parent 6 0 R /Next 8 0 R /First 11 0 R /Last 11 0 R /Count 1 "
            "/Dest [4 0 R /XYZ 0 792 0] >>");                                                       // 7
    pdf.Add("<< /Title (Chapter Two) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /A << /S /GoTo /D /two >> >>");
    pdf.Add("<< /Title (Web) /Parent 6 0 R /Prev 8 0 R /Next 10 0 R /A << /S /URI /URI (http://example.org) >> >>");
    pdf.Add("<< /Title <FEFF00C9006C00E8007600650020D83DDE00> /Parent 6 0 R /Prev 9 0 R /Dest /missing >>");  // 10
    pdf.Add("<< /Title (Section) /Parent 7 0 R /Dest (sec) >>");                                     // 11
    pdf.Add("<< /Names [(sec) [5 0 R /Fit]] >>");                                                   // 12
    pdf.Add("<< /two [5 0 R /Fit] >>");                                                              // 13
    return pdf.Build(nCatalog);
}

TEST(PdfSource, OutlineWithLevelsAndResolvedDestinations)
{
    FixtureDoc doc(OutlinePdf());
    const OutlineRows expected = {
        {"Chapter One", 1, 2}, {"Section", 2, 3}, {"Chapter Two", 1, 3}, {"Web", 1, 0},
        {"\xC3\x89l\xC3\xA8ve \xF0\x9F\x98\x80", 1, 0},
    };
    EXPECT_EQ(Outline(doc.source), expected);
    // Asked again, the same.
    EXPECT_EQ(Outline(doc.source), expected);

    FixtureDoc none(OnePagePdf("", FontResources()));
    EXPECT_TRUE(none.source.GetOutline().empty());
    CPdfDocumentSource closed;
    EXPECT_TRUE(closed.GetOutline().empty());
}

TEST(PdfSource, OutlineLoopsEnd)
{
    // The first item's child list leads back to the item itself.
    CPdfBuilder pdf;
    const int nCatalog = pdf.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    pdf.Add("<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>");
    pdf.Add("<< /Title (A) /Parent 4 0 R /Next 6 0 R /First 5 0 R /Last 5 0 R /Count 1 /Dest [3 0 R /Fit] >>");
    pdf.Add("<< /Title (B) /Parent 4 0 R /Prev 5 0 R /Next 5 0 R /Dest [3 0 R /Fit] >>");
    FixtureDoc doc(pdf.Build(nCatalog));
    const OutlineRows rows = Outline(doc.source);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), std::make_tuple(std::string("A"), 1, 1));
    EXPECT_LE(rows.size(), 2u);
}

}  // namespace
