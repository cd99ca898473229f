/*
 * Collects text lines depth first from a page node, descending only into the container types named
 * in the walk.
 */
#include "support/NodeLines.h"

bool ForEachChild(IQEVPageNode* pNode, const std::function<void(IQEVPageNode*)>& visit)
{
    IQEVPageNodeIterator* pIt = nullptr;
    if (pNode->GetChildren(&pIt) != QEV_OK || !pIt)
        return false;
    while (pIt->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        if (pIt->Next(&pChild) != QEV_OK || !pChild)
            return false;
        visit(pChild);
    }
    return true;
}

std::vector<NodeLine> NodeLines(IQEVCore* pCore, int nPage)
{
    std::vector<NodeLine> lines;
    IQEVPageNode* pRoot = nullptr;
    if (pCore->GetPageNode(nPage, &pRoot) != QEV_OK || !pRoot)
        return lines;
    // A std::function, so that the lambda can call itself by name.
    std::function<void(IQEVPageNode*)> walk = [&](IQEVPageNode* pNode) {
        ForEachChild(pNode, [&](IQEVPageNode* pChild) {
            if (pChild->GetType() == CONTENT_TEXTLINE)
                lines.push_back(NodeLine{pChild->GetText(), *pChild->GetBBox()});
            else if (pChild->GetType() & (CONTENT_BODY | CONTENT_DECO | CONTENT_PARA))
                walk(pChild);
        });
    };
    walk(pRoot);
    return lines;
}
