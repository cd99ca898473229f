#include "xml/XMLWriter.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/Assert.h"
#include "base/NumberFormat.h"
#include "base/StringUtil.h"
#include "xml/FileStream.h"
#include "xml/XMLChars.h"

// The null pointer as the assertion texts name it.
#ifndef WIRP_NULL
#define WIRP_NULL nullptr
#endif

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

const char kReplacement[] = "\xEF\xBF\xBD";   // U+FFFD in UTF-8

// What a character is written as when it cannot go out as it is, or null:
//   - & < > ' " as their entities;
//   - tab, line feed and carriage return inside an attribute value as
//     character references (a parser reads them there as blanks), and a
//     carriage return in content too (a parser reads it as a line feed);
//   - any other character below 0x20, and U+FFFE and U+FFFF, which XML 1.0
//     allows in no form at all, as U+FFFD, so that the file stays
//     well-formed whatever codes a source hands over.
// Surrogates are the caller's: only it sees whether a pair is whole.
const char* SpecialOf(uint32_t nChar, bool bInAttribute)
{
    switch (nChar) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    case '\t': return bInAttribute ? "&#9;" : nullptr;
    case '\n': return bInAttribute ? "&#10;" : nullptr;
    case '\r': return "&#13;";
    case 0xFFFE:
    case 0xFFFF:
        return kReplacement;
    default:
        return nChar < 0x20 ? kReplacement : nullptr;
    }
}

// Writes what SpecialOf gave at pOut; returns the end.
char* PutSpecial(const char* szSpecial, char* pOut)
{
    while (*szSpecial)
        *pOut++ = *szSpecial++;
    return pOut;
}

bool IsHighSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

size_t WideLength(const wchar_t* p)
{
    return std::char_traits<wchar_t>::length(p);
}

// The length of a text given as (pointer, length or -1): up to the length
// or the first NUL, whichever comes first.
template <class Char>
size_t TextLength(const Char* pText, int nLen)
{
    size_t nMax = nLen < 0 ? SIZE_MAX : static_cast<size_t>(nLen);
    size_t n = 0;
    while (n < nMax && pText[n] != 0)
        ++n;
    return n;
}

// A name's UTF-8 bytes: a UTF-8 name as it is; a UTF-16 one narrowed when
// it is short ASCII (the constants of the exports and the swap files), else
// converted by the codec.
class CNameBytes {
public:
    explicit CNameBytes(const char* szName) : m_pBytes(szName), m_nLen(std::char_traits<char>::length(szName)) {}
    explicit CNameBytes(const wchar_t* szName) : m_pBytes(m_aShort), m_nLen(0)
    {
        size_t n = 0;
        for (; n < sizeof(m_aShort) && szName[n] != 0 && static_cast<uint32_t>(szName[n]) < 0x80; ++n)
            m_aShort[n] = static_cast<char>(szName[n]);
        if (szName[n] == 0) {
            m_nLen = n;
            return;
        }
        AppendUtf16AsUtf8(szName, WideLength(szName), &m_strLong);
        m_pBytes = m_strLong.data();
        m_nLen = m_strLong.size();
    }
    const char* Bytes() const { return m_pBytes; }
    size_t Length() const { return m_nLen; }

private:
    char m_aShort[64];
    std::string m_strLong;
    const char* m_pBytes;
    size_t m_nLen;
};

}  // namespace

CTextStreamXMLWriter::CTextStreamXMLWriter(const wchar_t* pPath)
    : m_pStream(nullptr),
      m_pOwnedStream(nullptr),
      m_bHasUnclosedAttr(false),
      m_bHasUnclosedElemStart(false),
      m_bError(false),
      m_bStreamWritten(false),
      m_bClosed(false),
      m_pBuffer(new char[kBufferSize]),
      m_nBuffered(0)
{
    QEV_ASSERT(pPath != WIRP_NULL);
    // The stream creates the file empty, as the writer wants it: one open
    // per file.
    CFileStream* pFileStream = new CFileStream(pPath, CFileStream::CREATE_EMPTY);
    QEV_ASSERT(pFileStream != WIRP_NULL);
    m_pStream = pFileStream;
    m_pOwnedStream = pFileStream;
}

