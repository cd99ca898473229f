/*
 * Turns bytes into a document of page objects, and such a document back into bytes, into readable
 * text, or into a page source that serves it. Decoding reads through CReader and encoding writes
 * through CWriter, so the order of fields in a Decode function must match that of its Encode
 * counterpart, and optional fields depend on the same flag bits on both sides. Input that runs out
 * reads as zero bytes, so decoding has no failure result. FuzzPageFromFake makes a page from a
 * FakePage, and CFuzzSource lends pages out as linked lists and notes a fetch or release that
 * comes out of turn.
 */
#include "support/FuzzDocument.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The values a double's special byte selects: the ones that break naive
// geometry (NaN, infinities, overflowing products and sums, values that do
// not fit an int or a size_t, thresholds of the validity tests).
double SpecialDouble(uint8_t nIndex)
{
    static const double kSpecial[] = {
        std::numeric_limits<double>::quiet_NaN(),
        HUGE_VAL,
        -HUGE_VAL,
        1e308,
        -1e308,
        DBL_MAX,
        -DBL_MAX,
        0.0,
        -0.0,
        DBL_MIN,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        1e-7,
        -1e-7,
        1e6,
        -1e6,
        1e15,
        -1e15,
        9007199254740993.0,
        1e-300,
        -std::numeric_limits<double>::quiet_NaN(),
        1e154,
        -1e154,
        0.5,
        1e-6,
        1.000001e-6,
        2147483647.0,
        4294967296.0,
        -2147483649.0,
        1e19,
        -1e19,
        1e30,
    };
    // The modulo lets any byte select a value: 33 wraps to entry 1, HUGE_VAL. Since input bytes
    // hold positions in this table, reordering it changes what existing inputs decode to.
    return kSpecial[nIndex % (sizeof(kSpecial) / sizeof(kSpecial[0]))];
}
// Must equal the number of entries in kSpecial. The writer tries only the indexes below it, so
// with a smaller count the values at the end would go out as nine bytes instead of two.
const uint8_t kSpecialCount = 32;

// Reads values from a byte range it does not own, which must stay alive while it is in use. Only
// U8 touches the data and checks the end; the other readers are built on it and need no check of
// their own.
class CReader {
public:
    CReader(const uint8_t* pData, size_t nSize) : m_p(pData), m_nLeft(nSize) {}

    // True once the last byte is taken, even if the value being read was cut short. The decoding
    // loops ask before each item, so a large count over a short input does not add a long tail of
    // items made from padding.
    bool AtEnd() const { return m_nLeft == 0; }

    uint8_t U8()
    {
        // Past the end the padding zero goes through each format's own rules: Int turns it into
        // -16, Double into -256, and String into an empty text that is present.
        if (m_nLeft == 0)
            return 0;
        --m_nLeft;
        return *m_p++;
    }
    uint16_t U16()
    {
        // Low byte first: 0x34 0x12 gives 0x1234. The first byte is read in a statement of its own
        // because C++ does not fix the order in which the two sides of | are evaluated; U32 and
        // U64 do the same.
        uint16_t n = U8();
        return static_cast<uint16_t>(n | U8() << 8);
    }
    uint32_t U32()
    {
        uint32_t n = U16();
        return n | static_cast<uint32_t>(U16()) << 16;
    }
    uint64_t U64()
    {
        uint64_t n = U32();
        return n | static_cast<uint64_t>(U32()) << 32;
    }
    // Small numbers take one byte, stored with 16 added: 0x00 is -16, 0x10 is 0 and 0xEF is 223.
    // 0xF0 announces four raw bytes, and 0xF1 and 0xF2 stand for the two ends of the int range.
    // Bytes from 0xF3 up fall to the default and give 227 to 239, which the writer puts out in the
    // five-byte form.
    int Int()
    {
        uint8_t b = U8();
        switch (b) {
        case 0xF0: {
            uint32_t n = U32();
            int v;
            // Copies the bit pattern, so 0xFFFFFFFF becomes -1 without relying on an out-of-range
            // conversion.
            std::memcpy(&v, &n, sizeof(v));
            return v;
        }
        case 0xF1:
            return INT_MIN;
        case 0xF2:
            return INT_MAX;
        default:
            return static_cast<int>(b) - 16;
        }
    }
    // The first byte picks the form: 0xFF is followed by the eight bytes of a raw double, 0xFE by
    // an index into the special values, and any other byte is the high half of a 16-bit number
    // counting sixteenths up from -256. Bytes 0x10 0x08 make 4104, and 4104 / 16 - 256 is 0.5. The
    // highest such number, 0xFDFF, gives 3807.9375.
    double Double()
    {
        uint8_t b = U8();
        if (b == 0xFF) {
            uint64_t n = U64();
            double d;
            std::memcpy(&d, &n, sizeof(d));
            return d;
        }
        if (b == 0xFE)
            return SpecialDouble(U8());
        // High byte first, unlike U16, because the byte that selects the form is already part of
        // the number.
        uint32_t n = static_cast<uint32_t>(b) << 8 | U8();
        return static_cast<double>(n) / 16.0 - 256.0;
    }
    QEVRect Rect()
    {
        QEVRect r;
        r.left = Double();
        r.top = Double();
        r.right = Double();
        r.bottom = Double();
        return r;
    }
    // Returns false for a null string, marked by length byte 0xFF, and leaves the text empty.
    // Length 0 is different: the string is present but empty. Other lengths, up to 254, count
    // 16-bit characters.
    bool String(std::wstring* pText)
    {
        pText->clear();
        uint8_t n = U8();
        if (n == 0xFF)
            return false;
        for (uint8_t i = 0; i < n; ++i)
            pText->push_back(static_cast<wchar_t>(U16()));
        return true;
    }

private:
    const uint8_t* m_p;
    size_t m_nLeft;
};

