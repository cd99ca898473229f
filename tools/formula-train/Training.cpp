/*
 * Turns labelled samples into SVM model files and scores the results. Data flows one way:
 * documents are sorted into training and held-out sets, ranges are measured on a set, and the
 * scaled copy made with them feeds the trainer, so ranges must exist before scaling and scaling
 * must precede training. The trainer lays its set out once in LIBSVM's form, and cross-validation,
 * grid search and final training share that layout unchanged. The grid search spreads its points
 * over forked processes that report counts through pipes. The last step reads model and range
 * files back through the library's own classifier.
 */
#include "Training.h"

#include <libsvm/svm.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/StringUtil.h"
#include "formula/Features.h"

namespace {

bool AllFinite(const std::vector<double>& x)
{
    for (double v : x) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Given to LIBSVM as its print function, so that its training progress is discarded.
void Quiet(const char*) {}

// Moves all nBytes through read or write, across short transfers and
// interrupted calls.
template <class Transfer, class Byte>
bool TransferAll(Transfer transfer, int fd, Byte* p, size_t nBytes)
{
    while (nBytes > 0) {
        // A transfer may move fewer bytes than asked: of 16 bytes, 10 may go first and the loop
        // then asks for the other 6.
        const ssize_t n = transfer(fd, p, nBytes);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero from read means the other end closed early, which is a failure here because bytes
        // are still owed. The buffer may then be partly filled.
        if (n <= 0)
            return false;
        p += n;
        nBytes -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* pData, size_t nBytes)
{
    return TransferAll(write, fd, static_cast<const char*>(pData), nBytes);
}

bool ReadAll(int fd, void* pData, size_t nBytes)
{
    return TransferAll(read, fd, static_cast<char*>(pData), nBytes);
}

}  // namespace

bool WriteText(const std::string& strPath, const std::string& strText)
{
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes the
    // buffer, so a full disk may show only here.
    return std::fclose(pFile) == 0 && bWritten;
}

size_t SampleSet::Positives() const
{
    size_t n = 0;
    for (int v : y)
        n += v == 1;
    return n;
}

bool IsHeldOut(size_t nDocument, size_t nEvery)
{
    // Places count from 0: with nEvery 5, documents 4, 9 and 14 are held out. An nEvery of 0 holds
    // out none, and testing it first avoids a division by zero; 1 holds out all of them.
    return nEvery > 0 && nDocument % nEvery == nEvery - 1;
}

void AddDocument(const std::vector<FormulaSample>& samples, bool bHeldOut, SplitSamples* pSplit)
{
    (bHeldOut ? pSplit->nTestDocuments : pSplit->nTrainDocuments) += 1;
    for (const FormulaSample& s : samples) {
        const bool bWord = s.nKind == SAMPLE_WORD;
        // The document itself has been counted above, even if each of its samples is dropped here.
        // The drop counts do not tell the two sides apart.
        if (!AllFinite(s.features)) {
            (bWord ? pSplit->nDroppedWords : pSplit->nDroppedLines) += 1;
            continue;
        }
        SampleSet& set = bWord ? (bHeldOut ? pSplit->wordTest : pSplit->wordTrain)
                               : (bHeldOut ? pSplit->lineTest : pSplit->lineTrain);
        // The three vectors grow together, so one index names the same sample in x, y and rule.
        set.x.push_back(s.features);
        set.y.push_back(s.nLabel);
        set.rule.push_back(s.bRule);
    }
}

// Each vector in the set must hold at least nFeatures values. An empty set yields 0 for both ends
// of each range.
FeatureRanges ComputeRanges(const SampleSet& set, size_t nFeatures)
{
    FeatureRanges ranges;
    ranges.dLower = -1.0;
    ranges.dUpper = 1.0;
    ranges.vMin.assign(nFeatures, 0.0);
    ranges.vMax.assign(nFeatures, 0.0);
    for (size_t i = 0; i < set.x.size(); ++i) {
        for (size_t k = 0; k < nFeatures; ++k) {
            const double v = set.x[i][k];
            // The first sample sets both ends, so the initial zeros do not count: values 3, 5, 4
            // give 3 to 5, not 0 to 5. This relies on AddDocument having dropped NaN, which would
            // stick if it came first, since comparisons with it are false.
            if (i == 0 || v < ranges.vMin[k])
                ranges.vMin[k] = v;
            if (i == 0 || v > ranges.vMax[k])
                ranges.vMax[k] = v;
        }
    }
    return ranges;
}

bool WriteFeatureRanges(const std::string& strPath, const FeatureRanges& ranges)
{
    // The scaling tool's form, but with every feature listed: a feature
    // left out would shift the triples after it, which are read by place.
    std::string strText = "x\n" + FormatC("%.17g %.17g\n", ranges.dLower, ranges.dUpper);
    for (size_t k = 0; k < ranges.vMin.size(); ++k)
        AppendFormatC(&strText, "%zu %.17g %.17g\n", k + 1, ranges.vMin[k], ranges.vMax[k]);
    return WriteText(strPath, strText);
}

SampleSet ScaleSet(const SampleSet& set, const FeatureRanges& ranges)
{
    // Copying the whole set keeps labels and rule answers in step with the scaled vectors.
    SampleSet scaled = set;
    for (std::vector<double>& x : scaled.x) {
        for (size_t k = 0; k < x.size(); ++k)
            x[k] = ScaleFeature(ranges, k, x[k]);
    }
    return scaled;
}

bool WriteSvmData(const std::string& strPath, const SampleSet& scaled)
{
    std::string strText;
    for (size_t i = 0; i < scaled.x.size(); ++i) {
        // The sign is written for both classes, and feature numbers start at 1: label 1 with
        // values 0.5 and -1 becomes "+1 1:0.5 2:-1".
        AppendFormatC(&strText, "%+d", scaled.y[i]);
        for (size_t k = 0; k < scaled.x[i].size(); ++k)
            AppendFormatC(&strText, " %zu:%.17g", k + 1, scaled.x[i][k]);
        strText += '\n';
    }
    return WriteText(strPath, strText);
}

// ---------------------------------------------------------------------------
// Scores
// ---------------------------------------------------------------------------

void Confusion::Add(bool bTruth, bool bAnswer)
{
    if (bTruth)
        (bAnswer ? tp : fn) += 1;
    else
        (bAnswer ? fp : tn) += 1;
}

double Confusion::Precision() const
{
    return tp + fp > 0 ? double(tp) / double(tp + fp) : 0.0;
}

double Confusion::Recall() const
{
    return tp + fn > 0 ? double(tp) / double(tp + fn) : 0.0;
}

double Confusion::F1() const
{
    // The harmonic mean of precision and recall, written in counts: tp 8, fp 2, fn 4 gives 16 /
    // 22, about 0.73. True negatives play no part, so a large negative class cannot lift it as it
    // lifts accuracy.
    return tp > 0 ? 2.0 * tp / double(2 * tp + fp + fn) : 0.0;
}

double Confusion::Accuracy() const
{
    const int n = tp + fp + fn + tn;
    return n > 0 ? double(tp + tn) / double(n) : 0.0;
}

// ---------------------------------------------------------------------------
// Training
// ---------------------------------------------------------------------------

// LIBSVM's view of a set: the models it trains point into these nodes.
struct CSvmTrainer::Problem {
    std::vector<svm_node> nodes;
    std::vector<svm_node*> rows;
    std::vector<double> y;
    int weightLabels[2] = {1, -1};
    double weights[2] = {1.0, 1.0};
    svm_problem problem = svm_problem();

    // The result points at this object's weight arrays, so it is valid only while the Problem
    // lives. It must not go to svm_destroy_param, which would free those arrays. LIBSVM multiplies
    // C by the class weight; degree and coef0 are not used by the RBF kernel, nor nu and p by
    // C-SVC.
    svm_parameter Parameters(int nCExp, int nGammaExp)
    {
        svm_parameter p = svm_parameter();
        p.svm_type = C_SVC;
        p.kernel_type = RBF;
        p.degree = 3;
        // Negative exponents give fractions: -3 makes gamma 0.125.
        p.gamma = std::ldexp(1.0, nGammaExp);
        p.coef0 = 0.0;
        p.cache_size = 200;
        p.eps = 1e-3;
        p.C = std::ldexp(1.0, nCExp);
        p.nr_weight = 2;
        p.weight_label = weightLabels;
        p.weight = weights;
        p.nu = 0.5;
        p.p = 0.1;
        p.shrinking = 1;
        p.probability = 0;
        return p;
    }
};

CSvmTrainer::CSvmTrainer(const SampleSet& scaled) : m_pProblem(new Problem)
{
    svm_set_print_string_function(Quiet);
    Problem& p = *m_pProblem;
    size_t nNodes = 0;
    // One extra node per vector is for the terminator.
    for (const std::vector<double>& x : scaled.x)
        nNodes += x.size() + 1;
    p.nodes.reserve(nNodes);
    std::vector<size_t> starts;
    for (const std::vector<double>& x : scaled.x) {
        // Positions are noted first and turned into pointers once nodes has stopped growing, as a
        // reallocation would leave earlier pointers dangling.
        starts.push_back(p.nodes.size());
        for (size_t k = 0; k < x.size(); ++k)
            p.nodes.push_back(svm_node{static_cast<int>(k + 1), x[k]});
        // Index -1 marks the end of a vector for LIBSVM.
        p.nodes.push_back(svm_node{-1, 0.0});
    }
    for (size_t start : starts)
        p.rows.push_back(&p.nodes[start]);
    p.y.assign(scaled.y.begin(), scaled.y.end());
    // The problem borrows the storage of y and rows, so neither vector may be resized from here
    // on.
    p.problem.l = static_cast<int>(p.y.size());
    p.problem.y = p.y.data();
    p.problem.x = p.rows.data();
    const double n = double(p.y.size());
    const double nPositive = double(scaled.Positives());
    // With 100 samples, 20 of them positive, the weights are 2.5 and 0.625, and each class sums to
    // 50. A class without samples would make its divisor 0, hence the need for both.
    p.weights[0] = n / (2.0 * nPositive);
    p.weights[1] = n / (2.0 * (n - nPositive));
}

CSvmTrainer::~CSvmTrainer()
{
    // Problem is complete only in this source file, so the delete has to be here and not in the
    // header.
    delete m_pProblem;
}

Confusion CSvmTrainer::CrossValidate(int nCExp, int nGammaExp, unsigned nSeed) const
{
    const svm_parameter param = m_pProblem->Parameters(nCExp, nGammaExp);
    std::vector<double> target(m_pProblem->y.size());
    // LIBSVM shuffles its folds with rand(), whose state belongs to the whole process; seeding
    // right before the call makes the folds repeatable.
    std::srand(nSeed);
    // Each target receives the label predicted by a model that was trained without that sample's
    // fold.
    svm_cross_validation(&m_pProblem->problem, &param, 5, target.data());
    Confusion c;
    for (size_t i = 0; i < target.size(); ++i)
        c.Add(m_pProblem->y[i] == 1, target[i] == 1);
    return c;
}

bool CSvmTrainer::SearchGrid(const Grid& grid, unsigned nSeed, int nJobs, GridChoice* pChoice,
                             std::string* pError, void (*pfProgress)(int, int, const Confusion&)) const
{
    std::vector<std::pair<int, int> > points;
    // The step must be positive for these loops to end. From -1 to 4 in steps of 2 the exponents
    // are -1, 1 and 3.
    for (int c = grid.nCFirst; c <= grid.nCLast; c += grid.nStep) {
        for (int g = grid.nGammaFirst; g <= grid.nGammaLast; g += grid.nStep)
            points.emplace_back(c, g);
    }
    // Each child writes its point's four counts into its pipe and exits.
    struct Child {
        pid_t pid;
        int fd;
        size_t nPoint;
    };
    std::vector<Confusion> scores(points.size());
    std::vector<Child> running;
    size_t nNext = 0;
    bool bOk = true;
    while (bOk && (nNext < points.size() || !running.empty())) {
        // Free places are filled before the loop waits for anything. A job count below 1 is taken
        // as 1.
        if (nNext < points.size() && static_cast<int>(running.size()) < std::max(1, nJobs)) {
            int fds[2];
            if (pipe(fds) != 0) {
                *pError = std::string("cannot make a pipe: ") + std::strerror(errno);
                bOk = false;
                break;
            }
            // Flushes pending output so that the child does not inherit copies of it in its stdio
            // buffers.
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid < 0) {
                close(fds[0]);
                close(fds[1]);
                *pError = std::string("cannot start a process: ") + std::strerror(errno);
                bOk = false;
                break;
            }
            if (pid == 0) {
                close(fds[0]);
                const Confusion c = CrossValidate(points[nNext].first, points[nNext].second, nSeed);
                const int counts[4] = {c.tp, c.fp, c.fn, c.tn};
                // _exit skips exit handlers and stdio flushing, which belong to the parent.
                _exit(WriteAll(fds[1], counts, sizeof counts) ? 0 : 1);
            }
            // The parent drops its write end before the next fork, so later children do not
            // inherit it and the pipe can reach its end.
            close(fds[1]);
            running.push_back(Child{pid, fds[0], nNext++});
            continue;
        }
        // A child has finished: its counts wait in its pipe.
        int nStatus = 0;
        // Waiting before reading cannot deadlock: four ints fit into a pipe's buffer, so the child
        // can write and exit with no reader active. This reaps any child of the process, and one
        // not started here ends the search as lost, as does a failed wait.
        const pid_t pid = waitpid(-1, &nStatus, 0);
        if (pid < 0 && errno == EINTR)
            continue;
        auto it = std::find_if(running.begin(), running.end(), [pid](const Child& c) { return c.pid == pid; });
        if (it == running.end()) {
            *pError = "lost a cross-validation process";
            bOk = false;
            break;
        }
        int counts[4];
        // The exit status has meaning only after a normal exit, and the pipe is read only when the
        // child reported a complete write.
        const bool bRead = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 && ReadAll(it->fd, counts, sizeof counts);
        close(it->fd);
        const size_t nPoint = it->nPoint;
        running.erase(it);
        if (!bRead) {
            *pError = "a cross-validation process failed";
            bOk = false;
            break;
        }
        // Children finish in any order, so scores are stored by grid point; progress is reported
        // in order of completion.
        Confusion& c = scores[nPoint];
        c.tp = counts[0];
        c.fp = counts[1];
        c.fn = counts[2];
        c.tn = counts[3];
        if (pfProgress)
            pfProgress(points[nPoint].first, points[nPoint].second, c);
    }
    // Empty after a successful search. After a failure, the remaining children are stopped and
    // waited for, so that none stays behind as a zombie.
    for (const Child& child : running) {
        close(child.fd);
        kill(child.pid, SIGTERM);
        waitpid(child.pid, nullptr, 0);
    }
    if (!bOk)
        return false;
    *pChoice = GridChoice();
    for (size_t i = 0; i < points.size(); ++i) {
        // The strict comparison keeps the earlier point on a tie, and the first point is taken
        // even when its F1 is 0.
        if (i == 0 || scores[i].F1() > pChoice->cv.F1()) {
            pChoice->nCExp = points[i].first;
            pChoice->nGammaExp = points[i].second;
            pChoice->cv = scores[i];
        }
    }
    // An empty grid leaves the default choice and answers false.
    return !points.empty();
}

bool CSvmTrainer::TrainAndSave(int nCExp, int nGammaExp, const std::string& strPath) const
{
    const svm_parameter param = m_pProblem->Parameters(nCExp, nGammaExp);
    svm_model* pModel = svm_train(&m_pProblem->problem, &param);
    // The model must be saved before it is destroyed, and while the Problem still holds the
    // vectors it points to.
    const bool bSaved = pModel && svm_save_model(strPath.c_str(), pModel) == 0;
    svm_free_and_destroy_model(&pModel);
    return bSaved;
}

// ---------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------

std::vector<bool> ClassifyWithLibrary(const std::string& strModel, const std::string& strRange,
                                      const SampleSet& set, bool bWords, std::string* pError)
{
    std::vector<bool> answers;
    CQEVSvmBinaryClassifier classifier(nullptr, strModel, strRange);
    const size_t nFeatures = bWords ? WORD_FEATURES : LINE_FEATURES;
    if (!classifier.HasModel()) {
        *pError = strModel + ": the library cannot load the model";
        return answers;
    }
    // A range count that does not match the feature kind is refused before any sample is
    // classified. Failures return an empty vector with *pError set; an empty set also returns one,
    // but leaves *pError alone.
    if (classifier.GetRanges().vMin.size() != nFeatures) {
        *pError = strRange + ": the library reads " + std::to_string(classifier.GetRanges().vMin.size()) +
                  " ranges, not " + std::to_string(nFeatures);
        return answers;
    }
    std::unique_ptr<CQEVFeatures> pFeatures;
    if (bWords)
        pFeatures.reset(new CQEVWordFeatures);
    else
        pFeatures.reset(new CQEVLineFeatures);
    for (const std::vector<double>& x : set.x) {
        // One feature object serves the whole set, its vector overwritten for each sample, so
        // answers keep the order of set.x.
        pFeatures->GetVector() = x;
        answers.push_back(classifier.Classify(pFeatures.get()) == 1);
    }
    return answers;
}
