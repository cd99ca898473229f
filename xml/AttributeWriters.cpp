#include "xml/AttributeWriters.h"

#include <charconv>
#include <cstring>
#include <initializer_list>

#include "algo/Geometry.h"
#include "base/NumberFormat.h"
#include "xml/XMLWriter.h"

namespace {

// The two upper-case hexadecimal digits of every byte.
struct CHexPairs {
    char aDigits[256][2];
    CHexPairs()
    {
        static const char kDigits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            aDigits[i][0] = kDigits[i >> 4];
            aDigits[i][1] = kDigits[i & 0xF];
        }
    }
};
const CHexPairs g_hexPairs;

// The sixteen upper-case hexadecimal digits of a double's bit pattern at
// pOut; returns the end.
char* PutDoubleHex(double dValue, char* pOut)
{
    uint64_t nBits;
    std::memcpy(&nBits, &dValue, sizeof(nBits));
    for (int i = 14; i >= 0; i -= 2, nBits >>= 8)
        std::memcpy(pOut + i, g_hexPairs.aDigits[nBits & 0xFF], 2);
    return pOut + 16;
}

}  // namespace

template <class Char>
int WritePlainAttr(CXMLWriter* pWriter, const Char* szName, const char* pValue, size_t nLen)
{
    if (pWriter == nullptr || szName == nullptr)
        return 1;
    bool bClosed = pWriter->WriteAttribute(szName, pValue, nLen);
    return bClosed && !pWriter->HasError() ? 0 : 1;
}

template <class Char>
int WriteIntAttr(CXMLWriter* pWriter, const Char* szName, int nValue)
{
    char aDigits[16];
    char* pEnd = std::to_chars(aDigits, aDigits + sizeof(aDigits), nValue).ptr;
    return WritePlainAttr(pWriter, szName, aDigits, static_cast<size_t>(pEnd - aDigits));
}

template <class Char>
int WriteUIntAttr(CXMLWriter* pWriter, const Char* szName, uint32_t nValue)
{
    int32_t nSigned;
    std::memcpy(&nSigned, &nValue, sizeof(nSigned));
    char aDigits[16];
    char* pEnd = std::to_chars(aDigits, aDigits + sizeof(aDigits), nSigned).ptr;
    return WritePlainAttr(pWriter, szName, aDigits, static_cast<size_t>(pEnd - aDigits));
}

template <class Char>
int WriteStringAttr(CXMLWriter* pWriter, const Char* szName, const wchar_t* szValue)
{
    if (pWriter == nullptr || szName == nullptr)
        return 1;
    pWriter->StartAttribute(szName);
    pWriter->WriteText(szValue, -1);
    bool bClosed = pWriter->EndAttribute();
    return bClosed && !pWriter->HasError() ? 0 : 1;
}

template <class Char>
int WriteDoubleHexAttr(CXMLWriter* pWriter, const Char* szName, double dValue)
{
    char aHex[16];
    PutDoubleHex(dValue, aHex);
    return WritePlainAttr(pWriter, szName, aHex, sizeof(aHex));
}

template <class Char>
int WriteRectHexAttr(CXMLWriter* pWriter, const Char* szName, const QEVRect* pRect)
{
    if (pRect == nullptr)
        return 1;
    char aValue[4 * 17];
    char* p = aValue;
    for (double d : {pRect->left, pRect->top, pRect->right, pRect->bottom}) {
        if (p != aValue)
            *p++ = ' ';
        p = PutDoubleHex(d, p);
    }
    return WritePlainAttr(pWriter, szName, aValue, static_cast<size_t>(p - aValue));
}

template <class Char>
int WriteRectAttr(CXMLWriter* pWriter, const Char* szName, const QEVRect* pRect)
{
    if (pRect == nullptr)
        return 1;
    if (!IsValidRect(pRect)) {
        static const char kInvalid[] = "0.0 0.0 0.0 0.0";
        return WritePlainAttr(pWriter, szName, kInvalid, sizeof(kInvalid) - 1);
    }
    char aValue[4 * (kMaxFixedLength + 1)];
    char* p = aValue;
    for (double d : {pRect->left, pRect->top, pRect->right, pRect->bottom}) {
        if (p != aValue)
            *p++ = ' ';
        p = FormatFixed(d, 3, p);
    }
    return WritePlainAttr(pWriter, szName, aValue, static_cast<size_t>(p - aValue));
}

// Names as UTF-8 constants and as UTF-16 texts.
template int WritePlainAttr(CXMLWriter*, const char*, const char*, size_t);
template int WriteIntAttr(CXMLWriter*, const char*, int);
template int WriteUIntAttr(CXMLWriter*, const char*, uint32_t);
template int WriteStringAttr(CXMLWriter*, const char*, const wchar_t*);
template int WriteDoubleHexAttr(CXMLWriter*, const char*, double);
template int WriteRectHexAttr(CXMLWriter*, const char*, const QEVRect*);
template int WriteRectAttr(CXMLWriter*, const char*, const QEVRect*);
template int WritePlainAttr(CXMLWriter*, const wchar_t*, const char*, size_t);
template int WriteIntAttr(CXMLWriter*, const wchar_t*, int);
template int WriteUIntAttr(CXMLWriter*, const wchar_t*, uint32_t);
template int WriteStringAttr(CXMLWriter*, const wchar_t*, const wchar_t*);
template int WriteDoubleHexAttr(CXMLWriter*, const wchar_t*, double);
template int WriteRectHexAttr(CXMLWriter*, const wchar_t*, const QEVRect*);
template int WriteRectAttr(CXMLWriter*, const wchar_t*, const QEVRect*);
