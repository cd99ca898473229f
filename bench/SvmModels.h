// SVM models for the formula benchmarks: RBF models trained on random
// points with random labels, so that nearly every point is a support
// vector, written with LIBSVM's own writer beside a range file that maps
// [-1, 1] onto itself.
#ifndef KOB_BENCH_SVMMODELS_H
#define KOB_BENCH_SVMMODELS_H

#include <libsvm/svm.h>

#include <random>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

// Trains a model of nFeatures values on nSamples points and writes it and
// its range file; the number of support vectors.
inline int TrainRandomModel(int nFeatures, int nSamples, unsigned nSeed, const std::string& strModelPath,
                            const std::string& strRangePath)
{
    std::mt19937 rng(nSeed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> labels(static_cast<size_t>(nSamples));
    std::vector<std::vector<svm_node> > rows(static_cast<size_t>(nSamples),
                                             std::vector<svm_node>(static_cast<size_t>(nFeatures) + 1));
    std::vector<svm_node*> x(static_cast<size_t>(nSamples));
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int k = 0; k < nFeatures; ++k)
            rows[i][static_cast<size_t>(k)] = svm_node{k + 1, value(rng)};
        rows[i][static_cast<size_t>(nFeatures)] = svm_node{-1, 0.0};
        x[i] = rows[i].data();
        labels[i] = rng() % 2 ? 1.0 : -1.0;
    }
    svm_problem problem{nSamples, labels.data(), x.data()};
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 1.0 / nFeatures;
    param.C = 1;
    param.cache_size = 40;
    param.eps = 1e-3;
    param.shrinking = 1;
    svm_set_print_string_function([](const char*) {});
    svm_model* pModel = svm_train(&problem, &param);
    const int nVectors = pModel->l;
    svm_save_model(strModelPath.c_str(), pModel);
    svm_free_and_destroy_model(&pModel);

    std::string range = "x\n-1 1\n";
    for (int k = 1; k <= nFeatures; ++k)
        range += std::to_string(k) + " -1 1\n";
    WriteFileBytes(strRangePath, range);
    return nVectors;
}

#endif