// Collects the bytes that CReader takes apart. Each method here has a reader of the same name, and
// a change to one format must be made in both.
class CWriter {
public:
    void U8(uint8_t n) { m_str.push_back(static_cast<char>(n)); }
    void U16(uint16_t n)
    {
        U8(static_cast<uint8_t>(n));
        U8(static_cast<uint8_t>(n >> 8));
    }
    void U32(uint32_t n)
    {
        U16(static_cast<uint16_t>(n));
        U16(static_cast<uint16_t>(n >> 16));
    }
    void U64(uint64_t n)
    {
        U32(static_cast<uint32_t>(n));
        U32(static_cast<uint32_t>(n >> 32));
    }
    void Int(int v)
    {
        // The one-byte range ends at 223, just below the marker bytes: 223 becomes 0xEF, while 224
        // needs 0xF0 and four bytes.
        if (v >= -16 && v < 0xF0 - 16) {
            U8(static_cast<uint8_t>(v + 16));
        } else if (v == INT_MIN) {
            U8(0xF1);
        } else if (v == INT_MAX) {
            U8(0xF2);
        } else {
            U8(0xF0);
            uint32_t n;
            std::memcpy(&n, &v, sizeof(n));
            U32(n);
        }
    }
    void Double(double d)
    {
        // Undoes the reader's fixed-point formula: 0.5 gives 256.5 * 16 = 4104, written as 0x10
        // 0x08. The two-byte form is used only if the result is a whole number.
        double dFixed = (d + 256.0) * 16.0;
        // The limit 0xFDFF keeps the high byte off the markers 0xFE and 0xFF. NaN fails the
        // comparisons and falls through. Negative zero is kept out because it would give 4096 here
        // and be read back as positive zero.
        if (dFixed >= 0.0 && dFixed <= 0xFDFF && dFixed == std::floor(dFixed) &&
            !(d == 0.0 && std::signbit(d))) {
            uint32_t n = static_cast<uint32_t>(dFixed);
            U8(static_cast<uint8_t>(n >> 8));
            U8(static_cast<uint8_t>(n));
            return;
        }
        // Compares bits, not values: NaN never equals itself, and == would take entry 7, 0.0, for
        // -0.0, which is entry 8.
        for (uint8_t i = 0; i < kSpecialCount; ++i) {
            double dSpecial = SpecialDouble(i);
            if (std::memcmp(&dSpecial, &d, sizeof(d)) == 0) {
                U8(0xFE);
                U8(i);
                return;
            }
        }
        // Whatever fits neither short form, such as 0.1 or a NaN with other bits, is written whole
        // in nine bytes.
        U8(0xFF);
        uint64_t n;
        std::memcpy(&n, &d, sizeof(n));
        U64(n);
    }
    void Rect(const QEVRect& r)
    {
        Double(r.left);
        Double(r.top);
        Double(r.right);
        Double(r.bottom);
    }
    void String(bool bPresent, const std::wstring& strText)
    {
        if (!bPresent) {
            U8(0xFF);
            return;
        }
        // Cuts the text at 254 characters, since a length byte of 0xFF would be read as a null
        // string.
        size_t n = strText.size() < 0xFE ? strText.size() : 0xFE;
        U8(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i)
            U16(static_cast<uint16_t>(strText[i]));
    }
    const std::string& Bytes() const { return m_str; }

private:
    std::string m_str;
};

