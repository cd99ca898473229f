#include "xml/AttributeWriters.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/StringUtil.h"
#include "algo/Geometry.h"
#include "xml/XMLWriter.h"

namespace {

// The sixteen upper-case hexadecimal digits of a double's bit pattern.
void AppendDoubleHex(double dValue, std::string* pOut)
{
    uint64_t nBits;
    std::memcpy(&nBits, &dValue, sizeof(nBits));
    char aHex[17];
    std::snprintf(aHex, sizeof(aHex), "%016llX", static_cast<unsigned long long>(nBits));
    pOut->append(aHex, 16);
}

// Writes one attribute whose value is ASCII text.
int WriteAsciiAttr(CXMLWriter* pWriter, const wchar_t* szName, const std::string& strValue)
{
    if (pWriter == nullptr || szName == nullptr)
        return 1;
    pWriter->StartAttribute(szName);
    pWriter->WriteText(strValue.c_str(), static_cast<int>(strValue.size()));
    bool bClosed = pWriter->EndAttribute();
    return bClosed && !pWriter->HasError() ? 0 : 1;
}

}  // namespace

int WriteIntAttr(CXMLWriter* pWriter, const wchar_t* szName, int nValue)
{
    if (pWriter == nullptr || szName == nullptr)
        return 1;
    pWriter->StartAttribute(szName);
    pWriter->WriteInt(nValue);
    bool bClosed = pWriter->EndAttribute();
    return bClosed && !pWriter->HasError() ? 0 : 1;
}

int WriteUIntAttr(CXMLWriter* pWriter, const wchar_t* szName, uint32_t nValue)
{
    int32_t nSigned;
    std::memcpy(&nSigned, &nValue, sizeof(nSigned));
    return WriteAsciiAttr(pWriter, szName, FormatC("%d", nSigned));
}

int WriteStringAttr(CXMLWriter* pWriter, const wchar_t* szName, const wchar_t* szValue)
{
    if (pWriter == nullptr || szName == nullptr)
        return 1;
    pWriter->StartAttribute(szName);
    pWriter->WriteText(szValue, -1);
    bool bClosed = pWriter->EndAttribute();
    return bClosed && !pWriter->HasError() ? 0 : 1;
}

int WriteDoubleHexAttr(CXMLWriter* pWriter, const wchar_t* szName, double dValue)
{
    std::string strValue;
    AppendDoubleHex(dValue, &strValue);
    return WriteAsciiAttr(pWriter, szName, strValue);
}

int WriteRectHexAttr(CXMLWriter* pWriter, const wchar_t* szName, const QEVRect* pRect)
{
    if (pRect == nullptr)
        return 1;
    std::string strValue;
    strValue.reserve(67);
    for (double d : {pRect->left, pRect->top, pRect->right, pRect->bottom}) {
        if (!strValue.empty())
            strValue.push_back(' ');
        AppendDoubleHex(d, &strValue);
    }
    return WriteAsciiAttr(pWriter, szName, strValue);
}

int WriteRectAttr(CXMLWriter* pWriter, const wchar_t* szName, const QEVRect* pRect)
{
    if (pRect == nullptr)
        return 1;
    if (!IsValidRect(pRect))
        return WriteAsciiAttr(pWriter, szName, "0.0 0.0 0.0 0.0");
    return WriteAsciiAttr(pWriter, szName,
                          FormatC("%.3f %.3f %.3f %.3f", pRect->left, pRect->top, pRect->right,
                                  pRect->bottom));
}
