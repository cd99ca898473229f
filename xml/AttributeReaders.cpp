/*
 * Turns the attributes of the element a reader stands on into ints, 32-bit patterns, texts,
 * doubles and rectangles. The Read functions check their own target, let NextAttribute advance the
 * reader and compare the name, then parse the value with ParseDecimalInt or ParseHex64, or hand
 * the text straight out. No position is kept here: it lives in the reader, so the order of the
 * calls must match the order of the attributes.
 */
#include "xml/AttributeReaders.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "xml/XMLReader.h"

namespace {

// Selects the next attribute and checks its name; its value, never null.
int NextAttribute(CXMLReader* pReader, const wchar_t* szName, const wchar_t** ppValue)
{
    if (pReader == nullptr || szName == nullptr)
        return QEV_E_INVALIDARG;
    // The reader has moved on even when the name differs, so a caller cannot try the same
    // attribute again under another name.
    if (!pReader->MoveToNextAttribute() || std::wcscmp(pReader->GetName(), szName) != 0)
        return QEV_E_FAIL;
    const wchar_t* szValue = pReader->GetValue();
    *ppValue = szValue ? szValue : L"";
    return QEV_OK;
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

double DoubleFromBits(uint64_t nBits)
{
    double d;
    std::memcpy(&d, &nBits, sizeof(d));
    return d;
}

}  // namespace

bool ParseDecimalInt(const wchar_t* p, size_t n, int* pValue)
{
    size_t i = 0;
    bool bNegative = n > 0 && p[0] == L'-';
    if (bNegative)
        ++i;
    // Refuses the empty text and a lone "-", neither of which has a digit.
    if (i == n)
        return false;
    // Accumulated as a negative number, whose range includes INT_MIN.
    long long nValue = 0;
    for (; i < n; ++i) {
        if (p[i] < L'0' || p[i] > L'9')
            return false;
        // The bound is checked after each digit, so nValue never goes below -21474836489 and
        // cannot overflow, however long the text is.
        nValue = nValue * 10 - (p[i] - L'0');
        if (nValue < INT_MIN)
            return false;
    }
    if (!bNegative) {
        // "2147483648" passes the loop, as -2147483648 is in range, and is refused here.
        if (-nValue > INT_MAX)
            return false;
        nValue = -nValue;
    }
    *pValue = static_cast<int>(nValue);
    return true;
}

bool ParseHex64(const wchar_t* p, size_t n, uint64_t* pValue)
{
    // Sixteen digits fill the 64 bits; one more would shift the first out. Shorter texts fill the
    // low bits: "1F" gives 31.
    if (n == 0 || n > 16)
        return false;
    uint64_t nValue = 0;
    for (size_t i = 0; i < n; ++i) {
        int nDigit = HexDigit(p[i]);
        if (nDigit < 0)
            return false;
        nValue = (nValue << 4) | static_cast<uint64_t>(nDigit);
    }
    *pValue = nValue;
    return true;
}

int ReadIntAttr(CXMLReader* pReader, const wchar_t* szName, int* pValue)
{
    if (pValue == nullptr)
        return QEV_E_INVALIDARG;
    const wchar_t* szValue = nullptr;
    int nCode = NextAttribute(pReader, szName, &szValue);
    if (nCode != QEV_OK)
        return nCode;
    return ParseDecimalInt(szValue, std::wcslen(szValue), pValue) ? QEV_OK : QEV_E_FAIL;
}

int ReadUIntAttr(CXMLReader* pReader, const wchar_t* szName, uint32_t* pValue)
{
    if (pValue == nullptr)
        return QEV_E_INVALIDARG;
    const wchar_t* szValue = nullptr;
    int nCode = NextAttribute(pReader, szName, &szValue);
    if (nCode != QEV_OK)
        return nCode;
    int nSigned = 0;
    if (!ParseDecimalInt(szValue, std::wcslen(szValue), &nSigned))
        return QEV_E_FAIL;
    // Copies the bits, so "-1" gives 0xFFFFFFFF. The unsigned spelling "4294967295" was refused
    // above because it does not fit an int.
    std::memcpy(pValue, &nSigned, sizeof(*pValue));
    return QEV_OK;
}

int ReadStringAttr(CXMLReader* pReader, const wchar_t* szName, const wchar_t** ppValue)
{
    if (ppValue == nullptr)
        return QEV_E_INVALIDARG;
    return NextAttribute(pReader, szName, ppValue);
}

int ReadDoubleHexAttr(CXMLReader* pReader, const wchar_t* szName, double* pValue)
{
    if (pValue == nullptr)
        return QEV_E_INVALIDARG;
    const wchar_t* szValue = nullptr;
    int nCode = NextAttribute(pReader, szName, &szValue);
    if (nCode != QEV_OK)
        return nCode;
    uint64_t nBits = 0;
    if (!ParseHex64(szValue, std::wcslen(szValue), &nBits))
        return QEV_E_FAIL;
    *pValue = DoubleFromBits(nBits);
    return QEV_OK;
}

int ReadRectHexAttr(CXMLReader* pReader, const wchar_t* szName, QEVRect* pRect)
{
    if (pRect == nullptr)
        return QEV_E_INVALIDARG;
    const wchar_t* szValue = nullptr;
    int nCode = NextAttribute(pReader, szName, &szValue);
    if (nCode != QEV_OK)
        return nCode;
    // Collected here first, so that a bad fourth value cannot leave *pRect half changed.
    double aValues[4];
    const wchar_t* p = szValue;
    for (int i = 0; i < 4; ++i) {
        const wchar_t* pEnd = std::wcschr(p, L' ');
        bool bLast = i == 3;
        // With three values the third finds no blank after it; with five the fourth still finds
        // one. Two blanks in a row pass this test but give ParseHex64 an empty piece, which it
        // refuses.
        if (bLast != (pEnd == nullptr))
            return QEV_E_FAIL;   // not exactly four values
        if (bLast)
            pEnd = p + std::wcslen(p);
        uint64_t nBits = 0;
        if (!ParseHex64(p, static_cast<size_t>(pEnd - p), &nBits))
            return QEV_E_FAIL;
        aValues[i] = DoubleFromBits(nBits);
        p = pEnd + (bLast ? 0 : 1);
    }
    *pRect = QEVRect(aValues[0], aValues[1], aValues[2], aValues[3]);
    return QEV_OK;
}
