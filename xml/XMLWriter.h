// A streaming XML writer: markup goes out the moment it is asked for, with
// no tree in memory. The page exports and the page swap files are written
// with it.
//
// Output rules, which every file written here follows:
//   - UTF-8 without a byte-order mark, starting with the XML declaration
//     <?xml version="1.0" encoding="UTF-8"?>;
//   - no indentation and no line breaks;
//   - no empty-element tags: an element without content is its start tag
//     followed directly by its end tag, <Leaf Label="Char"></Leaf>;
//   - & < > ' and " are written as &amp; &lt; &gt; &apos; &quot; in element
//     content and attribute values alike;
//   - tab, line feed and carriage return in an attribute value are written
//     as &#9; &#10; &#13; (a parser would read them there as blanks), and a
//     carriage return in content as &#13;, so that they read back as
//     themselves;
//   - whatever XML 1.0 does not allow (the other characters below 0x20,
//     U+FFFE, U+FFFF, half a surrogate pair) is written as U+FFFD: the
//     output is well-formed whatever the text holds. A whole surrogate pair
//     is one character, written as its four UTF-8 bytes.
//
// The writer's state is two flags. StartElement opens a start tag;
// StartAttribute (only inside an open start tag) opens a value, EndAttribute
// closes it; the first child element, end tag or value written outside an
// attribute closes the start tag with ">". Element nesting is the caller's
// business: EndElement writes whatever name it is given. Names are written
// as they are, without escaping.
//
//     StartElement(L"Page")            <Page
//     StartAttribute(L"PageNum")        PageNum="
//     WriteInt(3)                       3
//     EndAttribute()                    "
//     WriteText(L"a<b", -1)            >a&lt;b
//     EndElement(L"Page")              </Page>
//
// Output is gathered in a buffer of 64 KB that goes to the stream whenever
// it fills, at EndDocument, Close and deletion: a page export or a swap file
// costs one open and a handful of writes, whatever the number of calls.
//
// Write errors are sticky: a failed open, write, flush or close of the
// stream sets an error flag that HasError reports until the writer is
// deleted. Callers check it once at the end (or after each attribute, see
// xml/AttributeWriters.h) instead of after every call. Since output is
// buffered, a full disk shows at the latest when the document ends.
#ifndef KOB_XML_XMLWRITER_H
#define KOB_XML_XMLWRITER_H

#include <cstddef>
#include <memory>
#include <string>

class CDMQLibStream;

class CXMLWriter {
public:
    virtual ~CXMLWriter() {}
    virtual void StartDocument() = 0;
    virtual void EndDocument() = 0;
    virtual void StartElement(const wchar_t* szName) = 0;
    virtual void EndElement(const wchar_t* szName) = 0;
    virtual void StartAttribute(const wchar_t* szName) = 0;
    // The same with names given as UTF-8 constants, written as they are.
    virtual void StartElement(const char* szName) = 0;
    virtual void EndElement(const char* szName) = 0;
    virtual void StartAttribute(const char* szName) = 0;
    // A whole attribute whose value needs no escaping (see WritePlain):
    // StartAttribute, WritePlain, EndAttribute in one call; its result is
    // EndAttribute's.
    virtual bool WriteAttribute(const wchar_t* szName, const char* pValue, size_t nLen) = 0;
    virtual bool WriteAttribute(const char* szName, const char* pValue, size_t nLen) = 0;
    // Whether the closing quote was written.
    virtual bool EndAttribute() = 0;
    virtual void WriteDouble(double dValue) = 0;
    virtual void WriteInt(int nValue) = 0;
    virtual void WriteBool(bool bValue) = 0;
    // Text, escaped; nLen < 0 means up to the terminating NUL, and a NUL
    // inside the given length ends the text too.
    virtual void WriteText(const char* szText, int nLen) = 0;
    virtual void WriteText(const wchar_t* szText, int nLen) = 0;
    // Characters that need no escaping (digits, signs, hexadecimal digits,
    // blanks), written as they are: numbers formatted by the caller.
    virtual void WritePlain(const char* pText, size_t nLen) = 0;
    // True once any write to the output has failed.
    virtual bool HasError() const = 0;
};

