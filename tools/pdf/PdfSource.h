// A document source that reads a PDF file with poppler. It is the host's
// side of the contract told in QEVDocumentSource.h: page boxes are the crop
// boxes as a viewer shows them (the page's /Rotate applied), in points with y
// growing upward from the bottom-left corner, and every glyph on the page,
// image and painted path operation becomes one source record.
//
// Only this class sees poppler; the header keeps poppler's types out so that
// the rest of the host builds against the public headers alone.
#ifndef KOB_TOOLS_PDFSOURCE_H
#define KOB_TOOLS_PDFSOURCE_H

#include <memory>
#include <string>
#include <vector>

#include "QEVDocumentSource.h"

// One item of a document's outline (the bookmarks a viewer lists).
struct PdfOutlineItem {
    std::wstring strTitle;  // UTF-16 units, as the library's strings
    int nLevel;             // 1 for the top items, one more per nesting
    int nPage;              // 1-based; 0 when the destination names no page of the document
};

// How a glyph was painted: its fill colour as red, green and blue, each 0
// to 1, whatever colour space the page set it in.
struct PdfGlyphPaint {
    double dFill[3];
};

class CPdfDocumentSource : public IQEVDocumentSource {
public:
    // Why a file could not be opened.
    enum OpenError {
        OPEN_OK = 0,
        OPEN_NOTFOUND,      // missing or unreadable
        OPEN_NOTPDF,        // no PDF header
        OPEN_ENCRYPTED,     // needs a password
        OPEN_TRUNCATED,     // the file ends before its end-of-file marker
        OPEN_DAMAGED,       // poppler cannot read the document structure
    };

    CPdfDocumentSource();
    ~CPdfDocumentSource() override;

    CPdfDocumentSource(const CPdfDocumentSource&) = delete;
    CPdfDocumentSource& operator=(const CPdfDocumentSource&) = delete;

    // Opens a PDF file (a UTF-8 path). On failure returns the reason and a
    // one-line message without the file name in *pMessage.
    OpenError Open(const std::string& strPath, std::string* pMessage);

    int GetPageCount() override;
    bool GetPageBox(int nPage, QEVRect* pBox) override;
    int GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                       QEVImageList** ppImages, QEVPathList** ppPaths) override;
    void ReleasePageObjects() override;

    // Wall-clock seconds spent inside the source's operations since Open:
    // the PDF parsing share of a run.
    double GetSeconds() const;
    // The document's outline in reading order, each item before its
    // children; empty without one. Destinations given by name are looked
    // up in the document's name tree or dictionary.
    std::vector<PdfOutlineItem> GetOutline();
    // What poppler said it lacks to map the text of the pages read so far
    // (a language pack, a CMap: the data of the poppler-data package), each
    // message once, in the order first met.
    const std::vector<std::string>& GetMissingData() const;

protected:
    // Called for every glyph record as a page is read from the file, with
    // the paint of its glyph; the records of one glyph (a ligature's
    // letters) share it. A page that is handed out again is not read again,
    // so a subclass keeps what it wants to remember, keyed by page,
    // ObjIndex and Offset. The default does nothing.
    virtual void OnGlyph(int nPage, const PhyText& glyph, const PdfGlyphPaint& paint);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

#endif
