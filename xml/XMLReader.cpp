/*
 * Turns an XML file into a forward sequence of nodes. Open settles the encoding from the first
 * bytes, checks it against the declaration and returns to the start of the text; each Read then
 * fills m_node, which GetName, GetValue and MoveToNextAttribute look into. ReadChar decodes bytes
 * into UTF-16 units, NextToken groups them, and the node readers build on both, mixing the two
 * freely because read-ahead is kept in one shared place. The stack m_openElements checks nesting
 * and tells Read when the root has closed.
 */
#include "xml/XMLReader.h"

#include <cstring>

#include "QEVTypes.h"
#include "xml/WIRPFileStream.h"
#include "xml/XMLChars.h"

namespace {

// Share mode of the reader's stream: others may not write the file.
const int kShareDenyWrite = 1;

enum CharClass { CC_ORDINARY, CC_BLANK, CC_LINEFEED, CC_SPECIAL };

// Blank, line feed, the characters that end a word, or anything else. "!"
// is ordinary: it is special only right after "<", which the tokenizer
// looks at itself, so a "!" inside a comment or a document type
// declaration is simply part of a word.
CharClass ClassOf(wchar_t c)
{
    // These cases must list the same characters as the switch in NextToken: one missing here would
    // be swallowed into words, one missing there would begin a word of its own.
    switch (c) {
    case L' ':
    case L'\t':
    case L'\r':
        return CC_BLANK;
    case L'\n':
        return CC_LINEFEED;
    case L'/':
    case L'<':
    case L'>':
    case L'&':
    case L'=':
    case L'?':
    case L'\'':
    case L'"':
        return CC_SPECIAL;
    default:
        return CC_ORDINARY;
    }
}

bool EndsWith(const std::wstring& s, const wchar_t* szTail)
{
    size_t n = std::wcslen(szTail);
    return s.size() >= n && s.compare(s.size() - n, n, szTail) == 0;
}

}  // namespace

CXMLReader::CXMLReader()
    : m_nEncoding(ENC_UNKNOWN),
      m_nBomLength(0),
      m_nLine(1),
      m_cPushed(0),
      m_bHasPushed(false),
      m_cPendingLow(0),
      m_bHasPendingLow(false),
      m_bRootStarted(false)
{
}

CXMLReader::~CXMLReader()
{
    Close();
}

void CXMLReader::Close()
{
    if (m_pStream)
        m_pStream->Close();
    m_pStream.reset();
    m_nEncoding = ENC_UNKNOWN;
    m_nBomLength = 0;
    ResetLexer();
    m_node = Node();
    m_openElements.clear();
    m_bRootStarted = false;
}

// Drops what has been read ahead: a pushed-back character or the second half of a surrogate pair.
// A jump in the stream needs this, or the next ReadChar would return a character from the old
// place.
void CXMLReader::ResetLexer()
{
    m_nLine = 1;
    m_bHasPushed = false;
    m_bHasPendingLow = false;
    m_token = Token();
}

// ReadChar can decode only once DetectEncoding has set m_nEncoding, so the declaration check comes
// second. After an error in either, the stream is held until Close or the next Open. A null or
// empty path makes the stream's constructor throw, and the exception passes to the caller.
int CXMLReader::Open(const wchar_t* szPath)
{
    Close();
    m_pStream.reset(new CWIRPFileStream(kShareDenyWrite, szPath));
    if (!m_pStream)
        return XMLREADER_E_NOSTREAM;
    int nCode = m_pStream->Open(1);
    if (nCode == QEV_OK)
        nCode = DetectEncoding();
    if (nCode == QEV_OK)
        nCode = CheckDeclaredEncoding();
    // Goes back to just behind the byte order mark, so that the first Read meets the declaration
    // again and delivers it as a node. ResetLexer then takes back the lines counted meanwhile.
    if (nCode == QEV_OK)
        nCode = m_pStream->Seek(m_nBomLength, 0);
    ResetLexer();
    m_node = Node();
    return nCode;
}

// ---------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------

