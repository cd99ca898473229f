// Dense synthetic pages for the preparation benchmarks: lines of glyphs 0.3
// to 0.8 font sizes wide filling columns of the given width, a word space
// now and then, columns side by side separated by a gutter; nGlyphs in all,
// filled column by column.
#ifndef KOB_BENCH_DENSEPAGE_H
#define KOB_BENCH_DENSEPAGE_H

#include <random>

#include "support/FakeSource.h"

inline FakePage DensePage(int nGlyphs, int nColumns, double dColumnWidth, double dGutter, double dSize)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> width(0.3 * dSize, 0.8 * dSize);
    const double dPitch = 1.2 * dSize;
    const double dTop = 740.0;
    const int nPerColumn = (nGlyphs + nColumns - 1) / nColumns;
    FakePage page;
    for (int c = 0; c < nColumns; ++c) {
        const double dLeft = 60.0 + c * (dColumnWidth + dGutter);
        double x = 0.0, yBase = dTop;
        for (int k = 0; k < nPerColumn && static_cast<int>(page.glyphs.size()) < nGlyphs; ++k) {
            double w = width(rng);
            if (x + w > dColumnWidth) {
                x = 0.0;
                yBase -= dPitch;
            }
            FakeGlyph g;
            g.code = static_cast<wchar_t>(L'a' + rng() % 26);
            g.box = QEVRect(dLeft + x, yBase + 0.75 * dSize, dLeft + x + w, yBase - 0.25 * dSize);
            g.baseLine = yBase;
            g.size = g.size2 = dSize;
            page.glyphs.push_back(g);
            x += w;
            if (rng() % 6 == 0)
                x += 0.25 * dSize;
        }
    }
    return page;
}

// The benchmark pages: one column of 4,000 glyphs and two of 6,000, as
// ordinary pages; 8 and 16 narrow columns of 4,000 glyphs, whose many
// gutters are the whitespace cover's hardest case.
inline FakePage OneColumnPage() { return DensePage(4000, 1, 470.0, 0.0, 10.0); }
inline FakePage TwoColumnPage() { return DensePage(6000, 2, 230.0, 24.0, 8.0); }
inline FakePage EightColumnPage() { return DensePage(4000, 8, 54.5, 8.0, 7.0); }
inline FakePage SixteenColumnPage() { return DensePage(4000, 16, 25.0, 6.0, 6.0); }

#endif
