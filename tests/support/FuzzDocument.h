// The documents of the source fuzz target: a compact byte format that
// decodes into one or two pages of source records with every field free,
// a document source that hands them out, and the encoder that writes seed
// inputs from ordinary test pages.
//
// Every input decodes to some document: a value that runs past the end of
// the input reads as zero and a list stops where the input ends, so the
// fuzzer never wastes an input on a format error.
//
//   document := flags:u8 [count:int if flags & F_PAGECOUNT, at most kFuzzMaxPageCount]
//               [direction:int if flags & F_DEFAULTDIRECTION] page [page if flags & F_TWOPAGES]
//               [edit edit if flags & F_HOSTEDITS]
//   page     := pflags:u8 box:rect [code:int if pflags & P_OBJECTSFAIL]
//               n:u8 font{n}  n:u16 glyph{n}  n:u8 image{n}  n:u8 path{n}
//   font     := id:int name:str name2:str word1:u32 word2:u32
//   glyph    := kind:u8 (kind & G_COMPACT ? compact : full) [run if kind & G_RUN]
//   full     := ObjIndex:int Offset:int Seq:int code:u16 XPos YPos BaseLine
//               BBox:rect ClipBox:rect LeafClipBox:rect FontID:int FontSize FontSize2
//   compact  := code:u16 BBox:rect FontID:int   (origin on the box's bottom left,
//               leaf clip the box, size the box height, Seq counted)
//   run      := count:u8 dx dy   (count more copies, each moved by (dx, dy),
//               Offset and Seq one further)
//   image    := ObjIndex:int BBox:rect ClipBox:rect
//   path     := ObjIndex:int Offset:int n:u8 op{n} BBox:rect ClipBox:rect EndType:int
//               Width FillColor:u32 StrokeColor:u32 FillOpacity StrokeOpacity
//   op       := OpType:int Operand0..Operand6
//   edit     := page:int direction:int box:rect   (SetReadDirection, SetTypePageBox)
//   rect     := left top right bottom
//   str      := n:u8 (0xFF: a null string) u16{n}
//
// Numbers: a double is one byte b and more: b < 0xFE gives the 16-bit
// fixed-point value (b << 8 | next) / 16 - 256 (page coordinates from -256
// to 3808 in steps of 1/16); 0xFE a special value by the next byte (NaN,
// infinities, 1e308, the smallest normal and subnormal numbers, ...); 0xFF
// the next eight bytes as the raw bit pattern. An int is one byte b: b - 16
// for b < 0xF0, else the next four bytes raw or one of INT_MIN, INT_MAX.
#ifndef KOB_TESTS_FUZZDOCUMENT_H
#define KOB_TESTS_FUZZDOCUMENT_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "QEVDocumentSource.h"
#include "support/FakeSource.h"

// Document flags.
enum : uint8_t {
    F_TWOPAGES = 0x01,
    F_PAGELIMIT1 = 0x02,        // SetPagesInMemory(1): pages swap
    F_DEFAULTDIRECTION = 0x04,  // SetDefaultReadDirection(direction & 0xFF, direction & 0x100)
    F_PROGRESS = 0x08,          // AnalyzePage with a progress object
    F_ALLSWITCHES = 0x10,       // every switch of the strategy on
    F_HOSTEDITS = 0x20,         // SetReadDirection and SetTypePageBox after the analysis
    F_PAGECOUNT = 0x40,         // GetPageCount answers count, whatever the pages
};

// Page flags.
enum : uint8_t {
    P_NOPAGEBOX = 0x01,         // GetPageBox answers false
    P_OBJECTSFAIL = 0x02,       // GetPageObjects answers code (0 counts as 7)
};

// Glyph kinds.
enum : uint8_t {
    G_COMPACT = 0x01,
    G_RUN = 0x02,
};

// The most glyphs one page decodes to (runs included): enough for a dense
// page, few enough that every input is analysed well within a second.
const size_t kFuzzMaxGlyphs = 300;
// The most pages a document claims: the store keeps a slot per page, so a
// claim of two billion pages only measures the machine's memory.
const int kFuzzMaxPageCount = 1000;

struct FuzzFont {
    int id = 0;
    bool hasName = false;
    bool hasName2 = false;
    std::wstring name;
    std::wstring name2;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};

struct FuzzPath {
    PhyPath record = PhyPath();
    std::vector<PathOP> ops;
};

struct FuzzPage {
    uint8_t flags = 0;
    QEVRect box;
    int objectsCode = 0;
    std::vector<FuzzFont> fonts;
    std::vector<PhyText> texts;
    std::vector<PhyImage> images;
    std::vector<FuzzPath> paths;
};

struct FuzzEdit {
    int page = 0;
    int direction = 0;
    QEVRect typePageBox;
};

struct FuzzDocument {
    uint8_t flags = 0;
    int pageCount = 0;          // when F_PAGECOUNT
    int defaultDirection = 0;   // when F_DEFAULTDIRECTION
    std::vector<FuzzPage> pages;
    std::vector<FuzzEdit> edits;
};

FuzzDocument DecodeFuzzDocument(const uint8_t* pData, size_t nSize);

// Writes the document in the input format; DecodeFuzzDocument gives it back
// (only full glyphs are written).
std::string EncodeFuzzDocument(const FuzzDocument& doc);

// The document as text, one line per record, for reading a crashing input.
std::string DescribeFuzzDocument(const FuzzDocument& doc);

// A fuzz page with the records a CFakeSource would hand out for the page.
FuzzPage FuzzPageFromFake(const FakePage& page);

// Hands out a decoded document's pages. The records are made once, so the
// two fetches of one page load see the same objects, as the contract asks.
// Checks the library's side of the contract: every successful fetch is
// released once, and nothing is fetched while a fetch is outstanding.
class CFuzzSource : public IQEVDocumentSource {
public:
    explicit CFuzzSource(const FuzzDocument& doc);
    CFuzzSource(const CFuzzSource&) = delete;
    CFuzzSource& operator=(const CFuzzSource&) = delete;

    int GetPageCount() override;
    bool GetPageBox(int nPage, QEVRect* pBox) override;
    int GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                       QEVImageList** ppImages, QEVPathList** ppPaths) override;
    void ReleasePageObjects() override;

    // The first broken rule of the contract seen, or empty.
    const std::string& GetFault() const { return m_strFault; }
    bool IsHolding() const { return m_bHolding; }

private:
    struct Lists {
        std::deque<FontInfo> fonts;
        std::deque<QEVFontList> fontNodes;
        std::deque<QEVTextList> textNodes;
        std::deque<QEVImageList> imageNodes;
        std::deque<QEVPathList> pathNodes;
        QEVFontList* pFonts = nullptr;
        QEVTextList* pTexts = nullptr;
        QEVImageList* pImages = nullptr;
        QEVPathList* pPaths = nullptr;
    };

    int m_nPageCount;
    std::vector<FuzzPage> m_pages;  // own copies: the records' pointers are ours
    std::vector<Lists> m_lists;
    bool m_bHolding = false;
    std::string m_strFault;
};

#endif
