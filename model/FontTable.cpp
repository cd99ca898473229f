/*
 * Interns font descriptions, their names and font-size styles in one shared table, so that equal
 * styles can be compared by pointer, and counts how often styles occur. A style lookup first
 * resolves the font id to a table entry, adding one if needed, and then searches by that entry and
 * the two scaled sizes. The tally works on the resulting style pointers, which last only until the
 * table is released.
 */
#include "model/FontTable.h"

#include <cstring>
#include <functional>
#include <new>

#include "algo/Geometry.h"

namespace {
CQEVFontTable* g_pFontTable = nullptr;
}

CQEVFontTable* CQEVFontTable::Instance()
{
    // A failed allocation leaves the pointer null, so the next call tries again.
    if (!g_pFontTable)
        g_pFontTable = new (std::nothrow) CQEVFontTable();
    return g_pFontTable;
}

void CQEVFontTable::Release()
{
    delete g_pFontTable;
    // Without this reset the next Instance would return the deleted table.
    g_pFontTable = nullptr;
}

size_t CQEVFontTable::StyleKeyHash::operator()(const StyleKey& k) const
{
    // The pointer can stand for the font id because the table keeps one FontInfo per id.
    size_t h = std::hash<const void*>()(k.pFont);
    h = h * 31 + std::hash<int>()(k.nSize);
    h = h * 31 + std::hash<int>()(k.nSize2);
    return h;
}

int CQEVFontTable::InternName(const std::wstring& str, const wchar_t** ppOut)
{
    if (!ppOut)
        return QEV_E_INVALIDARG;
    try {
        auto it = m_names.find(str);
        if (it == m_names.end()) {
            // The extra element holds the terminating null, which the copy below includes.
            std::unique_ptr<wchar_t[]> copy(new wchar_t[str.size() + 1]);
            std::memcpy(copy.get(), str.c_str(), (str.size() + 1) * sizeof(wchar_t));
            it = m_names.emplace(str, std::move(copy)).first;
        }
        *ppOut = it->second.get();
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        *ppOut = nullptr;
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVFontTable::AddFont(const FontInfo* pFont)
{
    if (!pFont)
        return QEV_E_INVALIDARG;
    // The first entry for an id stays; a later description with the same id is ignored, even if
    // FindOrAddFont made that entry without names.
    if (m_fonts.count(pFont->FontID))
        return QEV_OK;
    try {
        // This copies the caller's name pointers too; the InternName calls replace them with
        // table-owned strings, a null name becoming an empty one.
        std::unique_ptr<FontInfo> copy(new FontInfo(*pFont));
        int nCode = InternName(pFont->Name ? pFont->Name : L"", &copy->Name);
        if (nCode == QEV_OK)
            nCode = InternName(pFont->Name2 ? pFont->Name2 : L"", &copy->Name2);
        if (nCode != QEV_OK)
            return nCode;
        m_fonts.emplace(pFont->FontID, std::move(copy));
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

const FontInfo* CQEVFontTable::FindFont(int nFontId) const
{
    auto it = m_fonts.find(nFontId);
    return it == m_fonts.end() ? nullptr : it->second.get();
}

const FontInfo* CQEVFontTable::FindOrAddFont(int nFontId)
{
    auto it = m_fonts.find(nFontId);
    if (it != m_fonts.end())
        return it->second.get();
    // A character may name a font its page did not list: it gets an entry of
    // its own, without names.
    std::unique_ptr<FontInfo> font(new FontInfo());
    font->FontID = nFontId;
    font->Name = nullptr;
    font->Name2 = nullptr;
    font->Word1 = 0;
    font->Word2 = 0;
    return m_fonts.emplace(nFontId, std::move(font)).first->second.get();
}

int CQEVFontTable::InternStyle(int nFontId, double dSize, double dSize2, const FontStyle** ppStyle)
{
    if (!ppStyle)
        return QEV_E_INVALIDARG;
    *ppStyle = nullptr;
    try {
        const FontInfo* pFont = FindOrAddFont(nFontId);
        // Sizes with equal scaled keys share one style, which keeps the exact sizes of the first
        // request.
        StyleKey key{pFont, ScaledKey(dSize), ScaledKey(dSize2)};
        auto it = m_styleIndex.find(key);
        if (it == m_styleIndex.end()) {
            FontStyle style;
            style.pFont = pFont;
            style.dSize = dSize;
            style.dSize2 = dSize2;
            // Ids start at 1 and follow insertion order, so the style at index 0 has id 1 and id 0
            // means no style.
            style.nId = static_cast<uint32_t>(m_styles.size() + 1);
            m_styles.push_back(style);
            try {
                it = m_styleIndex.emplace(key, &m_styles.back()).first;
            } catch (...) {
                // Drops the style that never reached the index, so that a retry does not leave a
                // duplicate under another id.
                m_styles.pop_back();
                throw;
            }
        }
        *ppStyle = it->second;
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

const FontStyle* CQEVFontTable::GetStyleById(uint32_t nId) const
{
    if (nId == 0 || nId > m_styles.size())
        return nullptr;
    return &m_styles[nId - 1];
}

void CQEVStyleTally::Add(const FontStyle* pStyle, size_t nCount)
{
    if (!pStyle)
        return;
    // A run of the same style skips the hash lookup; the bounds test covers an empty tally, where
    // m_nLast is 0.
    if (m_nLast >= m_counts.size() || m_counts[m_nLast].first != pStyle) {
        auto it = m_index.find(pStyle);
        if (it == m_index.end()) {
            it = m_index.emplace(pStyle, m_counts.size()).first;
            m_counts.emplace_back(pStyle, 0);
        }
        m_nLast = it->second;
    }
    m_counts[m_nLast].second += nCount;
}

const FontStyle* CQEVStyleTally::GetMostFrequentFirstMet() const
{
    const FontStyle* pBest = nullptr;
    size_t nBest = 0;
    for (const auto& entry : m_counts) {
        // The strict comparison lets the style met first win a tie.
        if (entry.second > nBest) {
            pBest = entry.first;
            nBest = entry.second;
        }
    }
    return pBest;
}

void CQEVStyleTally::Clear()
{
    m_counts.clear();
    m_index.clear();
    m_nLast = 0;
}

const FontStyle* CQEVStyleTally::GetMostFrequent() const
{
    const FontStyle* pBest = nullptr;
    size_t nBest = 0;
    for (const auto& entry : m_counts) {
        // A tie goes to the lower id instead: with id 2 met first and id 1 second, five each, this
        // returns id 1, while GetMostFrequentFirstMet returns id 2.
        if (entry.second > nBest || (entry.second == nBest && entry.first->nId < pBest->nId)) {
            pBest = entry.first;
            nBest = entry.second;
        }
    }
    return pBest;
}
