// The document source: implemented by the host, handed to IQEVCore::Open.
// The library never deletes it.
//
// What a source hands over, and in which units, is the host contract told
// with the source records in QEVTypes.h. In short: points with y upward, the
// page box as a reader sees the page; one font record per font of the page
// with ids stable in the document; one glyph record per UTF-16 unit, its box
// from the font's ascent and descent and its advance, its two clip boxes
// that box clipped by the clip in force (never the clip rectangle itself),
// Seq counting the records with a valid box; one path record per drawing operation with the
// PATHOP_ and PATHEND_ codes; one image record per drawn image. The
// operations are called on the host's thread, from inside the core's
// operations (loading a page, which any query may do).
#ifndef KOB_QEVDOCUMENTSOURCE_H
#define KOB_QEVDOCUMENTSOURCE_H

#include "QEVTypes.h"

class IQEVDocumentSource {
public:
    virtual ~IQEVDocumentSource() {}

    // Two operations for the host's own use; the library never calls them.
    virtual void Reserved1() {}
    virtual void Reserved2() {}

    // Number of pages; called when the document is opened and by each
    // Initialize. 0 or less means no pages.
    virtual int GetPageCount() = 0;

    // Fills the page box (1-based page). false counts as a failure to build
    // the page.
    virtual bool GetPageBox(int nPage, QEVRect* pBox) = 0;

    // Fills the four lists of the page's fonts, glyphs, images and paths.
    // 0 is success; any other value is reported as QEV_E_SOURCE. Loading one
    // page calls GetPageObjects/ReleasePageObjects twice in a row, so the
    // source must hand out the same objects for the same page every time.
    virtual int GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                               QEVImageList** ppImages, QEVPathList** ppPaths) = 0;

    // Frees what the last GetPageObjects handed out; the library reads
    // nothing from those lists afterwards. Called once for every successful
    // GetPageObjects.
    virtual void ReleasePageObjects() = 0;
};

#endif
