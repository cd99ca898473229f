// The steps of kob-formula-train: the split by document, the ranges and the
// scaled sample files, the grid search by cross-validation, the training,
// and the scores.
#ifndef KOB_TOOLS_FORMULATRAIN_TRAINING_H
#define KOB_TOOLS_FORMULATRAIN_TRAINING_H

#include <string>
#include <vector>

#include "SampleFile.h"
#include "formula/BinaryClassifier.h"

struct svm_model;

// The samples of one model (lines or words) on one side of the split.
struct SampleSet {
    std::vector<std::vector<double> > x;    // feature vectors, unscaled
    std::vector<int> y;                     // 1 formula, -1 not
    std::vector<bool> rule;                 // words: what the word rule says
    size_t Positives() const;
};

struct SplitSamples {
    SampleSet lineTrain, lineTest, wordTrain, wordTest;
    int nDroppedLines = 0;      // samples with a feature that is NaN or infinite
    int nDroppedWords = 0;
    int nTrainDocuments = 0;
    int nTestDocuments = 0;
};

// Whether the document at this place of the sorted list is held out: every
// nEvery-th one (the nEvery-th, the 2 nEvery-th, ...). Documents, never
// lines, are split, so no page of a held-out document is trained on.
bool IsHeldOut(size_t nDocument, size_t nEvery);

// Adds a document's samples to the training or the held-out side, dropping
// (and counting) those with a non-finite feature.
void AddDocument(const std::vector<FormulaSample>& samples, bool bHeldOut, SplitSamples* pSplit);

// The ranges of the training samples for scaling to [-1, 1]: every
// feature's minimum and maximum, one per feature also where they are
// equal. nFeatures for an empty set.
FeatureRanges ComputeRanges(const SampleSet& set, size_t nFeatures);

// Writes a range file in the form the classifier reads: the mark "x", the
// line "-1 1", then "k min max" for every feature k = 1, 2, ... in order;
// numbers with 17 significant digits in the classic locale, so they read
// back bit for bit. False when the file cannot be written.
bool WriteFeatureRanges(const std::string& strPath, const FeatureRanges& ranges);

// The set with every vector scaled as the classifier scales it.
SampleSet ScaleSet(const SampleSet& set, const FeatureRanges& ranges);

// Writes the whole text into the file; false when any of it is lost.
bool WriteText(const std::string& strPath, const std::string& strText);

// Writes a scaled set as a LIBSVM data file: "label 1:v1 2:v2 ...", every
// feature written. False when the file cannot be written.
bool WriteSvmData(const std::string& strPath, const SampleSet& scaled);

// Counts of a binary decision against the truth, and its scores (0 where
// the denominator is 0).
struct Confusion {
    int tp = 0, fp = 0, fn = 0, tn = 0;
    void Add(bool bTruth, bool bAnswer);
    double Precision() const;
    double Recall() const;
    double F1() const;
    double Accuracy() const;
};

// The choice of C and gamma (as powers of 2) and its cross-validated score.
struct GridChoice {
    int nCExp = 0;
    int nGammaExp = 0;
    Confusion cv;
};

// The training parameters: C-SVC with an RBF kernel, no probability
// model, each class weighted by N / (2 N_class) so both weigh the same.
// C and gamma are 2 to the exponents given.
class CSvmTrainer {
public:
    // A scaled set with both classes in it.
    explicit CSvmTrainer(const SampleSet& scaled);
    ~CSvmTrainer();
    CSvmTrainer(const CSvmTrainer&) = delete;
    CSvmTrainer& operator=(const CSvmTrainer&) = delete;

    // The 5-fold cross-validation of one point, its folds drawn after
    // srand(nSeed), so every point of a grid is scored on the same folds.
    Confusion CrossValidate(int nCExp, int nGammaExp, unsigned nSeed) const;
    // Every point of the grid (exponents from first to last in steps of
    // nStep), C exponents outer, gamma inner, both ascending; the first
    // point with the highest F1 wins (ties go to the smaller C, then the
    // smaller gamma). The points are cross-validated by up to nJobs child
    // processes at a time, each with its own seeded random state, so the
    // choice does not depend on the number of jobs. pfProgress, when given,
    // hears of each point as it is done. False, with *pError, when a child
    // cannot be started or fails.
    struct Grid {
        int nCFirst, nCLast, nGammaFirst, nGammaLast, nStep;
    };
    bool SearchGrid(const Grid& grid, unsigned nSeed, int nJobs, GridChoice* pChoice, std::string* pError,
                    void (*pfProgress)(int nCExp, int nGammaExp, const Confusion& cv) = nullptr) const;
    // Trains on the whole set and saves the model. False when saving fails.
    bool TrainAndSave(int nCExp, int nGammaExp, const std::string& strPath) const;

private:
    struct Problem;
    Problem* m_pProblem;
};

// The answers of the library's classifier on a set, reading the files as
// the detector does; a sample is taken as a formula when Classify answers
// 1. bWords chooses the word feature kind.
std::vector<bool> ClassifyWithLibrary(const std::string& strModel, const std::string& strRange,
                                      const SampleSet& set, bool bWords, std::string* pError);

#endif
