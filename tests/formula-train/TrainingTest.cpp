// The training tools' own steps: colour labels, the sample files, the split
// by document, and the range files the library reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ColourLabels.h"
#include "SampleFile.h"
#include "Training.h"
#include "support/ScratchFolder.h"

namespace {

// Each digit is cast to the enumerator of the same value, so the strings rely on 0 text, 1 inline
// and 2 display. "2200" gives two display and two text chars, and the empty string an empty
// vector.
std::vector<FormulaColour> Colours(const char* szColours)
{
    std::vector<FormulaColour> colours;
    for (const char* p = szColours; *p; ++p)
        colours.push_back(static_cast<FormulaColour>(*p - '0'));
    return colours;
}

// Compares the stored bytes, which is stricter than == for zeros: 0.0 == -0.0 holds, yet their
// bits differ and this returns false.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FormulaTraining, FillColoursWithinATolerance)
{
    struct Case {
        double rgb[3];
        FormulaColour nWant;
    };
    const Case kCases[] = {
        {{0, 0, 0.004}, COLOUR_DISPLAY},
        {{0, 0, 0.0039978}, COLOUR_DISPLAY},   // as poppler's fixed point gives it
        {{0.001, 0, 0.005}, COLOUR_DISPLAY},
        {{0, 0.004, 0}, COLOUR_INLINE},
        {{0, 0.0049, 0.0009}, COLOUR_INLINE},
        {{0, 0, 0}, COLOUR_TEXT},
        {{0, 0, 0.0029}, COLOUR_TEXT},
        {{0, 0.004, 0.004}, COLOUR_TEXT},
        {{1, 0, 0}, COLOUR_TEXT},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.nWant, ClassifyFill(c.rgb)) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
}

// A line record is a display formula from half of its chars on; a word is a
// formula word when half of its chars carry either formula colour.
TEST(FormulaTraining, LabelsFromHalfTheChars)
{
    struct Case {
        const char* szColours;  // 0 text, 1 inline, 2 display
        bool bDisplayLine;
        bool bFormulaWord;
    };
    // The line test counts only the 2s, the word test the 1s and 2s together. "1200" has one
    // display char of four, so no display line, but two formula chars of four, so a formula word.
    // No chars at all make neither.
    const Case kCases[] = {
        {"", false, false},
        {"22", true, true},
        {"2200", true, true},
        {"220", true, true},
        {"2000", false, false},
        // 49 of 100 display-coloured: no display formula.
        {"2222222222222222222222222222222222222222222222222"
         "000000000000000000000000000000000000000000000000000",
         false, false},
        {"2222222222222222222222222222222222222222222222222"
         "200000000000000000000000000000000000000000000000000",
         true, true},
        {"1100", false, true},
        {"1200", false, true},  // inline and display chars together
        {"1000", false, false},
        {"1122", true, true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.bDisplayLine, IsDisplayLine(Colours(c.szColours))) << c.szColours;
        EXPECT_EQ(c.bFormulaWord, IsFormulaWord(Colours(c.szColours))) << c.szColours;
    }
}

TEST(FormulaTraining, SampleFilesReadBackBitForBit)
{
    CScratchFolder folder;
    const std::string strPath = folder.File("doc.samples");
    FormulaSample line;
    line.nPage = 3;
    line.nLine = 7;
    line.nLabel = 1;
    // Values that a text format easily damages: 1/3 has no short decimal form, 4.9e-324 is the
    // smallest positive double, 1.7976931348623157e308 the largest finite one, and -0.0 has to
    // keep its sign.
    line.features = {0.1, 1.0 / 3, -2.5e-300, 4.9e-324, 1.7976931348623157e308, 0.0, -0.0,
                     std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     12, 13, 14, 15};
    FormulaSample word;
    word.nKind = SAMPLE_WORD;
    word.nPage = 3;
    word.nLine = 2;
    word.bRule = true;
    word.features = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1};
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    WriteSample(pFile, line);
    WriteSample(pFile, word);
    // Closing flushes the buffered text; the reader opens the path on its own and could otherwise
    // find a short file.
    std::fclose(pFile);

    std::vector<FormulaSample> samples;
    std::string strError;
    ASSERT_TRUE(ReadSampleFile(strPath, &samples, &strError)) << strError;
    ASSERT_EQ(2u, samples.size());
    const FormulaSample* written[2] = {&line, &word};
    for (size_t i = 0; i < 2; ++i) {
        const FormulaSample& a = *written[i];
        const FormulaSample& b = samples[i];
        EXPECT_EQ(a.nKind, b.nKind);
        EXPECT_EQ(a.nPage, b.nPage);
        EXPECT_EQ(a.nLine, b.nLine);
        EXPECT_EQ(a.nLabel, b.nLabel);
        EXPECT_EQ(a.bRule, b.bRule);
        ASSERT_EQ(a.features.size(), b.features.size());
        for (size_t k = 0; k < a.features.size(); ++k) {
            // A NaN only has to come back as some NaN, whatever its sign and payload bits; the
            // other values must match bit for bit.
            if (std::isnan(a.features[k]))
                EXPECT_TRUE(std::isnan(b.features[k])) << k;
            else
                EXPECT_TRUE(SameBits(a.features[k], b.features[k])) << k << ": " << b.features[k];
        }
    }
}

