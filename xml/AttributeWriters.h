// Writers of one whole attribute (name, value, closing quote) in an open
// start tag. Every attribute of the page exports and of the page swap files
// goes through them, so a value is encoded the same way everywhere:
//
//   Int      decimal                           PageNum="3"
//   UInt     the 32 bits as signed decimal     Color="-2147483648" (0x80000000)
//   String   the text, escaped                 Text="&lt;"
//   Hex      the IEEE 754 bits of a double     Size="4024000000000000" (10.0)
//   RectHex  four Hex values, one blank apart  left top right bottom
//   Rect     "%.3f" four times, one blank apart, or "0.0 0.0 0.0 0.0" for a
//            rectangle that is not valid (IsValidRect)
//   Plain    characters that need no escaping, as they are  CLIDs="3 4 9"
//
// Hex values read back bit for bit (negative zero and NaN payloads
// included); UInt values read back to the same bits. Numbers do not depend on
// the process locale.
//
// Each returns 0 when the attribute was written, and 1 for a null writer,
// name or rectangle, or when the writer has lost output (HasError).
#ifndef KOB_XML_ATTRIBUTEWRITERS_H
#define KOB_XML_ATTRIBUTEWRITERS_H

#include <cstddef>
#include <cstdint>

#include "QEVTypes.h"

class CXMLWriter;

// A name is a UTF-16 text (const wchar_t*) or a UTF-8 constant (const
// char*).
//
// pValue holds nLen characters that need no escaping (digits, signs,
// letters, blanks).
template <class Char>
int WritePlainAttr(CXMLWriter* pWriter, const Char* szName, const char* pValue, size_t nLen);
template <class Char>
int WriteIntAttr(CXMLWriter* pWriter, const Char* szName, int nValue);
template <class Char>
int WriteUIntAttr(CXMLWriter* pWriter, const Char* szName, uint32_t nValue);
// A null text writes an empty value.
template <class Char>
int WriteStringAttr(CXMLWriter* pWriter, const Char* szName, const wchar_t* szValue);
template <class Char>
int WriteDoubleHexAttr(CXMLWriter* pWriter, const Char* szName, double dValue);
template <class Char>
int WriteRectHexAttr(CXMLWriter* pWriter, const Char* szName, const QEVRect* pRect);
template <class Char>
int WriteRectAttr(CXMLWriter* pWriter, const Char* szName, const QEVRect* pRect);

#endif
