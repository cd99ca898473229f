// Formula lines and embedded formulas, found with SVM classifiers.
#ifndef KOB_FORMULA_FORMULADETECTOR_H
#define KOB_FORMULA_FORMULADETECTOR_H

#include <vector>

#include "QEVTypes.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVDecoAnalyzer;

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

private:
    CQEVMainFontAnalyzer* m_pMainFont = nullptr;
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;
    CQEVDecoAnalyzer* m_pDeco = nullptr;
    std::vector<QEVRect> m_lineBoxes;
    std::vector<std::vector<double> > m_lineFeatures;
    std::vector<QEVRect> m_regionBoxes;
    std::vector<QEVRect> m_embeddedBoxes;
};

#endif
