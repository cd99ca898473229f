// Readers of one attribute of the element a CXMLReader is on, the
// counterparts of xml/AttributeWriters.h. Each moves to the element's next
// attribute and requires that it has the expected name, so the attributes of
// an element are read in the order in which they were written.
//
//   ReadIntAttr        a decimal int                          "-12"
//   ReadUIntAttr       32 bits written as a signed decimal    "-2147483648" = 0x80000000
//   ReadStringAttr     the (unescaped) text, valid until the reader moves on
//   ReadDoubleHexAttr  up to 16 hexadecimal digits: the bits of a double
//   ReadRectHexAttr    four of them, one blank apart: left top right bottom
//
// Numbers are read strictly: the whole value must be the number (no blanks,
// no sign where none belongs, nothing after it) and fit its type; otherwise
// the target is left unchanged and the result is 1.
//
// Results: 0 read; 1 no next attribute, another name, or a malformed value;
// 2 a null reader or target.
#ifndef KOB_XML_ATTRIBUTEREADERS_H
#define KOB_XML_ATTRIBUTEREADERS_H

#include <cstddef>
#include <cstdint>

#include "QEVTypes.h"

class CXMLReader;

int ReadIntAttr(CXMLReader* pReader, const wchar_t* szName, int* pValue);
int ReadUIntAttr(CXMLReader* pReader, const wchar_t* szName, uint32_t* pValue);
int ReadStringAttr(CXMLReader* pReader, const wchar_t* szName, const wchar_t** ppValue);
int ReadDoubleHexAttr(CXMLReader* pReader, const wchar_t* szName, double* pValue);
int ReadRectHexAttr(CXMLReader* pReader, const wchar_t* szName, QEVRect* pRect);

// Strict number parsing on wide text [p, p + n), shared with other readers
// of attribute values.
bool ParseDecimalInt(const wchar_t* p, size_t n, int* pValue);
bool ParseHex64(const wchar_t* p, size_t n, uint64_t* pValue);

#endif
