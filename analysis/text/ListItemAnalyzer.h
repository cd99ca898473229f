// List items: the numbered and bulleted lines of a page's Body, each with
// the lines that continue it, wrapped in paragraphs of ParaType 8 whose
// IndentLevel is the nesting level of their list.
//
// A line starts an item when its text begins with a label: up to three
// digits, letters or Chinese numerals closed by a bracket, comma or dot
// ("1.", "b)", "(iv)", "[12]"), or a run of bullets. The label's shape (its
// digits as '#', lower-case letters '%', capitals '&', Chinese numerals '@',
// circled numbers '=') groups items into lists; a shape with two marks in a
// row ("1a.") and a word of Latin letters that is no Roman numeral ("ab)")
// are no labels.
//
//     1. First item, whose text           item 1: label "1.", shape "#."
//        runs over two lines              continuation: aligned with the text
//        a) a nested item                 item 2: shape "%)", a list of its
//        b) and its sibling                 own, one indent step in: level 2
//     2. Second item                      item 3: the list of item 1, level 1
//
// Steps (AnalyzePage): the Body's own text lines are the free lines; every
// free line with a label becomes an item; a label alone on its line takes
// the free line just beside it, or the item just beside it; each item takes
// the free lines below it that continue it (same font, aligned with its text
// or back at the margin left of the label, not reaching far past its end,
// not after an introductory line such as "as follows:"); items of one shape
// whose labels share a column form a list; lists get levels from the left
// (a list whose labels lie in another list's column shares its level, one
// that starts within an indent step right of the list above it goes one
// deeper); every item becomes a paragraph at the end of the Body, list by
// list.
//
// Lengths are factors of the size of the lines' style: the most used style
// of their non-Latin characters when those outnumber the Latin ones (script
// mode 1), else of their Latin ones (script mode 0). A line without
// characters has no style: it is never beside a label and never continues
// an item. Items are measured horizontally whatever the page's direction.
//
//     beside a label        0 < gap < 2 (mode 1) / 4 (mode 0) sizes
//     continuation reach    1.5 / 10 sizes past the item's text end
//     introductory line     ends within 1 / 10 sizes of the next line's end
//     margin return         1.5 to 2.5 sizes left of the label
//     indent step           4 / 8 sizes
#ifndef KOB_ANALYSIS_TEXT_LISTITEMANALYZER_H
#define KOB_ANALYSIS_TEXT_LISTITEMANALYZER_H

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QEVTypes.h"

class CQEVDecoAnalyzer;
class CQEVPageModel;
struct FontStyle;

class CQEVListItemAnalyzer {
public:
    // One item: its first line, label and lines.
    struct ListItemRecord {
        int nLine = 0;                  // the handle of its first line
        std::wstring strLabel;          // the text the label pattern matched
        std::wstring strShape;
        QEVRect labelBox;               // the label's characters
        std::vector<int> lines;         // the first line, then each joined line
        QEVRect textBox;                // what follows the label; later the last joined line
        int nLevel = 1;
    };

    CQEVListItemAnalyzer();
    ~CQEVListItemAnalyzer();

    // Not owned: the core owns the decoration analyzer.
    void SetDecoAnalyzer(CQEVDecoAnalyzer* pDeco) { m_pDeco = pDeco; }

    // Finds the items of the page (1-based) once: 0; the code of loading or
    // preparing the page; 1 when the page has no Body; 4 when memory runs
    // out.
    int AnalyzePage(int nPage);

    // The items of the last page analysed, in the order the steps left them.
    const std::vector<std::unique_ptr<ListItemRecord>>& GetItems() const { return m_items; }

    // Whether a text starts with a list label; the label and its shape.
    static bool IsListItemLine(const std::wstring& strText, std::wstring* pLabel, std::wstring* pShape);
    // A label's shape: its runs of digits, letters, Chinese numerals and
    // circled numbers replaced by their marks.
    static std::wstring NormalizeListLabel(const std::wstring& strLabel);

private:
    struct ListRecord;
    struct LineStyle {
        int nScriptMode = 0;
        const FontStyle* pStyle = nullptr;
    };

    int Analyze(int nBody);
    void CollectItems();
    void CompleteLabelOnlyItems();
    void MergeLabelOnlyItems();
    void AttachContinuationLines();
    void GroupItemsByShape(std::vector<ListRecord>* pLists) const;
    void ComputeListGeometry(std::vector<ListRecord>* pLists) const;
    void AssignLevels(std::vector<ListRecord>* pLists) const;
    int CreateParagraphs(int nBody, const std::vector<ListRecord>& lists);

    void ComputeItemBoxes(ListItemRecord* pItem) const;
    int FindLineBesideLabel(const QEVRect& labelBox) const;
    bool IsBesideLabel(const QEVRect& labelBox, int nLine) const;
    int FindNextLine(const QEVRect& box) const;
    bool IsSameFont(const FontStyle* pStyle, int nLine) const;
    bool EndsWithIntroPunct(int nLast, int nNext, int nScriptMode, const FontStyle* pStyle) const;
    LineStyle GetLinesStyle(const std::vector<int>& lines) const;
    const QEVRect& BoxOf(int nHandle) const;
    std::wstring TextOf(int nHandle) const;

    CQEVDecoAnalyzer* m_pDeco;
    CQEVPageModel* m_pModel;            // the page under analysis
    QEVRect m_clipBox;
    std::set<int> m_freeLines;          // the Body's lines no item has taken, ascending
    std::vector<std::unique_ptr<ListItemRecord>> m_items;
};

#endif