int CXMLReader::DetectEncoding()
{
    // Without a byte order mark the text must start with "<", whose bytes give the answer: 3C 00
    // is little-endian UTF-16, 00 3C big-endian, and 3C before anything else UTF-8. These cases
    // rewind, because the bytes belong to the document; after a mark the stream stays just behind
    // it. An empty file gives -1 and ends in the default case, an error.
    if (!m_pStream || !m_pStream->IsOpen())
        return XMLREADER_E_NOTOPEN;
    int b0 = -1;
    int b1 = -1;
    int b2 = -1;
    int nCode = m_pStream->ReadByte(&b0);
    if (nCode != QEV_OK)
        return nCode;
    switch (b0) {
    case 0xFE:
        if ((nCode = m_pStream->ReadByte(&b1)) != QEV_OK)
            return nCode;
        if (b1 != 0xFF)
            return XMLREADER_E_ENCODING;
        m_nEncoding = ENC_UTF16BE_BOM;
        m_nBomLength = 2;
        return QEV_OK;
    case 0xFF:
        if ((nCode = m_pStream->ReadByte(&b1)) != QEV_OK)
            return nCode;
        if (b1 != 0xFE)
            return XMLREADER_E_ENCODING;
        m_nEncoding = ENC_UTF16LE_BOM;
        m_nBomLength = 2;
        return QEV_OK;
    case 0xEF:
        if ((nCode = m_pStream->ReadByte(&b1)) != QEV_OK ||
            (nCode = m_pStream->ReadByte(&b2)) != QEV_OK)
            return nCode;
        if (b1 != 0xBB || b2 != 0xBF)
            return XMLREADER_E_ENCODING;
        m_nEncoding = ENC_UTF8_BOM;
        m_nBomLength = 3;
        return QEV_OK;
    case 0x00:
        if ((nCode = m_pStream->ReadByte(&b1)) != QEV_OK ||
            (nCode = m_pStream->Rewind()) != QEV_OK)
            return nCode;
        if (b1 != 0x3C)
            return XMLREADER_E_ENCODING;
        m_nEncoding = ENC_UTF16BE;
        return QEV_OK;
    case 0x3C:
        if ((nCode = m_pStream->ReadByte(&b1)) != QEV_OK ||
            (nCode = m_pStream->Rewind()) != QEV_OK)
            return nCode;
        // "<" and anything but a zero byte is 8-bit text; whether it begins
        // with the declaration is for the declaration check to say.
        m_nEncoding = b1 == 0x00 ? ENC_UTF16LE : ENC_UTF8;
        return QEV_OK;
    default:
        return XMLREADER_E_ENCODING;
    }
}

// The document must begin with "<?"; an "encoding" it declares must name the
// detected encoding exactly.
int CXMLReader::CheckDeclaredEncoding()
{
    // Tokens are read up to the first ">" or an "encoding" word; with no such word the detected
    // encoding stands. The value is compared letter for letter, so "utf-8" is refused, and a file
    // that starts with FF FE but declares "UTF-8" gives XMLREADER_E_ENCODINGMISMATCH.
    Token token;
    int nCode = NextToken(&token);
    if (nCode != QEV_OK)
        return nCode;
    if (token.nType != TOK_PIOPEN)
        return XMLREADER_E_DECLARATION;
    for (;;) {
        if ((nCode = NextToken(&token)) != QEV_OK)
            return nCode;
        if (token.nType == TOK_TAGCLOSE)
            return QEV_OK;
        if (token.nType != TOK_WORD || token.strText != L"encoding")
            continue;
        if ((nCode = NextNonBlankToken(&token)) != QEV_OK)
            return nCode;
        if (token.nType != TOK_EQUALS)
            return XMLREADER_E_DECLARATION;
        std::wstring strValue;
        if ((nCode = ReadQuotedWord(XMLREADER_E_DECLARATION, &strValue)) != QEV_OK)
            return nCode;
        bool bUtf8 = m_nEncoding == ENC_UTF8_BOM || m_nEncoding == ENC_UTF8;
        return strValue == (bUtf8 ? L"UTF-8" : L"UTF-16") ? QEV_OK
                                                           : XMLREADER_E_ENCODINGMISMATCH;
    }
}

// ---------------------------------------------------------------------------
// Characters and tokens
// ---------------------------------------------------------------------------