// Both sides must be longer than 1e-6; exactly 1e-6 is not enough. A NaN in any edge makes a
// comparison false, so such a box counts as not valid, as does one with its edges swapped.
bool HasValidBox(const QEVRect& r)
{
    return r.right - r.left > 1e-6 && r.top - r.bottom > 1e-6;
}

// A compact glyph: the fields that follow from its box.
PhyText CompactGlyph(uint16_t nCode, const QEVRect& box, int nFont, int nObj, int* pSeq)
{
    PhyText t = PhyText();
    t.ObjIndex = nObj;
    t.Offset = 0;
    // Only a glyph with a valid box takes a number from the counter; any other gets -1 and leaves
    // the counter as it was.
    t.Seq = HasValidBox(box) ? (*pSeq)++ : -1;
    t.wcUnicode = nCode;
    t.XPos = box.left;
    t.YPos = box.bottom;
    t.BaseLine = box.bottom;
    t.BBox = box;
    t.LeafClipBox = box;
    t.FontID = nFont;
    t.FontSize = box.top - box.bottom;
    t.FontSize2 = t.FontSize;
    return t;
}

// Equality by bit pattern: two NaNs with the same bits match, while 0.0 and -0.0 do not. The
// encoder needs this to tell whether the short form would lose anything.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

bool SameRect(const QEVRect& a, const QEVRect& b)
{
    return SameBits(a.left, b.left) && SameBits(a.top, b.top) && SameBits(a.right, b.right) &&
           SameBits(a.bottom, b.bottom);
}

// Must cover each field that the full form of a glyph writes. A field left out here could differ
// from the derived value and still be dropped by the compact form.
bool SameGlyph(const PhyText& a, const PhyText& b)
{
    return a.ObjIndex == b.ObjIndex && a.Offset == b.Offset && a.Seq == b.Seq &&
           a.wcUnicode == b.wcUnicode && SameBits(a.XPos, b.XPos) && SameBits(a.YPos, b.YPos) &&
           SameBits(a.BaseLine, b.BaseLine) && SameRect(a.BBox, b.BBox) &&
           SameRect(a.ClipBox, b.ClipBox) && SameRect(a.LeafClipBox, b.LeafClipBox) &&
           a.FontID == b.FontID && SameBits(a.FontSize, b.FontSize) &&
           SameBits(a.FontSize2, b.FontSize2);
}

void Shift(QEVRect* pRect, double dx, double dy)
{
    pRect->left += dx;
    pRect->right += dx;
    pRect->top += dy;
    pRect->bottom += dy;
}

