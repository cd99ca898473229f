/*
 * Turns analysis switches on together with the ones they depend on. Each Enable here also sets the
 * main font and type page flags, and the paragraph and table region ones set the figure flag too.
 * The calls run one way and end at EnableMainFont, so they cannot loop, and repeating one changes
 * nothing.
 */
#include "core/Strategy.h"

// The constructor relies on this for initial values, so a flag left out here would start
// indeterminate.
void CQEVStrategy::Reset()
{
    m_bMainFont = false;
    m_bTypePage = false;
    m_bParagraph = false;
    m_bTOC = false;
    m_bTableRegion = false;
    m_bFigure = false;
    m_bFormula = false;
    m_bFormulaSamples = false;
    m_bUnused = false;
}

void CQEVStrategy::EnableTypePageBox()
{
    EnableMainFont();
    m_bTypePage = true;
}

void CQEVStrategy::EnableParagraph()
{
    EnableMainFont();
    EnableTypePageBox();
    EnableFigure();
    m_bParagraph = true;
}

void CQEVStrategy::EnableTOC()
{
    EnableMainFont();
    EnableTypePageBox();
    m_bTOC = true;
}

void CQEVStrategy::EnableTableRegion()
{
    EnableMainFont();
    EnableTypePageBox();
    EnableFigure();
    m_bTableRegion = true;
}

void CQEVStrategy::EnableFigure()
{
    EnableMainFont();
    EnableTypePageBox();
    m_bFigure = true;
}

void CQEVStrategy::EnableFormula()
{
    EnableMainFont();
    EnableTypePageBox();
    m_bFormula = true;
}

void CQEVStrategy::EnableFormulaSamples()
{
    EnableMainFont();
    EnableTypePageBox();
    m_bFormulaSamples = true;
}

void CQEVStrategy::EnableUnused()
{
    EnableMainFont();
    EnableTypePageBox();
    m_bUnused = true;
}