CTextStreamXMLWriter::~CTextStreamXMLWriter()
{
    // What was written reaches the file, as it would unbuffered.
    FlushBuffer();
    delete m_pOwnedStream;
}

void CTextStreamXMLWriter::Close()
{
    if (m_pStream == nullptr)
        return;
    FlushBuffer();
    if (m_pStream->Close() != 0)
        m_bError = true;
    m_bClosed = true;
}

bool CTextStreamXMLWriter::FlushBuffer()
{
    if (m_nBuffered == 0)
        return true;
    // The stream reports a write of zero bytes as a failure: only a
    // non-empty buffer goes to it.
    const int nBytes = static_cast<int>(m_nBuffered);
    m_nBuffered = 0;
    m_bStreamWritten = true;
    if (m_pStream->Write(m_pBuffer.get(), nBytes) != 0) {
        m_bError = true;
        return false;
    }
    return true;
}

bool CTextStreamXMLWriter::Reserve(size_t nLen)
{
    if (m_bClosed) {
        m_bError = true;    // the file is closed: whatever comes now is lost
        m_nBuffered = 0;
        return false;
    }
    return m_nBuffered + nLen <= kBufferSize || FlushBuffer();
}

bool CTextStreamXMLWriter::Put(const char* pBytes, size_t nLen)
{
    if (m_pStream == nullptr)
        return false;
    if (nLen <= kBufferSize) {
        const bool bOk = Reserve(nLen);
        std::memcpy(m_pBuffer.get() + m_nBuffered, pBytes, nLen);
        m_nBuffered += nLen;
        return bOk;
    }
    // More than a buffer: straight to the stream, after what is buffered.
    bool bOk = Reserve(kBufferSize) && FlushBuffer();
    m_bStreamWritten = true;
    while (nLen > 0) {
        const int nChunk = nLen > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(nLen);
        if (m_pStream->Write(pBytes, nChunk) != 0) {
            m_bError = true;
            return false;
        }
        pBytes += nChunk;
        nLen -= static_cast<size_t>(nChunk);
    }
    return bOk;
}

bool CTextStreamXMLWriter::Put(char c)
{
    const bool bOk = Reserve(1);
    m_pBuffer[m_nBuffered++] = c;
    return bOk;
}

void CTextStreamXMLWriter::CloseStartTag()
{
    if (m_bHasUnclosedElemStart) {
        Put('>');
        m_bHasUnclosedElemStart = false;
    }
}

bool CTextStreamXMLWriter::PutAround(const char* pBefore, size_t nBefore, const char* pName, size_t nName,
                                     const char* pAfter, size_t nAfter)
{
    const size_t nTotal = nBefore + nName + nAfter;
    if (nTotal > kBufferSize) {
        const bool bOk = Put(pBefore, nBefore);
        return Put(pName, nName) && Put(pAfter, nAfter) && bOk;
    }
    const bool bOk = Reserve(nTotal);
    char* p = m_pBuffer.get() + m_nBuffered;
    std::memcpy(p, pBefore, nBefore);
    std::memcpy(p + nBefore, pName, nName);
    std::memcpy(p + nBefore + nName, pAfter, nAfter);
    m_nBuffered += nTotal;
    return bOk;
}

void CTextStreamXMLWriter::PutEscaped(const char* pText, size_t nLen)
{
    // ASCII only: every byte is a character. The text goes in pieces that
    // fit the buffer however many of their characters become entities.
    while (nLen > 0) {
        const size_t nPiece = std::min<size_t>(nLen, kBufferSize / kMaxBytesPerUnit);
        Reserve(nPiece * kMaxBytesPerUnit);
        char* pOut = m_pBuffer.get() + m_nBuffered;
        for (size_t i = 0; i < nPiece; ++i) {
            const unsigned char c = static_cast<unsigned char>(pText[i]);
            if (IsPlainXmlAscii(c))
                *pOut++ = static_cast<char>(c);
            else
                pOut = PutSpecial(SpecialOf(c, m_bHasUnclosedAttr), pOut);
        }
        m_nBuffered = static_cast<size_t>(pOut - m_pBuffer.get());
        pText += nPiece;
        nLen -= nPiece;
    }
}