// Reads glyph entries, each compact (code, box and font) or full, and either kind may be a run
// that repeats its glyph at a fixed step. One entry can thus add up to 256 glyphs.
void DecodeGlyphs(CReader* pIn, FuzzPage* pPage)
{
    const uint16_t nEntries = pIn->U16();
    int nSeq = 0;
    for (uint16_t e = 0; e < nEntries && !pIn->AtEnd(); ++e) {
        const uint8_t nKind = pIn->U8();
        PhyText t = PhyText();
        if (nKind & G_COMPACT) {
            uint16_t nCode = pIn->U16();
            QEVRect box = pIn->Rect();
            int nFont = pIn->Int();
            // The entry's position serves as object index, so the glyphs of a compact run share
            // one ObjIndex and differ in Offset.
            t = CompactGlyph(nCode, box, nFont, e, &nSeq);
        } else {
            t.ObjIndex = pIn->Int();
            t.Offset = pIn->Int();
            t.Seq = pIn->Int();
            t.wcUnicode = pIn->U16();
            t.XPos = pIn->Double();
            t.YPos = pIn->Double();
            t.BaseLine = pIn->Double();
            t.BBox = pIn->Rect();
            t.ClipBox = pIn->Rect();
            t.LeafClipBox = pIn->Rect();
            t.FontID = pIn->Int();
            t.FontSize = pIn->Double();
            t.FontSize2 = pIn->Double();
        }
        int nCopies = 0;
        double dx = 0.0, dy = 0.0;
        if (nKind & G_RUN) {
            nCopies = pIn->U8();
            dx = pIn->Double();
            dy = pIn->Double();
        }
        // The first pass adds the glyph itself, hence <=. Once the page holds kFuzzMaxGlyphs,
        // further entries are still read but add nothing, so the fields behind them are read from
        // the right place.
        for (int k = 0; k <= nCopies && pPage->texts.size() < kFuzzMaxGlyphs; ++k) {
            pPage->texts.push_back(t);
            // Moves the template on for the next copy: a left edge of 100 with dx 5 and two copies
            // gives glyphs at 100, 105 and 110.
            Shift(&t.BBox, dx, dy);
            Shift(&t.LeafClipBox, dx, dy);
            t.XPos += dx;
            t.YPos += dy;
            t.BaseLine += dy;
            // Stays at INT_MAX, because adding one to it would overflow a signed int, which is
            // undefined.
            t.Offset = t.Offset == INT_MAX ? t.Offset : t.Offset + 1;
            if (nKind & G_COMPACT)
                t.Seq = HasValidBox(t.BBox) ? nSeq++ : -1;
            else if (t.Seq >= 0 && t.Seq < INT_MAX)
                ++t.Seq;
        }
    }
}

// Reads one page in a fixed order: flags, box, the failure code if flagged, fonts, glyphs, images,
// paths. The lists are read even if the page is flagged to fail, so a second page starts at the
// right byte.
void DecodePage(CReader* pIn, FuzzPage* pPage)
{
    pPage->flags = pIn->U8();
    pPage->box = pIn->Rect();
    if (pPage->flags & P_OBJECTSFAIL) {
        pPage->objectsCode = pIn->Int();
        // Zero is what GetPageObjects returns on success, so a page meant to fail needs another
        // code.
        if (pPage->objectsCode == 0)
            pPage->objectsCode = 7;
    }
    const uint8_t nFonts = pIn->U8();
    for (uint8_t i = 0; i < nFonts && !pIn->AtEnd(); ++i) {
        FuzzFont f;
        f.id = pIn->Int();
        f.hasName = pIn->String(&f.name);
        f.hasName2 = pIn->String(&f.name2);
        f.word1 = pIn->U32();
        f.word2 = pIn->U32();
        pPage->fonts.push_back(f);
    }
    DecodeGlyphs(pIn, pPage);
    const uint8_t nImages = pIn->U8();
    for (uint8_t i = 0; i < nImages && !pIn->AtEnd(); ++i) {
        PhyImage image;
        image.ObjIndex = pIn->Int();
        image.BBox = pIn->Rect();
        image.ClipBox = pIn->Rect();
        pPage->images.push_back(image);
    }
    const uint8_t nPaths = pIn->U8();
    for (uint8_t i = 0; i < nPaths && !pIn->AtEnd(); ++i) {
        FuzzPath path;
        PhyPath& p = path.record;
        p.ObjIndex = pIn->Int();
        p.Offset = pIn->Int();
        const uint8_t nOps = pIn->U8();
        for (uint8_t k = 0; k < nOps && !pIn->AtEnd(); ++k) {
            PathOP op;
            op.OpType = pIn->Int();
            op.Operand0 = pIn->Double();
            op.Operand1 = pIn->Double();
            op.Operand2 = pIn->Double();
            op.Operand3 = pIn->Double();
            op.Operand4 = pIn->Double();
            op.Operand5 = pIn->Double();
            op.Operand6 = pIn->Double();
            // Left unlinked here, as the ops still move when the vector grows and when the path is
            // copied into the page. CFuzzSource links them in its own copy.
            op.next = nullptr;
            path.ops.push_back(op);
        }
        p.BBox = pIn->Rect();
        p.ClipBox = pIn->Rect();
        p.EndType = pIn->Int();
        p.Width = pIn->Double();
        p.FillColor = pIn->U32();
        p.StrokeColor = pIn->U32();
        p.FillOpacity = pIn->Double();
        p.StrokeOpacity = pIn->Double();
        pPage->paths.push_back(path);
    }
}

