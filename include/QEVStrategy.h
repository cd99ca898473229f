// Analysis switches. Created with CreateStrategy, released with
// DeleteStrategy (never with delete: the interface has no public destructor).
// Each Enable also switches on what its analysis needs; switches only go on.
#ifndef KOB_QEVSTRATEGY_H
#define KOB_QEVSTRATEGY_H

class IQEVStrategy {
public:
    virtual void EnableMainFont() = 0;          // the document's main fonts
    virtual bool IsMainFontEnabled() = 0;
    virtual void EnableTypePageBox() = 0;       // + main fonts
    virtual bool IsTypePageBoxEnabled() = 0;
    virtual void EnableParagraph() = 0;         // + main fonts, type page, figures
    virtual bool IsParagraphEnabled() = 0;
    virtual void EnableTOC() = 0;               // + main fonts, type page
    virtual bool IsTOCEnabled() = 0;
    virtual void EnableTableRegion() = 0;       // + main fonts, type page, figures
    virtual bool IsTableRegionEnabled() = 0;
    virtual void EnableFigure() = 0;            // + main fonts, type page
    virtual bool IsFigureEnabled() = 0;
    virtual void EnableFormula() = 0;           // + main fonts, type page
    virtual bool IsFormulaEnabled() = 0;
    virtual void EnableFormulaSamples() = 0;    // + main fonts, type page
    virtual bool IsFormulaSamplesEnabled() = 0;
    virtual void EnableUnused() = 0;            // + main fonts, type page; never used
    virtual bool IsUnusedEnabled() = 0;

protected:
    ~IQEVStrategy() {}
};

#endif
