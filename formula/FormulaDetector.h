// Formula lines and embedded formulas, found with SVM classifiers.
//
// Detection works on line records (formula/FormulaRecords.h): the body's
// text lines inside the type-page box, grouped so that a big operator and
// its limits on lines of their own make one record, ordered from the top,
// with their gaps to the neighbours measured and the plain-text lines
// marked. Candidate records then get their features and are classified.
#ifndef KOB_FORMULA_FORMULADETECTOR_H
#define KOB_FORMULA_FORMULADETECTOR_H

#include <vector>

#include "QEVTypes.h"
#include "formula/Features.h"
#include "formula/FormulaRecords.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVDecoAnalyzer;
class CQEVProxyPage;

class CQEVFormulaDetector {
public:
    CQEVFormulaDetector() = default;
    void SetAnalyzers(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage,
                      CQEVDecoAnalyzer* pDeco)
    {
        m_pMainFont = pMainFont;
        m_pTypePage = pTypePage;
        m_pDeco = pDeco;
    }
    int DetectFormulas(int nPage);
    int CollectFeatureSamples(int nPage);

    const std::vector<QEVRect>& GetLineBoxes() const { return m_lineBoxes; }
    const std::vector<std::vector<double> >& GetLineFeatures() const { return m_lineFeatures; }
    const std::vector<QEVRect>& GetRegionBoxes() const { return m_regionBoxes; }
    const std::vector<QEVRect>& GetEmbeddedBoxes() const { return m_embeddedBoxes; }

    // The page the stages below work on, its type-page box and its main
    // font style (which DetectFormulas takes from the analyzers).
    void SetPage(CQEVProxyPage* pPage, const QEVRect& typePageBox, const FontStyle* pMainFont);
    // The page values the features read; the modal line gap is the one the
    // last BuildLineRecords measured.
    FormulaPageMetrics GetPageMetrics() const;

    // ---- Line records ----------------------------------------------------
    // The records of the Body's text lines inside the type-page box, top
    // first, with their gaps (and the modal gap) measured. 1 when no text
    // line qualifies.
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
    // a's top lies above b's.
    static bool CompareLineTop(const FormulaLineRecord& a, const FormulaLineRecord& b);
    // Each record's gaps to its neighbours and the page's modal line gap.
    void ComputeLineGaps(std::vector<FormulaLineRecord>* pRecords, double* pModalGap) const;
    // Marks records without a math symbol, digit or function name as plain
    // text; the others stay candidates.
    static void MarkLineRules(std::vector<FormulaLineRecord>* pRecords);

private:
    CQEVMainFontAnalyzer* m_pMainFont = nullptr;
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;
    CQEVDecoAnalyzer* m_pDeco = nullptr;

    CQEVProxyPage* m_pPage = nullptr;       // the page being processed
    QEVRect m_typePageBox;                  // its type-page box
    const FontStyle* m_pMainFontStyle = nullptr;
    double m_dModalLineGap = 0.0;

    std::vector<QEVRect> m_lineBoxes;
    std::vector<std::vector<double> > m_lineFeatures;
    std::vector<QEVRect> m_regionBoxes;
    std::vector<QEVRect> m_embeddedBoxes;
};

#endif
