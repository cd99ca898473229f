// kob-formula-train: trains the formula detector's two SVM models on the
// samples of kob-formula-samples and measures them on the documents the
// training never saw.
//
//   kob-formula-train --samples DIR --out DIR [--hold-out-every N]
//                     [--c-exponents A:B] [--gamma-exponents A:B]
//                     [--grid-step K] [--seed S] [--jobs N]
//
// The sample files of DIR are taken in the order of their names; every
// N-th (5) is held out. For each model (lines: DataSet, words: EM_DataSet)
// it writes into the output folder the range file of the training split,
// the scaled training and held-out data (lines.train, lines.test,
// words.train, words.test), chooses C = 2^a and gamma = 2^b over the grid
// (a from -1 to 11, b from -9 to 1, in steps of 2) by 5-fold
// cross-validation on the training split, maximising F1, with N processes
// at a time (1), trains on the whole training split and saves the model.
// It then reads the files back through the library's classifier, scores
// the held-out samples beside a baseline, and writes what it did to
// report.md. The same samples give the same bytes, whatever N.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SampleFile.h"
#include "Training.h"
#include "base/StringUtil.h"

namespace {

// Settings of one run; the folders have no default and must be given. The default exponents make 7
// values of C (-1, 1 .. 11) and 6 of gamma (-9, -7 .. 1), so 42 grid points for each model.
struct Options {
    std::string strSamples;
    std::string strOut;
    int nHoldOutEvery = 5;
    int nCFirst = -1, nCLast = 11;
    int nGammaFirst = -9, nGammaLast = 1;
    int nStep = 2;
    unsigned nSeed = 1;
    int nJobs = 1;
};

const char kUsage[] =
    "usage: kob-formula-train --samples DIR --out DIR [--hold-out-every N]\n"
    "                         [--c-exponents A:B] [--gamma-exponents A:B] [--grid-step K]\n"
    "                         [--seed S] [--jobs N]\n";

// Bounds are inclusive. A number too large for long comes back from strtol clamped, so the range
// test is what judges it. *pValue is set only on success.
bool ParseInt(const std::string& str, long nMin, long nMax, long* pValue)
{
    char* pEnd = nullptr;
    const long n = std::strtol(str.c_str(), &pEnd, 10);
    if (str.empty() || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    *pValue = n;
    return true;
}

// Reads "A:B", split at the first colon: "-1:11" gives -1 and 11, while "1:2:3" fails because
// "2:3" is no number. A equal to B is allowed and fixes the exponent; B below A is refused. The
// outputs change only when both halves are good.
bool ParseExponents(const std::string& str, int* pFirst, int* pLast)
{
    const size_t nColon = str.find(':');
    long a = 0, b = 0;
    if (nColon == std::string::npos || !ParseInt(str.substr(0, nColon), -30, 30, &a) ||
        !ParseInt(str.substr(nColon + 1), -30, 30, &b) || b < a)
        return false;
    *pFirst = static_cast<int>(a);
    *pLast = static_cast<int>(b);
    return true;
}

// Options come as name and value pairs. Each branch tests the name and parses the value in one
// condition, so an unknown name and a bad value both fall through to the last else. A repeated
// option overwrites the earlier one.
bool ParseOptions(int argc, char** argv, Options* pOptions)
{
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        // A name at the very end has no value; without this test argv[++i] would pass the last
        // argument.
        if (i + 1 >= argc)
            return false;
        const std::string strValue = argv[++i];
        long n = 0;
        if (strArg == "--samples")
            pOptions->strSamples = strValue;
        else if (strArg == "--out")
            pOptions->strOut = strValue;
        else if (strArg == "--hold-out-every" && ParseInt(strValue, 2, 1000, &n))
            pOptions->nHoldOutEvery = static_cast<int>(n);
        else if (strArg == "--c-exponents" && ParseExponents(strValue, &pOptions->nCFirst, &pOptions->nCLast))
            continue;
        else if (strArg == "--gamma-exponents" &&
                 ParseExponents(strValue, &pOptions->nGammaFirst, &pOptions->nGammaLast))
            continue;
        else if (strArg == "--grid-step" && ParseInt(strValue, 1, 10, &n))
            pOptions->nStep = static_cast<int>(n);
        else if (strArg == "--seed" && ParseInt(strValue, 0, 2147483647L, &n))
            pOptions->nSeed = static_cast<unsigned>(n);
        else if (strArg == "--jobs" && ParseInt(strValue, 1, 64, &n))
            pOptions->nJobs = static_cast<int>(n);
        else
            return false;
    }
    return !pOptions->strSamples.empty() && !pOptions->strOut.empty();
}

// The sample files of the folder, by name.
bool ListSampleFiles(const std::string& strDir, std::vector<std::string>* pNames)
{
    // An unreadable folder gives false, an empty one true with no names; main treats the two
    // alike.
    DIR* pDir = opendir(strDir.c_str());
    if (!pDir)
        return false;
    const std::string strSuffix = ".samples";
    while (dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        // Strictly longer, so a file called just ".samples" is skipped and each listed name keeps
        // at least one character once main cuts the suffix.
        if (strName.size() > strSuffix.size() &&
            strName.compare(strName.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
            pNames->push_back(strName);
    }
    closedir(pDir);
    // readdir promises no order, and the split goes by position in this list, so sorting is what
    // makes the same folder give the same split.
    std::sort(pNames->begin(), pNames->end());
    return true;
}

// Progress goes to stderr, which leaves stdout to the report alone.
void TellPoint(int c, int g, const Confusion& cv)
{
    std::fprintf(stderr, "  C 2^%d gamma 2^%d: cross-validated F1 %.4f\n", c, g, cv.F1());
}

// One table row; the cells must stay in the column order of kScoreHead.
std::string ScoreRow(const char* szName, const Confusion& c)
{
    return FormatC("| %s | %.3f | %.3f | %.3f | %.3f | %d | %d | %d | %d |\n", szName, c.Precision(), c.Recall(),
                   c.F1(), c.Accuracy(), c.tp, c.fp, c.fn, c.tn);
}

const char kScoreHead[] =
    "| classifier | precision | recall | F1 | accuracy | TP | FP | FN | TN |\n"
    "|---|---|---|---|---|---|---|---|---|\n";

// One model: ranges, scaled files, grid, training, held-out scores. Appends
// its part of the report; false after telling what failed.
bool TrainModel(const Options& o, bool bWords, const SampleSet& train, const SampleSet& test,
                std::string* pReport)
{
    const char* szKind = bWords ? "words" : "lines";
    const std::string strBase = o.strOut + "/" + (bWords ? "EM_DataSet" : "DataSet");
    const std::string strModel = strBase + ".model", strRange = strBase + ".range";
    const size_t nFeatures = bWords ? WORD_FEATURES : LINE_FEATURES;
    const size_t nPositives = train.Positives();
    // Two classes are needed to train a classifier. The first test also catches an empty split,
    // and the check comes before this model's files are written.
    if (nPositives == 0 || nPositives == train.y.size()) {
        std::fprintf(stderr, "kob-formula-train: the %s of the training split are all of one class\n", szKind);
        return false;
    }

    // The ranges come from the training split alone and are then applied to both splits, so the
    // held-out documents have no say in the scaling.
    const FeatureRanges ranges = ComputeRanges(train, nFeatures);
    const SampleSet scaledTrain = ScaleSet(train, ranges);
    if (!WriteFeatureRanges(strRange, ranges) ||
        !WriteSvmData(o.strOut + "/" + szKind + ".train", scaledTrain) ||
        !WriteSvmData(o.strOut + "/" + szKind + ".test", ScaleSet(test, ranges))) {
        std::fprintf(stderr, "kob-formula-train: cannot write into %s\n", o.strOut.c_str());
        return false;
    }

    std::fprintf(stderr, "%s: %zu training samples, grid search\n", szKind, train.y.size());
    const CSvmTrainer trainer(scaledTrain);
    GridChoice choice;
    std::string strError;
    // Filled by position: first and last C exponent, first and last gamma exponent, step.
    const CSvmTrainer::Grid grid = {o.nCFirst, o.nCLast, o.nGammaFirst, o.nGammaLast, o.nStep};
    if (!trainer.SearchGrid(grid, o.nSeed, o.nJobs, &choice, &strError, TellPoint)) {
        std::fprintf(stderr, "kob-formula-train: %s\n", strError.c_str());
        return false;
    }
    // The search only picks the exponents; the model that is kept is trained here, on all of the
    // scaled training split.
    if (!trainer.TrainAndSave(choice.nCExp, choice.nGammaExp, strModel)) {
        std::fprintf(stderr, "kob-formula-train: cannot write %s\n", strModel.c_str());
        return false;
    }

    // The held-out samples go in unscaled together with the range file, unlike the training data
    // above, so the written ranges are put to the test along with the model. A failure is told
    // through strError, not the returned vector, which is why it is checked before answers is
    // indexed.
    const std::vector<bool> answers = ClassifyWithLibrary(strModel, strRange, test, bWords, &strError);
    if (!strError.empty()) {
        std::fprintf(stderr, "kob-formula-train: %s\n", strError.c_str());
        return false;
    }
    // Three tallies over the same samples. For lines the baseline says formula every time, so its
    // recall is 1 when there are formulas at all and its precision is their share: 20 formulas in
    // 100 candidates give 0.2. For words it is the stored rule. The combined tally is reported for
    // words only.
    Confusion model, baseline, either;
    for (size_t i = 0; i < test.y.size(); ++i) {
        const bool bTruth = test.y[i] == 1;
        model.Add(bTruth, answers[i]);
        baseline.Add(bTruth, bWords ? bool(test.rule[i]) : true);
        either.Add(bTruth, answers[i] || test.rule[i]);
    }

    std::string& r = *pReport;
    r += bWords ? "\n## Word model (EM_DataSet)\n\n" : "\n## Line model (DataSet)\n\n";
    AppendFormatC(&r,
                  "Grid C = 2^%d .. 2^%d, gamma = 2^%d .. 2^%d (exponents in steps of %d), 5-fold "
                  "cross-validation on the training split (seed %u), F1 maximised: C = 2^%d, gamma = 2^%d, "
                  "cross-validated F1 %.3f (precision %.3f, recall %.3f).\n\n",
                  o.nCFirst, o.nCLast, o.nGammaFirst, o.nGammaLast, o.nStep, o.nSeed, choice.nCExp,
                  choice.nGammaExp,
                  choice.cv.F1(), choice.cv.Precision(), choice.cv.Recall());
    r += "Held-out split, through the library's classifier reading the written files:\n\n";
    r += kScoreHead;
    if (bWords) {
        r += ScoreRow("word model", model);
        r += ScoreRow("baseline: the word rule alone", baseline);
        r += ScoreRow("model or rule (as the detector scores a word)", either);
    } else {
        r += ScoreRow("line model", model);
        r += ScoreRow("baseline: every candidate a formula", baseline);
    }
    return true;
}

}  // namespace

// Reads and splits all samples, then trains the line model and the word model, each adding its
// section to one report. Returns 2 for bad arguments, 1 for a failure at a later step and 0 when
// both models and the report are written.
int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::string> names;
    if (!ListSampleFiles(o.strSamples, &names) || names.empty()) {
        std::fprintf(stderr, "kob-formula-train: no sample files in %s\n", o.strSamples.c_str());
        return 1;
    }
    SplitSamples split;
    std::string strHeldOut;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<FormulaSample> samples;
        std::string strError;
        // One bad file ends the run, before anything is written to the output folder.
        if (!ReadSampleFile(o.strSamples + "/" + names[i], &samples, &strError)) {
            std::fprintf(stderr, "kob-formula-train: %s\n", strError.c_str());
            return 1;
        }
        // Whole documents are held out, not single samples, so lines of one document never sit on
        // both sides. The choice rests on the index in the sorted list, so adding a file can move
        // later ones to the other side.
        const bool bHeldOut = IsHeldOut(i, static_cast<size_t>(o.nHoldOutEvery));
        AddDocument(samples, bHeldOut, &split);
        // The 8 is the length of ".samples", which ListSampleFiles has made sure of: "a.samples"
        // is listed as "a".
        if (bHeldOut)
            strHeldOut += (strHeldOut.empty() ? "" : " ") + names[i].substr(0, names[i].size() - 8);
    }

