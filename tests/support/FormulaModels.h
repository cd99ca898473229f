// Model folders for the formula detector, made of the hand-written models
// of tests/data/svm: a line model and a word model that each answer the
// same for every vector, formula or no formula, with range files that
// leave the features as they are.
#ifndef KOB_TESTS_FORMULAMODELS_H
#define KOB_TESTS_FORMULAMODELS_H

#include <string>

#include "support/ScratchFolder.h"

class CFormulaModelFolder {
public:
    CFormulaModelFolder(bool bLinesAreFormulas, bool bWordsAreFormulas);
    // The folder with its trailing '/', as the detector takes it.
    std::string Path() const { return m_folder.Path() + "/"; }

private:
    CScratchFolder m_folder;
};

#endif
