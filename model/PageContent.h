// The content objects of a page.
//
// Every object on a page, physical or logical, is an IQEVPageContent. The
// leaves come from the document source: characters, images and vector paths.
// The composites are made by the analyzers and hold other objects: text
// lines, connected regions, figures, tables, paragraphs, captions,
// table-of-contents entries and items, formulas, the body and decoration
// groups and the page root. Each object lives in exactly one node of its
// page's content tree (core/ContentTree.h), which owns it.
//
// Boxes. A composite's box is whatever the tree's refresh computed from its
// children. A leaf keeps three rectangles: the box it was given, the clip
// rectangle of the source, and the effective box that GetBox returns, which
// is the box cut down to the clip rectangle when both are usable:
//
//        clip +-----------------+
//             |    box +--------+----+
//             |        |########|    |      ### = effective box
//             |        +--------+----+
//             +-----------------+
//
// "Usable" means valid (positive width and height, not inverted) and made of
// finite numbers only: an infinite edge would pass the width test and later
// overflow a grid index, so such a rectangle never takes part in the cut.
// A clip rectangle that misses the box altogether gives an inverted
// (invalid) effective box: the object is clipped away.
//
// Texts. A character's text is a two-unit string {code, 0} inside the page
// model's glyph buffer; the character keeps the pointer it is given and never
// copies. A composite copies its text. Images, paths and the root have no
// text.
#ifndef KOB_MODEL_PAGECONTENT_H
#define KOB_MODEL_PAGECONTENT_H

#include <cstdint>
#include <string>

#include "QEVTypes.h"

// Receives what a content object tells about itself through Export: its kind
// (character 0, image 1, path 2, text line 3, figure 4, path line 5,
// paragraph 6, table 7, table-of-contents entry 8, caption 9) and its box
// (null for a path line). Nothing in the library calls Export; the XML
// exporters work from the content tree instead.
class IQEVContentExporter {
public:
    virtual ~IQEVContentExporter() {}
    virtual void ExportObject(int nKind, const QEVRect* pBox) = 0;
};

// The interface of every page object; the leaf and path classes add their
// own operations.
class IQEVPageContent {
public:
    virtual ~IQEVPageContent() {}
    virtual uint32_t GetType() const = 0;               // one CONTENT_* bit
    virtual bool IsLeaf() const = 0;
    virtual uint32_t GetLID() const = 0;                // handle of the node holding it
    virtual void SetLID(uint32_t nLID) = 0;
    virtual uint32_t GetPLID() const = 0;               // parent node's handle, 0 when unlinked
    virtual void SetPLID(uint32_t nPLID) = 0;
    virtual const QEVRect* GetBox() const = 0;          // a leaf: its effective box
    virtual void SetBox(const QEVRect& rcBox) = 0;
    virtual const wchar_t* GetText() const = 0;         // never null
    virtual void SetText(const wchar_t* szText) = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual bool IsVisible() const = 0;
    virtual int Export(IQEVContentExporter* pExporter) const = 0;
};

// The common base: LID, PLID, box, effective box and visibility.
class CQEVPageContent : public IQEVPageContent {
public:
    CQEVPageContent();
    ~CQEVPageContent() override;
    CQEVPageContent(const CQEVPageContent&) = delete;
    CQEVPageContent& operator=(const CQEVPageContent&) = delete;

    uint32_t GetLID() const override { return m_nLID; }
    void SetLID(uint32_t nLID) override { m_nLID = nLID; }
    uint32_t GetPLID() const override { return m_nPLID; }
    void SetPLID(uint32_t nPLID) override { m_nPLID = nPLID; }
    const QEVRect* GetBox() const override { return &m_rcBox; }
    void SetBox(const QEVRect& rcBox) override { m_rcBox = rcBox; }
    void SetVisible(bool bVisible) override { m_bVisible = bVisible; }
    bool IsVisible() const override { return m_bVisible; }
    int Export(IQEVContentExporter* pExporter) const override;

protected:
    // Hands kind and box to the exporter; 2 for a null exporter.
    static int ExportAs(IQEVContentExporter* pExporter, int nKind, const QEVRect* pBox);

    uint32_t m_nLID;
    uint32_t m_nPLID;
    QEVRect m_rcBox;
    QEVRect m_rcEffBox;     // used by leaves only
    bool m_bVisible;
};

// ---------------------------------------------------------------------------
// Leaves
// ---------------------------------------------------------------------------

class CQEVPageLeaf : public CQEVPageContent {
public:
    CQEVPageLeaf();

