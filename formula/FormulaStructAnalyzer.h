// The two-dimensional structure of one formula, written as MathML.
#ifndef KOB_FORMULA_FORMULASTRUCTANALYZER_H
#define KOB_FORMULA_FORMULASTRUCTANALYZER_H

#include <string>

class CQEVFormulaStructAnalyzer {
public:
    CQEVFormulaStructAnalyzer() = default;
    void LoadGlyphMap(const std::wstring& strPdfPath) { m_strPdfPath = strPdfPath; }
    void SetPage(int nPage) { m_nPage = nPage; }
    int ExportMathML(const double box[4], const std::string& strPath);

private:
    std::wstring m_strPdfPath;
    int m_nPage = 0;
};

#endif
