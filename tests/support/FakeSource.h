// A document source for tests: pages given as small tables of glyphs, images
// and paths, with counters of the source calls and a way to make a chosen
// page fail.
#ifndef KOB_TESTS_FAKESOURCE_H
#define KOB_TESTS_FAKESOURCE_H

#include <deque>
#include <string>
#include <vector>

#include "QEVDocumentSource.h"

struct FakeGlyph {
    wchar_t code = L'x';
    QEVRect box;
    int font = 1;
    double size = 10.0;
    double size2 = 10.0;
    int objIndex = 0;
    int offset = -1;
    double baseLine = 0.0;
    QEVRect clip;               // ClipBox (empty unless set)
    QEVRect leafClip;           // LeafClipBox (empty unless set)
};

struct FakeImage {
    QEVRect box;
    QEVRect clip;
    int objIndex = 0;
};

struct FakePathOp {
    int type = 0;
    double operands[7] = {0, 0, 0, 0, 0, 0, 0};
};

struct FakePath {
    QEVRect box;
    QEVRect clip;
    int objIndex = 0;
    int offset = -1;
    int endType = 0;
    double width = 1.0;
    uint32_t fillColor = 0;
    uint32_t strokeColor = 0;
    double fillOpacity = 1.0;
    double strokeOpacity = 1.0;
    std::vector<FakePathOp> ops;
};

struct FakeFont {
    int id = 1;
    std::wstring name = L"Times";
    std::wstring name2;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};

struct FakePage {
    QEVRect pageBox{0, 792, 612, 0};
    bool hasPageBox = true;
    std::vector<FakeFont> fonts{FakeFont()};
    std::vector<FakeGlyph> glyphs;
    std::vector<FakeImage> images;
    std::vector<FakePath> paths;
};

// Lays out text art as glyphs: each character other than a blank becomes a
// glyph of width dCharWidth on its row, rows dLineHeight apart going down from
// the top-left corner (dLeft, dTop). Glyph heights are 0.8 of the line height.
std::vector<FakeGlyph> GlyphsFromText(const std::vector<std::wstring>& rows, double dLeft,
                                      double dTop, double dCharWidth = 6.0,
                                      double dLineHeight = 12.0, double dSize = 10.0);

// The glyphs mirrored across the diagonal (x and y exchanged): rows of
// text become columns.
std::vector<FakeGlyph> Transposed(std::vector<FakeGlyph> glyphs);

// Appends b to a.
void Append(std::vector<FakeGlyph>* pA, const std::vector<FakeGlyph>& b);

// A path of the one operation nOpType at (x, y), painted as nEndType (a
// PATHEND_ code) with the given width.
FakePath OneOpPath(int nOpType, double x, double y, int nEndType, double dWidth = 1.0);

// The character record a source hands over for the glyph, with its Seq.
PhyText MakeTextRecord(const FakeGlyph& g, int nSeq);

class CFakeSource : public IQEVDocumentSource {
public:
    CFakeSource() = default;
    explicit CFakeSource(std::vector<FakePage> pages) : m_pages(std::move(pages)) {}

    int GetPageCount() override { return m_nPageCountOverride ? m_nPageCountOverride : static_cast<int>(m_pages.size()); }
    bool GetPageBox(int nPage, QEVRect* pBox) override;
    int GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                       QEVImageList** ppImages, QEVPathList** ppPaths) override;
    void ReleasePageObjects() override;

    std::vector<FakePage>& Pages() { return m_pages; }
    // GetPageObjects of this page (1-based) answers 7; 0 = none.
    void FailObjectsOnPage(int nPage) { m_nFailPage = nPage; }
    // Answer this page count instead of the number of pages (0 = off).
    void OverridePageCount(int nCount) { m_nPageCountOverride = nCount; }

    int GetObjectsCalls() const { return m_nGetCalls; }
    int ReleaseCalls() const { return m_nReleaseCalls; }
    // Lists handed out and not yet released.
    int Outstanding() const { return m_nOutstanding; }

private:
    std::vector<FakePage> m_pages;
    int m_nFailPage = 0;
    int m_nPageCountOverride = 0;
    int m_nGetCalls = 0;
    int m_nReleaseCalls = 0;
    int m_nOutstanding = 0;

    // What the last GetPageObjects handed out.
    std::deque<FontInfo> m_fonts;
    std::deque<PhyText> m_texts;
    std::deque<PhyImage> m_images;
    std::deque<PhyPath> m_paths;
    std::deque<PathOP> m_ops;
    std::deque<QEVFontList> m_fontNodes;
    std::deque<QEVTextList> m_textNodes;
    std::deque<QEVImageList> m_imageNodes;
    std::deque<QEVPathList> m_pathNodes;
};

#endif