    bool IsLeaf() const override { return true; }
    const QEVRect* GetBox() const override { return &m_rcEffBox; }
    void SetBox(const QEVRect& rcBox) override;

    virtual int GetID() const { return m_nID; }
    virtual void SetID(int nID) { m_nID = nID; }
    virtual int GetOffset() const { return m_nOffset; }
    virtual void SetOffset(int nOffset) { m_nOffset = nOffset; }
    virtual const QEVRect* GetClipBox() const { return &m_rcClipBox; }
    virtual void SetClipBox(const QEVRect& rcClipBox);

protected:
    void ApplyClip();

    int m_nID;              // the source record's ObjIndex
    int m_nOffset;          // position inside the source object; -1 = none
    QEVRect m_rcClipBox;
};

class CQEVPageChar : public CQEVPageLeaf {
public:
    CQEVPageChar();

    uint32_t GetType() const override { return CONTENT_CHAR; }
    const wchar_t* GetText() const override { return m_szText; }
    // Keeps the pointer: the text must outlive the character (it lives in
    // the page model's glyph buffer). Null resets it to the empty text.
    void SetText(const wchar_t* szText) override;
    int Export(IQEVContentExporter* pExporter) const override;

    const FontStyle* GetFont() const { return m_pFont; }
    void SetFont(const FontStyle* pFont) { m_pFont = pFont; }
    int GetSeq() const { return m_nSeq; }
    void SetSeq(int nSeq) { m_nSeq = nSeq; }
    double GetBaseLine() const { return m_dBaseLine; }
    void SetBaseLine(double dBaseLine) { m_dBaseLine = dBaseLine; }

private:
    const wchar_t* m_szText;    // {code, 0}, not owned
    const FontStyle* m_pFont;   // owned by the font table
    int m_nSeq;                 // index of the glyph among the page's glyphs
    double m_dBaseLine;
};

class CQEVPageImage : public CQEVPageLeaf {
public:
    uint32_t GetType() const override { return CONTENT_IMAGE; }
    const wchar_t* GetText() const override { return L""; }
    void SetText(const wchar_t*) override {}
    int Export(IQEVContentExporter* pExporter) const override;
};

// Operation lists of paths: singly linked chains of PathOP made with new.
// ClonePathOps deep-copies a chain node by node (null for an empty one) and
// returns 0, or 4 when memory runs out (nothing is then left allocated and
// the out value is null); 2 for a null out pointer. FreePathOps frees a
// chain made by ClonePathOps.
int ClonePathOps(const PathOP* pHead, PathOP** ppCopy);
void FreePathOps(PathOP* pHead);

class CQEVPagePath : public CQEVPageLeaf {
public:
    CQEVPagePath();
    ~CQEVPagePath() override;

    uint32_t GetType() const override { return CONTENT_PATH; }
    const wchar_t* GetText() const override { return L""; }
    void SetText(const wchar_t*) override {}
    int Export(IQEVContentExporter* pExporter) const override;

    virtual int GetEndType() const { return m_nEndType; }
    virtual void SetEndType(int nEndType) { m_nEndType = nEndType; }
    virtual double GetWidth() const { return m_dWidth; }
    virtual void SetWidth(double dWidth) { m_dWidth = dWidth; }
    virtual const PathOP* GetPathOps() const { return m_pOps; }
    // Replaces the own list by a deep copy of pOps; 4 when memory runs out
    // (the old list is then kept).
    virtual int SetPathOps(const PathOP* pOps);

    uint32_t GetFillColor() const { return m_nFillColor; }
    void SetFillColor(uint32_t nColor) { m_nFillColor = nColor; }
    uint32_t GetStrokeColor() const { return m_nStrokeColor; }
    void SetStrokeColor(uint32_t nColor) { m_nStrokeColor = nColor; }
    double GetFillOpacity() const { return m_dFillOpacity; }
    double GetStrokeOpacity() const { return m_dStrokeOpacity; }
    // Sets both opacities at once; a path whose fill and stroke are both
    // fully transparent (within 1e-6 of 0) is made invisible. The two are set
    // together so that no half-set state can hide a path: nothing ever makes
    // an invisible object visible again.
    void SetOpacities(double dFillOpacity, double dStrokeOpacity);

private:
    int m_nEndType;
    double m_dWidth;
    uint32_t m_nFillColor;
    uint32_t m_nStrokeColor;
    double m_dFillOpacity;
    double m_dStrokeOpacity;
    PathOP* m_pOps;             // owned
};

// ---------------------------------------------------------------------------
// Composites
// ---------------------------------------------------------------------------