int CXMLReader::ReadUtf8(wchar_t* pChar)
{
    int b = -1;
    int nCode = m_pStream->ReadByte(&b);
    if (nCode != QEV_OK)
        return nCode;
    // The end of the data is an error at this level, and the reading loops further up rely on it
    // to stop.
    if (b < 0)
        return XMLREADER_E_BADCHAR;    // the data ended
    if (b < 0x80) {
        if (!IsXmlChar(static_cast<uint32_t>(b)))
            return XMLREADER_E_BADCHAR;     // a control character
        *pChar = static_cast<wchar_t>(b);
        return QEV_OK;
    }
    int nMore;
    uint32_t nValue;
    if (b >= 0xC0 && b <= 0xDF) {
        nMore = 1;
        nValue = static_cast<uint32_t>(b & 0x1F);
    } else if (b >= 0xE0 && b <= 0xEF) {
        nMore = 2;
        nValue = static_cast<uint32_t>(b & 0x0F);
    } else if (b >= 0xF0 && b <= 0xF4) {
        nMore = 3;
        nValue = static_cast<uint32_t>(b & 0x07);
    } else {
        return XMLREADER_E_BADCHAR;
    }
    // Each further byte adds six bits. For E2 82 AC the first byte leaves 2, the next makes it
    // 0x82 and the last 0x20AC, the euro sign.
    for (int i = 0; i < nMore; ++i) {
        if ((nCode = m_pStream->ReadByte(&b)) != QEV_OK)
            return nCode;
        if (b < 0x80 || b > 0xBF)
            return XMLREADER_E_BADCHAR;
        nValue = (nValue << 6) | static_cast<uint32_t>(b & 0x3F);
    }
    if (nMore < 3) {
        // An encoded surrogate, U+FFFE and U+FFFF are no characters of XML.
        if (!IsXmlChar(nValue))
            return XMLREADER_E_BADCHAR;
        *pChar = static_cast<wchar_t>(nValue);
        return QEV_OK;
    }
    // Four bytes: a code point beyond the first plane, as a surrogate pair.
    if (nValue < 0x10000 || nValue > 0x10FFFF)
        return XMLREADER_E_BADCHAR;
    // For U+1D400 (F0 9D 90 80) this leaves 0xD400. Its upper ten bits give 0xD835, returned now,
    // and its lower ten give 0xDC00, kept for ReadChar to hand out next. Pairs are used even where
    // wchar_t could hold the whole code point.
    nValue -= 0x10000;
    *pChar = static_cast<wchar_t>(0xD800 + (nValue >> 10));
    m_cPendingLow = static_cast<wchar_t>(0xDC00 + (nValue & 0x3FF));
    m_bHasPendingLow = true;
    return QEV_OK;
}

