// Basic types shared by the library and its hosts: rectangles, result codes,
// content type codes, page status bits and the records in which a document
// source hands over a page's content.
//
// Strings: every wide string (wchar_t) holds UTF-16 code units, one unit per
// wchar_t, also on platforms where wchar_t is 32 bits wide. A host converts
// its text to UTF-16 before handing it over.
//
// ABI: a few operations take or return standard-library objects
// (std::wstring, std::string, std::vector), so the host and libkob.so must be
// built against the same C++ standard library ABI (libstdc++ on Linux).
#ifndef KOB_QEVTYPES_H
#define KOB_QEVTYPES_H

#include <cfloat>
#include <cstdint>

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

// A rectangle in page units, y growing upward (top >= bottom when normalised).
// A default-constructed rectangle is the empty rectangle
// {DBL_MAX, 0, 0, DBL_MAX}: the value of a box that nothing has set, and
// the start of a union, which then yields the other rectangle wherever it
// lies (page coordinates may be negative).
struct QEVRect {
    double left;
    double top;
    double right;
    double bottom;

    QEVRect() : left(DBL_MAX), top(0.0), right(0.0), bottom(DBL_MAX) {}
    QEVRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
};

// A straight segment from (x1, y1) to (x2, y2).
struct QEVSegment {
    double x1;
    double y1;
    double x2;
    double y2;
};

// What swapping pages out of memory and back has cost since the document was
// opened: pages written to swap files and read back, and the wall-clock
// seconds it took.
struct QEVSwapStatistics {
    int nPagesWritten = 0;
    int nPagesRead = 0;
    double dSecondsWriting = 0.0;
    double dSecondsReading = 0.0;
};

// ---------------------------------------------------------------------------
// Result codes. 0 is success; no code is negative.
// ---------------------------------------------------------------------------
enum : int {
    QEV_OK = 0,
    QEV_E_FAIL = 1,            // bad state or nothing to work on
    QEV_E_INVALIDARG = 2,      // null argument, or page outside 1..page count
    QEV_E_OUTOFMEMORY = 4,     // an allocation failed (also: iterator exhausted)
    QEV_E_PAGEMISMATCH = 5,    // the result cache holds another page
    QEV_E_NODOCUMENT = 1000,   // no document is open
    QEV_E_SOURCE = 1001,       // the document source failed to give a page
    QEV_E_TEMPFILE = 1031,     // the swap folder or a swap file cannot be made
    QEV_E_SWAPDATA = 1032,     // a swap file lacks or damages a value it needs
    QEV_E_NOMAINFONT = 2000,   // the main-font analyzer is not configured
    QEV_E_NOPARAGROUP = 5000,  // the paragraph-group analyzer is not configured
    QEV_E_NOTOC = 6000,        // the table-of-contents analyzer is not configured
    QEV_E_STREAMNOTOPEN = 6001,
    QEV_E_STREAMNOTREADABLE = 6002,
    QEV_E_STREAMNOTWRITABLE = 6003,
    QEV_E_STREAMOPEN = 6006,
    QEV_E_STREAMMODE = 6009,
    QEV_E_NOTABLE = 7000,      // the table analyzer is not configured
};
// The XML reader's codes (9, 10, 12, 14, 15, 19 to 25, 29, 30) reach the host
// only from an operation that reads a swapped-out page back; they are listed
// with the reader.

// ---------------------------------------------------------------------------
// Content type codes: one bit per kind of page content; sets of them are the
// type masks of enumerators and iterators.
// ---------------------------------------------------------------------------
enum : uint32_t {
    CONTENT_CHAR = 0x1,
    CONTENT_IMAGE = 0x2,
    CONTENT_PATH = 0x4,
    CONTENT_TEXTLINE = 0x10,
    CONTENT_TOCENTRY = 0x20,
    CONTENT_TOCITEM = 0x40,
    CONTENT_CC = 0x80,
    CONTENT_COMPIMAGE = 0x100,
    CONTENT_TABLE = 0x200,
    CONTENT_PARA = 0x400,
    CONTENT_TEXTCAPTION = 0x800,
    CONTENT_PATHLINE = 0x1000,
    CONTENT_PATHNONLINE = 0x2000,
    CONTENT_FORMULA = 0x10000,
    CONTENT_FORMULAEM = 0x20000,
    CONTENT_BODY = 0x20000000,
    CONTENT_DECO = 0x40000000,
    CONTENT_ROOT = 0x80000000u,
};

