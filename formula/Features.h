// The feature vectors the formula classifiers read: 13 values per candidate
// line, 12 per word.
//
// Line features describe where the line sits in the type-page box, how far
// it is from its neighbours, how much its sizes and heights spread, how many
// of its characters are math symbols, how steep the edges of the Delaunay
// graph of its characters run, and how many ordinary words it holds. Word
// features describe the spread of a word's metrics and gaps, its share of
// letters and the classes of its first and last characters and of its
// neighbours. The model and range files address the values by position, so
// the order below is fixed.
#ifndef KOB_FORMULA_FEATURES_H
#define KOB_FORMULA_FEATURES_H

#include <string>
#include <vector>

#include "QEVTypes.h"
#include "formula/DelaunayGraph.h"
#include "model/ContentTree.h"

struct FormulaLineRecord;
struct FormulaWordRecord;

// A feature vector: the values in the order they were computed.
class CQEVFeatures {
public:
    virtual ~CQEVFeatures() {}
    const std::vector<double>& GetVector() const { return m_values; }
    std::vector<double>& GetVector() { return m_values; }

protected:
    std::vector<double> m_values;
};

class CQEVFeaturesCalculator;

class CQEVLineFeatures : public CQEVFeatures {
public:
    void Calculate(const CQEVFeaturesCalculator& calculator, const FormulaLineRecord& line);
};

class CQEVWordFeatures : public CQEVFeatures {
public:
    void Calculate(const CQEVFeaturesCalculator& calculator, const FormulaWordRecord& word);
};

// What the features read of the page being processed.
struct FormulaPageMetrics {
    QEVRect typePageBox;
    const FontStyle* pMainFont = nullptr;   // the page's main font style
    double dModalLineGap = 0.0;             // the most frequent gap between line records
};

class CQEVFeaturesCalculator {
public:
    explicit CQEVFeaturesCalculator(const FormulaPageMetrics& page) : m_page(page) {}

    // Clears the vector and appends the 13 line features.
    void CalcLineFeatures(const FormulaLineRecord& line, std::vector<double>* pValues) const;
    // Appends the 12 word features.
    void CalcWordFeatures(const FormulaWordRecord& word, std::vector<double>* pValues) const;

private:
    FormulaPageMetrics m_page;
};

// ---------------------------------------------------------------------------
// The steps of line features 11 and 13, on the line's kept characters (those
// that are not punctuation), named by their index in that list.
// ---------------------------------------------------------------------------

// The Delaunay edges between the characters' box centres; none for fewer
// than three characters.
void BuildDelaunayEdges(const std::vector<PageObj>& chars, std::vector<DelaunayEdge>* pEdges);
// Removes every edge whose segment passes through the box of a third
// character (entering and leaving it); the boxes at the edge's own ends
// never remove it.
void FilterCrossedEdges(const std::vector<PageObj>& chars, std::vector<DelaunayEdge>* pEdges);
// Keeps the edges that join two characters of one word (close for their
// widths, the same style, neither an operator nor a bracket) and appends
// one text per connected group of them, its characters in left order.
// Characters on no kept edge are in no word.
void GroupGlyphsIntoWords(const std::vector<PageObj>& chars, std::vector<DelaunayEdge>* pEdges,
                          std::vector<std::wstring>* pWords);
// Splits the edges into connected groups (edges that share an end), each
// group's edges in list order, the groups in the order of their first edge.
// The edge list is emptied.
void GroupEdgesIntoComponents(std::vector<DelaunayEdge>* pEdges,
                              std::vector<std::vector<DelaunayEdge> >* pGroups);
// Removes the words that are function names or all ASCII digits.
void DropNamesAndNumbers(std::vector<std::wstring>* pWords);

// The most frequent style among the record's characters, ties going to the
// style interned first; null when no character has a style.
const FontStyle* GetDominantFontStyle(const FormulaLineRecord& line);
// The same size and second metric (within 1e-6) and fonts with the same
// first word and the same two names (each present on both sides).
bool SameFontStyle(const FontStyle* a, const FontStyle* b);

#endif
