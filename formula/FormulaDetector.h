// Formula lines and embedded formulas, found with SVM classifiers.
//
// Detection works on line records (formula/FormulaRecords.h): the body's
// text lines inside the type-page box, grouped so that a big operator and
// its limits on lines of their own make one record, ordered from the top,
// with their gaps to the neighbours measured and the plain-text lines
// marked. Candidate records then get their features and are classified;
// a record the line model takes is an isolated formula. The other
// candidates are cut into words, and runs of formula words become embedded
// formulas. Last, the page's tree is rewritten: an isolated formula becomes
// a formula node holding its text lines, and a text line with embedded
// formulas is rebuilt with a formula node around each run.
//
// The models lie in the library's folder, under "SVMModel/": DataSet.model
// and DataSet.range for lines, EM_DataSet.model and EM_DataSet.range for
// words. Each is read once and read again only when the file changes.
#ifndef KOB_FORMULA_FORMULADETECTOR_H
#define KOB_FORMULA_FORMULADETECTOR_H

#include <string>
#include <vector>

#include "QEVTypes.h"
#include "formula/BinaryClassifier.h"
#include "formula/Features.h"
#include "formula/FormulaRecords.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVDecoAnalyzer;
class CQEVProxyPage;

// What the training of the models reads of a page: the samples of the
// training tool's entry below.
struct FormulaSampleChar {
    int nObjIndex;              // the char's source record
    int nOffset;
};
struct FormulaLineSample {
    QEVRect box;
    std::vector<double> features;           // the 13 line features
    std::vector<FormulaSampleChar> chars;
};
struct FormulaWordSample {
    size_t nLine;                           // the line sample it is cut from
    QEVRect box;
    std::vector<double> features;           // the 12 word features
    std::vector<FormulaSampleChar> chars;
    bool bByRule;                           // what IsFormulaWordByRule says
};

class CQEVFormulaDetector {
public:
    // The model folder is the library's own (empty when the library is not
    // loaded as libkob.so).
    CQEVFormulaDetector();
    void SetAnalyzers(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage,
                      CQEVDecoAnalyzer* pDeco)
    {
        m_pMainFont = pMainFont;
        m_pTypePage = pTypePage;
        m_pDeco = pDeco;
    }
    // The folder the models are read from, with its trailing '/'; empty
    // means no models. For tests, which point it at fixture models.
    void SetModelFolder(const std::string& strFolder);
    const std::string& GetModelFolder() const { return m_strModelFolder; }

    // Finds and commits the page's formulas and gives the page
    // PAGESTATUS_FORMULA; 0 at once for a page that has it. 1 without the
    // analyzers or without a model folder; a page without body text
    // succeeds with no formulas. After a failure nothing is committed: a
    // page whose tree was being rewritten when memory ran out (4) is
    // unloaded, to be rebuilt from the source.
    int DetectFormulas(int nPage);
    // Measures the candidate lines of the page, without classifying or
    // changing anything, for the line-sample query: their boxes and
    // feature vectors. Runs again on every call; no model is needed.
    int CollectFeatureSamples(int nPage);

    const std::vector<QEVRect>& GetLineBoxes() const { return m_lineBoxes; }
    const std::vector<std::vector<double> >& GetLineFeatures() const { return m_lineFeatures; }
    const std::vector<QEVRect>& GetRegionBoxes() const { return m_regionBoxes; }
    // Filled by CollectFeatureSamples only, which builds no words: empty.
    const std::vector<QEVRect>& GetEmbeddedBoxes() const { return m_embeddedBoxes; }

    // The page the stages below work on, its type-page box and its main
    // font style (which DetectFormulas takes from the analyzers).
    void SetPage(CQEVProxyPage* pPage, const QEVRect& typePageBox, const FontStyle* pMainFont);
    // The page values the features read; the modal line gap is the one the
    // last BuildLineRecords measured.
    FormulaPageMetrics GetPageMetrics() const;

    // ---- Regions -----------------------------------------------------------
    // The type-page box cut into vertical strips at the centres of the
    // page's regions that lie more than a quarter of its width from the
    // last cut; a last strip narrower than that quarter is widened to the
    // right edge instead.
    void CollectPageRegions();
    static void CutRegionStrips(const QEVRect& typePageBox, std::vector<QEVRect> regions,
                                std::vector<QEVRect>* pStrips);

    // ---- Line records ----------------------------------------------------
    // The records of the Body's text lines inside the type-page box, top
    // first, with their gaps (and the modal gap) measured; none for a page
    // without such lines. 1 when no page is set.
    int BuildLineRecords(std::vector<FormulaLineRecord>* pRecords);
    // Takes every line of *pLines into a record: each record starts with the
    // first line left and takes every line that joins it, pass after pass,
    // until a pass adds none.
    static void GroupTextLines(std::vector<FormulaTextLine>* pLines,
                               std::vector<FormulaLineRecord>* pRecords);
    // Whether the line belongs to the record: it (nearly) overlaps it
    // vertically, or one of the two is the limits of a sum or product sign
    // in the other.
    static bool JoinsLineRecord(const FormulaTextLine& line, const FormulaLineRecord& record);
    // Whether one line holds a sum or product sign whose limits the other
    // is.
    static bool AreSignAndLimits(const FormulaTextLine& a, const FormulaTextLine& b);
    // Cuts each candidate record into the groups of its lines that belong
    // together for the word stage: a line on its own, or a sign's line with
    // the lines of its limits. (Lines join a record wherever they overlap
    // vertically, the lines of two columns too, and on a page whose columns
    // are set at different heights whole stretches of both columns chain
    // into one record; words cut across them would mix the columns.)
    void SeparateLineGroups(std::vector<FormulaLineRecord>* pRecords) const;
    // a's top lies above b's.
    static bool CompareLineTop(const FormulaLineRecord& a, const FormulaLineRecord& b);
    // Each record's gaps to its neighbours and the page's modal line gap.
    void ComputeLineGaps(std::vector<FormulaLineRecord>* pRecords, double* pModalGap) const;
    // Marks records without a math symbol, digit or function name as plain
    // text; the others stay candidates.
    static void MarkLineRules(std::vector<FormulaLineRecord>* pRecords);

