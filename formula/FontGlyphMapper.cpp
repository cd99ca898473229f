#include "formula/FontGlyphMapper.h"

namespace {

// The glyph name the font's table gives the code, or null.
const std::wstring* FindGlyphName(const std::map<std::wstring, std::map<int, std::wstring> >& table,
                                  const std::wstring& strFontName, uint16_t nCode)
{
    auto itFont = table.find(strFontName);
    if (itFont == table.end())
        return nullptr;
    auto itCode = itFont->second.find(nCode);
    return itCode == itFont->second.end() ? nullptr : &itCode->second;
}

}  // namespace

void CQEVFontGlyphMapper::Load(const std::wstring& strPdfPath)
{
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    m_strPdfPath = strPdfPath;
}

uint16_t CQEVFontGlyphMapper::MapCharCode(const std::wstring& strFontName, uint16_t nCode) const
{
    const std::wstring* pName = FindGlyphName(m_type1Table, strFontName, nCode);
    if (!pName)
        pName = FindGlyphName(m_fontTable, strFontName, nCode);
    if (!pName)
        return nCode;
    auto it = m_glyphTable.find(*pName);
    return it == m_glyphTable.end() ? nCode : it->second;
}

void CQEVFontGlyphMapper::Clear()
{
    m_fontTable.clear();
    m_type1Table.clear();
    m_glyphTable.clear();
    m_strPdfPath.clear();
}