// Builds the compact form from the glyph's code, box and font and compares it with the real glyph.
// Only if all fields agree is the short form written; otherwise each field goes out in full.
void EncodeGlyph(CWriter* pOut, const PhyText& t, int nEntry, int* pSeq)
{
    // Works on a copy of the counter, because CompactGlyph may advance it even when the comparison
    // then fails. The caller's counter moves only when the compact form is written.
    int nSeq = *pSeq;
    PhyText compact = CompactGlyph(t.wcUnicode, t.BBox, t.FontID, nEntry, &nSeq);
    if (SameGlyph(compact, t)) {
        *pSeq = nSeq;
        pOut->U8(G_COMPACT);
        pOut->U16(t.wcUnicode);
        pOut->Rect(t.BBox);
        pOut->Int(t.FontID);
        return;
    }
    pOut->U8(0);
    pOut->Int(t.ObjIndex);
    pOut->Int(t.Offset);
    pOut->Int(t.Seq);
    pOut->U16(t.wcUnicode);
    pOut->Double(t.XPos);
    pOut->Double(t.YPos);
    pOut->Double(t.BaseLine);
    pOut->Rect(t.BBox);
    pOut->Rect(t.ClipBox);
    pOut->Rect(t.LeafClipBox);
    pOut->Int(t.FontID);
    pOut->Double(t.FontSize);
    pOut->Double(t.FontSize2);
}

// Mirrors DecodePage field by field, with each list's count ahead of its items: two bytes for
// glyphs, one for fonts, images, paths and the ops of a path.
void EncodePage(CWriter* pOut, const FuzzPage& page)
{
    pOut->U8(page.flags);
    pOut->Rect(page.box);
    if (page.flags & P_OBJECTSFAIL)
        pOut->Int(page.objectsCode);
    pOut->U8(static_cast<uint8_t>(page.fonts.size()));
    for (const FuzzFont& f : page.fonts) {
        pOut->Int(f.id);
        pOut->String(f.hasName, f.name);
        pOut->String(f.hasName2, f.name2);
        pOut->U32(f.word1);
        pOut->U32(f.word2);
    }
    // Each glyph becomes an entry of its own, and G_RUN is never written. The copies of a decoded
    // run have an Offset above 0, which the compact form cannot express, so they go out in full.
    pOut->U16(static_cast<uint16_t>(page.texts.size()));
    int nSeq = 0;
    for (size_t i = 0; i < page.texts.size(); ++i)
        EncodeGlyph(pOut, page.texts[i], static_cast<int>(i), &nSeq);
    pOut->U8(static_cast<uint8_t>(page.images.size()));
    for (const PhyImage& image : page.images) {
        pOut->Int(image.ObjIndex);
        pOut->Rect(image.BBox);
        pOut->Rect(image.ClipBox);
    }
    pOut->U8(static_cast<uint8_t>(page.paths.size()));
    for (const FuzzPath& path : page.paths) {
        const PhyPath& p = path.record;
        pOut->Int(p.ObjIndex);
        pOut->Int(p.Offset);
        pOut->U8(static_cast<uint8_t>(path.ops.size()));
        for (const PathOP& op : path.ops) {
            pOut->Int(op.OpType);
            pOut->Double(op.Operand0);
            pOut->Double(op.Operand1);
            pOut->Double(op.Operand2);
            pOut->Double(op.Operand3);
            pOut->Double(op.Operand4);
            pOut->Double(op.Operand5);
            pOut->Double(op.Operand6);
        }
        pOut->Rect(p.BBox);
        pOut->Rect(p.ClipBox);
        pOut->Int(p.EndType);
        pOut->Double(p.Width);
        pOut->U32(p.FillColor);
        pOut->U32(p.StrokeColor);
        pOut->Double(p.FillOpacity);
        pOut->Double(p.StrokeOpacity);
    }
}

}  // namespace

