// A synthetic book for the table-of-contents benchmark: 100 pages of 40
// lines of English-like text, 30 to 60 characters each; pages 1 to 3 hold a
// contents of 120 entries ("4.2 Reading the margins ........ 37"), and each
// entry's heading opens a line of the page it names (pages 4 to 100).
#ifndef KOB_BENCH_TOCBOOK_H
#define KOB_BENCH_TOCBOOK_H

#include <random>
#include <string>
#include <vector>

#include "support/FakeSource.h"

namespace tocbook {

const int kPages = 100;
const int kLinesPerPage = 40;
const int kEntries = 120;
const int kContentsPages = 3;

// The lines of every page, page 1 first.
inline std::vector<std::vector<std::wstring> > BookLines()
{
    // Common English words, the frequent ones listed more than once.
    static const wchar_t* const kWords[] = {
        L"the", L"the", L"the", L"of", L"of", L"and", L"and", L"a", L"a", L"to", L"in", L"in", L"is",
        L"that", L"it", L"for", L"as", L"with", L"on", L"be", L"by", L"this", L"are", L"from", L"at",
        L"or", L"which", L"an", L"page", L"line", L"text", L"reading", L"order", L"column", L"block",
        L"font", L"size", L"figure", L"table", L"caption", L"heading", L"paragraph", L"margin", L"width",
        L"height", L"between", L"where", L"when", L"each", L"every", L"first", L"last", L"next", L"before",
        L"after", L"layout", L"document", L"analysis", L"structure", L"section", L"chapter", L"reader",
        L"words", L"glyphs", L"boxes", L"baseline", L"space", L"gap", L"wider", L"narrow", L"found",
        L"shows", L"takes", L"makes", L"gives", L"keeps", L"follows", L"belongs", L"method", L"result",
    };
    const size_t nWords = sizeof kWords / sizeof kWords[0];
    std::mt19937 rng(1234);
    auto word = [&]() { return std::wstring(kWords[rng() % nWords]); };
    auto sentence = [&](size_t nMin, size_t nMax) {
        std::wstring s = word();
        s[0] = static_cast<wchar_t>(s[0] - L'a' + L'A');
        for (;;) {
            const std::wstring w = word();
            if (s.size() + 1 + w.size() > nMax)
                break;
            s += L" " + w;
            if (s.size() >= nMin && rng() % 4 == 0)
                break;
        }
        while (s.size() < nMin)
            s += L" " + word();
        return s.substr(0, nMax);
    };

    std::vector<std::vector<std::wstring> > pages(kPages);
    for (auto& page : pages)
        for (int i = 0; i < kLinesPerPage; ++i)
            page.push_back(sentence(30, 60));
    for (int e = 0; e < kEntries; ++e) {
        const int nPage = kContentsPages + 1 + e * (kPages - kContentsPages) / kEntries;   // 1-based
        const std::wstring strTitle = std::to_wstring(e / 10 + 1) + L"." + std::to_wstring(e % 10 + 1) + L" " +
                                      sentence(12, 28);
        // The heading opens the page, or its middle when a page has two.
        const bool bSecond = e > 0 && kContentsPages + 1 + (e - 1) * (kPages - kContentsPages) / kEntries == nPage;
        pages[static_cast<size_t>(nPage - 1)][bSecond ? kLinesPerPage / 2 : 0] = strTitle;
        const int nContentsPage = e / (kEntries / kContentsPages);
        pages[static_cast<size_t>(nContentsPage)][static_cast<size_t>(e % (kEntries / kContentsPages))] =
            strTitle + L" ........ " + std::to_wstring(nPage);
    }
    return pages;
}

// A page of the book as a source gives it: a glyph per character, blanks
// included, 6 points wide, lines 12 points apart from the top.
inline FakePage BookPage(const std::vector<std::wstring>& lines)
{
    FakePage page;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring strArt(lines[i]);
        for (wchar_t& c : strArt)
            if (c == L' ')
                c = L'_';
        std::vector<FakeGlyph> glyphs = GlyphsFromText({strArt}, 72, 740 - 12.0 * static_cast<double>(i));
        for (size_t k = 0; k < glyphs.size(); ++k)
            if (lines[i][k] == L' ')
                glyphs[k].code = L' ';
        Append(&page.glyphs, glyphs);
    }
    for (size_t k = 0; k < page.glyphs.size(); ++k)
        page.glyphs[k].objIndex = static_cast<int>(k);
    return page;
}

// The type-page box of every page: all lines lie inside.
inline QEVRect BookTypePage()
{
    return QEVRect(60, 760, 560, 200);
}

}  // namespace tocbook

#endif
