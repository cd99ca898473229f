// A small pull parser for the XML this library writes itself (the page swap
// files). The caller opens a file and calls Read repeatedly; each successful
// Read makes one node current (a start tag with its attributes, an end tag,
// text, a comment, a CDATA section, the XML declaration), which the caller
// inspects before the next Read. No tree is built: the reader keeps only the
// current node and the stack of open element names.
//
//     <?xml version="1.0" encoding="UTF-8"?><Page No="1"><Drect/>x&lt;y</Page>
//
//     Read -> declaration, Read -> start tag "Page" (attribute No = "1"),
//     Read -> empty-element tag "Drect", Read -> text "x<y",
//     Read -> end tag "Page" with code 30: the document element is closed.
//
// The encoding is detected from the first bytes (a byte-order mark, or the
// pattern of "<?" or "<" in UTF-16), and a declared encoding must match it:
// "UTF-8" for UTF-8, "UTF-16" for UTF-16, spelt exactly so. UTF-8 sequences
// of up to four bytes are read; a four-byte sequence becomes a surrogate
// pair, as the library's wide strings hold UTF-16.
//
// A character that XML 1.0 does not allow (a control character other than
// tab, line feed and carriage return; U+FFFE, U+FFFF; an encoded surrogate)
// is refused with 19 in UTF-8 documents.
//
// Entities: only &lt; &gt; &quot; &amp; &apos;, and character references
// (&#9;, &#x1D400;) to characters XML allows; any other reference is an
// error (24). Tag names are taken as they come, split at their first ":"
// into prefix and local name; they are not validated.
#ifndef KOB_XML_XMLREADER_H
#define KOB_XML_XMLREADER_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CWIRPFileStream;

// The reader's result codes; the stream's codes pass through unchanged.
constexpr int XMLREADER_E_ENCODING = 9;           // no encoding recognised from the first bytes
constexpr int XMLREADER_E_NOTOPEN = 10;           // the stream is not open
constexpr int XMLREADER_E_DECLARATION = 12;       // malformed declaration or processing instruction
constexpr int XMLREADER_E_UNDECODABLE = 14;       // the detected encoding cannot be decoded
constexpr int XMLREADER_E_ENCODINGMISMATCH = 15;  // the declared encoding does not fit the detected one
constexpr int XMLREADER_E_BADCHAR = 19;           // invalid byte sequence, or the data ended
constexpr int XMLREADER_E_UNTERMINATED = 20;      // a comment or CDATA section not properly ended
constexpr int XMLREADER_E_ENDTAG = 21;            // an end tag that closes no open element
constexpr int XMLREADER_E_NONAME = 22;            // a tag without a name
constexpr int XMLREADER_E_UNCLOSEDTAG = 23;       // a tag not closed by ">" (or "/>")
constexpr int XMLREADER_E_ATTRIBUTE = 24;         // a malformed attribute or an unknown entity
constexpr int XMLREADER_E_NOSTREAM = 25;          // Open without a stream
constexpr int XMLREADER_E_EMPTYCDATA = 29;        // a CDATA section without content
constexpr int XMLREADER_E_ROOTCLOSED = 30;        // the document element has been closed

class CXMLReader {
public:
    enum NodeType {
        NODE_IGNORED = 0,       // a "<!" construct such as a document type declaration
        NODE_CDATA = 1,
        NODE_STARTTAG = 2,
        NODE_ENDTAG = 3,
        NODE_EMPTYTAG = 4,      // "<name/>"
        NODE_TEXT = 5,
        NODE_DECLARATION = 6,
        NODE_COMMENT = 7,
    };
    // Encodings as detected.
    enum Encoding {
        ENC_UTF8_BOM = 0,
        ENC_UTF16BE_BOM = 1,
        ENC_UTF16LE_BOM = 2,
        ENC_UTF16LE = 3,
        ENC_UTF16BE = 4,
        ENC_UTF8 = 5,
        ENC_UNKNOWN = 6,
    };

    CXMLReader();
    ~CXMLReader();
    CXMLReader(const CXMLReader&) = delete;
    CXMLReader& operator=(const CXMLReader&) = delete;