TEST(FormulaTraining, SampleFileLinesThatAreNotSamplesAreRefused)
{
    CScratchFolder folder;
    const std::string strPath = folder.File("bad.samples");
    const std::string kGood = "L 1 0 -1 1 2 3 4 5 6 7 8 9 10 11 12 13\n";
    const char* kBad[] = {
        "L 1 0 -1 1 2 3 4 5 6 7 8 9 10 11 12\n",           // 12 line features
        "W 1 0 1 1 2 3 4 5 6 7 8 9 10 11\n",                // 11 word features
        "L 1 0 2 1 2 3 4 5 6 7 8 9 10 11 12 13\n",          // label 2
        "L 1 0 -1 1 2 3 4 5 6 7 8 9 10 11 12 1,5\n",        // a decimal comma
        "X 1 0\n",
        "\n",
    };
    for (const char* szBad : kBad) {
        ASSERT_TRUE(WriteFileBytes(strPath, kGood + szBad));
        std::vector<FormulaSample> samples;
        std::string strError;
        EXPECT_FALSE(ReadSampleFile(strPath, &samples, &strError)) << szBad;
        EXPECT_NE(std::string::npos, strError.find("bad.samples:2:")) << strError;
    }
}

// Every fifth document by name is held out, all of its samples together;
// samples with a feature that is not finite are dropped and counted.
TEST(FormulaTraining, SplitKeepsEachDocumentOnOneSide)
{
    std::vector<bool> heldOut;
    for (size_t i = 0; i < 10; ++i)
        heldOut.push_back(IsHeldOut(i, 5));
    EXPECT_EQ((std::vector<bool>{false, false, false, false, true, false, false, false, false, true}), heldOut);

    SplitSamples split;
    for (size_t d = 0; d < 10; ++d) {
        std::vector<FormulaSample> doc;
        for (int k = 0; k < 3; ++k) {
            FormulaSample line;
            line.features.assign(LINE_FEATURES, double(d));   // the document's number in every value
            line.nLabel = k == 0 ? 1 : -1;
            doc.push_back(line);
            FormulaSample word;
            word.nKind = SAMPLE_WORD;
            word.features.assign(WORD_FEATURES, double(d));
            // One word of document 2 is spoiled here and one line of document 7 below. Both
            // documents are on the training side, and x[0] is left alone, so it still names the
            // document.
            if (d == 2 && k == 1)
                word.features[5] = std::numeric_limits<double>::infinity();
            doc.push_back(word);
        }
        if (d == 7)
            doc[0].features[12] = std::nan("");
        AddDocument(doc, IsHeldOut(d, 5), &split);
    }
    // Each document has three lines and three words. Eight training documents give 24 of each,
    // less one dropped, so 23; the two held-out ones give 6 of each. A document that loses a
    // sample is still counted.
    EXPECT_EQ(8, split.nTrainDocuments);
    EXPECT_EQ(2, split.nTestDocuments);
    EXPECT_EQ(1, split.nDroppedLines);
    EXPECT_EQ(1, split.nDroppedWords);
    EXPECT_EQ(23u, split.lineTrain.x.size());
    EXPECT_EQ(6u, split.lineTest.x.size());
    EXPECT_EQ(23u, split.wordTrain.x.size());
    EXPECT_EQ(6u, split.wordTest.x.size());
    for (const SampleSet* pSet : {&split.lineTest, &split.wordTest}) {
        for (const std::vector<double>& x : pSet->x)
            EXPECT_TRUE(x[0] == 4 || x[0] == 9) << x[0];
    }
    for (const SampleSet* pSet : {&split.lineTrain, &split.wordTrain}) {
        for (const std::vector<double>& x : pSet->x)
            EXPECT_FALSE(x[0] == 4 || x[0] == 9) << x[0];
    }
}

// The range file has one triple per feature, a constant one too, and its
// numbers come back from the library's reader as they were.
TEST(FormulaTraining, RangeFileReadsBackThroughTheLibrary)
{
    SampleSet set;
    // The second feature is 5 in both samples, so its range has no width; the fourth has its
    // minimum in the second sample. 0.30000000000000004 would turn into 0.3 if written with fewer
    // than 17 digits.
    set.x = {{0.1, 5.0, -1.0 / 3, 1e-300}, {0.30000000000000004, 5.0, 2.0 / 3, -4.9e-324}};
    set.y = {1, -1};
    const FeatureRanges ranges = ComputeRanges(set, 4);
    CScratchFolder folder;
    const std::string strPath = folder.File("DataSet.range");
    ASSERT_TRUE(WriteFeatureRanges(strPath, ranges));

    std::string strText;
    ASSERT_TRUE(ReadFileBytes(strPath, &strText));
    // After two header lines each row holds a feature number counted from 1, the minimum and the
    // maximum. Seventeen significant digits are enough to restore any finite double exactly.
    EXPECT_EQ("x\n-1 1\n1 0.10000000000000001 0.30000000000000004\n2 5 5\n"
              "3 -0.33333333333333331 0.66666666666666663\n4 -4.9406564584124654e-324 1e-300\n",
              strText);
    FeatureRanges read;
    ASSERT_TRUE(ReadFeatureRanges(strPath, &read));
    EXPECT_EQ(-1.0, read.dLower);
    EXPECT_EQ(1.0, read.dUpper);
    ASSERT_EQ(4u, read.vMin.size());
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(SameBits(ranges.vMin[k], read.vMin[k])) << k;
        EXPECT_TRUE(SameBits(ranges.vMax[k], read.vMax[k])) << k;
    }
}

}  // namespace
