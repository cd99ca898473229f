// One page in memory: its status bits, page type, read direction, page box
// and type-page box, its content tree, the whitespace and region rectangles
// found when it was prepared, and the buffer that holds every character's
// text (two wide characters {code, 0} per character).
#ifndef KOB_MODEL_PAGEMODEL_H
#define KOB_MODEL_PAGEMODEL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QEVDocumentSource.h"
#include "QEVTypes.h"
#include "model/ContentTree.h"

class IQEVPageContent;

class CQEVPageModel {
public:
    CQEVPageModel();
    ~CQEVPageModel();
    CQEVPageModel(const CQEVPageModel&) = delete;
    CQEVPageModel& operator=(const CQEVPageModel&) = delete;

    // A new, empty content tree.
    int CreateContentTree();
    // Builds the page from the document source: root, fonts, characters,
    // images, paths, then the page box.
    int Build(IQEVDocumentSource* pSource);

    uint32_t GetStatus() const { return m_nPageStatus; }
    void SetStatus(uint32_t nStatus) { m_nPageStatus = nStatus; }
    void AddStatus(uint32_t nBits) { m_nPageStatus |= nBits; }
    int GetPageNumber() const { return m_nPage; }
    void SetPageNumber(int nPage) { m_nPage = nPage; }
    int GetPageType() const { return m_nPageType; }
    void SetPageType(int nType) { m_nPageType = nType; }
    int GetReadDirection() const { return m_nReadDirection; }
    void SetReadDirection(int nDirection) { m_nReadDirection = nDirection; }
    const QEVRect& GetClipBox() const { return m_clipBox; }
    void SetClipBox(const QEVRect& box) { m_clipBox = box; }
    const QEVRect& GetTypePageBox() const { return m_typePageBox; }
    void SetTypePageBox(const QEVRect& box) { m_typePageBox = box; }

    CQEVContentTree* GetTree() const { return m_pTree.get(); }

    // Handle operations; a result of 0 also means that there is no such node.
    int GetRootHandle() const;
    // The first object of a type in a depth-first walk from the root; 0 for
    // none.
    int FindFirst(uint32_t nType) const;
    int GetNextSibling(int nHandle) const;
    int GetParent(int nHandle) const;
    int GetFirstChild(int nHandle) const;
    IQEVPageContent* GetContent(int nHandle) const;
    int CreateNode(int* pHandle, uint32_t nType);
    int RefreshNode(int nHandle);
    int InsertAfter(int nHandle, int nFirst, int nLast);
    int AddChild(int nParent, int nChild);
    int Unlink(int nHandle);

    const std::vector<QEVRect>& GetWhiteSpaceRects() const { return m_whiteSpaceRects; }
    const std::vector<QEVRect>& GetRegionRects() const { return m_regionRects; }
    void SetWhiteSpaceRects(const QEVRect* pBegin, const QEVRect* pEnd);
    void SetRegionRects(const QEVRect* pBegin, const QEVRect* pEnd);

    // An enumerator over the subtree below a handle; over nothing when the
    // handle names no node.
    CQEVPageObjEnumerator CreateObjEnumerator(int nStart, uint32_t nMask) const;

    // GetBox of every object whose type is in the mask, in post-order from
    // the root. Throws std::bad_alloc.
    std::vector<QEVRect> CollectBoxes(uint32_t nMask) const;

    // Boxes of every object of one kind (0 to 8), in post-order from the root:
    // a new array released with delete[] (CQEVCore::FreeRecords), or null.
    int GetObjectBoxes(int nKind, int* pCount, QEVRect** ppBoxes) const;

    // The glyph text buffer: two cells per character.
    const std::vector<wchar_t>& GetGlyphText() const { return m_glyphText; }
    std::vector<wchar_t>& GetGlyphTextForLoad() { return m_glyphText; }

private:
    CQEVContentTreeNode* NodeOf(int nHandle) const;
    int RegisterFonts(QEVFontList* pFonts);
    int AddChars(QEVTextList* pTexts);
    int AddImages(QEVImageList* pImages);
    int AddPaths(QEVPathList* pPaths);

    uint32_t m_nPageStatus;
    int m_nPage;
    int m_nPageType;
    int m_nReadDirection;
    QEVRect m_clipBox;
    QEVRect m_typePageBox;
    std::unique_ptr<CQEVContentTree> m_pTree;
    std::vector<QEVRect> m_whiteSpaceRects;
    std::vector<QEVRect> m_regionRects;
    std::vector<wchar_t> m_glyphText;
};

// A source box is taken as a page object's box only when it is a valid
// rectangle with finite coordinates (an infinite edge passes the size test).
bool IsBuildableRect(const QEVRect* pRect);

// Object kinds of GetObjectBoxes, in order: characters, images, paths, text
// lines, figures, tables, formulas, embedded formulas, paragraphs.
uint32_t ObjectKindToContentType(int nKind);

#endif