    std::string strReport = "# Formula models: training report\n\n";
    AppendFormatC(&strReport, "Documents: %d for training, %d held out (one in %d, by name: %s).\n\n",
                  split.nTrainDocuments, split.nTestDocuments, o.nHoldOutEvery,
                  strHeldOut.empty() ? "none" : strHeldOut.c_str());
    strReport += "| samples | training | of them formulas | held out | of them formulas |\n|---|---|---|---|---|\n";
    AppendFormatC(&strReport, "| candidate lines | %zu | %zu | %zu | %zu |\n", split.lineTrain.y.size(),
                  split.lineTrain.Positives(), split.lineTest.y.size(), split.lineTest.Positives());
    AppendFormatC(&strReport, "| words of two or more chars | %zu | %zu | %zu | %zu |\n", split.wordTrain.y.size(),
                  split.wordTrain.Positives(), split.wordTest.y.size(), split.wordTest.Positives());
    AppendFormatC(&strReport, "\nDropped for a feature that is not finite: %d lines, %d words.\n",
                  split.nDroppedLines, split.nDroppedWords);

    // The word model is trained only after the line model succeeds. On a failure no report is
    // written, but files already saved stay in the output folder.
    if (!TrainModel(o, false, split.lineTrain, split.lineTest, &strReport) ||
        !TrainModel(o, true, split.wordTrain, split.wordTest, &strReport))
        return 1;
    const std::string strReportPath = o.strOut + "/report.md";
    if (!WriteText(strReportPath, strReport)) {
        std::fprintf(stderr, "kob-formula-train: cannot write %s\n", strReportPath.c_str());
        return 1;
    }
    // Printed only once the file is saved, so a report on stdout means report.md holds the same
    // text.
    std::fputs(strReport.c_str(), stdout);
    return 0;
}
