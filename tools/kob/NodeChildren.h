// Walking a host page node's children, for the tools that read the
// analysed page through the public interface.
#ifndef KOB_TOOLS_KOB_NODECHILDREN_H
#define KOB_TOOLS_KOB_NODECHILDREN_H

#include "kob.h"

namespace kobhost {

// Calls visit(child) for each child of the node, in order, as long as the
// children can be read.
template <class Visit>
void ForEachChild(IQEVPageNode* pNode, Visit visit)
{
    IQEVPageNodeIterator* pChildren = nullptr;
    if (pNode->GetChildren(&pChildren) != QEV_OK || !pChildren)
        return;
    while (pChildren->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        if (pChildren->Next(&pChild) != QEV_OK || !pChild)
            return;
        visit(pChild);
    }
}

}  // namespace kobhost

#endif
