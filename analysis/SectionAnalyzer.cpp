#include "analysis/SectionAnalyzer.h"

#include "QEVTypes.h"

CQEVSectionAnalyzer::~CQEVSectionAnalyzer()
{
    ClearSections();
}

void CQEVSectionAnalyzer::ClearSections()
{
    for (CQEVSection* pSection : m_sections)
        delete pSection;
    m_sections.clear();
}

int CQEVSectionAnalyzer::Analyze()
{
    return QEV_E_FAIL;  // the section analysis is not part of this build yet
}

CQEVSectionIterator::CQEVSectionIterator(const CQEVSectionAnalyzer* pAnalyzer)
{
    if (pAnalyzer)
        pAnalyzer->CopySections(&m_sections);
}

int CQEVSectionIterator::Next(IQEVSection** ppSection)
{
    if (!ppSection)
        return QEV_E_INVALIDARG;
    if (m_nPos >= m_sections.size()) {
        *ppSection = nullptr;
        return QEV_E_OUTOFMEMORY;  // nothing left, as the node iterators answer
    }
    *ppSection = m_sections[m_nPos++];
    return QEV_OK;
}