FuzzDocument DecodeFuzzDocument(const uint8_t* pData, size_t nSize)
{
    CReader in(pData, nSize);
    FuzzDocument doc;
    doc.flags = in.U8();
    // Only the upper end is capped; zero and negative counts pass through, such as -16 for a zero
    // byte.
    if (doc.flags & F_PAGECOUNT)
        doc.pageCount = std::min(in.Int(), kFuzzMaxPageCount);
    if (doc.flags & F_DEFAULTDIRECTION)
        doc.defaultDirection = in.Int();
    // There is always at least one page, even for empty input, whose bytes all read as zero.
    const int nPages = doc.flags & F_TWOPAGES ? 2 : 1;
    for (int i = 0; i < nPages; ++i) {
        doc.pages.emplace_back();
        DecodePage(&in, &doc.pages.back());
    }
    // The flag stands for exactly two edits, with no count in the data.
    if (doc.flags & F_HOSTEDITS) {
        for (int i = 0; i < 2; ++i) {
            FuzzEdit edit;
            edit.page = in.Int();
            edit.direction = in.Int();
            edit.typePageBox = in.Rect();
            doc.edits.push_back(edit);
        }
    }
    return doc;
}

std::string EncodeFuzzDocument(const FuzzDocument& doc)
{
    CWriter out;
    // The two-page bit follows from the pages actually held, not from doc.flags, so the flag and
    // the pages written cannot disagree. Pages after the second are not written.
    uint8_t nFlags = doc.flags & static_cast<uint8_t>(~F_TWOPAGES);
    if (doc.pages.size() > 1)
        nFlags |= F_TWOPAGES;
    out.U8(nFlags);
    if (nFlags & F_PAGECOUNT)
        out.Int(doc.pageCount);
    if (nFlags & F_DEFAULTDIRECTION)
        out.Int(doc.defaultDirection);
    FuzzPage empty;
    // The format has no way to say "no pages", so a document without any is written with one
    // default page.
    EncodePage(&out, doc.pages.empty() ? empty : doc.pages[0]);
    if (nFlags & F_TWOPAGES)
        EncodePage(&out, doc.pages[1]);
    if (nFlags & F_HOSTEDITS) {
        for (size_t i = 0; i < 2; ++i) {
            // Fills up to the two edits that the decoder reads under this flag, and ignores any
            // beyond them.
            FuzzEdit edit = i < doc.edits.size() ? doc.edits[i] : FuzzEdit();
            out.Int(edit.page);
            out.Int(edit.direction);
            out.Rect(edit.typePageBox);
        }
    }
    return out.Bytes();
}

namespace {

std::string Num(double d)
{
    // 17 significant digits are enough to tell any two finite doubles apart. The longest result,
    // such as -1.7976931348623157e+308, has 24 characters and fits.
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.17g", d);
    return sz;
}

std::string Box(const QEVRect& r)
{
    return "(" + Num(r.left) + " " + Num(r.top) + " " + Num(r.right) + " " + Num(r.bottom) + ")";
}

}  // namespace

