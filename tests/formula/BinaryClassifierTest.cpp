/*
 * Checks how a feature vector becomes an answer: each value is scaled by its range, the model
 * predicts, and the prediction is cut to a 32-bit integer, with -1 where no usable answer exists.
 * The table cases build a new classifier from two data files for each call, so nothing carries
 * over between them. A stub that counts its calls serves as the inner classifier and shows who is
 * asked and who decides. The range reader is also tested alone, once under a changed global
 * locale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "formula/BinaryClassifier.h"
#include "formula/Features.h"

namespace {

std::string Data(const char* szName)
{
    return std::string(KOB_TEST_DATA_DIR) + "/svm/" + szName;
}

// The classifier is given a bare vector, so the tests can pass one or two values where a
// calculated word has 12.
CQEVWordFeatures Values(std::vector<double> v)
{
    CQEVWordFeatures f;
    f.GetVector() = std::move(v);
    return f;
}

int32_t Answer(const char* szModel, const char* szRange, std::vector<double> x)
{
    CQEVSvmBinaryClassifier c(nullptr, Data(szModel), Data(szRange));
    const CQEVWordFeatures f = Values(std::move(x));
    return c.Classify(&f);
}

// Answers a fixed value and counts its calls.
class CFixedClassifier : public IQEVBinaryCassifier {
public:
    CFixedClassifier(int32_t nAnswer, int* pCalls) : m_nAnswer(nAnswer), m_pCalls(pCalls) {}
    int32_t Classify(const CQEVFeatures*) override
    {
        ++*m_pCalls;
        return m_nAnswer;
    }

private:
    int32_t m_nAnswer;
    // Not owned: several classifiers add to one counter, which has to outlive them.
    int* m_pCalls;
};

// A C++ locale whose decimal separator is a comma, as a host may set it.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(BinaryClassifierTest, ClassificationModelsAnswerTheirLabel)
{
    EXPECT_EQ(Answer("csvc-always-formula.model", "zero-to-ten.range", {3.0}), 1);
    // -40 scales to -1 + 2 * -40 / 10 = -9, far outside -1 to 1, and still gets the model's label.
    EXPECT_EQ(Answer("csvc-always-formula.model", "zero-to-ten.range", {-40.0}), 1);
    EXPECT_EQ(Answer("csvc-never-formula.model", "zero-to-ten.range", {3.0}), -1);
}

TEST(BinaryClassifierTest, FeaturesAreScaledByTheirRange)
{
    // The regression model returns its first scaled feature; lower -1,
    // upper 1, no clipping; a range narrower than 1e-6 leaves the value.
    const struct {
        const char* range;
        double x;
        int32_t answer;
    } kCases[] = {
        {"zero-to-ten.range", 5.0, 0},   {"zero-to-ten.range", 10.0, 1},
        {"zero-to-ten.range", 0.0, -1},  {"zero-to-ten.range", 15.0, 2},
        {"zero-to-ten.range", 30.0, 5},  {"zero-to-ten.range", -20.0, -5},
        {"constant-three.range", 7.0, 7}, {"constant-three.range", -7.9, -7},
    };
    // For the range 0 to 10 the scaled value is -1 + 2 * x / 10: 15 gives 2 and -20 gives -5. The
    // constant range has no width, so -7.9 goes in unchanged and is cut to -7.
    for (const auto& c : kCases)
        EXPECT_EQ(Answer("svr-first-feature.model", c.range, {c.x}), c.answer)
            << c.range << " " << c.x;
    // 0.7 truncates toward zero.
    EXPECT_EQ(Answer("svr-plus-0.7.model", "zero-to-ten.range", {5.0}), 0);
}

TEST(BinaryClassifierTest, NoAnswerWithoutModelRangeOrNumber)
{
    const double kHuge = 1e10;
    const struct {
        const char* name;
        const char* model;
        const char* range;
        std::vector<double> x;
    } kCases[] = {
        {"missing model", "no-such.model", "zero-to-ten.range", {5.0}},
        {"unreadable model", "garbage.model", "zero-to-ten.range", {5.0}},
        {"missing range file", "csvc-always-formula.model", "no-such.range", {5.0}},
        {"range one triple short", "csvc-always-formula.model", "zero-to-ten.range", {5.0, 1.0}},
        {"a partial triple is no triple", "csvc-always-formula.model", "partial-triple.range",
         {5.0, 1.0}},
        {"NaN prediction", "svr-first-feature.model", "constant-three.range", {kNaN}},
        {"prediction beyond 32 bits", "svr-first-feature.model", "constant-three.range", {kHuge}},
    };
    // -1 is also the answer for no formula, so the range cases use the model that otherwise
    // answers 1; their -1 cannot be its prediction. NaN and 1e10 pass the zero-width range
    // unscaled, and neither fits an int32_t.
    for (const auto& c : kCases)
        EXPECT_EQ(Answer(c.model, c.range, c.x), -1) << c.name;

    // The null call comes while the model is still loaded, so its -1 is due to the missing
    // features. After FreeModel the object can still be asked.
    CQEVSvmBinaryClassifier c(nullptr, Data("csvc-always-formula.model"), Data("zero-to-ten.range"));
    EXPECT_EQ(c.Classify(nullptr), -1);
    c.FreeModel();
    EXPECT_FALSE(c.HasModel());
    const CQEVWordFeatures f = Values({5.0});
    EXPECT_EQ(c.Classify(&f), -1);
}

TEST(BinaryClassifierTest, AnInnerClassifierSayingFormulaWins)
{
    int nCalls = 0;
    const CQEVWordFeatures f = Values({5.0});
    CQEVSvmBinaryClassifier overruled(std::make_unique<CFixedClassifier>(1, &nCalls),
                                      Data("csvc-never-formula.model"), Data("zero-to-ten.range"));
    EXPECT_EQ(overruled.Classify(&f), 1);
    CQEVSvmBinaryClassifier noModel(std::make_unique<CFixedClassifier>(1, &nCalls),
                                    Data("no-such.model"), Data("zero-to-ten.range"));
    EXPECT_EQ(noModel.Classify(&f), 1);
    // Any other inner answer leaves the decision to the model, and without
    // a model it is the answer.
    CQEVSvmBinaryClassifier asksModel(std::make_unique<CFixedClassifier>(0, &nCalls),
                                      Data("csvc-always-formula.model"), Data("zero-to-ten.range"));
    EXPECT_EQ(asksModel.Classify(&f), 1);
    CQEVSvmBinaryClassifier innerOnly(std::make_unique<CFixedClassifier>(0, &nCalls),
                                      Data("no-such.model"), Data("zero-to-ten.range"));
    EXPECT_EQ(innerOnly.Classify(&f), 0);
    // Four classifiers, four calls: the inner one is asked once each time, with or without a
    // model.
    EXPECT_EQ(nCalls, 4);
    // The plain chain end asks its inner classifier, never with null.
    CQEVBinaryClassifier chain(std::make_unique<CFixedClassifier>(0, &nCalls));
    EXPECT_EQ(chain.Classify(&f), 0);
    EXPECT_EQ(chain.Classify(nullptr), -1);
    EXPECT_EQ(nCalls, 5);
    EXPECT_EQ(CQEVBinaryClassifier().Classify(&f), -1);
}

TEST(BinaryClassifierTest, RangeFiles)
{
    FeatureRanges r;
    ASSERT_TRUE(ReadFeatureRanges(Data("partial-triple.range"), &r));
    EXPECT_EQ(r.dLower, -1.0);
    EXPECT_EQ(r.dUpper, 1.0);
    EXPECT_EQ(r.vMin, std::vector<double>{0.0});
    EXPECT_EQ(r.vMax, std::vector<double>{10.0});
    // r still holds the triple of the first read; a failed read has to clear it, not leave old
    // ranges behind.
    EXPECT_FALSE(ReadFeatureRanges(Data("no-such.range"), &r));
    EXPECT_TRUE(r.vMin.empty());
    EXPECT_FALSE(ReadFeatureRanges(Data("garbage.model"), &r));
}

TEST(BinaryClassifierTest, RangesReadTheSameUnderADecimalCommaLocale)
{
    // The locale takes ownership of the new facet. Streams made from here on expect a comma, so a
    // plain stream read of "0.5" would stop after the 0.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    FeatureRanges r;
    const bool bRead = ReadFeatureRanges(Data("fractional.range"), &r);
    // Restored before the first assertion, because a failed ASSERT returns at once and would leave
    // the comma to later tests.
    std::locale::global(before);
    ASSERT_TRUE(bRead);
    EXPECT_EQ(r.vMin, (std::vector<double>{0.5, -2.5}));
    EXPECT_EQ(r.vMax, (std::vector<double>{10.5, 2.5}));
}
