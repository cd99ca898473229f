// The characters XML 1.0 allows in a document, for the reader, which refuses
// the others, and for writers that must not hand them out.
#ifndef KOB_XML_XMLCHARS_H
#define KOB_XML_XMLCHARS_H

#include <cstdint>

// Tab, line feed, carriage return, and everything from 0x20 up but the
// surrogates, U+FFFE and U+FFFF.
inline bool IsXmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A character that goes out as it is in content and attribute values alike:
// printable ASCII other than the five that have entities (& < > ' ").
inline bool IsPlainXmlAscii(uint32_t c)
{
    return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '\'' && c != '"';
}

#endif
