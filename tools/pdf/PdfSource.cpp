// The PDF document source: poppler interprets a page's content stream and a
// recording output device turns what it draws into the source records of
// QEVTypes.h.
//
//   content stream ──► poppler Gfx ──► CRecordingOutputDev ──► CPageRecords
//                       (parsing,       drawChar, stroke,        (fonts, glyphs,
//                        fonts, CTM)    fill, drawImage ...)      images, paths)
//
// Coordinates. poppler is asked for an upside-down device at 72 dpi over the
// crop box with the page's /Rotate applied, so one device unit is one point
// and device y grows downward from the top edge of the page as shown. Every
// device point (x, y) becomes the page point (x, H - y), H the shown page
// height: points, y upward, origin at the bottom-left corner of the crop box.
//
// Glyphs. A glyph's box spans its advance along the baseline and the font's
// descent to ascent across it (both from the font descriptor, with sane
// defaults where a font gives none or nonsense), so ordinary glyphs never get
// a zero-height box. A glyph whose Unicode text has several UTF-16 units (a
// ligature, a character outside the BMP) gives one record per unit; the
// records split the glyph's box along its advance in equal parts. A glyph
// without Unicode text gives its raw character code as its one unit, which is
// what the glyph-name mapper looks up together with the font name. A glyph
// whose box lies wholly outside the crop box gives no record. Each record
// goes to OnGlyph with its glyph's fill colour as the page is read.
//
// Paths. Each drawing operation of a painted path is a record of its own:
// its box is the extent of what it draws (a move takes the box of the piece
// it starts, so a lone point never becomes a ruling piece), an axis-aligned
// closed four-corner subpath is one rectangle operation, and a path that is
// filled and then stroked by one operator gives one set of records marked
// fill-and-stroke. Shadings and tiling patterns become one filled rectangle
// over the area they paint.
//
// poppler's private API changes between releases; this file is written
// against poppler 22.12 (Debian 12) and is the only file that includes it.
#include "PdfSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <poppler/Catalog.h>
#include <poppler/Error.h>
#include <poppler/ErrorCodes.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/Link.h>
#include <poppler/Outline.h>
#include <poppler/OutputDev.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/goo/GooString.h>

#include "common/Utf16.h"
#include "QEVTypes.h"

namespace {

// ---------------------------------------------------------------------------
// Parameters of the source
// ---------------------------------------------------------------------------
struct PdfSourceParams {
    double dDefaultAscent = 0.95;   // font units (fraction of the em) when the font has none
    double dDefaultDescent = -0.35; // likewise, below the baseline
    double dMaxAscent = 2.0;        // an ascent outside (0, this] is nonsense
    double dMinDescent = -1.5;      // a descent outside [this, 0] is nonsense
    double dCornerTolerance = 1e-6; // points: corners of a rectangle agree within this
    int nHeaderWindow = 1024;       // bytes: the PDF header lies within the first ones
    int nTrailerWindow = 1024;      // bytes: "%%EOF" lies within the last ones
};
const PdfSourceParams kParams;

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool IsValidBox(const QEVRect& r)
{
    return std::fabs(r.right - r.left) > 1e-6 && std::fabs(r.top - r.bottom) > 1e-6 && r.left <= r.right &&
           r.bottom <= r.top;
}

// The smallest box holding both points, grown as more points come.
struct Bounds {
    double dMinX = HUGE_VAL, dMinY = HUGE_VAL, dMaxX = -HUGE_VAL, dMaxY = -HUGE_VAL;
    void Add(double x, double y)
    {
        dMinX = std::min(dMinX, x);
        dMaxX = std::max(dMaxX, x);
        dMinY = std::min(dMinY, y);
        dMaxY = std::max(dMaxY, y);
    }
    QEVRect Rect() const { return QEVRect(dMinX, dMaxY, dMaxX, dMinY); }
};

struct Point {
    double x;
    double y;
};

// Adds the tight extent of a cubic Bezier curve: its ends and the points
// where its derivative is zero on either axis.
void AddBezier(Bounds& b, Point p0, Point p1, Point p2, Point p3)
{
    b.Add(p0.x, p0.y);
    b.Add(p3.x, p3.y);
    const double v0[2] = {p0.x, p0.y}, v1[2] = {p1.x, p1.y}, v2[2] = {p2.x, p2.y}, v3[2] = {p3.x, p3.y};
    for (int axis = 0; axis < 2; ++axis) {
        // B'(t) / 3 = a t^2 + b t + c
        const double a = -v0[axis] + 3 * v1[axis] - 3 * v2[axis] + v3[axis];
        const double bq = 2 * (v0[axis] - 2 * v1[axis] + v2[axis]);
        const double c = v1[axis] - v0[axis];
        double roots[2];
        int nRoots = 0;
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(bq) > 1e-12)
                roots[nRoots++] = -c / bq;
        } else {
            const double disc = bq * bq - 4 * a * c;
            if (disc >= 0) {
                const double s = std::sqrt(disc);
                roots[nRoots++] = (-bq + s) / (2 * a);
                roots[nRoots++] = (-bq - s) / (2 * a);
            }
        }
        for (int k = 0; k < nRoots; ++k) {
            const double t = roots[k];
            if (!(t > 0 && t < 1))
                continue;
            const double u = 1 - t;
            const double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
            const double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
            b.Add(x, y);
        }
    }
}

