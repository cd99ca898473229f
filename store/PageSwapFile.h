// Where pages beyond the page limit go while they are out of memory: one XML
// file per page in the process's private swap folder (store/SwapFolder.h),
// written with the XML writer and read back with the pull reader.
//
// A page that went out and came back is the same page: its status bits,
// type, read direction, boxes, every node of its content tree (linked or
// not) with its handle, links, dirty flag and every field of its content,
// its whitespace and region rectangles, its glyph text buffer and its stored
// records are restored bit for bit. Doubles are written as their bit
// patterns, texts as their UTF-16 code units, font styles as their ids in the
// font table.
//
// The file, "KOB" + the page number in upper-case hexadecimal + ".TMP"
// (page 26: KOB1A.TMP), holds (attributes in the order in which they are
// written and read; no blanks between elements):
//
//   <BaseStorage>
//     <Page PageStatus PageType ReadDirection SeqNo ClipBox TypePageBox>
//       <Root ...> the tree below the root, depth first in child order </Root>
//       <Detached> nodes outside the tree, each with its subtree </Detached>
//       <WSContainer><Drect BBox> per whitespace rectangle </WSContainer>
//       <RegionContainer><Drect BBox> per region rectangle </RegionContainer>
//       <RawCharPool Size Units></RawCharPool>
//     </Page>
//     <Storage>
//       <TextStream><PhyText ...> per stored glyph </TextStream>
//       <ImageStream><PhyImage ...> per stored image </ImageStream>
//       <PathStream><PhyPath ...> per stored path </PathStream>
//     </Storage>
//   </BaseStorage>
//
// A content element is named after its type ("Char", "Textline", "Formula",
// ...) and starts with "Handle", "Visible" and "Dirty"; leaves add their
// source fields and their effective box and clip box ("Path" also its
// operations as "PathOP" children); composites add their own fields, then
// "BBox" and "Text" as they are (a box set by hand survives, and a composite
// that was not refreshed since its children changed comes back just as
// stale). A character names its text by "Glyph", its cell in the glyph text
// buffer (-1 for no text).
//
// Each element's attributes are described once, in store/SwapFields.cpp,
// for the writer (store/SwapPageWriter.h) and the loader
// (store/SwapPageLoader.h) alike.
//
// Failures: saving returns 1031 when the file cannot be made or written
// completely (the partial file is removed, the page stays in memory), 4 when
// memory runs out. Loading returns 6006 when the file cannot be opened, the
// reader's code when it is not well-formed XML (19 for a truncated one), 1
// when the next attribute of an element is missing, has another name or a
// value that is not of its encoding, 1032 for anything else missing, unknown
// or out of range (an element without any of the attributes it must carry,
// say), 4 when memory runs out; the slot is then left as it was and the file
// stays for a later attempt.
#ifndef KOB_STORE_PAGESWAPFILE_H
#define KOB_STORE_PAGESWAPFILE_H

#include <map>
#include <string>

struct CQEVPageSlot;

class CQEVPageSwapFile {
public:
    // The process-wide instance, created on first use; null when it cannot
    // be created.
    static CQEVPageSwapFile* GetInstance();
    // The instance if it exists, without creating one.
    static CQEVPageSwapFile* Current();
    // Deletes every swap file and the swap folder, and the instance.
    static void Release();

    // Writes the slot's page (the model's page number names the file). On
    // success the slot is unchanged and the caller may free the page.
    int SavePage(CQEVPageSlot* pSlot);
    // Reads the page back into an empty slot and deletes its file.
    int LoadPage(CQEVPageSlot* pSlot, int nPage);
    // Deletes the page's swap file, if there is one.
    void DiscardPage(int nPage);

    // The swap folder, prepared on first use; 1031 when it cannot be made.
    int GetFolder(std::string* pFolder);
    // The page's swap file name in the folder.
    int MakeTempFileName(int nPage, std::string* pName);
    // Whether the page has a swap file written by SavePage and not yet read
    // back or discarded.
    bool HasFile(int nPage) const { return m_files.count(nPage) != 0; }

private:
    CQEVPageSwapFile() = default;
    ~CQEVPageSwapFile();
    CQEVPageSwapFile(const CQEVPageSwapFile&) = delete;
    CQEVPageSwapFile& operator=(const CQEVPageSwapFile&) = delete;

    int PrepareTempFolder();
    void RemoveFile(int nPage);

    std::string m_strFolder;            // empty until first use
    std::map<int, std::string> m_files; // page -> its swap file
};

#endif