    // Opens the file for reading (others may not write it), detects and
    // checks its encoding and leaves the reader before the declaration.
    // Throws std::runtime_error "CWIRPFileStream -- Cannot open file!" for an
    // empty path; 6006 when the file cannot be opened.
    int Open(const wchar_t* szPath);
    // Closes the file and forgets the document.
    void Close();

    // Makes the next node current; 0 on success. Once the document element
    // is closed every Read returns 30 (the one that reads its end tag too).
    int Read();

    int GetNodeType() const { return m_node.nType; }
    // The selected attribute's name, else the node's local name.
    const wchar_t* GetName() const;
    // The selected attribute's value (never null: an empty value is ""),
    // else the node's value: the text of a text node, the content of a
    // comment or CDATA section, null for the other nodes.
    const wchar_t* GetValue() const;
    const wchar_t* GetPrefix() const { return m_node.strPrefix.c_str(); }
    bool HasAttributes() const { return m_node.nAttributes > 0; }
    int GetAttributeCount() const { return m_node.nAttributes; }
    // Selects the node's next attribute (the first on the first call); false
    // when there is none. Read clears the selection.
    bool MoveToNextAttribute();
    int GetEncoding() const { return m_nEncoding; }
    // Line feeds read so far, plus one.
    int GetLine() const { return m_nLine; }

private:
    enum TokenType {
        TOK_TAGOPEN = 0,        // "<" before a name
        TOK_TAGCLOSE = 1,       // ">"
        TOK_APOS = 2,
        TOK_QUOTE = 3,
        TOK_AMP = 4,
        TOK_EQUALS = 5,
        TOK_QUESTION = 6,
        TOK_SLASH = 8,
        TOK_COMMENT = 10,       // "<!--"
        TOK_BANG = 11,          // "<!" and anything else
        TOK_ENDTAGOPEN = 12,    // "</"
        TOK_PIOPEN = 13,        // "<?"
        TOK_BLANK = 14,
        TOK_LINEFEED = 15,
        TOK_WORD = 16,
    };
    struct Token {
        int nType = TOK_WORD;
        std::wstring strText;   // a word's text; a blank's or line feed's character
    };
    struct Node {
        int nType = NODE_IGNORED;
        std::wstring strLocalName;
        std::wstring strPrefix;
        std::wstring strValue;
        bool bHasValue = false;
        // The first nAttributes entries; the strings of the others are kept
        // for reuse, so that reading an element allocates nothing.
        std::vector<std::pair<std::wstring, std::wstring> > attributes;
        int nAttributes = 0;
        int nCursor = -1;       // the selected attribute, -1 for none
    };

    int DetectEncoding();
    int CheckDeclaredEncoding();
    void ResetLexer();

    // One UTF-16 unit from the stream (or the pushed-back one).
    int ReadChar(wchar_t* pChar);
    int ReadUtf8(wchar_t* pChar);
    void PushBackChar(wchar_t c);
    int NextToken(Token* pToken);
    // The next token that is not a blank or a line feed.
    int NextNonBlankToken(Token* pToken);
    int DecodeEntity(std::wstring* pOut);
    int DecodeCharReference(const std::wstring& strName, std::wstring* pOut);

    int ReadStartTag();
    int ReadEndTag();
    int ReadDeclaration();
    int ReadComment();
    int ReadBang();
    int ReadText(const Token& first);
    static void AppendTokenText(const Token& token, std::wstring* pOut);
    int ReadQuotedWord(int nErrorCode, std::wstring* pValue);
    int ReadAttributeValue(int nQuote, std::wstring* pValue);
    void SetName(const std::wstring& strName);

    std::unique_ptr<CWIRPFileStream> m_pStream;
    int m_nEncoding;
    int m_nBomLength;
    int m_nLine;
    wchar_t m_cPushed;
    bool m_bHasPushed;
    wchar_t m_cPendingLow;      // the low half of a pair from a four-byte sequence
    bool m_bHasPendingLow;
    Token m_token;
    Node m_node;
    std::vector<std::wstring> m_openElements;   // innermost last
    bool m_bRootStarted;
};

#endif
