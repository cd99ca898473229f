// The training chain on the corpus's two small documents, as continuous
// integration runs it (the real training is not run there): pdflatex, the
// samples, then the training with a grid of 2 x 2 points, twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleFile.h"
#include "formula/BinaryClassifier.h"
#include "formula/Features.h"
#include "support/Command.h"
#include "support/ScratchFolder.h"

namespace {

const std::string kCorpus = KOB_FORMULA_CORPUS;
const std::string kTools = KOB_FORMULA_TOOLS;
const char* const kModelFiles[] = {"DataSet.model", "DataSet.range", "EM_DataSet.model", "EM_DataSet.range",
                                   "lines.train", "lines.test", "words.train", "words.test"};

int RunCommand(const std::string& strCommand, std::string* pOutput = nullptr)
{
    int nStatus = -1;
    const std::string strOutput = CommandOutput(strCommand + " 2>&1", &nStatus);
    if (pOutput)
        *pOutput = strOutput;
    EXPECT_EQ(0, nStatus) << strCommand << "\n" << strOutput;
    return nStatus;
}

class SmokeRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // pdflatex writes where it runs; the sources are read from the corpus.
        for (const char* szName : {"smoke-a", "smoke-b"}) {
            ASSERT_EQ(0, RunCommand("cd '" + m_folder.Path() + "' && pdflatex -interaction=nonstopmode -halt-on-error '" +
                             kCorpus + "/" + szName + ".tex' >/dev/null"));
        }
        ASSERT_EQ(0, RunCommand("mkdir '" + m_folder.File("samples") + "'"));
        ASSERT_EQ(0, RunCommand("'" + kTools + "/kob-formula-samples' --out '" + m_folder.File("samples") + "' '" +
                         m_folder.File("smoke-a.pdf") + "' '" + m_folder.File("smoke-b.pdf") + "'"));
    }

    // Trains into a new folder of the scratch folder.
    void Train(const std::string& strName, std::string* pOutput)
    {
        ASSERT_EQ(0, RunCommand("mkdir '" + m_folder.File(strName) + "'"));
        ASSERT_EQ(0, RunCommand("'" + kTools + "/kob-formula-train' --samples '" + m_folder.File("samples") + "' --out '" +
                             m_folder.File(strName) +
                             "' --hold-out-every 2 --c-exponents 0:1 --gamma-exponents -1:0 --grid-step 1 --jobs 2",
                         pOutput));
    }

    CScratchFolder m_folder;
};

TEST_F(SmokeRun, ModelsLoadThroughTheLibraryAndRepeatByteForByte)
{
    std::vector<FormulaSample> samples;
    std::string strError;
    ASSERT_TRUE(ReadSampleFile(m_folder.File("samples/smoke-a.samples"), &samples, &strError)) << strError;
    // Display formulas and formula words are among them.
    auto has = [&samples](FormulaSampleKind nKind) {
        for (const FormulaSample& s : samples) {
            if (s.nKind == nKind && s.nLabel == 1)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(has(SAMPLE_LINE));
    ASSERT_TRUE(has(SAMPLE_WORD));

    std::string strFirst, strSecond;
    Train("first", &strFirst);
    Train("second", &strSecond);
    EXPECT_NE(std::string::npos, strFirst.find("1 for training, 1 held out")) << strFirst;
    EXPECT_NE(std::string::npos, strFirst.find("| line model |")) << strFirst;
    EXPECT_NE(std::string::npos, strFirst.find("| word model |")) << strFirst;
    for (const char* szFile : kModelFiles) {
        std::string strA, strB;
        ASSERT_TRUE(ReadFileBytes(m_folder.File(std::string("first/") + szFile), &strA)) << szFile;
        ASSERT_TRUE(ReadFileBytes(m_folder.File(std::string("second/") + szFile), &strB)) << szFile;
        EXPECT_FALSE(strA.empty()) << szFile;
        EXPECT_TRUE(strA == strB) << szFile << " differs between two runs";
    }

    // Both models load through the detector's classifier with one range
    // for each feature, and answer for a sample of their kind.
    for (bool bWords : {false, true}) {
        const std::string strBase = m_folder.File(bWords ? "first/EM_DataSet" : "first/DataSet");
        CQEVSvmBinaryClassifier classifier(nullptr, strBase + ".model", strBase + ".range");
        EXPECT_TRUE(classifier.HasModel());
        EXPECT_EQ(bWords ? WORD_FEATURES : LINE_FEATURES, classifier.GetRanges().vMin.size());
        for (const FormulaSample& s : samples) {
            if ((s.nKind == SAMPLE_WORD) != bWords)
                continue;
            CQEVLineFeatures features;
            features.GetVector() = s.features;
            const int nAnswer = classifier.Classify(&features);
            EXPECT_TRUE(nAnswer == 1 || nAnswer == -1) << nAnswer;
            break;
        }
    }
}

}  // namespace
