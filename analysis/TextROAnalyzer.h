// Text lines inside each region, in reading order, under the page root.
#ifndef KOB_ANALYSIS_TEXTROANALYZER_H
#define KOB_ANALYSIS_TEXTROANALYZER_H

class CQEVPageModel;

class CQEVTextROAnalyzer {
public:
    CQEVTextROAnalyzer() = default;
    int AnalyzePage(CQEVPageModel*) { return 0; }
};

#endif
