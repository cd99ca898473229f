/*
 * Fills a scratch folder with an SVMModel subfolder holding a line model, a word model and a range
 * file for each, copied from the test data.
 */
#include "support/FormulaModels.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

std::string Fixture(const char* szName)
{
    std::string strBytes;
    // A failed read is reported without stopping the test, which goes on with whatever strBytes
    // holds.
    EXPECT_TRUE(ReadFileBytes(std::string(KOB_TEST_DATA_DIR) + "/svm/" + szName, &strBytes)) << szName;
    return strBytes;
}

}  // namespace

CFormulaModelFolder::CFormulaModelFolder(bool bLinesAreFormulas, bool bWordsAreFormulas)
{
    const std::string strModels = m_folder.File("SVMModel");
    // The subfolder must exist before the files are written into it.
    EXPECT_EQ(mkdir(strModels.c_str(), 0700), 0);
    const char* szYes = "csvc-always-formula.model";
    const char* szNo = "csvc-never-formula.model";
    EXPECT_TRUE(WriteFileBytes(strModels + "/DataSet.model", Fixture(bLinesAreFormulas ? szYes : szNo)));
    EXPECT_TRUE(WriteFileBytes(strModels + "/EM_DataSet.model", Fixture(bWordsAreFormulas ? szYes : szNo)));
    for (const char* szRange : {"/DataSet.range", "/EM_DataSet.range"})
        EXPECT_TRUE(WriteFileBytes(strModels + szRange, Fixture("identity-13.range")));
}
