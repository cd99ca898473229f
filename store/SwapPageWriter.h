// Writes one page into its swap file (the format is told in
// store/PageSwapFile.h, the attributes of each element in
// store/SwapFields.h).
#ifndef KOB_STORE_SWAPPAGEWRITER_H
#define KOB_STORE_SWAPPAGEWRITER_H

#include <deque>

class CQEVContentTreeNode;
class CQEVPageModel;
class CXMLWriter;
class CSwapOut;
struct CQEVPageRecords;

class CSwapPageWriter {
public:
    explicit CSwapPageWriter(CXMLWriter* pWriter) : m_pWriter(pWriter) {}

    // Output errors are collected by the XML writer (HasError); Write itself
    // fails only for a page it cannot represent (1031). Null records write
    // empty lists.
    int Write(const CQEVPageModel& model, const CQEVPageRecords* pRecords);

private:
    int WriteNode(CSwapOut* pOut, const CQEVContentTreeNode* pTop);
    int WriteElementStart(CSwapOut* pOut, const CQEVContentTreeNode* pNode);
    void CloseElement(CSwapOut* pOut);
    int WriteRecords(CSwapOut* pOut, const CQEVPageRecords* pRecords);

    CXMLWriter* m_pWriter;
    // The names of the open content elements, innermost last.
    std::deque<const wchar_t*> m_elementNames;
};

#endif
