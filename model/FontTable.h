// The process-wide table of fonts and interned font styles. Characters and
// paragraphs point to its FontStyle records, which stay valid until the table
// is released (by closing the document), so they survive a page's swap to
// file and back. Each style has a small stable id (1, 2, ... in interning
// order) under which a swap file refers to it.
#ifndef KOB_MODEL_FONTTABLE_H
#define KOB_MODEL_FONTTABLE_H

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QEVTypes.h"

class CQEVFontTable {
public:
    // The process-wide table, created on first use; null when it cannot be
    // allocated.
    static CQEVFontTable* Instance();
    // Destroys the table with every interned name, font and style.
    static void Release();

    // The table's own copy of a string, made on first request.
    int InternName(const std::wstring& str, const wchar_t** ppOut);
    // Registers a font under its id; the first registration of an id wins.
    int AddFont(const FontInfo* pFont);
    // The one style equal to (font, size, second metric), created on first
    // request. Sizes are equal when their ScaledKey values are.
    int InternStyle(int nFontId, double dSize, double dSize2, const FontStyle** ppStyle);

    // The font registered under an id, or null.
    const FontInfo* FindFont(int nFontId) const;
    // The style with the given id, or null (0 and unknown ids).
    const FontStyle* GetStyleById(uint32_t nId) const;
    size_t GetStyleCount() const { return m_styles.size(); }

private:
    CQEVFontTable() = default;
    CQEVFontTable(const CQEVFontTable&) = delete;
    CQEVFontTable& operator=(const CQEVFontTable&) = delete;

    const FontInfo* FindOrAddFont(int nFontId);

    struct StyleKey {
        const FontInfo* pFont;
        int nSize;
        int nSize2;
        bool operator==(const StyleKey& o) const
        {
            return pFont == o.pFont && nSize == o.nSize && nSize2 == o.nSize2;
        }
    };
    struct StyleKeyHash {
        size_t operator()(const StyleKey& k) const;
    };

    std::map<std::wstring, std::unique_ptr<wchar_t[]> > m_names;
    std::unordered_map<int, std::unique_ptr<FontInfo> > m_fonts;
    // Styles in interning order: index + 1 is the style's id. A deque keeps
    // the records at fixed addresses while it grows.
    std::deque<FontStyle> m_styles;
    std::unordered_map<StyleKey, const FontStyle*, StyleKeyHash> m_styleIndex;
};

// Counts styles and names the most frequent. Styles are interned by font
// and scaled sizes, so each style counts one font key. On equal counts the
// smaller style id (the font table's interning order) wins, or, asked so,
// the style met first; either way the answer never depends on where the
// styles happen to live in memory. Null styles are not counted; with none
// counted the answer is null.
class CQEVStyleTally {
public:
    void Add(const FontStyle* pStyle, size_t nCount = 1);
    const FontStyle* GetMostFrequent() const;
    const FontStyle* GetMostFrequentFirstMet() const;
    // Each style with its count, in the order first met.
    const std::vector<std::pair<const FontStyle*, size_t> >& GetCounts() const { return m_counts; }
    void Clear();

private:
    std::vector<std::pair<const FontStyle*, size_t> > m_counts;    // in the order first met
    std::unordered_map<const FontStyle*, size_t> m_index;           // style -> entry
    size_t m_nLast = 0;     // the entry added to last: neighbouring characters mostly share it
};

#endif
