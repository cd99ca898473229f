/*
 * Checks which switches of CQEVStrategy go on with each enable call and that Reset clears them.
 * The state is read as nine characters, so a case also fails when a switch goes on that should
 * have stayed off.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Strategy.h"

namespace {

// The nine switches as a string of 0/1 in slot order: main fonts, type page,
// paragraphs, TOC, table regions, figures, formulas, formula samples, unused.
std::string Switches(CQEVStrategy& s)
{
    std::string out;
    for (bool b : {s.IsMainFontEnabled(), s.IsTypePageBoxEnabled(), s.IsParagraphEnabled(),
                   s.IsTOCEnabled(), s.IsTableRegionEnabled(), s.IsFigureEnabled(),
                   s.IsFormulaEnabled(), s.IsFormulaSamplesEnabled(), s.IsUnusedEnabled()})
        out += b ? '1' : '0';
    return out;
}

struct EnableCase {
    const char* szName;
    std::function<void(CQEVStrategy&)> enable;
    const char* szExpected;
};

}  // namespace

TEST(StrategyTest, EachEnablePullsInWhatItNeeds)
{
    // Main fonts are on in each result, and the type page in each but the first. EnableTableRegion
    // gives 110011000: main fonts, type page, table regions and figures. EnableFormulaSamples does
    // not switch the formulas on.
    const EnableCase cases[] = {
        {"main font", [](CQEVStrategy& s) { s.EnableMainFont(); }, "100000000"},
        {"type page", [](CQEVStrategy& s) { s.EnableTypePageBox(); }, "110000000"},
        {"paragraph", [](CQEVStrategy& s) { s.EnableParagraph(); }, "111001000"},
        {"toc", [](CQEVStrategy& s) { s.EnableTOC(); }, "110100000"},
        {"table region", [](CQEVStrategy& s) { s.EnableTableRegion(); }, "110011000"},
        {"figure", [](CQEVStrategy& s) { s.EnableFigure(); }, "110001000"},
        {"formula", [](CQEVStrategy& s) { s.EnableFormula(); }, "110000100"},
        {"formula samples", [](CQEVStrategy& s) { s.EnableFormulaSamples(); }, "110000010"},
        {"unused", [](CQEVStrategy& s) { s.EnableUnused(); }, "110000001"},
    };
    for (const EnableCase& c : cases) {
        // A new object for each case, since switches add up until a reset.
        CQEVStrategy s;
        EXPECT_EQ(Switches(s), "000000000") << c.szName;
        c.enable(s);
        EXPECT_EQ(Switches(s), c.szExpected) << c.szName;
    }
}

TEST(StrategyTest, ResetSwitchesEverythingOff)
{
    CQEVStrategy s;
    s.EnableParagraph();
    s.EnableFormulaSamples();
    // The two calls above have set five switches, 111001010, so there is more than one to clear.
    s.Reset();
    EXPECT_EQ(Switches(s), "000000000");
}