void CTextStreamXMLWriter::PutEscaped(const wchar_t* pText, size_t nLen)
{
    // As the narrow form, each unit becoming at most kMaxBytesPerUnit bytes
    // (a whole pair, two units, becomes four).
    size_t i = 0;
    while (i < nLen) {
        const size_t nEnd = std::min<size_t>(nLen, i + kBufferSize / kMaxBytesPerUnit);
        Reserve((nEnd - i) * kMaxBytesPerUnit);
        char* pOut = m_pBuffer.get() + m_nBuffered;
        for (; i < nEnd; ++i) {
            uint32_t c = static_cast<uint32_t>(pText[i]);
            if (IsPlainXmlAscii(c)) {
                *pOut++ = static_cast<char>(c);
                continue;
            }
            if (const char* szSpecial = SpecialOf(c, m_bHasUnclosedAttr)) {
                pOut = PutSpecial(szSpecial, pOut);
                continue;
            }
            if (IsHighSurrogate(c) && i + 1 < nLen && IsLowSurrogate(static_cast<uint32_t>(pText[i + 1]))) {
                // A whole pair: one character beyond the first plane.
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(pText[i + 1]) - 0xDC00);
                ++i;
            } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0xFFFF) {
                pOut = PutSpecial(kReplacement, pOut);   // half a pair, or no UTF-16 unit at all
                continue;
            }
            pOut += EncodeUtf8(c, pOut);
        }
        m_nBuffered = static_cast<size_t>(pOut - m_pBuffer.get());
    }
}

void CTextStreamXMLWriter::StartDocument()
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(!m_bHasUnclosedAttr);
    QEV_ASSERT(!m_bHasUnclosedElemStart);
    // A new document replaces whatever was written before. The file is
    // emptied when it was created, so it only needs emptying again when it
    // has been given bytes (or closed) since.
    m_nBuffered = 0;
    if (m_bStreamWritten || m_bClosed) {
        if (m_pStream->Open() != 0)
            m_bError = true;
        m_bStreamWritten = false;
        m_bClosed = false;
    }
    Put(kDeclaration, sizeof(kDeclaration) - 1);
}

void CTextStreamXMLWriter::EndDocument()
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(!m_bHasUnclosedAttr);
    QEV_ASSERT(!m_bHasUnclosedElemStart);
    FlushBuffer();
    if (m_pStream->Flush() != 0)
        m_bError = true;
}

template <class Char>
void CTextStreamXMLWriter::StartElementNamed(const Char* szName)
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(szName != WIRP_NULL);
    QEV_ASSERT(!m_bHasUnclosedAttr);
    const CNameBytes name(szName);
    // "><name" closes an open start tag on the way.
    if (m_bHasUnclosedElemStart)
        PutAround("><", 2, name.Bytes(), name.Length(), "", 0);
    else
        PutAround("<", 1, name.Bytes(), name.Length(), "", 0);
    m_bHasUnclosedElemStart = true;
}

template <class Char>
void CTextStreamXMLWriter::EndElementNamed(const Char* szName)
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(szName != WIRP_NULL);
    QEV_ASSERT(!m_bHasUnclosedAttr);
    const CNameBytes name(szName);
    if (m_bHasUnclosedElemStart)
        PutAround("></", 3, name.Bytes(), name.Length(), ">", 1);
    else
        PutAround("</", 2, name.Bytes(), name.Length(), ">", 1);
    m_bHasUnclosedElemStart = false;
}

template <class Char>
void CTextStreamXMLWriter::StartAttributeNamed(const Char* szName)
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(szName != WIRP_NULL);
    QEV_ASSERT(!m_bHasUnclosedAttr);
    QEV_ASSERT(m_bHasUnclosedElemStart);
    const CNameBytes name(szName);
    PutAround(" ", 1, name.Bytes(), name.Length(), "=\"", 2);
    m_bHasUnclosedAttr = true;
}

