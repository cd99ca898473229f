/*
 * Feeds the style pointer of each character node below the line into a tally, so every character
 * weighs one vote whatever its size.
 */
#include "analysis/layout/LineFont.h"

#include "model/FontTable.h"
#include "model/PageModel.h"

const FontStyle* GetLineFont(const CQEVPageModel* pModel, int nLine)
{
    CQEVStyleTally tally;
    CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(nLine, CONTENT_CHAR);
    while (chars.MoveNext()) {
        PageObj obj;
        chars.Current(&obj);
        tally.Add(static_cast<const CQEVPageChar*>(obj.pContent)->GetFont());
    }
    return tally.GetMostFrequent();
}
