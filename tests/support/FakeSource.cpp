/*
 * Serves hand-made pages through the document source interface and helps to build them.
 * GetPageObjects turns a page into linked lists whose records and nodes live in the source's
 * deques; a deque does not move its elements on push_back, so the pointers hold until
 * ReleasePageObjects clears them. Font names are not copied but point into the page tables, which
 * must therefore stay unchanged while a list is in use.
 */
#include "support/FakeSource.h"

#include <utility>

namespace {
// Both sides must exceed 1e-6, so empty and inverted boxes fail; such a glyph gets no sequence
// number.
bool HasValidBox(const QEVRect& r)
{
    double w = r.right - r.left;
    double h = r.top - r.bottom;
    return w > 1e-6 && h > 1e-6;
}
}  // namespace

// A box with left 0, top 10, right 6, bottom 2 becomes left 2, top 6, right 10, bottom 0. The base
// line and the clip boxes stay as they were.
std::vector<FakeGlyph> Transposed(std::vector<FakeGlyph> glyphs)
{
    for (FakeGlyph& g : glyphs) {
        const QEVRect r = g.box;
        g.box = QEVRect(r.bottom, r.right, r.top, r.left);
        std::swap(g.size, g.size2);
    }
    return glyphs;
}

void Append(std::vector<FakeGlyph>* pA, const std::vector<FakeGlyph>& b)
{
    // The two vectors must be distinct, since insert may not take its range from the vector it
    // changes.
    pA->insert(pA->end(), b.begin(), b.end());
}

FakePath OneOpPath(int nOpType, double x, double y, int nEndType, double dWidth)
{
    // The box and clip stay at their defaults, and so do the operands after the first two; a test
    // that needs them sets them itself.
    FakePath path;
    path.endType = nEndType;
    path.width = dWidth;
    FakePathOp op;
    op.type = nOpType;
    op.operands[0] = x;
    op.operands[1] = y;
    path.ops = {op};
    return path;
}

PhyText MakeTextRecord(const FakeGlyph& g, int nSeq)
{
    // Value-initialised, so that fields not set below start from zero.
    PhyText t = PhyText();
    t.ObjIndex = g.objIndex;
    t.Offset = g.offset;
    t.Seq = nSeq;
    // Keeps the low 16 bits: a code of 0x1F600 would become 0xF600.
    t.wcUnicode = static_cast<uint16_t>(g.code);
    t.XPos = g.box.left;
    t.YPos = g.baseLine;
    t.BaseLine = g.baseLine;
    t.BBox = g.box;
    t.ClipBox = g.clip;
    t.LeafClipBox = g.leafClip;
    t.FontID = g.font;
    t.FontSize = g.size;
    t.FontSize2 = g.size2;
    return t;
}

std::vector<FakeGlyph> GlyphsFromText(const std::vector<std::wstring>& rows, double dLeft,
                                      double dTop, double dCharWidth, double dLineHeight,
                                      double dSize)
{
    std::vector<FakeGlyph> glyphs;
    for (size_t r = 0; r < rows.size(); ++r) {
        // With dTop 700 and lines of 12, the first row's base line is 688 and its glyphs reach up
        // to 697.6.
        double dBaseLine = dTop - (static_cast<double>(r) + 1.0) * dLineHeight;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // A blank still uses up its column, so it leaves a gap in both x and offset.
            if (rows[r][c] == L' ')
                continue;
            FakeGlyph g;
            g.code = rows[r][c];
            double x = dLeft + static_cast<double>(c) * dCharWidth;
            g.box = QEVRect(x, dBaseLine + 0.8 * dLineHeight, x + dCharWidth, dBaseLine);
            g.baseLine = dBaseLine;
            g.size = dSize;
            g.size2 = dSize;
            g.objIndex = static_cast<int>(r);
            g.offset = static_cast<int>(c);
            glyphs.push_back(g);
        }
    }
    return glyphs;
}

bool CFakeSource::GetPageBox(int nPage, QEVRect* pBox)
{
    if (nPage < 1 || nPage > static_cast<int>(m_pages.size()))
        return false;
    const FakePage& page = m_pages[static_cast<size_t>(nPage - 1)];
    if (!page.hasPageBox)
        return false;
    *pBox = page.pageBox;
    return true;
}

