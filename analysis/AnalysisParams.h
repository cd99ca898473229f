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
    double m_dClusterAlignment = 0.3;   // centre tolerance of a band cluster
    double m_dTextSimilarity = 0.3;     // largest edit distance, as a share of the shorter text
    double m_dRepetitionRatio = 0.3;    // cluster test for four or more pages
    double m_dPageBoxMatch = 0.98;      // overlap ratio for a page box to match a reference box
    // Three more defaults of the type-page tuning that no step reads; kept
    // so that this block stays the one list of the analysis's defaults.
    double m_dUnread[3] = {0.25, 0.7, 0.2};
};

// Figures. Margins are page units; the other lengths are factors of the
// page's mean line height (the shorter side of a text line's box, averaged)
// or of its mean line length (the longer side).
struct CQEVFigureParams {
    double m_dTouchMargin = 2.5;        // grown on every side of two boxes before they may touch
    double m_dBlockingLength = 0.35;    // a main-size line longer than this share of the mean line length is text
    double m_dSizeTolerance = 1e-6;     // font sizes closer than this count as equal
    double m_dThinPathSide = 1.0;       // a drawing of paths with a side below this mean line height is a rule
    double m_dThinSide = 0.7;           // any group with a side below this mean line height is too thin
    double m_dMinArea = 4.0;            // a figure covers at least this many squared mean line heights
    double m_dTypePageShare = 0.8;      // share of a figure's box that lies inside the type page
    double m_dAlignTolerance = 1.0;     // centres this close (page units) are aligned
    double m_dAlignReach = 1.0;         // aligned figures closer than this mean line length merge
};

// New-paragraph thresholds: factors of the page main font's size, by index.
// The paragraph analysis reads the indices named here; the paragraph groups
// read others.
struct CQEVNewParaParams {
    static constexpr int kCount = 31;
    static constexpr int kOverrun = 9;          // a line reaching this far past a block's end starts a new one
    static constexpr int kShortLine = 10;       // a last line ending this far before the block's end is short
    static constexpr int kOutdent = 11;         // a line may start this far before the block's start
    static constexpr int kIndent = 12;          // ... or this far after it
    static constexpr int kFirstLineIndent = 14; // a first line starting this far in is indented
    static constexpr int kFigureRoom = 29;      // free room below this is "close" to a figure (vertical: second metric)
    double m_dValues[kCount] = {0.5, 4.0, 1.7, 4.0, 3.0, 2.0, 1.5, 1.0, 0.5, 3.0, 2.0,
                                3.0, 1.5, 1.0, 1.0, 1.5, 0.5, 2.0, 50.0, 1.5, 2.0, 2.0,
                                1.0, 10.0, 3.0, 5.0, 5.0, 5.0, 1.5, 3.0, 0.8};
};

// Table-of-contents detection.
struct CQEVTOCParams {
    int m_nMinCandidatePages = 10;      // minimum number of candidate pages
    double m_dCandidateShare = 0.1;     // candidate pages as a share of the page count
    double m_dMaxLengthRatio = 2.0;     // largest ratio of the longer to the shorter text of a match
    double m_dMinSimilarity = 0.4;      // similarity that a match must exceed
    int m_nMaxStageReach = 3;           // how many stages back a link may reach
    int m_nMaxCandidateStep = 8;        // largest step in candidate index between run neighbours
    // More defaults of the table-of-contents tuning that no step reads; kept
    // so that this block stays the one list of the analysis's defaults.
    double m_dUnread[11] = {2.2, 0.5, 0.5, 4.0, 0.5, 0.9, 2.2, 1.2, 0.5, 0.8, 0.5};
    int m_nUnread[5] = {3, 3, 6, 3, 3};
};

// Table-region thresholds, by index. The analysis reads three of them.
struct CQEVTableRegionParams {
    static constexpr int kCount = 18;
    // A band of columns is a table when it has more lines than this many
    // times its rows.
    static constexpr int kLinesPerRow = 11;
    // Bands merge across a gap below this many document main font sizes.
    static constexpr int kRowBandGap = 15;
    // A block in the page main font whose width is this close to the body
    // line width (page units) is a column of running text.
    static constexpr int kBodyColumnTolerance = 16;
    double m_dValues[kCount] = {0.2, 1.5, 5.0, 3.0, 2.0, 0.3, 3.0, 1.0, 3.0,
                                5.0, 0.5, 2.5, 2.0, 0.2, 4.0, 2.5, 10.0, 5.0};
};

#endif