// ---------------------------------------------------------------------------
// Page status bits: one bit per completed stage of a page.
// ---------------------------------------------------------------------------
enum : uint32_t {
    PAGESTATUS_READDIRECTION = 1,
    PAGESTATUS_TEXTSTRUCTURE = 2,
    PAGESTATUS_TYPEPAGEBOX = 4,
    PAGESTATUS_DECORATION = 8,
    PAGESTATUS_FIGURE = 16,
    PAGESTATUS_TABLE = 32,
    PAGESTATUS_LISTITEM = 64,
    PAGESTATUS_PARAGRAPH = 128,
    PAGESTATUS_PATH = 256,
    PAGESTATUS_FORMULA = 512,
};

// ReadDirection values: 0 and 1 horizontal, 2 and 3 vertical. PageType: 3 by
// default, 2 on a table-of-contents page.

// ---------------------------------------------------------------------------
// Source records: what a document source hands over for one page.
// ---------------------------------------------------------------------------
//
// The host contract. The analyses read these records as follows, and a source
// gives them in this form:
//
// Units. Page units are points (1/72 inch) with y growing upward; the page
// box (GetPageBox) is the page as a reader sees it, for a PDF its crop box
// with the page rotation applied. Every box is normalised (left <= right,
// bottom <= top).
//
// FontInfo. One per distinct font that the page's glyphs use; FontID is
// stable within the document (the same font has the same id on every page).
// Name is the font's name as the document gives it, a subset tag included
// ("ABCDEF+CMR10"): the formula glyph-name mapper looks glyph codes up by this
// name. Name2 is the name without a subset tag; the list-item analysis takes
// two fonts with the same Name2 for the same face. A PDF source puts the font
// descriptor's flags into Word1 and its own font-type number into Word2; both
// take part only in comparisons of whole font records.
//
// PhyText. One record per UTF-16 code unit of a glyph's text: a glyph whose
// text has several units (a ligature such as "ffi", a character outside the
// BMP) gives several records that share the glyph's ObjIndex and Offset and
// split its box along the advance in equal parts, in text order.
//   wcUnicode  the unit; a glyph without a Unicode text gives its raw
//              character code here (the glyph-name mapper translates the
//              (font name, code) pairs of such glyphs).
//   ObjIndex   the text object the glyph belongs to; Offset the glyph's index
//              in it (0, 1, ...).
//   Seq        counts the page's records with a valid BBox (width and height
//              above 1e-6) from 0 in list order; the others carry -1.
//   XPos, YPos the glyph's origin on its baseline (of its part, for a split
//              glyph). BaseLine the y of the origin; for vertical writing the
//              x of the centre line the glyphs hang from.
//   BBox       the advance along the baseline by the font's descent to ascent
//              across it (ordinary glyphs never get a zero height).
//   ClipBox    the part of BBox inside the clip rectangle in force when the
//              glyph was drawn (BBox itself when nothing clips the glyph or
//              it lies wholly outside the clip). The formula structure
//              analysis joins letters whose clip boxes touch, so it must be
//              the glyph's own box, never the clip rectangle itself, under
//              which no two letters are ever apart or ever touch.
//   LeafClipBox  the clip given to the page character, the same glyph-level
//              box: the type-page analysis measures gaps between characters
//              on it, so it must not be the page-wide clip either.
//   FontSize   the font size on the page (the height of an em after the text
//              and current transforms).
//   FontSize2  the em measured along the writing direction (for horizontal
//              writing its width, horizontal scaling included; for vertical
//              writing its height): the size unit of vertical text. Equal to
//              FontSize for ordinary text.
//
// PhyImage. One per drawn image: BBox the unit square under the current
// transform, ClipBox the clip in force.
//
// PhyPath. One record per drawing operation of a painted path, in order:
// ObjIndex numbers the path, Offset is the operation's index in it, and Ops
// points to that one operation (PathOP.next is null). BBox is the extent of
// what the operation draws: a line from the current point to its end, a
// curve's tight extent, a rectangle itself; a move, which draws nothing,
// takes the box of the piece it starts. The analyses read each thin record as
// a piece of a ruling and build segments from pairs of neighbouring records,
// so a move is always followed by what it starts. ClipBox is the clip in
// force; EndType, colours, opacities and Width are those of the whole path.
// Colours are 0xAARRGGBB, the alpha byte the opacity times 255; a paint the
// path does not use (the fill of a stroked path) has colour 0 and opacity 0,
// so a path is invisible exactly when both its opacities are 0. Width is the
// stroke width in page units, 0 for a path that is only filled.
//
// PathOP operands, by OpType (Operand0 and Operand1 are always the current
// point after the operation; unused operands are 0):

