// Small PDF files written by the tests themselves: a builder that numbers the
// objects and writes an exact cross-reference table, and the fixtures the
// host tests share.
#ifndef KOB_TESTS_HOST_PDFFIXTURE_H
#define KOB_TESTS_HOST_PDFFIXTURE_H

#include <string>
#include <vector>

class CPdfBuilder {
public:
    // A new object; returns its number (1, 2, ...).
    int Add(const std::string& strBody);
    // A stream object with the dictionary entries given (without /Length).
    int AddStream(const std::string& strDict, const std::string& strData);
    // The whole file, with the catalog nRoot and extra trailer entries.
    std::string Build(int nRoot, const std::string& strTrailerExtra = std::string()) const;

private:
    std::vector<std::string> m_objects;
};

// A document of one page. strPageExtra goes into the page dictionary
// (a /MediaBox is added unless it holds one).
std::string OnePagePdf(const std::string& strContent, const std::string& strResources,
                       const std::string& strPageExtra = std::string(),
                       const std::string& strTrailerExtra = std::string());

// The resources of a page with font /F1: a non-embedded Helvetica under the
// subset-tagged name "ABCDEF+Helvetica", every glyph 500 units wide, ascent
// 750 and descent -250; code 1 is the "ffi" ligature (through its ToUnicode
// map), codes 0xC1 and 0xC2 are characters beyond the first plane (U+1D400
// MATHEMATICAL BOLD CAPITAL A and U+20000, the first CJK Extension B
// ideograph), and code 90 carries a glyph name that no Unicode table knows.
std::string FontResources(const std::string& strMore = std::string());

// A document of several pages, each given as its content and resources
// (a 612 x 792 media box).
struct FixturePage {
    std::string strContent;
    std::string strResources;
};
std::string PagesPdf(const std::vector<FixturePage>& pages);

// The resources of a page with font /F2: a CID font that is not embedded
// (no font file, as many Chinese and Japanese documents set their text),
// every glyph 1000 units wide, with this encoding CMap and character
// collection ("Adobe", the ordering given).
std::string CjkFontResources(const std::string& strEncoding, const std::string& strOrdering);

// A unique, empty folder for one test, removed with its files at exit of
// the test's scope.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

bool WriteFileBytes(const std::string& strPath, const std::string& strBytes);
std::string ReadFileBytes(const std::string& strPath);

#endif