class CTextStreamXMLWriter : public CXMLWriter {
public:
    // Creates the file (or opens and empties an existing one). Throws
    // std::runtime_error "CFileStream -- Cannot open file!" when it cannot,
    // and std::bad_alloc when memory runs out.
    explicit CTextStreamXMLWriter(const wchar_t* pPath);
    // Deletes the stream, which closes the file.
    ~CTextStreamXMLWriter() override;
    CTextStreamXMLWriter(const CTextStreamXMLWriter&) = delete;
    CTextStreamXMLWriter& operator=(const CTextStreamXMLWriter&) = delete;

    // Empties the file and writes the XML declaration.
    void StartDocument() override;
    // Flushes the output; the file stays open until Close or deletion.
    void EndDocument() override;
    void StartElement(const wchar_t* szName) override;
    void EndElement(const wchar_t* szName) override;
    void StartAttribute(const wchar_t* szName) override;
    void StartElement(const char* szName) override;
    void EndElement(const char* szName) override;
    void StartAttribute(const char* szName) override;
    bool WriteAttribute(const wchar_t* szName, const char* pValue, size_t nLen) override;
    bool WriteAttribute(const char* szName, const char* pValue, size_t nLen) override;
    bool EndAttribute() override;
    // "%f", then trailing zeros and a trailing "." dropped: 12.5, 100, 0;
    // a value in (-0.0000005, 0) gives "-0".
    void WriteDouble(double dValue) override;
    void WriteInt(int nValue) override;
    void WriteBool(bool bValue) override;
    // Narrow text holding a byte of 0x80 or above is read as CP1252 (the
    // ANSI code page) and written as UTF-8; pure ASCII goes out unchanged.
    void WriteText(const char* szText, int nLen) override;
    // Wide (UTF-16) text, written as UTF-8.
    void WriteText(const wchar_t* szText, int nLen) override;
    void WritePlain(const char* pText, size_t nLen) override;
    bool HasError() const override { return m_bError; }

    // Flushes and closes the file at once, so that the caller learns whether
    // everything reached it (HasError afterwards); later writes fail.
    void Close();

private:
    friend class CTagWriter;    // writes markup straight into the buffer

    enum : size_t {
        kBufferSize = 64 * 1024,
        // The most bytes one text unit can become: an entity (&quot;).
        kMaxBytesPerUnit = 6,
    };

    // Appends raw bytes to the buffer. False, with the error flag set, when
    // handing a full buffer to the stream failed.
    bool Put(const char* pBytes, size_t nLen);
    bool Put(char c);
    // Makes room for nLen more bytes (at most kBufferSize) in the buffer.
    bool Reserve(size_t nLen);
    // Where the next nLen bytes (at most kBufferSize) go, with room made
    // for them as Reserve makes it; Advance(end) keeps what was written
    // there.
    char* Room(size_t nLen)
    {
        if (m_bClosed || m_nBuffered + nLen > kBufferSize)
            Reserve(nLen);
        return m_pBuffer.get() + m_nBuffered;
    }
    void Advance(const char* pEnd) { m_nBuffered = static_cast<size_t>(pEnd - m_pBuffer.get()); }
    // Hands the buffer to the stream and empties it.
    bool FlushBuffer();
    void CloseStartTag();
    // Markup around a name in one go: pBefore, the name, pAfter.
    bool PutAround(const char* pBefore, size_t nBefore, const char* pName, size_t nName, const char* pAfter,
                   size_t nAfter);
    template <class Char>
    void StartElementNamed(const Char* szName);
    template <class Char>
    void EndElementNamed(const Char* szName);
    template <class Char>
    void StartAttributeNamed(const Char* szName);
    template <class Char>
    bool WriteAttributeNamed(const Char* szName, const char* pValue, size_t nLen);
    // Writes [pText, pText + nLen) escaped; the text holds no NUL.
    void PutEscaped(const char* pText, size_t nLen);
    void PutEscaped(const wchar_t* pText, size_t nLen);

    CDMQLibStream* m_pStream;           // all output goes here
    CDMQLibStream* m_pOwnedStream;      // the same object, deleted by the destructor
    bool m_bHasUnclosedAttr;            // an attribute value's closing quote is pending
    bool m_bHasUnclosedElemStart;       // a start tag's ">" is pending
    bool m_bError;                      // sticky: some output was lost
    bool m_bStreamWritten;              // the stream has been given bytes since it was emptied
    bool m_bClosed;                     // Close was called: later writes are lost
    std::unique_ptr<char[]> m_pBuffer;  // kBufferSize bytes not yet handed to the stream
    size_t m_nBuffered;
};

#endif
