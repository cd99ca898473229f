/*
 * Pairs each kind of value with one attribute encoding, so that every writing method has a reading
 * counterpart and the two must change together. The writing half hands elements and attributes to
 * the XML writer. The reading half steps the XML reader from tag to tag and takes attributes
 * strictly in the order in which they were put. Flags and font styles travel through the integer
 * overloads and texts through the code-unit helpers, so a change to one of those encodings also
 * changes the values built on it.
 */
#include "store/SwapValues.h"

#include <algorithm>
#include <cwchar>

#include "model/FontTable.h"
#include "xml/AttributeReaders.h"
#include "xml/AttributeWriters.h"
#include "xml/XMLReader.h"
#include "xml/XMLWriter.h"

namespace {

// Each unit becomes four digits, highest four bits first: 0x20AC gives 20AC and the letter A gives
// 0041. On false the digits of the units before the bad one stay in *pOut, so the caller must not
// use it.
bool AppendUnits(const wchar_t* p, size_t n, std::string* pOut)
{
    static const char kDigits[] = "0123456789ABCDEF";
    pOut->reserve(pOut->size() + 4 * n);
    for (size_t i = 0; i < n; ++i) {
        // Where wchar_t is signed and wider than 16 bits, a negative value turns into a large one
        // here and fails the range check below.
        uint32_t u = static_cast<uint32_t>(p[i]);
        if (u > 0xFFFF)
            return false;   // not a UTF-16 code unit
        pOut->push_back(kDigits[(u >> 12) & 0xF]);
        pOut->push_back(kDigits[(u >> 8) & 0xF]);
        pOut->push_back(kDigits[(u >> 4) & 0xF]);
        pOut->push_back(kDigits[u & 0xF]);
    }
    return true;
}

// Reverses AppendUnits. An empty value gives no units, while a length such as 5 is refused before
// *pOut is touched. A bad group further on leaves the units before it in *pOut.
bool ParseUnits(const wchar_t* szValue, std::vector<wchar_t>* pOut)
{
    size_t n = std::wcslen(szValue);
    if (n % 4 != 0)
        return false;
    pOut->clear();
    pOut->reserve(n / 4);
    for (size_t i = 0; i < n; i += 4) {
        uint64_t nUnit = 0;
        if (!ParseHex64(szValue + i, 4, &nUnit))
            return false;
        // Four hexadecimal digits reach at most 0xFFFF, so the cast loses nothing even where
        // wchar_t has 16 bits.
        pOut->push_back(static_cast<wchar_t>(nUnit));
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CSwapOut
// ---------------------------------------------------------------------------

void CSwapOut::Start(const wchar_t* szElement)
{
    m_pWriter->StartElement(szElement);
}

void CSwapOut::End(const wchar_t* szElement)
{
    m_pWriter->EndElement(szElement);
}

int CSwapOut::Put(const wchar_t* szName, int nValue)
{
    WriteIntAttr(m_pWriter, szName, nValue);
    return QEV_OK;
}

int CSwapOut::Put(const wchar_t* szName, uint32_t nValue)
{
    WriteUIntAttr(m_pWriter, szName, nValue);
    return QEV_OK;
}

int CSwapOut::Put(const wchar_t* szName, bool bValue)
{
    // The conditional yields an int and so picks the int overload; passing bValue itself would
    // call this method again without end.
    return Put(szName, bValue ? 1 : 0);
}

int CSwapOut::Put(const wchar_t* szName, double dValue)
{
    WriteDoubleHexAttr(m_pWriter, szName, dValue);
    return QEV_OK;
}

int CSwapOut::Put(const wchar_t* szName, const QEVRect& rect)
{
    WriteRectHexAttr(m_pWriter, szName, &rect);
    return QEV_OK;
}

// Compares pointers, not contents: a copy that carries a valid id is refused, because loading
// would give back the table's own object instead. Null is written as id 0 without asking the
// table.
int CSwapOut::Put(const wchar_t* szName, const FontStyle* pStyle)
{
    uint32_t nId = 0;
    if (pStyle != nullptr) {
        CQEVFontTable* pTable = CQEVFontTable::Instance();
        if (pTable == nullptr || pTable->GetStyleById(pStyle->nId) != pStyle)
            return QEV_E_TEMPFILE;
        nId = pStyle->nId;
    }
    return Put(szName, nId);
}

// The terminator is not written; the reading side puts it back. szText must not be null, since its
// length is measured here.
int CSwapOut::Put(const wchar_t* szName, const wchar_t* szText)
{
    return PutUnits(szName, szText, std::wcslen(szText));
}

int CSwapOut::PutUnits(const wchar_t* szName, const wchar_t* p, size_t n)
{
    m_strUnits.clear();
    // The digits are complete before the attribute is started, so a unit that cannot be written
    // leaves no half-written attribute behind.
    if (!AppendUnits(p, n, &m_strUnits))
        return QEV_E_TEMPFILE;
    m_pWriter->StartAttribute(szName);
    // Hexadecimal digits only: up to the terminator is the whole value.
    m_pWriter->WriteText(m_strUnits.c_str(), -1);
    m_pWriter->EndAttribute();
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// CSwapIn
// ---------------------------------------------------------------------------

int CSwapIn::Next()
{
    int nCode = m_pReader->Read();
    if (nCode != QEV_OK)
        return nCode;
    int nType = m_pReader->GetNodeType();
    // Swap files hold elements only; text, comments and empty-element tags
    // are not what the writer makes.
    return nType == CXMLReader::NODE_STARTTAG || nType == CXMLReader::NODE_ENDTAG
               ? QEV_OK
               : QEV_E_SWAPDATA;
}

int CSwapIn::ExpectStart(const wchar_t* szName)
{
    return Expect(CXMLReader::NODE_STARTTAG, szName);
}

int CSwapIn::ExpectEnd(const wchar_t* szName)
{
    return Expect(CXMLReader::NODE_ENDTAG, szName);
}

// The node is consumed whether it matches or not, so a second Expect cannot try another name on
// it. Where several elements may follow, NextChild and then IsNamed do that.
int CSwapIn::Expect(int nNodeType, const wchar_t* szName)
{
    int nCode = Next();
    if (nCode != QEV_OK)
        return nCode;
    return m_pReader->GetNodeType() == nNodeType && IsNamed(szName) ? QEV_OK : QEV_E_SWAPDATA;
}

int CSwapIn::NextChild(bool* pbEnd)
{
    int nCode = Next();
    if (nCode != QEV_OK)
        return nCode;
    // The reader has checked that an end tag closes the innermost element.
    *pbEnd = m_pReader->GetNodeType() == CXMLReader::NODE_ENDTAG;
    return QEV_OK;
}

bool CSwapIn::IsNamed(const wchar_t* szName) const
{
    return std::wcscmp(m_pReader->GetName(), szName) == 0;
}

int CSwapIn::ExpectAttributes() const
{
    return m_pReader->HasAttributes() ? QEV_OK : QEV_E_SWAPDATA;
}

// Checks by moving on, so it belongs after the last Take; an attribute it finds can no longer be
// taken.
int CSwapIn::NoMoreAttributes()
{
    return m_pReader->MoveToNextAttribute() ? QEV_E_SWAPDATA : QEV_OK;
}

int CSwapIn::Take(const wchar_t* szName, int* pValue)
{
    return ReadIntAttr(m_pReader, szName, pValue);
}

int CSwapIn::Take(const wchar_t* szName, uint32_t* pValue)
{
    return ReadUIntAttr(m_pReader, szName, pValue);
}

// Reads through the int overload, so a value of 2 is a well-formed number and still refused.
// *pValue is set on success only.
int CSwapIn::Take(const wchar_t* szName, bool* pValue)
{
    int nValue = 0;
    int nCode = Take(szName, &nValue);
    if (nCode != QEV_OK)
        return nCode;
    if (nValue != 0 && nValue != 1)
        return QEV_E_SWAPDATA;
    *pValue = nValue == 1;
    return QEV_OK;
}

int CSwapIn::Take(const wchar_t* szName, double* pValue)
{
    return ReadDoubleHexAttr(m_pReader, szName, pValue);
}

int CSwapIn::Take(const wchar_t* szName, QEVRect* pRect)
{
    return ReadRectHexAttr(m_pReader, szName, pRect);
}

// Id 0 means no style and is answered before the font table is needed. An id the table doesn't
// know leaves *ppStyle null along with the error.
int CSwapIn::Take(const wchar_t* szName, const FontStyle** ppStyle)
{
    uint32_t nId = 0;
    int nCode = Take(szName, &nId);
    if (nCode != QEV_OK)
        return nCode;
    if (nId == 0) {
        *ppStyle = nullptr;
        return QEV_OK;
    }
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    if (pTable == nullptr)
        return QEV_E_OUTOFMEMORY;
    *ppStyle = pTable->GetStyleById(nId);
    return *ppStyle != nullptr ? QEV_OK : QEV_E_SWAPDATA;
}

int CSwapIn::Take(const wchar_t* szName, const wchar_t** pszText)
{
    int nCode = TakeUnits(szName, &m_text);
    if (nCode != QEV_OK)
        return nCode;
    if (std::find(m_text.begin(), m_text.end(), L'\0') != m_text.end())
        return QEV_E_SWAPDATA;   // a text is a terminated string
    // Added only after the search above, which would otherwise find this NUL in every text. The
    // pointer is taken afterwards because the push may move the buffer.
    m_text.push_back(L'\0');
    *pszText = m_text.data();
    return QEV_OK;
}

int CSwapIn::TakeUnits(const wchar_t* szName, std::vector<wchar_t>* pUnits)
{
    const wchar_t* szValue = nullptr;
    int nCode = ReadStringAttr(m_pReader, szName, &szValue);
    if (nCode != QEV_OK)
        return nCode;
    return ParseUnits(szValue, pUnits) ? QEV_OK : QEV_E_FAIL;
}