template <class Char>
bool CTextStreamXMLWriter::WriteAttributeNamed(const Char* szName, const char* pValue, size_t nLen)
{
    if (m_pStream == nullptr)
        return false;
    QEV_ASSERT(szName != WIRP_NULL);
    QEV_ASSERT(!m_bHasUnclosedAttr);
    QEV_ASSERT(m_bHasUnclosedElemStart);
    const CNameBytes name(szName);
    const size_t nTotal = name.Length() + nLen + 4;     //  name="value"
    if (nTotal > kBufferSize) {
        PutAround(" ", 1, name.Bytes(), name.Length(), "=\"", 2);
        Put(pValue, nLen);
        return Put('"');
    }
    const bool bOk = Reserve(nTotal);
    char* p = m_pBuffer.get() + m_nBuffered;
    *p++ = ' ';
    std::memcpy(p, name.Bytes(), name.Length());
    p += name.Length();
    *p++ = '=';
    *p++ = '"';
    std::memcpy(p, pValue, nLen);
    p[nLen] = '"';
    m_nBuffered += nTotal;
    return bOk;
}

void CTextStreamXMLWriter::StartElement(const wchar_t* szName) { StartElementNamed(szName); }
void CTextStreamXMLWriter::StartElement(const char* szName) { StartElementNamed(szName); }
void CTextStreamXMLWriter::EndElement(const wchar_t* szName) { EndElementNamed(szName); }
void CTextStreamXMLWriter::EndElement(const char* szName) { EndElementNamed(szName); }
void CTextStreamXMLWriter::StartAttribute(const wchar_t* szName) { StartAttributeNamed(szName); }
void CTextStreamXMLWriter::StartAttribute(const char* szName) { StartAttributeNamed(szName); }

bool CTextStreamXMLWriter::WriteAttribute(const wchar_t* szName, const char* pValue, size_t nLen)
{
    return WriteAttributeNamed(szName, pValue, nLen);
}

bool CTextStreamXMLWriter::WriteAttribute(const char* szName, const char* pValue, size_t nLen)
{
    return WriteAttributeNamed(szName, pValue, nLen);
}

bool CTextStreamXMLWriter::EndAttribute()
{
    if (m_pStream == nullptr)
        return false;
    QEV_ASSERT(m_bHasUnclosedAttr);
    bool bOk = Put('"');
    m_bHasUnclosedAttr = false;
    return bOk;
}

void CTextStreamXMLWriter::WriteText(const char* szText, int nLen)
{
    if (m_pStream == nullptr)
        return;
    if (!m_bHasUnclosedAttr)
        CloseStartTag();
    if (szText == nullptr)
        return;
    size_t n = TextLength(szText, nLen);
    bool bAscii = true;
    for (size_t i = 0; i < n && bAscii; ++i)
        bAscii = static_cast<unsigned char>(szText[i]) < 0x80;
    if (bAscii) {
        PutEscaped(szText, n);
        return;
    }
    wchar_t* pWide = CodePageToWide(CODEPAGE_ANSI, std::string(szText, n).c_str());
    if (pWide == nullptr) {
        m_bError = true;    // the text could not be converted and is lost
        return;
    }
    PutEscaped(pWide, WideLength(pWide));
    delete[] pWide;
}

void CTextStreamXMLWriter::WriteText(const wchar_t* szText, int nLen)
{
    if (m_pStream == nullptr)
        return;
    if (!m_bHasUnclosedAttr)
        CloseStartTag();
    if (szText == nullptr)
        return;
    PutEscaped(szText, TextLength(szText, nLen));
}

void CTextStreamXMLWriter::WritePlain(const char* pText, size_t nLen)
{
    if (m_pStream == nullptr)
        return;
    if (!m_bHasUnclosedAttr)
        CloseStartTag();
    Put(pText, nLen);
}

void CTextStreamXMLWriter::WriteInt(int nValue)
{
    char aDigits[16];
    const std::to_chars_result result = std::to_chars(aDigits, aDigits + sizeof(aDigits), nValue);
    WritePlain(aDigits, static_cast<size_t>(result.ptr - aDigits));
}

void CTextStreamXMLWriter::WriteDouble(double dValue)
{
    char aText[kMaxFixedLength];
    size_t n = static_cast<size_t>(FormatFixed(dValue, 6, aText) - aText);
    if (std::find(aText, aText + n, '.') != aText + n) {
        while (aText[n - 1] == '0')
            --n;
        if (aText[n - 1] == '.')
            --n;
    }
    WritePlain(aText, n);
}

void CTextStreamXMLWriter::WriteBool(bool bValue)
{
    if (bValue)
        WritePlain("true", 4);
    else
        WritePlain("false", 5);
}
