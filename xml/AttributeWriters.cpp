/*
 * Formats one value as characters in a local buffer and passes it, with its name, to the XML
 * writer. The number and rectangle forms all end in WritePlainAttr, which holds the null checks
 * for writer and name and turns the writer's state into the 0 or 1 result. Only WriteStringAttr
 * takes another path, because its text may need escaping. The Put functions return the end of what
 * they wrote, and the length is taken from that pointer.
 */
#include "xml/AttributeWriters.h"

#include <cstring>

#include "xml/ValueFormat.h"
#include "xml/XMLWriter.h"

template <class Char>
int WritePlainAttr(CXMLWriter* pWriter, const Char* szName, const char* pValue, size_t nLen)
{
    if (pWriter == nullptr || szName == nullptr)
        return 1;
    bool bClosed = pWriter->WriteAttribute(szName, pValue, nLen);
    // HasError also covers output lost earlier, so a 1 here need not mean that this attribute was
    // the one that failed.
    return bClosed && !pWriter->HasError() ? 0 : 1;
}

template <class Char>
int WriteIntAttr(CXMLWriter* pWriter, const Char* szName, int nValue)
{
    char aDigits[kMaxIntForm];
    char* pEnd = PutInt(nValue, aDigits);
    return WritePlainAttr(pWriter, szName, aDigits, static_cast<size_t>(pEnd - aDigits));
}

template <class Char>
int WriteUIntAttr(CXMLWriter* pWriter, const Char* szName, uint32_t nValue)
{
    int32_t nSigned;
    // Keeps all 32 bits while changing the type: 0xFFFFFFFF becomes -1 and is written as "-1".
    std::memcpy(&nSigned, &nValue, sizeof(nSigned));
    char aDigits[kMaxIntForm];
    char* pEnd = PutInt(nSigned, aDigits);
    return WritePlainAttr(pWriter, szName, aDigits, static_cast<size_t>(pEnd - aDigits));
}

template <class Char>
int WriteStringAttr(CXMLWriter* pWriter, const Char* szName, const wchar_t* szValue)
{
    if (pWriter == nullptr || szName == nullptr)
        return 1;
    pWriter->StartAttribute(szName);
    // The value is written between StartAttribute and EndAttribute, so nothing else may go to the
    // writer until the closing quote is out.
    pWriter->WriteText(szValue, -1);
    bool bClosed = pWriter->EndAttribute();
    return bClosed && !pWriter->HasError() ? 0 : 1;
}

template <class Char>
int WriteDoubleHexAttr(CXMLWriter* pWriter, const Char* szName, double dValue)
{
    char aHex[kMaxHexForm];
    PutDoubleHex(dValue, aHex);
    // The hex form has a fixed length, so the whole array is the value and the end pointer is not
    // needed.
    return WritePlainAttr(pWriter, szName, aHex, sizeof(aHex));
}

template <class Char>
int WriteRectHexAttr(CXMLWriter* pWriter, const Char* szName, const QEVRect* pRect)
{
    // Tested before formatting, which reads the rectangle; WritePlainAttr would look at its
    // arguments too late.
    if (pRect == nullptr)
        return 1;
    char aValue[kMaxRectHexForm];
    char* pEnd = PutRectHex(*pRect, aValue);
    return WritePlainAttr(pWriter, szName, aValue, static_cast<size_t>(pEnd - aValue));
}

template <class Char>
int WriteRectAttr(CXMLWriter* pWriter, const Char* szName, const QEVRect* pRect)
{
    if (pRect == nullptr)
        return 1;
    char aValue[kMaxRectFixedForm];
    char* pEnd = PutRectFixed(*pRect, aValue);
    return WritePlainAttr(pWriter, szName, aValue, static_cast<size_t>(pEnd - aValue));
}

// Names as UTF-8 constants and as UTF-16 texts.
template int WritePlainAttr(CXMLWriter*, const char*, const char*, size_t);
// The template bodies are in this source file and not in the header, so other files link only
// against the instances listed here. A new writer needs a line for each of the two name types.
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
