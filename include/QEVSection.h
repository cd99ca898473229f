// Sections found by IQEVCore::AnalyzeSections. The library owns the sections
// and the iterator; an iterator is valid until the sections are analysed
// again or the document is closed.
#ifndef KOB_QEVSECTION_H
#define KOB_QEVSECTION_H

class IQEVSection {
public:
    virtual ~IQEVSection() {}
    virtual const wchar_t* GetName() = 0;           // the heading's text
    virtual int GetLevel() = 0;                     // 1 = the largest headings
    virtual int GetStartPage() = 0;                 // 1-based
    virtual int GetEndPage() = 0;
    virtual const wchar_t* GetEndText() = 0;        // text of the last paragraph
};

class IQEVSectionIterator {
public:
    virtual ~IQEVSectionIterator() {}
    virtual bool HasNext() = 0;
    virtual int Next(IQEVSection** ppSection) = 0;
};

#endif