int CFakeSource::GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                                QEVImageList** ppImages, QEVPathList** ppPaths)
{
    // A failing call is counted too, but it hands out null lists and leaves m_nOutstanding alone.
    ++m_nGetCalls;
    *ppFonts = nullptr;
    *ppTexts = nullptr;
    *ppImages = nullptr;
    *ppPaths = nullptr;
    if (nPage == m_nFailPage || nPage < 1 || nPage > static_cast<int>(m_pages.size()))
        return 7;
    ++m_nOutstanding;
    const FakePage& page = m_pages[static_cast<size_t>(nPage - 1)];

    // Lists are built back to front so each node can point at the next.
    for (auto it = page.fonts.rbegin(); it != page.fonts.rend(); ++it) {
        FontInfo f;
        f.FontID = it->id;
        f.Name = it->name.c_str();
        f.Name2 = it->name2.empty() ? nullptr : it->name2.c_str();
        f.Word1 = it->word1;
        f.Word2 = it->word2;
        m_fonts.push_back(f);
        m_fontNodes.push_back(QEVFontList{&m_fonts.back(), *ppFonts});
        *ppFonts = &m_fontNodes.back();
    }

    // Numbers are given in page order before the list is built backwards. Three glyphs of which
    // the middle one has an empty box get 0, -1 and 1.
    std::vector<int> seqs(page.glyphs.size(), 0);
    int nSeq = 0;
    for (size_t i = 0; i < page.glyphs.size(); ++i)
        seqs[i] = HasValidBox(page.glyphs[i].box) ? nSeq++ : -1;
    // The index is unsigned: testing before decrementing visits size - 1 down to 0 without
    // wrapping, and does nothing for an empty page.
    for (size_t i = page.glyphs.size(); i-- > 0;) {
        const FakeGlyph& g = page.glyphs[i];
        m_texts.push_back(MakeTextRecord(g, seqs[i]));
        m_textNodes.push_back(QEVTextList{&m_texts.back(), *ppTexts});
        *ppTexts = &m_textNodes.back();
    }

    for (auto it = page.images.rbegin(); it != page.images.rend(); ++it) {
        PhyImage img;
        img.ObjIndex = it->objIndex;
        img.BBox = it->box;
        img.ClipBox = it->clip;
        m_images.push_back(img);
        m_imageNodes.push_back(QEVImageList{&m_images.back(), *ppImages});
        *ppImages = &m_imageNodes.back();
    }

    for (auto it = page.paths.rbegin(); it != page.paths.rend(); ++it) {
        PhyPath p = PhyPath();
        p.ObjIndex = it->objIndex;
        p.Offset = it->offset;
        p.BBox = it->box;
        p.ClipBox = it->clip;
        p.EndType = it->endType;
        p.Width = it->width;
        p.FillColor = it->fillColor;
        p.StrokeColor = it->strokeColor;
        p.FillOpacity = it->fillOpacity;
        p.StrokeOpacity = it->strokeOpacity;
        // Starts afresh for each path, so a path without operations gets a null Ops; the
        // operations of all paths share m_ops.
        PathOP* pHead = nullptr;
        for (auto op = it->ops.rbegin(); op != it->ops.rend(); ++op) {
            PathOP o;
            o.Operand0 = op->operands[0];
            o.Operand1 = op->operands[1];
            o.Operand2 = op->operands[2];
            o.Operand3 = op->operands[3];
            o.Operand4 = op->operands[4];
            o.Operand5 = op->operands[5];
            o.Operand6 = op->operands[6];
            o.OpType = op->type;
            o.next = pHead;
            m_ops.push_back(o);
            pHead = &m_ops.back();
        }
        p.Ops = pHead;
        m_paths.push_back(p);
        m_pathNodes.push_back(QEVPathList{&m_paths.back(), *ppPaths});
        *ppPaths = &m_pathNodes.back();
    }
    return 0;
}

void CFakeSource::ReleasePageObjects()
{
    ++m_nReleaseCalls;
    // A release with nothing outstanding is counted as a call but does not take the balance below
    // zero.
    if (m_nOutstanding > 0)
        --m_nOutstanding;
    // Drops the records of every GetPageObjects since the last release, even though the balance
    // falls by just one.
    m_fonts.clear();
    m_texts.clear();
    m_images.clear();
    m_paths.clear();
    m_ops.clear();
    m_fontNodes.clear();
    m_textNodes.clear();
    m_imageNodes.clear();
    m_pathNodes.clear();
}