uint32_t Argb(const GfxRGB& rgb, double dOpacity)
{
    const double dAlpha = std::max(0.0, std::min(1.0, dOpacity));
    return static_cast<uint32_t>(std::lround(dAlpha * 255.0)) << 24 | uint32_t(colToByte(rgb.r)) << 16 |
           uint32_t(colToByte(rgb.g)) << 8 | uint32_t(colToByte(rgb.b));
}

// "ABCDEF+Times-Roman" -> "Times-Roman": a subset tag is six capital
// letters and a plus sign.
std::string WithoutSubsetTag(const std::string& strName)
{
    if (strName.size() > 7 && strName[6] == '+' &&
        std::all_of(strName.begin(), strName.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        return strName.substr(7);
    return strName;
}

// ---------------------------------------------------------------------------
// What one GetPageObjects hands out. Deques keep every record where it was
// created, so the list nodes can point into them.
// ---------------------------------------------------------------------------
struct CPageRecords {
    std::deque<std::wstring> names;
    std::deque<FontInfo> fonts;
    std::deque<PhyText> texts;
    std::deque<PhyImage> images;
    std::deque<PhyPath> paths;
    std::deque<PathOP> ops;
    std::vector<QEVFontList> fontNodes;
    std::vector<QEVTextList> textNodes;
    std::vector<QEVImageList> imageNodes;
    std::vector<QEVPathList> pathNodes;

    template <class T>
    static void Link(std::deque<T>& records, std::vector<QEVListNode<T> >& nodes)
    {
        nodes.resize(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            nodes[i] = QEVListNode<T>{&records[i], i + 1 < records.size() ? &nodes[i + 1] : nullptr};
    }
    template <class T>
    static QEVListNode<T>* Head(std::vector<QEVListNode<T> >& nodes)
    {
        return nodes.empty() ? nullptr : &nodes.front();
    }
    void LinkAll()
    {
        Link(fonts, fontNodes);
        Link(texts, textNodes);
        Link(images, imageNodes);
        Link(paths, pathNodes);
    }
};

// A font's identity in the document: its object reference, and its name for
// the fonts that poppler numbers itself.
typedef std::tuple<int, int, std::string> FontKey;

// ---------------------------------------------------------------------------
// The recording output device
// ---------------------------------------------------------------------------
typedef std::function<void(const PhyText&, const PdfGlyphPaint&)> GlyphObserver;

class CRecordingOutputDev : public OutputDev {
public:
    CRecordingOutputDev(CPageRecords* pRecords, std::map<FontKey, int>* pFontIds, GlyphObserver observer)
        : m_pRecords(pRecords), m_pFontIds(pFontIds), m_observer(std::move(observer))
    {
    }

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return true; }
    bool useTilingPatternFill() override { return true; }
    bool useShadedFills(int) override { return true; }

    void startPage(int, GfxState* pState, XRef*) override
    {
        m_dPageWidth = pState ? pState->getPageWidth() : 0.0;
        m_dPageHeight = pState ? pState->getPageHeight() : 0.0;
    }

    // --- text -------------------------------------------------------------
    void beginTextObject(GfxState*) override
    {
        m_nTextObject = m_nNextObject++;
        m_nGlyph = 0;
    }

    void drawChar(GfxState* pState, double x, double y, double dx, double dy, double dOriginX, double dOriginY,
                  CharCode nCode, int, const Unicode* pUnicode, int nUnicode) override;

    // --- paths ------------------------------------------------------------
    void stroke(GfxState* pState) override { AddPath(pState, PATHEND_STROKE); }
    void fill(GfxState* pState) override { AddPath(pState, PATHEND_FILL); }
    void eoFill(GfxState* pState) override { AddPath(pState, PATHEND_FILL); }

    bool tilingPatternFill(GfxState* pState, Gfx*, Catalog*, GfxTilingPattern*, const double*, int, int, int, int,
                           double, double) override
    {
        AddPaintedArea(pState);
        return true;
    }
    bool functionShadedFill(GfxState* pState, GfxFunctionShading*) override { return AddPaintedArea(pState); }
    bool axialShadedFill(GfxState* pState, GfxAxialShading*, double, double) override
    {
        return AddPaintedArea(pState);
    }
    bool axialShadedSupportExtend(GfxState*, GfxAxialShading*) override { return true; }
    bool radialShadedFill(GfxState* pState, GfxRadialShading*, double, double) override
    {
        return AddPaintedArea(pState);
    }
    bool radialShadedSupportExtend(GfxState*, GfxRadialShading*) override { return true; }
    bool gouraudTriangleShadedFill(GfxState* pState, GfxGouraudTriangleShading*) override
    {
        return AddPaintedArea(pState);
    }
    bool patchMeshShadedFill(GfxState* pState, GfxPatchMeshShading*) override { return AddPaintedArea(pState); }

    // --- images -----------------------------------------------------------
    // The base class skips the data of inline images; the masked forms are
    // recorded here alone, since their base versions call drawImage.
    void drawImageMask(GfxState* pState, Object* pRef, Stream* pStr, int nWidth, int nHeight, bool bInvert,
                       bool bInterpolate, bool bInline) override
    {
        AddImage(pState);
        OutputDev::drawImageMask(pState, pRef, pStr, nWidth, nHeight, bInvert, bInterpolate, bInline);
    }
    void drawImage(GfxState* pState, Object* pRef, Stream* pStr, int nWidth, int nHeight, GfxImageColorMap* pMap,
                   bool bInterpolate, const int* pMaskColors, bool bInline) override
    {
        AddImage(pState);
        OutputDev::drawImage(pState, pRef, pStr, nWidth, nHeight, pMap, bInterpolate, pMaskColors, bInline);
    }
    void drawMaskedImage(GfxState* pState, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int, int,
                         bool, bool) override
    {
        AddImage(pState);
    }
    void drawSoftMaskedImage(GfxState* pState, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int,
                             int, GfxImageColorMap*, bool) override
    {
        AddImage(pState);
    }

private:
    Point ToPage(double dDevX, double dDevY) const { return Point{dDevX, m_dPageHeight - dDevY}; }
    Point UserToPage(GfxState* pState, double ux, double uy) const
    {
        double dx, dy;
        pState->transform(ux, uy, &dx, &dy);
        return ToPage(dx, dy);
    }
    QEVRect ClipRect(GfxState* pState) const
    {
        double x0, y0, x1, y1;
        pState->getClipBBox(&x0, &y0, &x1, &y1);
        return QEVRect(x0, m_dPageHeight - y0, x1, m_dPageHeight - y1);
    }
    int NewObject() { return m_nNextObject++; }

    int FontId(GfxFont* pFont);
    void AddPath(GfxState* pState, int nEndType);
    bool AddPaintedArea(GfxState* pState);
    void AddImage(GfxState* pState);
    void AddOp(int nType, const double (&operands)[6], const QEVRect& box);
    bool MergeStrokeIntoFill(GfxState* pState);

    CPageRecords* m_pRecords;
    std::map<FontKey, int>* m_pFontIds;
    GlyphObserver m_observer;           // told of every glyph record with its paint
    std::set<int> m_pageFonts;          // ids of the fonts listed for this page
    double m_dPageWidth = 0.0;          // the crop box as shown, in points
    double m_dPageHeight = 0.0;
    int m_nNextObject = 0;              // ids of text objects, paths and images, in drawing order
    int m_nTextObject = -1;
    int m_nGlyph = 0;                   // glyph index in the current text object
    int m_nSeq = 0;                     // glyph records with a valid box so far

    // The records of the last fill, so that a stroke of the same path right
    // after it (the fill-and-stroke operators) marks them instead of adding
    // its own.
    std::vector<Point> m_lastFillPoints;
    size_t m_nLastFillFirst = 0;
    size_t m_nLastFillEnd = 0;
    size_t m_nLastFillObjects = 0;
    bool m_bHaveLastFill = false;
    std::vector<Point> m_pathPoints;    // scratch: the current path's page points
};

int CRecordingOutputDev::FontId(GfxFont* pFont)
{
    if (!pFont)
        return 0;
    const Ref* pRef = pFont->getID();
    const std::optional<std::string>& name = pFont->getName();
    const FontKey key(pRef ? pRef->num : -1, pRef ? pRef->gen : -1, name ? *name : pFont->getTag());
    auto it = m_pFontIds->find(key);
    if (it == m_pFontIds->end())
        it = m_pFontIds->emplace(key, static_cast<int>(m_pFontIds->size()) + 1).first;
    const int nId = it->second;
    if (!m_pageFonts.insert(nId).second)
        return nId;

    FontInfo info = FontInfo();
    info.FontID = nId;
    if (name) {
        m_pRecords->names.push_back(kobhost::Utf8ToUtf16(*name));
        info.Name = m_pRecords->names.back().c_str();
        m_pRecords->names.push_back(kobhost::Utf8ToUtf16(WithoutSubsetTag(*name)));
        info.Name2 = m_pRecords->names.back().c_str();
    }
    info.Word1 = static_cast<uint32_t>(pFont->getFlags());
    info.Word2 = static_cast<uint32_t>(pFont->getType());
    m_pRecords->fonts.push_back(info);
    return nId;
}

void CRecordingOutputDev::drawChar(GfxState* pState, double x, double y, double dx, double dy, double,
                                   double, CharCode nCode, int, const Unicode* pUnicode, int nUnicode)
{
    GfxFont* pFont = pState->getFont().get();
    const int nFontId = FontId(pFont);
    const bool bVertical = pFont && pFont->getWMode() == 1;
    if (m_nTextObject < 0)
        m_nTextObject = NewObject();

    // The text space's axes on the device, scaled by the font size.
    double m11, m12, m21, m22;
    pState->getFontTransMat(&m11, &m12, &m21, &m22);
    const double dScale = pState->getHorizScaling();
    double ox, oy, ax, ay;
    // (x, y) is the current point: the glyph's origin on the baseline for
    // horizontal writing, its top centre (the vertical origin) for vertical
    // writing, where the glyph hangs from the point and advances downward.
    pState->transform(x, y, &ox, &oy);
    pState->transformDelta(dx, dy, &ax, &ay);

    // Across the advance: descent to ascent for horizontal writing, half an
    // em to either side of the centre line for vertical writing.
    double dLow, dHigh, cx, cy;
    if (bVertical) {
        dLow = -0.5;
        dHigh = 0.5;
        cx = m11 * dScale;
        cy = m12 * dScale;
    } else {
        dHigh = pFont ? pFont->getAscent() : kParams.dDefaultAscent;
        dLow = pFont ? pFont->getDescent() : kParams.dDefaultDescent;
        if (!(dHigh > 0 && dHigh <= kParams.dMaxAscent))
            dHigh = kParams.dDefaultAscent;
        if (!(dLow <= 0 && dLow >= kParams.dMinDescent))
            dLow = kParams.dDefaultDescent;
        cx = m21;
        cy = m22;
    }

    std::wstring units;
    for (int i = 0; i < nUnicode; ++i)
        if (pUnicode[i] != 0)
            kobhost::AppendUtf16(units, pUnicode[i]);
    if (units.empty())
        units.push_back(static_cast<wchar_t>(nCode > 0 && nCode <= 0xFFFF ? nCode : 0xFFFD));

    const QEVRect clip = ClipRect(pState);
    GfxRGB fill;
    pState->getFillRGB(&fill);
    const PdfGlyphPaint paint = {{colToDbl(fill.r), colToDbl(fill.g), colToDbl(fill.b)}};
    const double dFontSize = pState->getTransformedFontSize();
    const double dFontSize2 = bVertical ? std::hypot(m21, m22) : std::hypot(m11, m12) * dScale;
    const size_t n = units.size();
    for (size_t k = 0; k < n; ++k) {
        // This unit's share of the advance.
        const double sx = ox + ax * double(k) / double(n), sy = oy + ay * double(k) / double(n);
        const double ex = ox + ax * double(k + 1) / double(n), ey = oy + ay * double(k + 1) / double(n);
        Bounds b;
        const Point c[4] = {ToPage(sx + dLow * cx, sy + dLow * cy), ToPage(sx + dHigh * cx, sy + dHigh * cy),
                            ToPage(ex + dLow * cx, ey + dLow * cy), ToPage(ex + dHigh * cx, ey + dHigh * cy)};
        for (const Point& p : c)
            b.Add(p.x, p.y);
        // Text outside the crop box (a printer's slug line, text set off the
        // page) is never shown, and text extractors do not list it.
        if (!(b.dMaxX >= 0.0 && b.dMinX <= m_dPageWidth && b.dMaxY >= 0.0 && b.dMinY <= m_dPageHeight))
            continue;

        PhyText t = PhyText();
        t.ObjIndex = m_nTextObject;
        t.Offset = m_nGlyph;
        t.wcUnicode = static_cast<uint16_t>(units[k]);
        const Point start = ToPage(sx, sy);
        t.XPos = start.x;
        t.YPos = start.y;
        t.BaseLine = bVertical ? start.x : start.y;
        t.BBox = b.Rect();
        t.Seq = IsValidBox(t.BBox) ? m_nSeq++ : -1;
        // Both clip boxes are the glyph's visible part: the analyses measure
        // the gaps between letters on them.
        QEVRect visible(std::max(t.BBox.left, clip.left), std::min(t.BBox.top, clip.top),
                        std::min(t.BBox.right, clip.right), std::max(t.BBox.bottom, clip.bottom));
        t.ClipBox = IsValidBox(visible) ? visible : t.BBox;
        t.LeafClipBox = t.ClipBox;
        t.FontID = nFontId;
        t.FontSize = dFontSize;
        t.FontSize2 = dFontSize2;
        m_pRecords->texts.push_back(t);
        m_observer(t, paint);
    }
    ++m_nGlyph;
}

void CRecordingOutputDev::AddOp(int nType, const double (&operands)[6], const QEVRect& box)
{
    PathOP op = PathOP();
    op.Operand0 = operands[0];
    op.Operand1 = operands[1];
    op.Operand2 = operands[2];
    op.Operand3 = operands[3];
    op.Operand4 = operands[4];
    op.Operand5 = operands[5];
    op.OpType = nType;
    m_pRecords->ops.push_back(op);
    PhyPath path = PhyPath();
    path.Ops = &m_pRecords->ops.back();
    path.BBox = box;
    m_pRecords->paths.push_back(path);
}

bool CRecordingOutputDev::MergeStrokeIntoFill(GfxState* pState)
{
    if (!m_bHaveLastFill || m_nLastFillEnd != m_pRecords->paths.size() ||
        m_nLastFillObjects != m_pRecords->texts.size() + m_pRecords->images.size() ||
        m_pathPoints.size() != m_lastFillPoints.size())
        return false;
    for (size_t i = 0; i < m_pathPoints.size(); ++i)
        if (m_pathPoints[i].x != m_lastFillPoints[i].x || m_pathPoints[i].y != m_lastFillPoints[i].y)
            return false;
    GfxRGB rgb;
    pState->getStrokeRGB(&rgb);
    for (size_t i = m_nLastFillFirst; i < m_nLastFillEnd; ++i) {
        PhyPath& path = m_pRecords->paths[i];
        path.EndType = PATHEND_FILLSTROKE;
        path.Width = pState->getTransformedLineWidth();
        path.StrokeColor = Argb(rgb, pState->getStrokeOpacity());
        path.StrokeOpacity = pState->getStrokeOpacity();
    }
    m_bHaveLastFill = false;
    return true;
}

void CRecordingOutputDev::AddPath(GfxState* pState, int nEndType)
{
    const GfxPath* pPath = pState->getPath();
    if (!pPath)
        return;
    m_pathPoints.clear();
    for (int s = 0; s < pPath->getNumSubpaths(); ++s) {
        const GfxSubpath* pSub = pPath->getSubpath(s);
        for (int i = 0; i < pSub->getNumPoints(); ++i)
            m_pathPoints.push_back(UserToPage(pState, pSub->getX(i), pSub->getY(i)));
    }
    if (nEndType == PATHEND_STROKE && MergeStrokeIntoFill(pState))
        return;

    const size_t nFirst = m_pRecords->paths.size();
    const double eps = kParams.dCornerTolerance;
    auto same = [eps](double a, double b) { return std::fabs(a - b) <= eps; };
    size_t nBase = 0;  // index of the subpath's first point in m_pathPoints
    for (int s = 0; s < pPath->getNumSubpaths(); ++s) {
        const GfxSubpath* pSub = pPath->getSubpath(s);
        const int n = pSub->getNumPoints();
        const Point* p = m_pathPoints.data() + nBase;
        nBase += static_cast<size_t>(n);
        if (n < 2)
            continue;  // a lone move draws nothing

        bool bCurves = false;
        for (int i = 0; i < n; ++i)
            bCurves = bCurves || pSub->getCurve(i);
        const bool bClosedShape = (n == 5 && same(p[4].x, p[0].x) && same(p[4].y, p[0].y)) ||
                                  (n == 4 && (pSub->isClosed() || nEndType == PATHEND_FILL));
        const bool bRect = !bCurves && bClosedShape &&
                           ((same(p[0].x, p[1].x) && same(p[1].y, p[2].y) && same(p[2].x, p[3].x) &&
                             same(p[3].y, p[0].y)) ||
                            (same(p[0].y, p[1].y) && same(p[1].x, p[2].x) && same(p[2].y, p[3].y) &&
                             same(p[3].x, p[0].x)));
        if (bRect) {
            Bounds b;
            for (int i = 0; i < 4; ++i)
                b.Add(p[i].x, p[i].y);
            const double ops[6] = {b.dMinX, b.dMinY, b.dMaxX - b.dMinX, b.dMaxY - b.dMinY, 0, 0};
            AddOp(PATHOP_RECT, ops, b.Rect());
            continue;
        }

        const size_t nMove = m_pRecords->paths.size();
        const double move[6] = {p[0].x, p[0].y, 0, 0, 0, 0};
        AddOp(PATHOP_MOVE, move, QEVRect());
        Point cur = p[0];
        for (int i = 1; i < n;) {
            Bounds b;
            if (pSub->getCurve(i) && i + 2 < n) {
                AddBezier(b, cur, p[i], p[i + 1], p[i + 2]);
                const double ops[6] = {p[i + 2].x, p[i + 2].y, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y};
                AddOp(PATHOP_CURVE, ops, b.Rect());
                cur = p[i + 2];
                i += 3;
            } else {
                b.Add(cur.x, cur.y);
                b.Add(p[i].x, p[i].y);
                // poppler closes a subpath with a line back to its start.
                const bool bClose = pSub->isClosed() && i == n - 1;
                const double ops[6] = {p[i].x, p[i].y, 0, 0, 0, 0};
                AddOp(bClose ? PATHOP_CLOSE : PATHOP_LINE, ops, b.Rect());
                cur = p[i];
                ++i;
            }
        }
        // A move has no extent of its own: it takes that of the piece it
        // starts, so it groups with that piece.
        if (nMove + 1 < m_pRecords->paths.size())
            m_pRecords->paths[nMove].BBox = m_pRecords->paths[nMove + 1].BBox;
    }
    if (m_pRecords->paths.size() == nFirst)
        return;

    const int nId = NewObject();
    const QEVRect clip = ClipRect(pState);
    GfxRGB fillRgb, strokeRgb;
    pState->getFillRGB(&fillRgb);
    pState->getStrokeRGB(&strokeRgb);
    const bool bStroke = nEndType == PATHEND_STROKE;
    for (size_t i = nFirst; i < m_pRecords->paths.size(); ++i) {
        PhyPath& path = m_pRecords->paths[i];
        path.ObjIndex = nId;
        path.Offset = static_cast<int>(i - nFirst);
        path.ClipBox = clip;
        path.EndType = nEndType;
        path.Width = bStroke ? pState->getTransformedLineWidth() : 0.0;
        path.FillColor = bStroke ? 0 : Argb(fillRgb, pState->getFillOpacity());
        path.FillOpacity = bStroke ? 0.0 : pState->getFillOpacity();
        path.StrokeColor = bStroke ? Argb(strokeRgb, pState->getStrokeOpacity()) : 0;
        path.StrokeOpacity = bStroke ? pState->getStrokeOpacity() : 0.0;
    }
    m_bHaveLastFill = nEndType == PATHEND_FILL;
    if (m_bHaveLastFill) {
        m_lastFillPoints = m_pathPoints;
        m_nLastFillFirst = nFirst;
        m_nLastFillEnd = m_pRecords->paths.size();
        m_nLastFillObjects = m_pRecords->texts.size() + m_pRecords->images.size();
    }
}

bool CRecordingOutputDev::AddPaintedArea(GfxState* pState)
{
    const QEVRect clip = ClipRect(pState);
    const double ops[6] = {clip.left, clip.bottom, clip.right - clip.left, clip.top - clip.bottom, 0, 0};
    AddOp(PATHOP_RECT, ops, clip);
    PhyPath& path = m_pRecords->paths.back();
    path.ObjIndex = NewObject();
    path.Offset = 0;
    path.ClipBox = clip;
    path.EndType = PATHEND_FILL;
    path.FillColor = Argb(GfxRGB{0, 0, 0}, pState->getFillOpacity());
    path.FillOpacity = pState->getFillOpacity();
    m_bHaveLastFill = false;
    return true;
}

void CRecordingOutputDev::AddImage(GfxState* pState)
{
    Bounds b;
    for (int i = 0; i < 4; ++i) {
        const Point p = UserToPage(pState, i & 1, i >> 1);
        b.Add(p.x, p.y);
    }
    PhyImage image = PhyImage();
    image.ObjIndex = NewObject();
    image.BBox = b.Rect();
    image.ClipBox = ClipRect(pState);
    m_pRecords->images.push_back(image);
    m_bHaveLastFill = false;
}

// poppler reports problems through one process-wide callback. The source
// keeps quiet about the file's own faults and lets its callers decide what
// to tell, but keeps the messages that say poppler's own data is missing:
// without the CMaps and CID-to-Unicode tables of poppler-data, the text of
// CJK fonts that are not embedded comes out with wrong codes and boxes, and
// nothing else shows it. The source whose call is running on this thread
// collects them.
thread_local std::vector<std::string>* t_pMissingData = nullptr;

void NotePopplerError(ErrorCategory, Goffset, const char* szMessage)
{
    static const char* const kMissingData[] = {
        "Missing language pack",    // no CID-to-Unicode table for a character collection
        "Unknown CMap",             // an encoding CMap poppler does not have
        "Couldn't find '",          // a CMap file named by the collection
    };
    if (!t_pMissingData || !szMessage)
        return;
    for (const char* szStart : kMissingData) {
        if (std::strncmp(szMessage, szStart, std::strlen(szStart)) != 0)
            continue;
        if (std::find(t_pMissingData->begin(), t_pMissingData->end(), szMessage) == t_pMissingData->end())
            t_pMissingData->push_back(szMessage);
        return;
    }
}

// Points the callback at one source's list for the length of a call.
class CMissingDataScope {
public:
    explicit CMissingDataScope(std::vector<std::string>* pList) : m_pPrevious(t_pMissingData)
    {
        t_pMissingData = pList;
    }
    ~CMissingDataScope() { t_pMissingData = m_pPrevious; }

private:
    std::vector<std::string>* m_pPrevious;
};

// The page an outline item's go-to action leads to, 0 for none: another
// kind of action, a destination that names no page of the document, or a
// name that the document does not define.
int OutlinePage(PDFDoc* pDoc, const LinkAction* pAction)
{
    if (!pAction || !pAction->isOk() || pAction->getKind() != actionGoTo)
        return 0;
    const LinkGoTo* pGoTo = static_cast<const LinkGoTo*>(pAction);
    std::unique_ptr<LinkDest> pNamed;
    const LinkDest* pDest = pGoTo->getDest();
    if (!pDest && pGoTo->getNamedDest()) {
        const GooString* pName = pGoTo->getNamedDest();
        pNamed = pDoc->findDest(pName);
        // poppler gives up on a name of the name tree when the document
        // also has the older destination dictionary: look in the tree.
        Catalog* pCatalog = pDoc->getCatalog();
        for (int i = 0; !pNamed && pCatalog && i < pCatalog->numDestNameTree(); ++i) {
            const GooString* pEntry = pCatalog->getDestNameTreeName(i);
            if (pEntry && pEntry->cmp(pName) == 0)
                pNamed = pCatalog->getDestNameTreeDest(i);
        }
        pDest = pNamed.get();
    }
    if (!pDest || !pDest->isOk())
        return 0;
    const int nPage = pDest->isPageRef() ? pDoc->findPage(pDest->getPageRef()) : pDest->getPageNum();
    return nPage >= 1 && nPage <= pDoc->getNumPages() ? nPage : 0;
}

// Deeper nesting than this is taken for a damaged file.
const int kMaxOutlineDepth = 64;

void CollectOutline(PDFDoc* pDoc, const std::vector<OutlineItem*>* pItems, int nLevel, std::set<int>* pSeen,
                    std::vector<PdfOutlineItem>* pOut)
{
    if (!pItems || nLevel > kMaxOutlineDepth)
        return;
    for (OutlineItem* pItem : *pItems) {
        // An item met twice closes a loop of the file's links.
        if (!pItem || !pSeen->insert(pItem->getRefNum()).second)
            continue;
        PdfOutlineItem item;
        for (int i = 0; i < pItem->getTitleLength(); ++i)
            kobhost::AppendUtf16(item.strTitle, pItem->getTitle()[i]);
        item.nLevel = nLevel;
        item.nPage = OutlinePage(pDoc, pItem->getAction());
        pOut->push_back(item);
        if (pItem->hasKids()) {
            pItem->open();
            CollectOutline(pDoc, pItem->getKids(), nLevel + 1, pSeen, pOut);
        }
    }
}

bool ReadWindow(FILE* pFile, bool bTail, int nBytes, std::string* pOut)
{
    if (bTail) {
        if (fseeko(pFile, 0, SEEK_END) != 0)
            return false;
        const off_t nSize = ftello(pFile);
        if (fseeko(pFile, std::max<off_t>(0, nSize - nBytes), SEEK_SET) != 0)
            return false;
    }
    pOut->assign(static_cast<size_t>(nBytes), '\0');
    const size_t nRead = fread(&(*pOut)[0], 1, pOut->size(), pFile);
    pOut->resize(nRead);
    return !ferror(pFile);
}

}  // namespace

// ---------------------------------------------------------------------------
// The source
// ---------------------------------------------------------------------------
struct CPdfDocumentSource::Impl {
    std::unique_ptr<PDFDoc> pDoc;
    int nPages = 0;
    std::map<FontKey, int> fontIds;
    std::unique_ptr<CPageRecords> pPage;  // the last page extracted, handed out again when asked again
    int nPage = 0;
    double dSeconds = 0.0;
    std::vector<std::string> missingData;
};

CPdfDocumentSource::CPdfDocumentSource() : m_pImpl(new Impl()) {}

CPdfDocumentSource::~CPdfDocumentSource() = default;

CPdfDocumentSource::OpenError CPdfDocumentSource::Open(const std::string& strPath, std::string* pMessage)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::string strIgnored;
    std::string& strMessage = pMessage ? *pMessage : strIgnored;
    m_pImpl.reset(new Impl());

    struct stat st;
    if (stat(strPath.c_str(), &st) != 0) {
        strMessage = std::string("cannot open the file: ") + std::strerror(errno);
        return OPEN_NOTFOUND;
    }
    if (!S_ISREG(st.st_mode)) {
        strMessage = "not a file";
        return OPEN_NOTFOUND;
    }
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (!pFile) {
        strMessage = std::string("cannot open the file: ") + std::strerror(errno);
        return OPEN_NOTFOUND;
    }
    std::string strHead, strTail;
    const bool bRead = ReadWindow(pFile, false, kParams.nHeaderWindow, &strHead) &&
                       ReadWindow(pFile, true, kParams.nTrailerWindow, &strTail);
    std::fclose(pFile);
    if (!bRead) {
        strMessage = "cannot read the file";
        return OPEN_NOTFOUND;
    }
    if (strHead.find("%PDF-") == std::string::npos) {
        strMessage = "not a PDF file";
        return OPEN_NOTPDF;
    }
    const bool bHasEnd = strTail.find("%%EOF") != std::string::npos;

    if (!globalParams)
        globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);
    setErrorCallback(NotePopplerError);

    bool bReconstructed = false;
    std::unique_ptr<PDFDoc> pDoc(new PDFDoc(std::make_unique<GooString>(strPath), std::optional<GooString>(),
                                            std::optional<GooString>(), nullptr,
                                            [&bReconstructed]() { bReconstructed = true; }));
    if (!pDoc->isOk()) {
        const int nCode = pDoc->getErrorCode();
        if (nCode == errEncrypted) {
            strMessage = "the PDF is encrypted and needs a password";
            return OPEN_ENCRYPTED;
        }
        if (nCode == errOpenFile) {
            strMessage = "cannot open the file";
            return OPEN_NOTFOUND;
        }
        if (!bHasEnd) {
            strMessage = "truncated PDF: the file ends before its end-of-file marker";
            return OPEN_TRUNCATED;
        }
        strMessage = "damaged PDF: its document structure cannot be read";
        return OPEN_DAMAGED;
    }
    if (!bHasEnd && bReconstructed) {
        strMessage = "truncated PDF: the file ends before its end-of-file marker";
        return OPEN_TRUNCATED;
    }
    m_pImpl->nPages = std::max(0, pDoc->getNumPages());
    m_pImpl->pDoc = std::move(pDoc);
    m_pImpl->dSeconds += Seconds(t0);
    strMessage.clear();
    return OPEN_OK;
}

