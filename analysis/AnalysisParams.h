// Default settings the core builds for the analyzers it creates.
#ifndef KOB_ANALYSIS_ANALYSISPARAMS_H
#define KOB_ANALYSIS_ANALYSISPARAMS_H

// Type-page learning. Lengths are in units of the document's main font size.
struct CQEVTypePageParams {
    int m_nSampleWindow = 20;           // pages in the centre sample window
    double m_dParityFactor = 2.0;       // one parity dominates when the other's count x this is smaller
    double m_dBandDepth = 2.0;          // depth of the four edge bands
    double m_dSplitGap = 1.5;           // gap tolerance of the character-block split
    double m_dSplitCross = 0.1;         // cross tolerance of the character-block split
    double m_dUnused5 = 0.25;           // not read
    double m_dUnused6 = 0.7;            // not read
    double m_dClusterAlignment = 0.3;   // centre tolerance of a band cluster
    double m_dTextSimilarity = 0.3;     // largest edit distance, as a share of the shorter text
    double m_dUnused9 = 0.2;            // not read
    double m_dRepetitionRatio = 0.3;    // cluster test for four or more pages
    double m_dPageBoxMatch = 0.98;      // overlap ratio for a page box to match a reference box
};

// New-paragraph thresholds: factors of the page main font's size, by index.
struct CQEVNewParaParams {
    static constexpr int kCount = 31;
    double m_dValues[kCount] = {0.5, 4.0, 1.7, 4.0, 3.0, 2.0, 1.5, 1.0, 0.5, 3.0, 2.0,
                                3.0, 1.5, 1.0, 1.0, 1.5, 0.5, 2.0, 50.0, 1.5, 2.0, 2.0,
                                1.0, 10.0, 3.0, 5.0, 5.0, 5.0, 1.5, 3.0, 0.8};
};

// Table-of-contents detection.
struct CQEVTOCParams {
    int m_nMinCandidatePages = 10;      // minimum number of candidate pages
    double m_dCandidateShare = 0.1;     // candidate pages as a share of the page count
    double m_d3 = 2.2;                  // the remaining fields are not read
    double m_d4 = 0.5;
    double m_d5 = 0.5;
    int m_n6 = 3;
    double m_d7 = 4.0;
    double m_d8 = 0.5;
    double m_d9 = 0.9;
    double m_d10 = 2.2;
    double m_d11 = 1.2;
    double m_d12 = 0.5;
    int m_n13 = 3;
    double m_d14 = 0.8;
    double m_d15 = 0.5;
    int m_n16 = 6;
    int m_n17 = 3;
    double m_dMaxLengthRatio = 2.0;     // largest ratio of the longer to the shorter text of a match
    double m_dMinSimilarity = 0.4;      // similarity that a match must exceed
    int m_n20 = 3;
    int m_nMaxStageReach = 3;           // how many stages back a link may reach
    int m_nMaxCandidateStep = 8;        // largest step in candidate index between run neighbours
};

// Table-region thresholds, by index.
struct CQEVTableRegionParams {
    static constexpr int kCount = 18;
    double m_dValues[kCount] = {0.2, 1.5, 5.0, 3.0, 2.0, 0.3, 3.0, 1.0, 3.0,
                                5.0, 0.5, 2.5, 2.0, 0.2, 4.0, 2.5, 10.0, 5.0};
};

#endif
