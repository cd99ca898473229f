// Reads one page back from its swap file into a new page model and new
// records (the format is told in store/PageSwapFile.h, the attributes of
// each element in store/SwapFields.h).
#ifndef KOB_STORE_SWAPPAGELOADER_H
#define KOB_STORE_SWAPPAGELOADER_H

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "store/SwapFields.h"
#include "store/SwapValues.h"

class CQEVContentTree;
class CQEVContentTreeNode;
class CQEVPageModel;
class CXMLReader;
struct CQEVPageRecords;

class CSwapPageLoader {
public:
    // nMaxHandles bounds the node table the file may ask for (a file of n
    // bytes cannot hold more than n nodes).
    CSwapPageLoader(CXMLReader* pReader, int64_t nMaxHandles) : m_in(pReader, nMaxHandles) {}

    // 0; the reader's code for a file that is not well-formed XML; 1 for an
    // attribute that is missing where the next one is due, has another name
    // or a value that is not of its encoding; 1032 for anything else that is
    // missing, unknown or out of range (an element without the attributes it
    // must carry among them); 4 when memory runs out. The caller then drops
    // the partly built page.
    int Load(CQEVPageModel* pModel, CQEVPageRecords* pRecords);

private:
    int ReadPage(CQEVPageModel* pModel);
    int ReadTree(CQEVContentTree* pTree, bool bRoot);
    int ReadContent(CQEVContentTree* pTree, CQEVContentTreeNode** ppNode);
    // A container without attributes; fnReadOne reads each element in it
    // from its start tag on.
    template <class ReadOne>
    int ReadContainer(const wchar_t* szContainer, ReadOne fnReadOne);
    // A container of elements of one name, each read by fnReadOne from its
    // start tag's attributes.
    template <class ReadOne>
    int ReadList(const wchar_t* szContainer, const wchar_t* szElement, ReadOne fnReadOne);
    template <class Record>
    int ReadRecordList(const wchar_t* szContainer, const wchar_t* szElement,
                       const CSwapFields<Record>& fields, std::vector<Record>* pList);
    int ReadRects(const wchar_t* szContainer, std::vector<QEVRect>* pRects);
    int ReadGlyphPool(CQEVPageModel* pModel);
    int ReadRecords(CQEVPageRecords* pRecords);

    CSwapIn m_in;
    std::deque<CQEVContentTreeNode*> m_parents;     // the open content elements
    std::vector<std::pair<CQEVContentTreeNode*, bool> > m_dirtyFlags;
    std::vector<wchar_t> m_units;
};

#endif