// Prints pages numbered from 1, as CFuzzSource counts them, with their objects in stored order.
// Font names appear only as present or null, and path colours and opacities are left out, so two
// documents that differ only there read the same.
std::string DescribeFuzzDocument(const FuzzDocument& doc)
{
    std::string s = "flags " + std::to_string(doc.flags) + " pageCount " +
                    std::to_string(doc.pageCount) + " defaultDirection " +
                    std::to_string(doc.defaultDirection) + "\n";
    for (size_t n = 0; n < doc.pages.size(); ++n) {
        const FuzzPage& page = doc.pages[n];
        s += "page " + std::to_string(n + 1) + " flags " + std::to_string(page.flags) + " code " +
             std::to_string(page.objectsCode) + " box " + Box(page.box) + "\n";
        for (const FuzzFont& f : page.fonts)
            s += "  font " + std::to_string(f.id) + " name " + (f.hasName ? "yes" : "null") +
                 " name2 " + (f.hasName2 ? "yes" : "null") + "\n";
        for (const PhyText& t : page.texts)
            s += "  glyph " + std::to_string(t.wcUnicode) + " obj " + std::to_string(t.ObjIndex) +
                 " off " + std::to_string(t.Offset) + " seq " + std::to_string(t.Seq) + " pos " +
                 Num(t.XPos) + " " + Num(t.YPos) + " base " + Num(t.BaseLine) + " box " +
                 Box(t.BBox) + " clip " + Box(t.ClipBox) + " leaf " + Box(t.LeafClipBox) +
                 " font " + std::to_string(t.FontID) + " size " + Num(t.FontSize) + " " +
                 Num(t.FontSize2) + "\n";
        for (const PhyImage& i : page.images)
            s += "  image " + std::to_string(i.ObjIndex) + " box " + Box(i.BBox) + " clip " +
                 Box(i.ClipBox) + "\n";
        for (const FuzzPath& p : page.paths) {
            s += "  path " + std::to_string(p.record.ObjIndex) + " off " +
                 std::to_string(p.record.Offset) + " box " + Box(p.record.BBox) + " clip " +
                 Box(p.record.ClipBox) + " end " + std::to_string(p.record.EndType) + " width " +
                 Num(p.record.Width) + "\n";
            for (const PathOP& op : p.ops)
                s += "    op " + std::to_string(op.OpType) + " " + Num(op.Operand0) + " " +
                     Num(op.Operand1) + " " + Num(op.Operand2) + " " + Num(op.Operand3) + " " +
                     Num(op.Operand4) + " " + Num(op.Operand5) + " " + Num(op.Operand6) + "\n";
        }
    }
    for (const FuzzEdit& e : doc.edits)
        s += "edit page " + std::to_string(e.page) + " direction " + std::to_string(e.direction) +
             " box " + Box(e.typePageBox) + "\n";
    return s;
}

// Converts the fake's lists one by one in their order. Path ops stay unlinked, as after decoding.
FuzzPage FuzzPageFromFake(const FakePage& page)
{
    FuzzPage out;
    out.flags = page.hasPageBox ? 0 : P_NOPAGEBOX;
    out.box = page.pageBox;
    for (const FakeFont& f : page.fonts) {
        FuzzFont font;
        font.id = f.id;
        font.hasName = true;
        font.name = f.name;
        // A FakeFont has no mark for a null second name here, so an empty one is taken as null;
        // the first name always counts as present.
        font.hasName2 = !f.name2.empty();
        font.name2 = f.name2;
        font.word1 = f.word1;
        font.word2 = f.word2;
        out.fonts.push_back(font);
    }
    int nSeq = 0;
    for (const FakeGlyph& g : page.glyphs) {
        // Numbers glyphs by the same rule as CompactGlyph: boxes valid, not valid, valid give 0,
        // -1, 1.
        out.texts.push_back(MakeTextRecord(g, HasValidBox(g.box) ? nSeq++ : -1));
    }
    for (const FakeImage& i : page.images) {
        PhyImage image;
        image.ObjIndex = i.objIndex;
        image.BBox = i.box;
        image.ClipBox = i.clip;
        out.images.push_back(image);
    }
    for (const FakePath& p : page.paths) {
        FuzzPath path;
        path.record.ObjIndex = p.objIndex;
        path.record.Offset = p.offset;
        path.record.BBox = p.box;
        path.record.ClipBox = p.clip;
        path.record.EndType = p.endType;
        path.record.Width = p.width;
        path.record.FillColor = p.fillColor;
        path.record.StrokeColor = p.strokeColor;
        path.record.FillOpacity = p.fillOpacity;
        path.record.StrokeOpacity = p.strokeOpacity;
        for (const FakePathOp& o : p.ops) {
            PathOP op;
            op.OpType = o.type;
            op.Operand0 = o.operands[0];
            op.Operand1 = o.operands[1];
            op.Operand2 = o.operands[2];
            op.Operand3 = o.operands[3];
            op.Operand4 = o.operands[4];
            op.Operand5 = o.operands[5];
            op.Operand6 = o.operands[6];
            op.next = nullptr;
            path.ops.push_back(op);
        }
        out.paths.push_back(path);
    }
    return out;
}

// ---------------------------------------------------------------------------
// CFuzzSource
// ---------------------------------------------------------------------------

