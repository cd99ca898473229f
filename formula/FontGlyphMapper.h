// Translation of font-specific glyph codes to Unicode for documents that come
// from PDF files: (font name, code) -> glyph name -> Unicode code unit.
//
// The tables are filled from a code-to-glyph-name table that a PDF text
// extractor writes, and from the glyph lists that name every glyph's Unicode
// value. Until they are filled, every code maps to itself.
#ifndef KOB_FORMULA_FONTGLYPHMAPPER_H
#define KOB_FORMULA_FONTGLYPHMAPPER_H

#include <cstdint>
#include <map>
#include <string>

class CQEVFontGlyphMapper {
public:
    CQEVFontGlyphMapper() = default;
    ~CQEVFontGlyphMapper() { Clear(); }
    CQEVFontGlyphMapper(const CQEVFontGlyphMapper&) = delete;
    CQEVFontGlyphMapper& operator=(const CQEVFontGlyphMapper&) = delete;

    // Only the first call on a mapper does anything: it keeps the document's
    // path and marks the mapper loaded, whatever the outcome.
    void Load(const std::wstring& strPdfPath);

    // The Unicode unit of the glyph the font draws for the code: its glyph
    // name from the Type 1 table, else from the general font table, looked
    // up in the glyph table. A code without a glyph name, or a glyph name
    // without a Unicode value, comes back unchanged.
    uint16_t MapCharCode(const std::wstring& strFontName, uint16_t nCode) const;

    // Frees the tables and the path.
    void Clear();

private:
    typedef std::map<std::wstring, std::map<int, std::wstring> > CodeToNameTable;

    CodeToNameTable m_fontTable;        // fonts of the general kind
    CodeToNameTable m_type1Table;       // Type 1 fonts, asked first
    std::map<std::wstring, uint16_t> m_glyphTable;
    std::wstring m_strPdfPath;
    bool m_bLoaded = false;
};

#endif