// PathOP.OpType codes.
enum : int {
    PATHOP_MOVE = 0,     // start a subpath at (Operand0, Operand1)
    PATHOP_CURVE = 1,    // cubic Bezier to (Operand0, Operand1) with the
                         // control points (Operand2, Operand3), (Operand4, Operand5)
    PATHOP_LINE = 2,     // straight line to (Operand0, Operand1)
    PATHOP_RECT = 3,     // closed axis-aligned rectangle: lower-left corner
                         // (Operand0, Operand1), width Operand2, height Operand3
    PATHOP_CLOSE = 4,    // straight line back to the subpath's start
                         // (Operand0, Operand1), closing it
};

// PhyPath.EndType codes: how the path is painted.
enum : int {
    PATHEND_STROKE = 1,
    PATHEND_FILL = 2,        // either fill rule
    PATHEND_FILLSTROKE = 3,  // filled, then stroked by the same operator
};

// A font of the page. The library keeps its own copy of both names.
struct FontInfo {
    int FontID;                 // the id characters refer to
    const wchar_t* Name;        // may be null
    const wchar_t* Name2;       // second name; may be null
    uint32_t Word1;             // kept with the font, not interpreted
    uint32_t Word2;             // kept with the font, not interpreted
};

// One glyph (one UTF-16 code unit of text).
struct PhyText {
    int ObjIndex;               // the object's id in the source
    int Offset;                 // position inside that object; -1 = none
    int Seq;                    // counts the page's glyphs with a valid BBox from 0
    uint16_t wcUnicode;         // the UTF-16 code unit
    double XPos;
    double YPos;
    double BaseLine;
    QEVRect BBox;
    QEVRect ClipBox;
    QEVRect LeafClipBox;        // the clip rectangle given to the page character
    int FontID;                 // a FontInfo id
    double FontSize;            // the font size
    double FontSize2;           // the size measure used for vertical text
};

// One drawn image.
struct PhyImage {
    int ObjIndex;
    QEVRect BBox;
    QEVRect ClipBox;
};

// One operation of a vector path.
struct PathOP {
    double Operand0;
    double Operand1;
    double Operand2;
    double Operand3;
    double Operand4;
    double Operand5;
    double Operand6;
    int OpType;
    PathOP* next;
};

// One vector path record.
struct PhyPath {
    int ObjIndex;
    int Offset;
    PathOP* Ops;                // head of the operation list; may be null
    QEVRect BBox;
    QEVRect ClipBox;
    int EndType;
    double Width;
    uint32_t FillColor;
    uint32_t StrokeColor;
    double FillOpacity;
    double StrokeOpacity;
};

// The lists a source hands over: chains of {record, next}, ending in a null
// next pointer; an empty list is a null head.
template <class T>
struct QEVListNode {
    T* pData;
    QEVListNode* pNext;
};
typedef QEVListNode<FontInfo> QEVFontList;
typedef QEVListNode<PhyText> QEVTextList;
typedef QEVListNode<PhyImage> QEVImageList;
typedef QEVListNode<PhyPath> QEVPathList;

// The interned style a character or paragraph points to. Owned by the
// library; valid until the document is closed.
struct FontStyle {
    const FontInfo* pFont;      // the library's copy of the font
    double dSize;               // font size
    double dSize2;              // second size metric (vertical text)
    uint32_t nId;               // the style's number in the font table (1, 2, ...)
};

#endif
