// Binary classifiers over feature vectors: 1 means "formula", any other
// answer "not a formula", -1 "cannot answer".
//
// The formula detector asks an SVM classifier whether a candidate line is
// an isolated formula and whether a word belongs to an embedded formula.
// The SVM classifier scales each feature into the range the model was
// trained on, with a range file written in the form of LIBSVM's scaling
// tool, and asks the model:
//
//     x                                   range file           model file
//     13 line or 12 word values   ---->   "x"                  LIBSVM's own
//                                         lower upper          text format
//                                         1 min1 max1
//                                         2 min2 max2 ...
//
//     scaled_k = (upper - lower) (x_k - min_k) / (max_k - min_k) + lower
//
// A feature whose minimum and maximum lie within 1e-6 of each other goes to
// the model unscaled; values outside [min, max] are not clipped. Classifiers
// can be chained: an inner classifier that answers 1 wins without a look at
// the model.
#ifndef KOB_FORMULA_BINARYCLASSIFIER_H
#define KOB_FORMULA_BINARYCLASSIFIER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FileUtil.h"

class CQEVFeatures;
struct svm_model;

class IQEVBinaryCassifier {
public:
    virtual ~IQEVBinaryCassifier() {}
    virtual int32_t Classify(const CQEVFeatures* pFeatures) = 0;
};

// The end of a chain: the inner classifier's answer, -1 without one or for
// null features.
class CQEVBinaryClassifier : public IQEVBinaryCassifier {
public:
    explicit CQEVBinaryClassifier(std::unique_ptr<IQEVBinaryCassifier> pInner = nullptr)
        : m_pInner(std::move(pInner))
    {
    }
    int32_t Classify(const CQEVFeatures* pFeatures) override;

private:
    std::unique_ptr<IQEVBinaryCassifier> m_pInner;
};

// The scale of each feature, in file order.
struct FeatureRanges {
    double dLower = 0.0;
    double dUpper = 0.0;
    std::vector<double> vMin;
    std::vector<double> vMax;
};

// Reads a range file: a section mark, lower and upper, then triples of
// index (ignored: the k-th triple is the k-th feature's), minimum and
// maximum, as long as whole triples can be read. Numbers are read in the
// classic locale, whatever the process's global locale is. False, with
// *pRanges emptied, when the file cannot be opened, its header is not
// there, or reading breaks off (the stream goes bad, as when memory runs
// out).
bool ReadFeatureRanges(const std::string& strPath, FeatureRanges* pRanges);

// The value the model is given for feature k (0-based, below the number of
// ranges): x on the scale of the k-th range, x itself where that range is
// narrower than 1e-6. Training scales its samples with this too.
double ScaleFeature(const FeatureRanges& ranges, size_t k, double x);

class CQEVSvmBinaryClassifier : public CQEVBinaryClassifier {
public:
    // Loads the model and its ranges; paths are narrow UTF-8.
    CQEVSvmBinaryClassifier(std::unique_ptr<IQEVBinaryCassifier> pInner,
                            const std::string& strModelPath, const std::string& strRangePath);
    ~CQEVSvmBinaryClassifier() override;
    CQEVSvmBinaryClassifier(const CQEVSvmBinaryClassifier&) = delete;
    CQEVSvmBinaryClassifier& operator=(const CQEVSvmBinaryClassifier&) = delete;

    // Replaces model and ranges. Without a readable model the ranges are
    // not read; without a readable range file the model stays, with no
    // ranges. LIBSVM's loader switches the process locale to "C" while it
    // reads and then back: a load must not overlap locale-dependent work
    // on other threads of the host.
    void Load(const std::string& strModelPath, const std::string& strRangePath);
    void FreeModel();
    bool HasModel() const { return m_pModel != nullptr; }
    const FeatureRanges& GetRanges() const { return m_ranges; }

    // 1 when the inner classifier says 1. Otherwise, with a model and a
    // range for every value of the vector, the model's answer truncated
    // toward zero; -1 when the model's answer is NaN or beyond 32 bits, when
    // a range is missing (a feature would reach the model on another scale),
    // and for null features. Without a model (or for an empty vector) the
    // inner classifier's answer.
    int32_t Classify(const CQEVFeatures* pFeatures) override;

private:
    svm_model* m_pModel = nullptr;  // owned
    FeatureRanges m_ranges;
};

// The SVM classifier of one model file and its range file, loaded when it
// is first asked for and again whenever either file's size or modification
// time has changed since: a document's pages share one load. A load that
// did not give both a model and its ranges is tried again on every request.
class CQEVSvmModelFiles {
public:
    // Names the two files; a change of names drops the classifier.
    void SetPaths(const std::string& strModelPath, const std::string& strRangePath);
    // The classifier of the files as they are now. Throws std::bad_alloc.
    CQEVSvmBinaryClassifier* Get();

private:
    std::string m_strModelPath;
    std::string m_strRangePath;
    FileStamp m_modelStamp;     // the files as they were loaded
    FileStamp m_rangeStamp;
    std::unique_ptr<CQEVSvmBinaryClassifier> m_pClassifier;
};

#endif