    // ---- Isolated formulas -----------------------------------------------
    // The 13 line features of every candidate record.
    void ComputeLineFeatures(std::vector<FormulaLineRecord>* pRecords) const;
    // Candidates the line model answers 1 for become isolated formulas,
    // unless they are flat lines that start or end with CJK text. Each
    // candidate's chars end up sorted by their left edges. 1 without a
    // model folder.
    int ClassifyIsolatedLines(std::vector<FormulaLineRecord>* pRecords);
    // Whether a formula line is CJK prose after all: its chars' centres
    // spread little (tenth feature below 0.5) and its text, in left order,
    // starts with CJK text or ends with CJK text and maybe one stop.
    static bool IsCJKProse(const std::wstring& strText, double dCentreSpread);

    // ---- Embedded formulas (FormulaWords.cpp) ----------------------------
    // The words of every candidate record, with their neighbour classes and
    // word features.
    void SplitLineWords(std::vector<FormulaLineRecord>* pRecords) const;
    // Replaces *pWords with the words of the chars: the chars in left order,
    // cut after punctuation and main-size CJK characters and before them,
    // but not at a decimal point or hyphen between other characters, not
    // beside an ellipsis and not inside brackets. Returns the word count.
    static int SplitWords(std::vector<PageObj> chars, double dMainSize,
                          std::vector<FormulaWordRecord>* pWords);
    // The char classes of the neighbouring words' facing chars; -1 where
    // there is no neighbour, 0 before a line's only word.
    static void SetNeighbourClasses(std::vector<FormulaWordRecord>* pWords);
    // Scores, flags and marks every candidate record's words and merges the
    // marked runs into embedded formulas (mark 2). Without a model folder
    // nothing is marked.
    void DetectEmbeddedFormulas(std::vector<FormulaLineRecord>* pRecords);
    // Scores the words of one line (one char by its class, longer words by
    // the word model or else by the rule) and marks the formula words:
    // those that do not start with a CJK char and score above the
    // threshold. A null classifier answers -1 for every word.
    static void ClassifyEmbeddedWords(std::vector<FormulaWordRecord>* pWords,
                                      IQEVBinaryCassifier* pClassifier);
    // A math symbol (not a bracket or digit), or a function name that no
    // letter precedes or follows.
    static bool IsFormulaWordByRule(const FormulaWordRecord& word);
    // Gathers each run of marked words closer than dTolerance to each other
    // into one word of mark 2, except a run of punctuation only, which goes
    // back to mark 0; the words end sorted by their left edges.
    static void MergeFormulaWords(std::vector<FormulaWordRecord>* pWords, double dTolerance);

    // ---- Committing ------------------------------------------------------
    // Rewrites the Body: each isolated record's lines go into a formula
    // node at the place of its first line; each line holding an embedded
    // formula is rebuilt in place, lines that share one as one line, with
    // a formula node around each run. A code when a node operation fails
    // part way (the tree is then half rewritten).
    int CommitToPage(const std::vector<FormulaLineRecord>& records);

    // The boxes and feature vectors of the candidate records.
    void ExtractLineSamples(const std::vector<FormulaLineRecord>& records);
    // The boxes of the candidates' embedded formulas.
    void ExtractEmbeddedWordBoxes(const std::vector<FormulaLineRecord>& records);

    // ---- Training --------------------------------------------------------
    // For the training tool: each candidate record of the page as detection
    // measures it, and the words of two or more chars that the word stage
    // would cut it into were it not taken as an isolated formula (its line
    // groups separated first, as detection does). Classifies and commits
    // nothing and needs no model; runs again on every call.
    int CollectTrainingSamples(int nPage, std::vector<FormulaLineSample>* pLines,
                               std::vector<FormulaWordSample>* pWords);

private:
    // Steps shared by both operations: binds the page and brings it to the
    // state detection needs (main font, type-page box, text lines, Body and
    // Deco), then cuts its region strips.
    int BindPage(int nPage);
    // The records of the bound page with their features: line records,
    // line rules, features.
    int MeasureLines(std::vector<FormulaLineRecord>* pRecords);
    // Pins the page, binds it, measures its records and hands them to use;
    // the code of the first step that fails, the records then unused.
    template <class Use>
    int WithMeasuredLines(int nPage, Use use);
    // Rebuilds the record's lines that hold its embedded formulas.
    int RebuildEmbeddedLines(const FormulaLineRecord& record);
    double MainFontSize() const;

    CQEVMainFontAnalyzer* m_pMainFont = nullptr;
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;
    CQEVDecoAnalyzer* m_pDeco = nullptr;

    CQEVProxyPage* m_pPage = nullptr;       // the page being processed
    QEVRect m_typePageBox;                  // its type-page box
    const FontStyle* m_pMainFontStyle = nullptr;
    double m_dModalLineGap = 0.0;

    std::string m_strModelFolder;
    CQEVSvmModelFiles m_lineModel;
    CQEVSvmModelFiles m_wordModel;

    std::vector<QEVRect> m_lineBoxes;
    std::vector<std::vector<double> > m_lineFeatures;
    std::vector<QEVRect> m_regionBoxes;
    std::vector<QEVRect> m_embeddedBoxes;
};

#endif
