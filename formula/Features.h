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

#include <vector>

#include "QEVTypes.h"

// A feature vector: the values in the order they were computed.
class CQEVFeatures {
public:
    virtual ~CQEVFeatures() {}
    const std::vector<double>& GetVector() const { return m_values; }
    std::vector<double>& GetVector() { return m_values; }

protected:
    std::vector<double> m_values;
};

class CQEVLineFeatures : public CQEVFeatures {};
class CQEVWordFeatures : public CQEVFeatures {};

// What the features read of the page being processed.
struct FormulaPageMetrics {
    QEVRect typePageBox;
    const FontStyle* pMainFont = nullptr;   // the page's main font style
    double dModalLineGap = 0.0;             // the most frequent gap between line records
};

#endif
