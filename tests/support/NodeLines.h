// The text lines of an analysed page as a host sees them: walking the page
// node's children through the public interface (and those of the Body and
// the Decoration once the decoration pass has made them, and of the
// paragraphs once the paragraph analysis has made them), in order. Uses
// the public headers alone, so the host tests share it.
#ifndef KOB_TESTS_NODELINES_H
#define KOB_TESTS_NODELINES_H

#include <functional>
#include <string>
#include <vector>

#include "QEVCore.h"

struct NodeLine {
    std::wstring strText;
    QEVRect box;
};

// Calls visit on each child of the node, in order. A node that an iterator
// hands out lives until its next Next, so each child is visited before the
// walk moves on. False when the children cannot be walked to the end.
bool ForEachChild(IQEVPageNode* pNode, const std::function<void(IQEVPageNode*)>& visit);

// Empty when the page has no node.
std::vector<NodeLine> NodeLines(IQEVCore* pCore, int nPage);

#endif
