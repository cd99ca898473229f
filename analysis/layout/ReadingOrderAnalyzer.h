// The reading order of the body's figures, tables and paragraphs.
#ifndef KOB_ANALYSIS_LAYOUT_READINGORDERANALYZER_H
#define KOB_ANALYSIS_LAYOUT_READINGORDERANALYZER_H

class CQEVReadingOrderAnalyzer {
public:
    CQEVReadingOrderAnalyzer() = default;
    int AnalyzePage(int nPage);
};

#endif
