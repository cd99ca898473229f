// The paragraph rules: when a text line continues a block of lines, and the
// styles of a block's characters. The new-paragraph analyzer groups a page's
// lines with them; the figure captions and the paragraph groups ask the same
// questions of their own blocks.
//
// A block grows line by line. The next line joins it when it lies on the
// same row as the block (a fragment of a line already in it), or when it
// lies close below the last line, does not reach past the block's end, the
// block's last line is not short, and it starts where the block starts (or
// ends where it ends):
//
//     +---------------------------------+  block B
//     | Lorem ipsum dolor sit amet,     |
//     | consectetur adipiscing elit, sed|  last line E: ends near B's end
//     +---------------------------------+
//       | do eiusmod tempor ...   |        line L: close below E, starts
//                                          within the indent tolerance
//
// Lengths are factors of the page's main font size s (CQEVNewParaParams):
// overrun 3.0 s, short line 2.0 s, outdent 3.0 s, indent 1.5 s; the row gap
// is 3 times the line's own font size; a line ends aligned with the block
// when their ends lie less than 0.5 page units apart. On vertical pages the
// axes swap: a line starts at its top and ends at its bottom, and lines
// follow each other leftwards.
//
// Horizontal or vertical is decided by g_nParaOrientation, the reading
// direction of the page the new-paragraph analyzer analysed last, for every
// caller: the figure analyzer, which runs before it on a page, sees the
// previous page's direction.
#ifndef KOB_ANALYSIS_TEXT_PARARULE_H
#define KOB_ANALYSIS_TEXT_PARARULE_H

#include <string>
#include <vector>

#include "QEVTypes.h"
#include "analysis/AnalysisParams.h"
#include "model/ContentTree.h"
#include "model/FontTable.h"

class CQEVPageModel;
class CQEVPageChar;

// The ReadDirection of the page the new-paragraph analyzer analysed last; 0
// when the library is loaded.
extern int g_nParaOrientation;
inline bool IsHorizontalOrientation() { return g_nParaOrientation == 0 || g_nParaOrientation == 1; }
inline bool IsVerticalOrientation() { return g_nParaOrientation == 2 || g_nParaOrientation == 3; }

// Counts of characters by style, apart for Latin characters (IsLatinChar on
// the first unit of their text) and the others (digits, spaces and
// punctuation among them).
class CQEVStyleCount {
public:
    enum { COUNT_NONLATIN = 0, COUNT_LATIN = 1, COUNT_ALL = 2 };

    void AddChar(const CQEVPageChar* pChar);
    // Every character below a node, the node itself when it is one.
    void AddNode(const CQEVPageModel* pModel, int nHandle);

    long GetCount(int nMode) const;
    // The style most characters of the kind use (any other mode: of all
    // characters); on a tie the style made first by the font table (the
    // lowest id); null when there is no such character.
    const FontStyle* GetMost(int nMode) const;
    // 1 when the non-Latin characters outnumber the Latin ones, else 0.
    int GetScriptMode() const { return m_nNonLatin > m_nLatin ? 1 : 0; }
    // The most used style of the script mode's kind of characters.
    const FontStyle* GetScriptStyle() const { return GetMost(GetScriptMode() == 1 ? COUNT_NONLATIN : COUNT_LATIN); }

private:
    CQEVStyleTally m_tallies[3];        // by mode
    long m_nNonLatin = 0;
    long m_nLatin = 0;
};

// A run of consecutive text lines on its way to becoming a paragraph.
struct ParaBlock {
    std::vector<PageObj> lines;         // in the order they were added
    QEVRect box;                        // the union of the lines' boxes
    std::wstring text;                  // the lines' texts, joined
    const FontStyle* pChineseFont = nullptr;    // most used style of the non-Latin characters
    const FontStyle* pLatinFont = nullptr;      // most used style of the Latin characters
    int nParaType = 0;
    CQEVStyleCount styles;              // of the lines' characters, grown with each line

