// The two XML exports of one page: the logical one (objects grouped by type,
// with handles, parent handles, boxes and child lists) and the physical one
// (characters, images and paths with their exact geometry).
//
// Logical export, for a page with one character under a text line:
//
//   <?xml version="1.0" encoding="UTF-8"?><Page PageNum="1" PageType="3"
//   CropBox="0.000 792.000 612.000 0.000"><Contents>
//   <ContentGroup Label="Char"><Leaf Label="Char" LID="1" PLID="2"
//     BBox="..." PID="7"></Leaf></ContentGroup>
//   ... one ContentGroup per exported type, also when empty ...
//   <ContentGroup Label="Textline"><Composite Label="Textline" LID="2"
//     PLID="0" BBox="..." CLIDs="1"></Composite></ContentGroup>
//   ...</Contents></Page>
//
// (shown broken into lines here; the file has no line breaks). The groups
// come in a fixed order: Char, Image, Path, PathLine, PathCurve, Textline,
// TextCaption, Figure, Table, Paragraph, Body, Decoration; inside a group the
// objects come in post-order from the root. Boxes are "%.3f" four times,
// "0.0 0.0 0.0 0.0" for a box that is not valid. A leaf's "PID" is its source
// id, or "id-offset" when it has an offset.
//
// Physical export: a "Page" without attributes holding one "Leaf" per
// character, then per image, then per path (post-order each), whose "BBox"
// and "ClipBox" are the bit patterns of the four doubles, so that a reader
// gets every coordinate exactly. A character adds "Text", "Font" (the id of
// its font) and "Size" (bit pattern); a path holds one "PathOP" per
// operation with "OpType" and "Operand0" to "Operand6" (bit patterns). A
// character beyond the first plane, which the source hands as two records
// of one object, is written whole on the first of its two leaves and as an
// empty "Text" on the second; a code that XML cannot hold is written as
// U+FFFD (xml/XMLWriter.h), so the file always parses.
//
// Neither export refreshes the page: composites are written with the text
// and box of their last refresh.
//
// Export returns 0; 2 for a null path or page model; 4 when memory runs out;
// 1 when the file could not be written completely (a full disk, say). A file
// that cannot be created throws std::runtime_error
// "CFileStream -- Cannot open file!", which leaves the export (the core's
// export operations answer 1 for it and keep the message). The file is
// closed before Export returns, whatever the outcome.
#ifndef KOB_CORE_PAGEEXPORTER_H
#define KOB_CORE_PAGEEXPORTER_H

#include <cstdint>
#include <string>
#include <vector>

class CQEVPageModel;
class CTextStreamXMLWriter;
class IQEVPageContent;
struct PageObj;

class CQEVPageLogExporter {
public:
    virtual ~CQEVPageLogExporter() {}
    int Export(const wchar_t* szPath, CQEVPageModel* pModel);

private:
    int WriteDocument(CTextStreamXMLWriter* pWriter, CQEVPageModel* pModel);
    int WriteGroup(CTextStreamXMLWriter* pWriter, CQEVPageModel* pModel, uint32_t nType,
                   const std::vector<PageObj>& objects);
    int WriteObject(CTextStreamXMLWriter* pWriter, CQEVPageModel* pModel, int nHandle,
                    IQEVPageContent* pContent);

    std::string m_strChildLIDs;     // "CLIDs" of the composite being written
};

class CQEVPagePhyExporter {
public:
    virtual ~CQEVPagePhyExporter() {}
    int Export(const wchar_t* szPath, CQEVPageModel* pModel);
};

#endif
