// A page of charts for the figure benchmarks, as the earlier stages leave
// it (prepared, split into Body and Deco, paths grouped): two columns of 30
// body lines in 12 pt above a scatter plot of 1,500 square markers with its
// two axes, a bar chart of 300 bars over a dashed grid of 600 dashes (ten
// rules of 60), and 200 axis labels in 8 pt.
//
//     +-------------------------------+
//     | ======== body ====  ========  |  y 745 to 385
//     | labels      : . :.: .. :. .:  |  scatter x 300..540, y 200..375
//     | ||||||||||||||||||||||||||||| |  bars x 60..540, y 70..190
//     | - - - - - - - - - - - - - - - |  grid dashes across the bars
//     | 0 1 2 3 4 ...                 |  labels under the bars
//     +-------------------------------+
#ifndef KOB_BENCH_CHARTPAGE_H
#define KOB_BENCH_CHARTPAGE_H

#include <random>
#include <string>

#include "support/PageFixture.h"

inline CPageFixture ChartPage()
{
    CPageFixture page(QEVRect(0, 800, 600, 0));
    page.SetTypePageBox(QEVRect(50, 750, 550, 50));
    std::mt19937 rng(11);
    auto word = [&](size_t n) {
        std::wstring s;
        for (size_t i = 0; i < n; ++i)
            s.push_back(static_cast<wchar_t>(L'a' + rng() % 26));
        return s;
    };
    for (int column = 0; column < 2; ++column)
        for (int i = 0; i < 30; ++i)
            page.TextLine(word(38), 60 + 250.0 * column, 745 - 12.0 * i, FixturePlace::Body, 6, 12, 12);

    // Markers on a quarter-unit grid, 2 x 2 each.
    for (int i = 0; i < 1500; ++i) {
        const double x = 302 + (rng() % 920) / 4.0, y = 202 + (rng() % 680) / 4.0;
        page.PathCurve(ThinPath(QEVRect(x, y + 2, x + 2, y)));
    }
    page.PathLine({ThinPath(QEVRect(300, 375, 300.5, 200))});
    page.PathLine({ThinPath(QEVRect(300, 200.5, 540, 200))});

    for (int i = 0; i < 300; ++i) {
        const double x = 60 + 1.6 * i;
        page.PathCurve(ThinPath(QEVRect(x, 72 + (rng() % 470) / 4.0, x + 1.5, 70)));
    }
    for (int rule = 0; rule < 10; ++rule)
        for (int i = 0; i < 60; ++i) {
            const double x = 60 + 8.0 * i, y = 75 + 12.0 * rule;
            page.PathLine({ThinPath(QEVRect(x, y + 0.5, x + 4, y))});
        }

    // 100 labels under the bars, 50 in two columns beside the scatter's y
    // axis, 50 under its x axis.
    for (int i = 0; i < 100; ++i)
        page.TextLine(word(1), 60 + 4.8 * i, 70, FixturePlace::Body, 4, 8, 8);
    for (int i = 0; i < 50; ++i)
        page.TextLine(word(3), 286 - 14.0 * (i % 2), 375 - 7.0 * (i / 2), FixturePlace::Body, 4, 8, 8);
    for (int i = 0; i < 50; ++i)
        page.TextLine(word(1), 302 + 4.8 * i, 200, FixturePlace::Body, 4, 8, 8);
    return page;
}

#endif
