// The analysis switches. Each Enable first enables the switches its analysis
// needs, then sets its own; switches only go on, except through Reset.
#ifndef KOB_CORE_STRATEGY_H
#define KOB_CORE_STRATEGY_H

#include "QEVStrategy.h"

// Holds the switches as plain independent flags, so a copy is a full snapshot that later Enable or
// Reset calls on the source do not touch. The getters report the flag alone: a switch reads as on
// whether it was asked for directly or pulled in by another.
class CQEVStrategy final : public IQEVStrategy {
public:
    CQEVStrategy() { Reset(); }
    CQEVStrategy(const CQEVStrategy&) = default;
    CQEVStrategy& operator=(const CQEVStrategy&) = default;
    ~CQEVStrategy() {}

    // The root of the dependencies: it needs no other switch, so it sets its flag and calls
    // nothing.
    void EnableMainFont() override { m_bMainFont = true; }
    bool IsMainFontEnabled() override { return m_bMainFont; }
    void EnableTypePageBox() override;
    bool IsTypePageBoxEnabled() override { return m_bTypePage; }
    void EnableParagraph() override;
    bool IsParagraphEnabled() override { return m_bParagraph; }
    void EnableTOC() override;
    bool IsTOCEnabled() override { return m_bTOC; }
    void EnableTableRegion() override;
    bool IsTableRegionEnabled() override { return m_bTableRegion; }
    void EnableFigure() override;
    bool IsFigureEnabled() override { return m_bFigure; }
    void EnableFormula() override;
    bool IsFormulaEnabled() override { return m_bFormula; }
    void EnableFormulaSamples() override;
    bool IsFormulaSamplesEnabled() override { return m_bFormulaSamples; }
    void EnableUnused() override;
    bool IsUnusedEnabled() override { return m_bUnused; }

    // Switches everything off.
    void Reset();

private:
    // These have no initialisers of their own; Reset, called from the constructor, gives them
    // their first values.
    bool m_bMainFont;
    bool m_bTypePage;
    bool m_bParagraph;
    bool m_bTOC;
    bool m_bTableRegion;
    bool m_bFigure;
    bool m_bFormula;
    bool m_bFormulaSamples;
    bool m_bUnused;
};

#endif