class CQEVPageComposite : public CQEVPageContent {
public:
    bool IsLeaf() const override { return false; }
    const wchar_t* GetText() const override { return m_strText.c_str(); }
    // Copies the text; null clears it.
    void SetText(const wchar_t* szText) override;

protected:
    std::wstring m_strText;
};

class CQEVPageRoot : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_ROOT; }
    void SetText(const wchar_t*) override {}   // the root's text stays empty
};

class CQEVPageBody : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_BODY; }
};

class CQEVPageDeco : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_DECO; }
};

class CQEVPageCC : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_CC; }
};

class CQEVPageTextline : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_TEXTLINE; }
    int Export(IQEVContentExporter* pExporter) const override;
};

class CQEVPageTextCaption : public CQEVPageTextline {
public:
    uint32_t GetType() const override { return CONTENT_TEXTCAPTION; }
    int Export(IQEVContentExporter* pExporter) const override;
};

class CQEVPageCompImage : public CQEVPageComposite {
public:
    CQEVPageCompImage();

    uint32_t GetType() const override { return CONTENT_COMPIMAGE; }
    int Export(IQEVContentExporter* pExporter) const override;

    // 9 for a new figure; 0 to 8 are placement codes.
    virtual int GetImageType() const { return m_nImageType; }
    virtual void SetImageType(int nImageType) { m_nImageType = nImageType; }

private:
    int m_nImageType;
};

class CQEVPagePathLine : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_PATHLINE; }
    int Export(IQEVContentExporter* pExporter) const override;
};

class CQEVPagePathNonLine : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_PATHNONLINE; }
};

class CQEVPageTable : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_TABLE; }
    int Export(IQEVContentExporter* pExporter) const override;

    const wchar_t* GetTitle() const { return m_strTitle.c_str(); }
    void SetTitle(const wchar_t* szTitle);     // copies; null clears

private:
    std::wstring m_strTitle;
};

class CQEVPagePara : public CQEVPageComposite {
public:
    CQEVPagePara();

    uint32_t GetType() const override { return CONTENT_PARA; }
    int Export(IQEVContentExporter* pExporter) const override;

    const FontStyle* GetChineseFont() const { return m_pChineseFont; }
    void SetChineseFont(const FontStyle* pFont) { m_pChineseFont = pFont; }
    const FontStyle* GetLatinFont() const { return m_pLatinFont; }
    void SetLatinFont(const FontStyle* pFont) { m_pLatinFont = pFont; }
    int GetParaType() const { return m_nParaType; }
    void SetParaType(int nParaType) { m_nParaType = nParaType; }
    int GetIndentLevel() const { return m_nIndentLevel; }
    void SetIndentLevel(int nIndentLevel) { m_nIndentLevel = nIndentLevel; }

private:
    const FontStyle* m_pChineseFont;
    const FontStyle* m_pLatinFont;
    int m_nParaType;
    int m_nIndentLevel;
};

class CQEVPageTOCEntry : public CQEVPageComposite {
public:
    CQEVPageTOCEntry();

    uint32_t GetType() const override { return CONTENT_TOCENTRY; }
    int Export(IQEVContentExporter* pExporter) const override;

    int GetDstPage() const { return m_nDstPage; }           // 1-based page
    void SetDstPage(int nDstPage) { m_nDstPage = nDstPage; }
    uint32_t GetDstObj() const { return m_nDstObj; }        // handle on that page
    void SetDstObj(uint32_t nDstObj) { m_nDstObj = nDstObj; }

private:
    int m_nDstPage;
    uint32_t m_nDstObj;
};

class CQEVPageTOCItem : public CQEVPageComposite {
public:
    CQEVPageTOCItem();

    uint32_t GetType() const override { return CONTENT_TOCITEM; }

    int GetItemType() const { return m_nItemType; }         // 1 = leader item
    void SetItemType(int nItemType) { m_nItemType = nItemType; }

private:
    int m_nItemType;
};

class CQEVPageFormula : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_FORMULA; }
};

// A formula embedded in a text line.
class CQEVPageFormulaEM : public CQEVPageComposite {
public:
    uint32_t GetType() const override { return CONTENT_FORMULAEM; }
};

// ---------------------------------------------------------------------------
// Type codes
// ---------------------------------------------------------------------------

// The element name under which a type is written in the XML outputs, or null
// for a code without one (the formula types, unknown codes).
const wchar_t* GetContentTypeName(uint32_t nType);

// A new content object of the class of a type code (LID and PLID 0); null for
// a code that is no class's code or when memory runs out.
IQEVPageContent* CreateContentOfType(uint32_t nType);

#endif
