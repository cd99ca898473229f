// kob-formula-check: the end-to-end measure of formula detection. It runs
// libkob.so as the kob tool does (its default analyses and formula
// detection, the models beside the library) over PDFs of the corpus and
// measures the formula nodes of each page against the colour truth.
//
//   kob-formula-check FILE.pdf ...
//
// A display line is a text line of the analysed page (inside a formula
// node or not) at least half of whose chars are display-coloured; it is
// found when it lies in a formula node. A formula node is right when at
// least half of its chars are display-coloured. Lines, not the detector's
// records, are counted, so display formulas that never become a candidate
// record of their own (lines of two columns at one height join one record)
// count as missed. Exit status 0 when every page was analysed.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ColourLabels.h"
#include "SampleFile.h"
#include "kob.h"
#include "kob/NodeChildren.h"
#include "kob/Options.h"

namespace {

using kobhost::ForEachChild;

typedef std::pair<int, int> CharKey;    // ObjIndex, Offset

struct Counts {
    int nDisplayLines = 0, nFound = 0;
    int nFormulas = 0, nRight = 0;
    void Add(const Counts& o)
    {
        nDisplayLines += o.nDisplayLines;
        nFound += o.nFound;
        nFormulas += o.nFormulas;
        nRight += o.nRight;
    }
};

void CollectChars(IQEVPageNode* pNode, std::vector<CharKey>* pChars)
{
    ForEachChild(pNode, [pChars](IQEVPageNode* pChild) {
        if (pChild->GetType() == CONTENT_CHAR) {
            IQEVPageCharNode* pChar = static_cast<IQEVPageCharNode*>(pChild);
            pChars->emplace_back(pChar->GetID(), pChar->GetOffset());
        } else {
            CollectChars(pChild, pChars);
        }
    });
}

// Counts the display lines and formula nodes below the node.
void CountBelow(IQEVPageNode* pNode, const CColourLabelSource& source, int nPage, bool bInFormula,
                Counts* pCounts)
{
    ForEachChild(pNode, [&](IQEVPageNode* pChild) {
        const uint32_t nType = pChild->GetType();
        if (nType == CONTENT_CHAR)
            return;
        if (nType == CONTENT_FORMULA || nType == CONTENT_TEXTLINE) {
            std::vector<CharKey> chars;
            CollectChars(pChild, &chars);
            std::vector<FormulaColour> colours;
            for (const CharKey& c : chars)
                colours.push_back(source.ColourOf(nPage, c.first, c.second));
            const bool bDisplay = IsDisplayLine(colours);
            if (nType == CONTENT_FORMULA) {
                ++pCounts->nFormulas;
                pCounts->nRight += bDisplay;
            } else if (bDisplay) {
                ++pCounts->nDisplayLines;
                pCounts->nFound += bInFormula;
            }
        }
        CountBelow(pChild, source, nPage, bInFormula || nType == CONTENT_FORMULA, pCounts);
    });
}

bool CheckDocument(const std::string& strPdf, Counts* pTotal)
{
    CColourLabelSource source;
    std::string strError;
    if (source.Open(strPdf, &strError) != CPdfDocumentSource::OPEN_OK) {
        std::fprintf(stderr, "kob-formula-check: %s: %s\n", strPdf.c_str(), strError.c_str());
        return false;
    }
    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    bool bOk = pCore && pStrategy;
    if (bOk) {
        kobhost::EnableDefaultSwitches(pStrategy);
        pStrategy->EnableFormula();
        bOk = pCore->Open(&source) == QEV_OK && pCore->Initialize(pStrategy) == QEV_OK;
    }
    Counts counts;
    for (int nPage = 1; bOk && nPage <= source.GetPageCount(); ++nPage) {
        const int nCode = pCore->AnalyzePage(nPage, nullptr);
        IQEVPageNode* pRoot = nullptr;
        if (nCode != QEV_OK || pCore->GetPageNode(nPage, &pRoot) != QEV_OK || !pRoot) {
            std::fprintf(stderr, "kob-formula-check: %s: page %d: code %d\n", strPdf.c_str(), nPage, nCode);
            bOk = false;
            break;
        }
        CountBelow(pRoot, source, nPage, false, &counts);
    }
    if (pCore)
        pCore->Close();
    DeleteStrategy(&pStrategy);
    DeleteQevCore(&pCore);
    if (!bOk)
        return false;
    std::printf("%s: %d display lines, %d in formula nodes; %d formula nodes, %d right\n",
                DocumentName(strPdf).c_str(), counts.nDisplayLines, counts.nFound, counts.nFormulas, counts.nRight);
    pTotal->Add(counts);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: kob-formula-check FILE.pdf ...\n", stderr);
        return 2;
    }
    Counts total;
    bool bOk = true;
    for (int i = 1; i < argc; ++i)
        bOk = CheckDocument(argv[i], &total) && bOk;
    const double dRecall = total.nDisplayLines ? double(total.nFound) / total.nDisplayLines : 0.0;
    const double dPrecision = total.nFormulas ? double(total.nRight) / total.nFormulas : 0.0;
    const double dF1 = dRecall + dPrecision > 0 ? 2 * dRecall * dPrecision / (dRecall + dPrecision) : 0.0;
    std::printf("total: %d display lines, %d in formula nodes (recall %.3f); %d formula nodes, %d right "
                "(precision %.3f); F1 %.3f\n",
                total.nDisplayLines, total.nFound, dRecall, total.nFormulas, total.nRight, dPrecision, dF1);
    return bOk ? 0 : 1;
}
