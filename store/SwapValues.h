// The two ends of a page swap file (store/PageSwapFile.h): CSwapOut writes
// elements and attribute values, CSwapIn reads them back with the checks
// that every element of the file needs. The rows of store/SwapFields.h pick
// the encoding of a value by its type:
//
//   int                Int      decimal                          "-12"
//   uint32_t           UInt     the 32 bits as a signed decimal  "-2147483648"
//   bool               Flag     1 or 0
//   double             Hex      the IEEE 754 bits, 16 digits     "4024000000000000"
//   QEVRect            RectHex  four Hex values: left top right bottom
//   const FontStyle*   Style    the style's id in the font table, 0 for none
//   const wchar_t*     Units    the text's UTF-16 code units, four
//                               upper-case hexadecimal digits each
//
// Texts are written as code units because a text's own UTF-8 form could
// hold neither a NUL nor a lone surrogate, and the glyph buffer holds both.
// A font style is only meaningful inside the process that wrote the file,
// which is the only reader.
#ifndef KOB_STORE_SWAPVALUES_H
#define KOB_STORE_SWAPVALUES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QEVTypes.h"

class CQEVPageChar;
class CXMLReader;
class CXMLWriter;

// Writing. Output errors are collected by the XML writer (HasError); a Put
// fails only for a value that the file cannot represent (1031).
class CSwapOut {
public:
    // pGlyphs: the page's glyph buffer, into which characters' texts point.
    CSwapOut(CXMLWriter* pWriter, const std::vector<wchar_t>* pGlyphs)
        : m_pWriter(pWriter), m_pGlyphs(pGlyphs)
    {
    }

    void Start(const wchar_t* szElement);
    void End(const wchar_t* szElement);

    int Put(const wchar_t* szName, int nValue);
    int Put(const wchar_t* szName, uint32_t nValue);
    int Put(const wchar_t* szName, bool bValue);
    int Put(const wchar_t* szName, double dValue);
    int Put(const wchar_t* szName, const QEVRect& rect);
    // 1031 for a style that is not the font table's (it could not be found
    // again on loading).
    int Put(const wchar_t* szName, const FontStyle* pStyle);
    // A terminated text; 1031 for a unit beyond 16 bits.
    int Put(const wchar_t* szName, const wchar_t* szText);
    int PutUnits(const wchar_t* szName, const wchar_t* p, size_t n);

    const std::vector<wchar_t>& Glyphs() const { return *m_pGlyphs; }

private:
    CXMLWriter* m_pWriter;
    const std::vector<wchar_t>* m_pGlyphs;
    std::string m_strUnits;
};

// Reading. Everything read is checked before it is used: the loader refuses
// a value that is missing, malformed or out of range, and the partly built
// page is dropped by its caller.
class CSwapIn {
public:
    // A character whose text is the cell nGlyph of the glyph buffer (-1 for
    // no text); the buffer comes after the tree in the file.
    struct GlyphLink {
        CQEVPageChar* pChar;
        int nGlyph;
    };

    // nMaxHandles bounds the node table the file may ask for (a file of n
    // bytes cannot hold more than n nodes).
    CSwapIn(CXMLReader* pReader, int64_t nMaxHandles)
        : m_pReader(pReader), m_nMaxHandles(nMaxHandles)
    {
    }

    CXMLReader* Reader() const { return m_pReader; }
    int64_t MaxHandles() const { return m_nMaxHandles; }

    // The next node, which must be a start or an end tag: swap files hold
    // elements only, and no empty-element tags.
    int Next();
    int ExpectStart(const wchar_t* szName);
    int ExpectEnd(const wchar_t* szName);
    // After the start of a container: the next element inside it (*pbEnd
    // false) or the container's end (*pbEnd true).
    int NextChild(bool* pbEnd);
    bool IsNamed(const wchar_t* szName) const;
    // 1032 when the current element has no attributes at all, or has one
    // left after those that were taken.
    int ExpectAttributes() const;
    int NoMoreAttributes();

    // The current element's next attribute, which must have the name and a
    // well-formed value of the encoding: 1 when there is no next attribute,
    // it has another name, or its value is not of the encoding (a number
    // that is not one, units that are not groups of four hexadecimal
    // digits). A well-formed value that the loader refuses gives 1032.
    int Take(const wchar_t* szName, int* pValue);
    int Take(const wchar_t* szName, uint32_t* pValue);
    // 1032 for a number other than 0 and 1.
    int Take(const wchar_t* szName, bool* pValue);
    int Take(const wchar_t* szName, double* pValue);
    int Take(const wchar_t* szName, QEVRect* pRect);
    // 1032 for an id that is no style of the font table.
    int Take(const wchar_t* szName, const FontStyle** ppStyle);
    // A terminated text, valid until the next text is taken; 1032 for one
    // that holds a NUL.
    int Take(const wchar_t* szName, const wchar_t** pszText);
    int TakeUnits(const wchar_t* szName, std::vector<wchar_t>* pUnits);

    void LinkGlyph(CQEVPageChar* pChar, int nGlyph) { m_glyphLinks.push_back({pChar, nGlyph}); }
    const std::vector<GlyphLink>& GlyphLinks() const { return m_glyphLinks; }

private:
    int Expect(int nNodeType, const wchar_t* szName);

    CXMLReader* m_pReader;
    int64_t m_nMaxHandles;
    std::vector<wchar_t> m_text;
    std::vector<GlyphLink> m_glyphLinks;
};

#endif
