#include "xml/XMLWriter.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/Assert.h"
#include "base/StringUtil.h"
#include "xml/FileStream.h"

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

}  // namespace

CTextStreamXMLWriter::CTextStreamXMLWriter(const wchar_t* pPath)
    : m_pStream(nullptr),
      m_pOwnedStream(nullptr),
      m_bHasUnclosedAttr(false),
      m_bHasUnclosedElemStart(false),
      m_bError(false)
{
    QEV_ASSERT(pPath != WIRP_NULL);
    CFileStream* pFileStream = new CFileStream(pPath);
    QEV_ASSERT(pFileStream != WIRP_NULL);
    m_pStream = pFileStream;
    m_pOwnedStream = pFileStream;
    // StartDocument opens (and empties) the file again; that open is the
    // one whose failure counts.
    m_pStream->Open();
}

CTextStreamXMLWriter::~CTextStreamXMLWriter()
{
    delete m_pOwnedStream;
}

void CTextStreamXMLWriter::Close()
{
    if (m_pStream != nullptr && m_pStream->Close() != 0)
        m_bError = true;
}

bool CTextStreamXMLWriter::Put(const char* pBytes, size_t nLen)
{
    if (m_pStream == nullptr)
        return false;
    while (nLen > 0) {
        int nChunk = nLen > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(nLen);
        if (m_pStream->Write(pBytes, nChunk) != 0) {
            m_bError = true;
            return false;
        }
        pBytes += nChunk;
        nLen -= static_cast<size_t>(nChunk);
    }
    return true;
}

bool CTextStreamXMLWriter::Put(const char* sz)
{
    return Put(sz, std::strlen(sz));
}

void CTextStreamXMLWriter::CloseStartTag()
{
    if (m_bHasUnclosedElemStart) {
        Put(">", 1);
        m_bHasUnclosedElemStart = false;
    }
}

void CTextStreamXMLWriter::PutName(const wchar_t* szName)
{
    m_strScratch.clear();
    AppendUtf16AsUtf8(szName, WideLength(szName), &m_strScratch);
    Put(m_strScratch.data(), m_strScratch.size());
}

void CTextStreamXMLWriter::PutEscaped(const char* pText, size_t nLen)
{
    // ASCII only: every byte is a character.
    m_strScratch.clear();
    size_t nRun = 0;
    for (size_t i = 0; i < nLen; ++i) {
        const char* szSpecial = SpecialOf(static_cast<unsigned char>(pText[i]), m_bHasUnclosedAttr);
        if (szSpecial == nullptr)
            continue;
        m_strScratch.append(pText + nRun, i - nRun);
        m_strScratch.append(szSpecial);
        nRun = i + 1;
    }
    m_strScratch.append(pText + nRun, nLen - nRun);
    Put(m_strScratch.data(), m_strScratch.size());
}

void CTextStreamXMLWriter::PutEscaped(const wchar_t* pText, size_t nLen)
{
    m_strScratch.clear();
    size_t nRun = 0;
    for (size_t i = 0; i < nLen; ++i) {
        const uint32_t c = static_cast<uint32_t>(pText[i]);
        const char* szSpecial = SpecialOf(c, m_bHasUnclosedAttr);
        if (IsHighSurrogate(c) && i + 1 < nLen && IsLowSurrogate(static_cast<uint32_t>(pText[i + 1]))) {
            ++i;    // a whole pair: one character beyond the first plane
            continue;
        }
        if (szSpecial == nullptr && (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0xFFFF))
            szSpecial = kReplacement;   // half a pair, or no UTF-16 unit at all
        if (szSpecial == nullptr)
            continue;
        AppendUtf16AsUtf8(pText + nRun, i - nRun, &m_strScratch);
        m_strScratch.append(szSpecial);
        nRun = i + 1;
    }
    AppendUtf16AsUtf8(pText + nRun, nLen - nRun, &m_strScratch);
    Put(m_strScratch.data(), m_strScratch.size());
}

void CTextStreamXMLWriter::StartDocument()
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(!m_bHasUnclosedAttr);
    QEV_ASSERT(!m_bHasUnclosedElemStart);
    if (m_pStream->Open() != 0)
        m_bError = true;
    Put(kDeclaration, sizeof(kDeclaration) - 1);
}

void CTextStreamXMLWriter::EndDocument()
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(!m_bHasUnclosedAttr);
    QEV_ASSERT(!m_bHasUnclosedElemStart);
    if (m_pStream->Flush() != 0)
        m_bError = true;
}

void CTextStreamXMLWriter::StartElement(const wchar_t* szName)
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(szName != WIRP_NULL);
    QEV_ASSERT(!m_bHasUnclosedAttr);
    CloseStartTag();
    Put("<", 1);
    PutName(szName);
    m_bHasUnclosedElemStart = true;
}

void CTextStreamXMLWriter::EndElement(const wchar_t* szName)
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(szName != WIRP_NULL);
    QEV_ASSERT(!m_bHasUnclosedAttr);
    CloseStartTag();
    Put("</", 2);
    PutName(szName);
    Put(">", 1);
}

void CTextStreamXMLWriter::StartAttribute(const wchar_t* szName)
{
    if (m_pStream == nullptr)
        return;
    QEV_ASSERT(szName != WIRP_NULL);
    QEV_ASSERT(!m_bHasUnclosedAttr);
    QEV_ASSERT(m_bHasUnclosedElemStart);
    Put(" ", 1);
    PutName(szName);
    Put("=\"", 2);
    m_bHasUnclosedAttr = true;
}

bool CTextStreamXMLWriter::EndAttribute()
{
    if (m_pStream == nullptr)
        return false;
    QEV_ASSERT(m_bHasUnclosedAttr);
    bool bOk = Put("\"", 1);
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

void CTextStreamXMLWriter::WriteInt(int nValue)
{
    char aDigits[16];
    int n = std::snprintf(aDigits, sizeof(aDigits), "%d", nValue);
    WriteText(aDigits, n);
}

void CTextStreamXMLWriter::WriteDouble(double dValue)
{
    std::string s = FormatDouble("%f", dValue);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    WriteText(s.c_str(), static_cast<int>(s.size()));
}

void CTextStreamXMLWriter::WriteBool(bool bValue)
{
    WriteText(bValue ? "true" : "false", -1);
}