int CXMLReader::ReadChar(wchar_t* pChar)
{
    // The pushed character comes before a pending low surrogate, since it was read earlier: after
    // "<" and U+1D400 the high half is pushed back while the low half waits. It also bypasses the
    // line count, so a line feed that ended a word is not counted twice.
    if (m_bHasPushed) {
        m_bHasPushed = false;
        *pChar = m_cPushed;
        return QEV_OK;
    }
    if (!m_pStream || !m_pStream->IsOpen())
        return XMLREADER_E_NOTOPEN;
    int nCode = QEV_OK;
    if (m_bHasPendingLow) {
        m_bHasPendingLow = false;
        *pChar = m_cPendingLow;
    } else if (m_nEncoding == ENC_UTF8 || m_nEncoding == ENC_UTF8_BOM) {
        nCode = ReadUtf8(pChar);
    } else if (m_nEncoding >= ENC_UTF16BE_BOM && m_nEncoding <= ENC_UTF16BE) {
        // The range test needs the UTF-16 enumerators to stay together in the header, from
        // ENC_UTF16BE_BOM to ENC_UTF16BE. A surrogate pair arrives here as two separate units, one
        // per call.
        int b0 = -1;
        int b1 = -1;
        if ((nCode = m_pStream->ReadByte(&b0)) != QEV_OK ||
            (nCode = m_pStream->ReadByte(&b1)) != QEV_OK)
            return nCode;
        // The data ended (a lone last byte included): nothing more to read.
        if (b0 < 0 || b1 < 0)
            return XMLREADER_E_BADCHAR;
        bool bBigEndian = m_nEncoding == ENC_UTF16BE_BOM || m_nEncoding == ENC_UTF16BE;
        *pChar = static_cast<wchar_t>(bBigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    } else {
        return XMLREADER_E_UNDECODABLE;
    }
    if (nCode == QEV_OK && *pChar == L'\n')
        ++m_nLine;
    return nCode;
}

// There is a single slot, so a second push before the next ReadChar would overwrite the first.
// NextToken keeps to this by reading before it pushes.
void CXMLReader::PushBackChar(wchar_t c)
{
    m_cPushed = c;
    m_bHasPushed = true;
}

// Only words, blanks and line feeds carry text; the other types stand for fixed characters, which
// AppendTokenText can put back. A word is complete only when the character after it has been read,
// so data that ends inside a word gives an error instead of the word.
int CXMLReader::NextToken(Token* pToken)
{
    pToken->strText.clear();
    wchar_t c = 0;
    int nCode = ReadChar(&c);
    if (nCode != QEV_OK)
        return nCode;
    switch (c) {
    case L' ':
    case L'\t':
    case L'\r':
        pToken->nType = TOK_BLANK;
        pToken->strText.push_back(c);
        return QEV_OK;
    case L'\n':
        pToken->nType = TOK_LINEFEED;
        pToken->strText.push_back(c);
        return QEV_OK;
    case L'/': pToken->nType = TOK_SLASH; return QEV_OK;
    case L'>': pToken->nType = TOK_TAGCLOSE; return QEV_OK;
    case L'&': pToken->nType = TOK_AMP; return QEV_OK;
    case L'=': pToken->nType = TOK_EQUALS; return QEV_OK;
    case L'?': pToken->nType = TOK_QUESTION; return QEV_OK;
    case L'\'': pToken->nType = TOK_APOS; return QEV_OK;
    case L'"': pToken->nType = TOK_QUOTE; return QEV_OK;
    case L'<': {
        wchar_t d = 0;
        // Up to three characters after "<" tell the kinds of markup apart. The "a" of "<a" and the
        // "D" of "<!DOCTYPE" are pushed back to begin the next word.
        if ((nCode = ReadChar(&d)) != QEV_OK)
            return nCode;
        if (d == L'/') {
            pToken->nType = TOK_ENDTAGOPEN;
        } else if (d == L'?') {
            pToken->nType = TOK_PIOPEN;
        } else if (d == L'!') {
            wchar_t e = 0;
            if ((nCode = ReadChar(&e)) != QEV_OK)
                return nCode;
            if (e == L'-') {
                // The second hyphen of "<!--" is taken as it comes.
                if ((nCode = ReadChar(&e)) != QEV_OK)
                    return nCode;
                pToken->nType = TOK_COMMENT;
            } else {
                PushBackChar(e);
                pToken->nType = TOK_BANG;
            }
        } else {
            PushBackChar(d);
            pToken->nType = TOK_TAGOPEN;
        }
        return QEV_OK;
    }
    default:
        break;
    }
    // A word: ordinary characters up to the next blank, line feed or special
    // character, which is read again by the next token.
    pToken->nType = TOK_WORD;
    pToken->strText.push_back(c);
    for (;;) {
        if ((nCode = ReadChar(&c)) != QEV_OK)
            return nCode;
        if (ClassOf(c) != CC_ORDINARY) {
            PushBackChar(c);
            return QEV_OK;
        }
        pToken->strText.push_back(c);
    }
}

int CXMLReader::NextNonBlankToken(Token* pToken)
{
    for (;;) {
        int nCode = NextToken(pToken);
        if (nCode != QEV_OK || (pToken->nType != TOK_BLANK && pToken->nType != TOK_LINEFEED))
            return nCode;
    }
}

// After "&": one of the five entities or a character reference (&#9;,
// &#x1D400;) and its ";", appended as its character. Anything else is
// refused, so that no text is silently changed.
int CXMLReader::DecodeEntity(std::wstring* pOut)
{
    static const struct {
        const wchar_t* szName;
        wchar_t c;
    } kEntities[] = {
        {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"amp", L'&'}, {L"apos", L'\''},
    };
    // Long enough for "#x10FFFF" with leading zeros to spare.
    const size_t kMaxName = 12;
    std::wstring strName;
    for (;;) {
        wchar_t c = 0;
        int nCode = ReadChar(&c);
        if (nCode != QEV_OK)
            return nCode;
        if (c == L';')
            break;
        strName.push_back(c);
        // The limit stops a bare "&" from running through the document in search of a ";": the
        // thirteenth character of a name is refused.
        if (strName.size() > kMaxName)
            return XMLREADER_E_ATTRIBUTE;
    }
    if (!strName.empty() && strName[0] == L'#')
        return DecodeCharReference(strName, pOut);
    for (const auto& entity : kEntities) {
        if (strName == entity.szName) {
            pOut->push_back(entity.c);
            return QEV_OK;
        }
    }
    return XMLREADER_E_ATTRIBUTE;
}

// "#" and decimal digits, or "#x" and hexadecimal ones, naming a character
// that XML allows; one beyond the first plane becomes a surrogate pair.
int CXMLReader::DecodeCharReference(const std::wstring& strName, std::wstring* pOut)
{
    // Only a small "x" marks hexadecimal, so "#X41" fails at the "X", which is no decimal digit. A
    // name without digits, "#" or "#x", is refused by the length test.
    const bool bHex = strName.size() > 1 && strName[1] == L'x';
    const size_t nStart = bHex ? 2 : 1;
    if (strName.size() <= nStart)
        return XMLREADER_E_ATTRIBUTE;
    uint32_t nValue = 0;
    for (size_t i = nStart; i < strName.size(); ++i) {
        const wchar_t c = strName[i];
        uint32_t nDigit;
        if (c >= L'0' && c <= L'9')
            nDigit = static_cast<uint32_t>(c - L'0');
        else if (bHex && c >= L'a' && c <= L'f')
            nDigit = static_cast<uint32_t>(c - L'a' + 10);
        else if (bHex && c >= L'A' && c <= L'F')
            nDigit = static_cast<uint32_t>(c - L'A' + 10);
        else
            return XMLREADER_E_ATTRIBUTE;
        // Because of the check after each digit, the value is at most 0x10FFFF before the next
        // multiplication and cannot overflow 32 bits. "#x1D400" ends as 0x1D400 and goes out as
        // 0xD835 0xDC00.
        nValue = nValue * (bHex ? 16 : 10) + nDigit;
        if (nValue > 0x10FFFF)
            return XMLREADER_E_ATTRIBUTE;
    }
    if (!IsXmlChar(nValue))
        return XMLREADER_E_ATTRIBUTE;
    if (nValue < 0x10000) {
        pOut->push_back(static_cast<wchar_t>(nValue));
    } else {
        nValue -= 0x10000;
        pOut->push_back(static_cast<wchar_t>(0xD800 + (nValue >> 10)));
        pOut->push_back(static_cast<wchar_t>(0xDC00 + (nValue & 0x3FF)));
    }
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------

int CXMLReader::Read()
{
    // The cursor leaves the attributes on each call, even one that fails. Blanks and line feeds
    // before a node are dropped, so blank text between tags gives no node, and " x " arrives as "x
    // ".
    m_node.nCursor = -1;
    if (m_bRootStarted && m_openElements.empty())
        return XMLREADER_E_ROOTCLOSED;
    int nCode = NextNonBlankToken(&m_token);
    if (nCode != QEV_OK)
        return nCode;
    // The attribute strings of the former node stay in place to be reused; nAttributes alone tells
    // how many are valid.
    m_node.nAttributes = 0;
    m_node.strLocalName.clear();
    m_node.strPrefix.clear();
    m_node.strValue.clear();
    m_node.bHasValue = false;
    switch (m_token.nType) {
    case TOK_TAGOPEN: nCode = ReadStartTag(); break;
    case TOK_COMMENT: nCode = ReadComment(); break;
    case TOK_BANG: nCode = ReadBang(); break;
    case TOK_ENDTAGOPEN: nCode = ReadEndTag(); break;
    case TOK_PIOPEN: nCode = ReadDeclaration(); break;
    default: {
        Token first = m_token;
        nCode = ReadText(first);
        break;
    }
    }
    // The call that reads the root's end tag, or a root that is an empty tag, already returns
    // XMLREADER_E_ROOTCLOSED, with the node filled in; the code marks the normal end of a
    // document. Later calls return it without reading, so whatever follows the root stays unread.
    if (nCode == QEV_OK && m_bRootStarted && m_openElements.empty())
        return XMLREADER_E_ROOTCLOSED;
    return nCode;
}

// The pointer leads into m_node, as does that of GetValue, so neither may be kept across the next
// Read or Close. An attribute's name comes whole, prefix included, an element's without its
// prefix.
const wchar_t* CXMLReader::GetName() const
{
    if (m_node.nCursor >= 0)
        return m_node.attributes[static_cast<size_t>(m_node.nCursor)].first.c_str();
    return m_node.strLocalName.c_str();
}

const wchar_t* CXMLReader::GetValue() const
{
    if (m_node.nCursor >= 0)
        return m_node.attributes[static_cast<size_t>(m_node.nCursor)].second.c_str();
    // Null marks a node without a value, such as a tag; an empty comment gives an empty string.
    return m_node.bHasValue ? m_node.strValue.c_str() : nullptr;
}

// The cursor starts at -1, before the first attribute, and stays on the last one when there are no
// more.
bool CXMLReader::MoveToNextAttribute()
{
    if (m_node.nCursor + 1 >= m_node.nAttributes)
        return false;
    ++m_node.nCursor;
    return true;
}

// Splits at the first colon: "svg:rect" becomes prefix "svg" and local name "rect". Without a
// colon the prefix is not touched, so it has to be empty beforehand, which Read sees to.
void CXMLReader::SetName(const std::wstring& strName)
{
    size_t nColon = strName.find(L':');
    if (nColon == std::wstring::npos) {
        m_node.strLocalName = strName;
        return;
    }
    m_node.strPrefix.assign(strName, 0, nColon);
    m_node.strLocalName.assign(strName, nColon + 1, std::wstring::npos);
}

int CXMLReader::ReadStartTag()
{
    m_bRootStarted = true;
    m_node.nType = NODE_STARTTAG;
    int nCode = NextToken(&m_token);
    if (nCode != QEV_OK)
        return nCode;
    if (m_token.nType != TOK_WORD || m_token.strText.empty())
        return XMLREADER_E_NONAME;
    SetName(m_token.strText);
    if ((nCode = NextNonBlankToken(&m_token)) != QEV_OK)
        return nCode;
    while (m_token.nType == TOK_WORD) {
        if (m_node.nAttributes == static_cast<int>(m_node.attributes.size()))
            m_node.attributes.emplace_back();
        auto& attribute = m_node.attributes[static_cast<size_t>(m_node.nAttributes)];
        attribute.first.swap(m_token.strText);
        if ((nCode = NextNonBlankToken(&m_token)) != QEV_OK)
            return nCode;
        if (m_token.nType != TOK_EQUALS)
            return XMLREADER_E_ATTRIBUTE;
        if ((nCode = NextNonBlankToken(&m_token)) != QEV_OK)
            return nCode;
        if (m_token.nType != TOK_APOS && m_token.nType != TOK_QUOTE)
            return XMLREADER_E_ATTRIBUTE;
        attribute.second.clear();
        if ((nCode = ReadAttributeValue(m_token.nType, &attribute.second)) != QEV_OK)
            return nCode;
        // Counted only when name and value are complete, so an attribute that fails part way stays
        // out of reach of MoveToNextAttribute.
        ++m_node.nAttributes;
        if ((nCode = NextNonBlankToken(&m_token)) != QEV_OK)
            return nCode;
        if (m_token.nType != TOK_WORD && m_token.nType != TOK_SLASH &&
            m_token.nType != TOK_TAGCLOSE)
            return XMLREADER_E_ATTRIBUTE;
    }
    if (m_token.nType == TOK_TAGCLOSE) {
        // Only a tag left open goes on the stack; an empty one such as "<br/>" has no end tag to
        // take it off again.
        m_openElements.push_back(m_node.strLocalName);
        return QEV_OK;
    }
    if (m_token.nType == TOK_SLASH) {
        if ((nCode = NextToken(&m_token)) != QEV_OK)
            return nCode;
        if (m_token.nType == TOK_TAGCLOSE) {
            m_node.nType = NODE_EMPTYTAG;
            return QEV_OK;
        }
    }
    return XMLREADER_E_UNCLOSEDTAG;
}

// Works on characters, not tokens, so blanks, "<", ">" and the other kind of quote go into the
// value unchanged. A quote written as "&quot;" comes in through DecodeEntity and so does not end
// the value.
int CXMLReader::ReadAttributeValue(int nQuote, std::wstring* pValue)
{
    const wchar_t cQuote = nQuote == TOK_APOS ? L'\'' : L'"';
    for (;;) {
        wchar_t c = 0;
        int nCode = ReadChar(&c);
        if (nCode != QEV_OK)
            return nCode;
        if (c == cQuote)
            return QEV_OK;
        if (c == L'&') {
            if ((nCode = DecodeEntity(pValue)) != QEV_OK)
                return nCode;
            continue;
        }
        pValue->push_back(c);
    }
}

int CXMLReader::ReadEndTag()
{
    m_node.nType = NODE_ENDTAG;
    int nCode = NextToken(&m_token);
    if (nCode != QEV_OK)
        return nCode;
    if (m_token.nType != TOK_WORD || m_token.strText.empty())
        return XMLREADER_E_NONAME;
    SetName(m_token.strText);
    // Comparing with the top of the stack enforces nesting: in "<a><b></a>" the top is "b" when
    // "a" is to be closed, so the tag is refused. The names compared are local names, as
    // ReadStartTag pushed them.
    if (m_openElements.empty() || m_openElements.back() != m_node.strLocalName)
        return XMLREADER_E_ENDTAG;
    m_openElements.pop_back();
    if ((nCode = NextNonBlankToken(&m_token)) != QEV_OK)
        return nCode;
    return m_token.nType == TOK_TAGCLOSE ? QEV_OK : XMLREADER_E_UNCLOSEDTAG;
}

// A quote, one word and the same quote; nErrorCode for anything else.
int CXMLReader::ReadQuotedWord(int nErrorCode, std::wstring* pValue)
{
    Token token;
    int nCode = NextNonBlankToken(&token);
    if (nCode != QEV_OK)
        return nCode;
    if (token.nType != TOK_APOS && token.nType != TOK_QUOTE)
        return nErrorCode;
    const int nQuote = token.nType;
    if ((nCode = NextToken(&token)) != QEV_OK)
        return nCode;
    // The value must be a single token: "1.0" and "UTF-8" pass, while an empty value or one that
    // starts with a blank gives nErrorCode.
    if (token.nType != TOK_WORD)
        return nErrorCode;
    *pValue = token.strText;
    if ((nCode = NextToken(&token)) != QEV_OK)
        return nCode;
    return token.nType == nQuote ? QEV_OK : nErrorCode;
}

// <?xml version="..."?> or <?xml version="..." encoding="..."?>; the values
// are not kept.
int CXMLReader::ReadDeclaration()
{
    m_node.nType = NODE_DECLARATION;
    std::wstring strValue;
    int nCode = NextToken(&m_token);
    if (nCode != QEV_OK)
        return nCode;
    if (m_token.nType != TOK_WORD || m_token.strText != L"xml")
        return XMLREADER_E_DECLARATION;
    bool bEncodingDone = false;
    bool bVersionDone = false;
    for (;;) {
        if ((nCode = NextNonBlankToken(&m_token)) != QEV_OK)
            return nCode;
        if (m_token.nType == TOK_QUESTION) {
            if (!bVersionDone)
                return XMLREADER_E_DECLARATION;
            if ((nCode = NextToken(&m_token)) != QEV_OK)
                return nCode;
            return m_token.nType == TOK_TAGCLOSE ? QEV_OK : XMLREADER_E_DECLARATION;
        }
        // "version" first, then at most an "encoding".
        const wchar_t* szExpected = !bVersionDone ? L"version" : L"encoding";
        // The two flags allow one order only. Once both are set, no further name is accepted and
        // only "?>" can follow.
        if (m_token.nType != TOK_WORD || m_token.strText != szExpected || bEncodingDone)
            return XMLREADER_E_DECLARATION;
        if ((nCode = NextNonBlankToken(&m_token)) != QEV_OK)
            return nCode;
        if (m_token.nType != TOK_EQUALS)
            return XMLREADER_E_DECLARATION;
        if ((nCode = ReadQuotedWord(XMLREADER_E_DECLARATION, &strValue)) != QEV_OK)
            return nCode;
        if (!bVersionDone)
            bVersionDone = true;
        else
            bEncodingDone = true;
    }
}

// The characters a token stands for, as they appeared in the document (a
// blank or line feed keeps its own character).
void CXMLReader::AppendTokenText(const Token& token, std::wstring* pOut)
{
    // A token type without text of its own needs a case here, or it would vanish from the comments
    // and CDATA sections that contain it.
    switch (token.nType) {
    case TOK_TAGOPEN: pOut->push_back(L'<'); break;
    case TOK_TAGCLOSE: pOut->push_back(L'>'); break;
    case TOK_APOS: pOut->push_back(L'\''); break;
    case TOK_QUOTE: pOut->push_back(L'"'); break;
    case TOK_AMP: pOut->push_back(L'&'); break;
    case TOK_EQUALS: pOut->push_back(L'='); break;
    case TOK_QUESTION: pOut->push_back(L'?'); break;
    case TOK_SLASH: pOut->push_back(L'/'); break;
    case TOK_COMMENT: pOut->append(L"<!--"); break;
    case TOK_BANG: pOut->append(L"<!"); break;
    case TOK_ENDTAGOPEN: pOut->append(L"</"); break;
    case TOK_PIOPEN: pOut->append(L"<?"); break;
    default: pOut->append(token.strText); break;   // words, blanks, line feeds
    }
}

// "<!--" ... "-->": the tokens up to the first ">"; the last must be a word
// ending in "--", which is not part of the comment.
int CXMLReader::ReadComment()
{
    m_node.nType = NODE_COMMENT;
    m_node.bHasValue = true;
    bool bLastIsWord = false;
    for (;;) {
        int nCode = NextToken(&m_token);
        if (nCode != QEV_OK)
            return nCode;
        if (m_token.nType == TOK_TAGCLOSE)
            break;
        bLastIsWord = m_token.nType == TOK_WORD;
        AppendTokenText(m_token, &m_node.strValue);
    }
    if (!bLastIsWord || !EndsWith(m_node.strValue, L"--"))
        return XMLREADER_E_UNTERMINATED;
    // For "<!-- a -->" the tokens add up to " a --", and cutting two characters leaves " a ".
    m_node.strValue.resize(m_node.strValue.size() - 2);
    return QEV_OK;
}

// "<!" followed by a CDATA section ("<![CDATA[" ... "]]>") or by any other
// construct (a document type declaration, say), which is skipped up to its
// first ">".
int CXMLReader::ReadBang()
{
    int nCode = NextNonBlankToken(&m_token);
    if (nCode != QEV_OK)
        return nCode;
    if (m_token.nType != TOK_WORD)
        return XMLREADER_E_UNCLOSEDTAG;
    static const wchar_t kCData[] = L"[CDATA[";
    const size_t nPrefix = sizeof(kCData) / sizeof(kCData[0]) - 1;
    if (m_token.strText.compare(0, nPrefix, kCData) != 0) {
        m_node.nType = NODE_IGNORED;
        do {
            if ((nCode = NextToken(&m_token)) != QEV_OK)
                return nCode;
        } while (m_token.nType != TOK_TAGCLOSE);
        return QEV_OK;
    }
    m_node.nType = NODE_CDATA;
    m_node.bHasValue = true;
    // The rest of the first word is the section's first token.
    m_node.strValue.assign(m_token.strText, nPrefix, std::wstring::npos);
    // In "<![CDATA[a]]>" the whole section sits in the first word, so "a]]" is left here and the
    // loop stops at its first token. Entities are not decoded: AppendTokenText puts an "&" back as
    // it was.
    bool bAny = !m_node.strValue.empty();
    bool bLastIsWord = bAny;
    for (;;) {
        if ((nCode = NextToken(&m_token)) != QEV_OK)
            return nCode;
        if (m_token.nType == TOK_TAGCLOSE)
            break;
        bAny = true;
        bLastIsWord = m_token.nType == TOK_WORD;
        AppendTokenText(m_token, &m_node.strValue);
    }
    if (!bAny || !bLastIsWord)
        return XMLREADER_E_EMPTYCDATA;
    if (!EndsWith(m_node.strValue, L"]]"))
        return XMLREADER_E_UNTERMINATED;
    m_node.strValue.resize(m_node.strValue.size() - 2);
    return QEV_OK;
}

// Text up to the next "<", entities decoded from the first character on.
int CXMLReader::ReadText(const Token& first)
{
    m_node.nType = NODE_TEXT;
    m_node.bHasValue = true;
    int nCode = QEV_OK;
    if (first.nType == TOK_AMP)
        nCode = DecodeEntity(&m_node.strValue);
    else if (first.nType != TOK_TAGCLOSE)   // a stray ">" contributes nothing
        AppendTokenText(first, &m_node.strValue);
    if (nCode != QEV_OK)
        return nCode;
    // From here on the text is read by characters. The one that ended a first word was pushed back
    // and comes first, so nothing is lost: "1 &lt; 2" followed by a tag gives "1 < 2".
    for (;;) {
        wchar_t c = 0;
        if ((nCode = ReadChar(&c)) != QEV_OK)
            return nCode;
        // This "<" is left for the next Read, which makes markup of it. One written as "&lt;" is
        // appended by DecodeEntity and does not end the text.
        if (c == L'<') {
            PushBackChar(c);
            return QEV_OK;
        }
        if (c == L'&') {
            if ((nCode = DecodeEntity(&m_node.strValue)) != QEV_OK)
                return nCode;
            continue;
        }
        m_node.strValue.push_back(c);
    }
}