    // Adds a line: box, text, counts, and the two fonts from the counts.
    void AddLine(const CQEVPageModel* pModel, const PageObj& line);
};

// The most used style of the characters below the lines, by kind
// (CQEVStyleCount modes).
const FontStyle* GetBlockFont(const CQEVPageModel* pModel, const std::vector<PageObj>& lines, int nMode);

// Thresholds and the tests of lines against a block, in page units. All
// comparisons are strict.
class CQEVParaRule {
public:
    void SetVerticalGapLimit(double d) { m_dVerticalGapLimit = d; }
    void SetAlignTolerances(double dOutdent, double dIndent)
    {
        m_dOutdent = dOutdent;
        m_dIndent = dIndent;
    }
    void SetShortLineTolerance(double d) { m_dShortLine = d; }
    void SetOverrunTolerance(double d) { m_dOverrun = d; }
    void SetIndentTolerance(double d) { m_dFirstIndent = d; }
    // The size tolerance of IsSameFont (it shares the row gap's field).
    void SetSizeTolerance(double d) { m_dRowGap = d; }
    // k times the style's size (vertical pages: its second metric).
    void SetRowGap(int k, const FontStyle* pStyle);

    // The line overlaps the block across by more than 1% of its own extent,
    // and lies closer than the row gap along.
    bool IsSameRow(const QEVRect& line, const ParaBlock& block) const;
    // The gap between two lines across is below 0.8 of their extents added.
    static bool AreLinesClose(const QEVRect& a, const QEVRect& line);
    // The line reaches past the block's end by more than the overrun tolerance.
    bool OverrunsBlockEnd(const QEVRect& line, const ParaBlock& block) const;
    // The block's last line ends more than the short-line tolerance before
    // the block's end.
    bool IsLastLineShort(const ParaBlock& block) const;
    // The line starts less than the outdent tolerance before the block's
    // start, or less than the indent tolerance after it.
    bool IsStartAligned(const QEVRect& line, const ParaBlock& block) const;
    // The line ends within 0.5 page units of the block's end.
    static bool IsEndAligned(const QEVRect& line, const ParaBlock& block);
    // The block's first line starts more than the first-line indent
    // tolerance after the block's start.
    bool IsFirstLineIndented(const ParaBlock& block) const;

    // The same five tests on boxes, horizontal or vertical as asked: for the
    // paragraph groups, which keep their lines in records of their own and
    // read every page as horizontal text.
    bool OverrunsBlockEnd(const QEVRect& line, const QEVRect& block, bool bVertical) const;
    bool IsLastLineShort(const QEVRect& lastLine, const QEVRect& block, bool bVertical) const;
    bool IsStartAligned(const QEVRect& line, const QEVRect& block, bool bVertical) const;
    static bool IsEndAligned(const QEVRect& line, const QEVRect& block, bool bVertical);
    bool IsFirstLineIndented(const QEVRect& firstLine, const QEVRect& block, bool bVertical) const;

    // Two tests of the paragraph groups. Both styles are set and of one
    // font (by its id), their sizes at most the size tolerance apart.
    bool IsSameFont(const FontStyle* a, const FontStyle* b) const;
    // The line lies closer above or below the block than the vertical-gap
    // limit.
    bool IsBelowGapLimit(const QEVRect& line, const QEVRect& block) const;

private:
    double m_dVerticalGapLimit = 0.0;
    double m_dOutdent = 0.0;
    double m_dIndent = 0.0;
    double m_dShortLine = 0.0;
    double m_dOverrun = 0.0;
    double m_dFirstIndent = 0.0;
    double m_dRowGap = 0.0;
};

// Whether the line joins the block (always, when the block is empty). s is
// pMainFont's size on horizontal and vertical pages alike; a null main font
// counts as size 0.
bool ContinuesParagraph(const CQEVPageModel* pModel, const PageObj& line, const ParaBlock& block,
                        const CQEVNewParaParams& params, const FontStyle* pMainFont);

#endif