int CPdfDocumentSource::GetPageCount()
{
    return m_pImpl->nPages;
}

bool CPdfDocumentSource::GetPageBox(int nPage, QEVRect* pBox)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!pBox || !m_pImpl->pDoc || nPage < 1 || nPage > m_pImpl->nPages)
        return false;
    Page* pPage = m_pImpl->pDoc->getPage(nPage);
    if (!pPage)
        return false;
    double dWidth = pPage->getCropWidth(), dHeight = pPage->getCropHeight();
    if (pPage->getRotate() % 180 != 0)
        std::swap(dWidth, dHeight);
    *pBox = QEVRect(0.0, dHeight, dWidth, 0.0);
    m_pImpl->dSeconds += Seconds(t0);
    return true;
}

int CPdfDocumentSource::GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                                       QEVImageList** ppImages, QEVPathList** ppPaths)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!ppFonts || !ppTexts || !ppImages || !ppPaths)
        return 1;
    *ppFonts = nullptr;
    *ppTexts = nullptr;
    *ppImages = nullptr;
    *ppPaths = nullptr;
    if (!m_pImpl->pDoc || nPage < 1 || nPage > m_pImpl->nPages)
        return 1;
    try {
        CMissingDataScope scope(&m_pImpl->missingData);
        if (!m_pImpl->pPage || m_pImpl->nPage != nPage) {
            m_pImpl->pPage.reset();
            std::unique_ptr<CPageRecords> pRecords(new CPageRecords());
            CRecordingOutputDev dev(pRecords.get(), &m_pImpl->fontIds,
                                    [this, nPage](const PhyText& glyph, const PdfGlyphPaint& paint) {
                                        OnGlyph(nPage, glyph, paint);
                                    });
            m_pImpl->pDoc->displayPage(&dev, nPage, 72.0, 72.0, 0, false, true, false);
            pRecords->LinkAll();
            m_pImpl->pPage = std::move(pRecords);
            m_pImpl->nPage = nPage;
        }
    } catch (const std::bad_alloc&) {
        m_pImpl->pPage.reset();
        return QEV_E_OUTOFMEMORY;
    }
    CPageRecords& page = *m_pImpl->pPage;
    *ppFonts = CPageRecords::Head(page.fontNodes);
    *ppTexts = CPageRecords::Head(page.textNodes);
    *ppImages = CPageRecords::Head(page.imageNodes);
    *ppPaths = CPageRecords::Head(page.pathNodes);
    m_pImpl->dSeconds += Seconds(t0);
    return 0;
}

void CPdfDocumentSource::ReleasePageObjects()
{
    // The last page stays: the library asks for the same page twice in a row
    // when it loads it, and the second time costs nothing. It goes when
    // another page is asked for or the source is destroyed.
}

void CPdfDocumentSource::OnGlyph(int, const PhyText&, const PdfGlyphPaint&) {}

double CPdfDocumentSource::GetSeconds() const
{
    return m_pImpl->dSeconds;
}

std::vector<PdfOutlineItem> CPdfDocumentSource::GetOutline()
{
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<PdfOutlineItem> items;
    if (!m_pImpl->pDoc)
        return items;
    Outline* pOutline = m_pImpl->pDoc->getOutline();
    if (pOutline) {
        std::set<int> seen;
        CollectOutline(m_pImpl->pDoc.get(), pOutline->getItems(), 1, &seen, &items);
    }
    m_pImpl->dSeconds += Seconds(t0);
    return items;
}

const std::vector<std::string>& CPdfDocumentSource::GetMissingData() const
{
    return m_pImpl->missingData;
}