CFuzzSource::CFuzzSource(const FuzzDocument& doc)
    : m_nPageCount(doc.flags & F_PAGECOUNT ? doc.pageCount : static_cast<int>(doc.pages.size())),
      m_pages(doc.pages),
      m_lists(doc.pages.size())
{
    // Lists are linked back to front so that each node can point at the next.
    for (size_t n = 0; n < m_pages.size(); ++n) {
        // Works on the source's own copy of the pages. The nodes hold addresses of records and
        // name strings in it, so m_pages must not change after construction.
        FuzzPage& page = m_pages[n];
        Lists& lists = m_lists[n];
        // Walks from the last item to the first and makes each new node the head, so the finished
        // list runs in stored order. The containers in Lists must keep their elements in place on
        // push_back, since nodes point at earlier ones.
        for (size_t i = page.fonts.size(); i-- > 0;) {
            const FuzzFont& f = page.fonts[i];
            FontInfo info;
            info.FontID = f.id;
            info.Name = f.hasName ? f.name.c_str() : nullptr;
            info.Name2 = f.hasName2 ? f.name2.c_str() : nullptr;
            info.Word1 = f.word1;
            info.Word2 = f.word2;
            lists.fonts.push_back(info);
            lists.fontNodes.push_back(QEVFontList{&lists.fonts.back(), lists.pFonts});
            lists.pFonts = &lists.fontNodes.back();
        }
        for (size_t i = page.texts.size(); i-- > 0;) {
            lists.textNodes.push_back(QEVTextList{&page.texts[i], lists.pTexts});
            lists.pTexts = &lists.textNodes.back();
        }
        for (size_t i = page.images.size(); i-- > 0;) {
            lists.imageNodes.push_back(QEVImageList{&page.images[i], lists.pImages});
            lists.pImages = &lists.imageNodes.back();
        }
        for (size_t i = page.paths.size(); i-- > 0;) {
            FuzzPath& path = page.paths[i];
            // Writing the test as k + 1 < size keeps an empty vector out of the loop, where size()
            // - 1 would wrap around. The last op keeps its null next and ends the chain.
            for (size_t k = 0; k + 1 < path.ops.size(); ++k)
                path.ops[k].next = &path.ops[k + 1];
            path.record.Ops = path.ops.empty() ? nullptr : &path.ops[0];
            lists.pathNodes.push_back(QEVPathList{&path.record, lists.pPaths});
            lists.pPaths = &lists.pathNodes.back();
        }
    }
}

// With F_PAGECOUNT this may be more or less than the pages held. If it says 5 and there is one
// page, asking for page 2 gives false from GetPageBox and 7 from GetPageObjects.
int CFuzzSource::GetPageCount()
{
    return m_nPageCount;
}

// Pages count from 1. On false, *pBox is left untouched.
bool CFuzzSource::GetPageBox(int nPage, QEVRect* pBox)
{
    if (nPage < 1 || nPage > static_cast<int>(m_pages.size()))
        return false;
    const FuzzPage& page = m_pages[static_cast<size_t>(nPage - 1)];
    if (page.flags & P_NOPAGEBOX)
        return false;
    *pBox = page.box;
    return true;
}

int CFuzzSource::GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                                QEVImageList** ppImages, QEVPathList** ppPaths)
{
    // Only the first fault is kept, and the fetch goes on regardless, so a test can look at the
    // message afterwards.
    if (m_bHolding && m_strFault.empty())
        m_strFault = "GetPageObjects while the last fetch was not released";
    *ppFonts = nullptr;
    *ppTexts = nullptr;
    *ppImages = nullptr;
    *ppPaths = nullptr;
    // The four outputs are null by now, so a caller sees no stale lists after either failure
    // return.
    if (nPage < 1 || nPage > static_cast<int>(m_pages.size()))
        return 7;
    const FuzzPage& page = m_pages[static_cast<size_t>(nPage - 1)];
    if (page.flags & P_OBJECTSFAIL)
        return page.objectsCode;
    const Lists& lists = m_lists[static_cast<size_t>(nPage - 1)];
    *ppFonts = lists.pFonts;
    *ppTexts = lists.pTexts;
    *ppImages = lists.pImages;
    *ppPaths = lists.pPaths;
    // Set only on success: a failed fetch leaves nothing to release.
    m_bHolding = true;
    return 0;
}

// Ends the hold of the last successful fetch. The lists themselves stay in place, so the same page
// can be fetched again.
void CFuzzSource::ReleasePageObjects()
{
    if (!m_bHolding && m_strFault.empty())
        m_strFault = "ReleasePageObjects without a fetch to release";
    m_bHolding = false;
}
