// The text lines of an analysed page as a host sees them: walking the page
// node's children through the public interface (and those of the Body and
// the Decoration once the decoration pass has made them, and of the
// paragraphs once the paragraph analysis has made them), in order. Uses
// the public headers alone, so the host tests share it.
#ifndef KOB_TESTS_NODELINES_H
#define KOB_TESTS_NODELINES_H

#include <string>
#include <vector>

#include "QEVCore.h"

struct NodeLine {
    std::wstring strText;
    QEVRect box;
};

// Empty when the page has no node.
std::vector<NodeLine> NodeLines(IQEVCore* pCore, int nPage);

#endif
