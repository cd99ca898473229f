// Elements of a CTextStreamXMLWriter written in fewer, cheaper steps, for
// files of many small elements (the page exports). The generic calls
// measure each name, copy name, value and quote one by one and go through
// the writer's interface for every attribute; here the names are constants
// whose lengths the compiler knows, and each value is formatted straight into
// the writer's buffer after one check for room. The bytes are those of the
// writer's own calls with the encodings of xml/AttributeWriters.h:
//
//     CTagWriter tag(&writer);
//     tag.Start("Leaf");                  <Leaf
//     tag.Int("LID", 7);                   LID="7"
//     tag.RectFixed("BBox", rc);           BBox="1.000 9.000 4.000 2.000"
//     tag.End("Leaf");                    ></Leaf>
//
// It keeps no state of its own: the pending ">" of a start tag, the sticky
// error flag and the loss of whatever is written after Close are the
// writer's, so its calls mix freely with the writer's, and errors show in
// the writer's HasError. Attributes belong in an open start tag, as
// StartAttribute's do.
#ifndef KOB_XML_TAGWRITER_H
#define KOB_XML_TAGWRITER_H

#include <cstddef>
#include <cstring>

#include "QEVTypes.h"
#include "base/Assert.h"
#include "xml/ValueFormat.h"
#include "xml/XMLChars.h"
#include "xml/XMLWriter.h"

class CTagWriter {
public:
    explicit CTagWriter(CTextStreamXMLWriter* pWriter) : m_writer(*pWriter) {}

    // "<name", after the ">" of an open start tag.
    template <size_t N>
    void Start(const char (&szName)[N])
    {
        char* p = AfterStartTag(N);
        *p++ = '<';
        p = Copy(p, szName);
        m_writer.Advance(p);
        m_writer.m_bHasUnclosedElemStart = true;
    }

    // "</name>", or "></name>" to end an element that has no content.
    template <size_t N>
    void End(const char (&szName)[N])
    {
        char* p = AfterStartTag(N + 2);
        *p++ = '<';
        *p++ = '/';
        p = Copy(p, szName);
        *p++ = '>';
        m_writer.Advance(p);
        m_writer.m_bHasUnclosedElemStart = false;
    }

    template <size_t N>
    void Int(const char (&szName)[N], int nValue)
    {
        Close(PutInt(nValue, Open(szName, kMaxIntForm)));
    }

    // The bit pattern of a double (Hex).
    template <size_t N>
    void Hex(const char (&szName)[N], double dValue)
    {
        Close(PutDoubleHex(dValue, Open(szName, kMaxHexForm)));
    }

    template <size_t N>
    void RectHex(const char (&szName)[N], const QEVRect& rect)
    {
        Close(PutRectHex(rect, Open(szName, kMaxRectHexForm)));
    }

    // "%.3f" four times (Rect).
    template <size_t N>
    void RectFixed(const char (&szName)[N], const QEVRect& rect)
    {
        Close(PutRectFixed(rect, Open(szName, kMaxRectFixedForm)));
    }

    // nLen characters that need no escaping.
    template <size_t N>
    void Plain(const char (&szName)[N], const char* pValue, size_t nLen)
    {
        if (nLen > CTextStreamXMLWriter::kBufferSize / 2) {
            m_writer.WriteAttribute(szName, pValue, nLen);     // more than the buffer holds
            return;
        }
        char* p = Open(szName, nLen);
        std::memcpy(p, pValue, nLen);
        Close(p + nLen);
    }

    // A few integers (at most kMaxInts) one character apart: "12-3" for
    // {12, 3} and '-'.
    template <size_t N>
    void Ints(const char (&szName)[N], const int* pValues, size_t nValues, char cSeparator)
    {
        QEV_ASSERT(nValues <= kMaxInts);     // the room is made for all of them
        char* p = Open(szName, nValues * (kMaxIntForm + 1));
        for (size_t i = 0; i < nValues; ++i) {
            if (i > 0)
                *p++ = cSeparator;
            p = PutInt(pValues[i], p);
        }
        Close(p);
    }

    // A terminated text, escaped; a null text writes an empty value.
    template <size_t N>
    void Text(const char (&szName)[N], const wchar_t* szValue)
    {
        // Short texts that need no escaping (labels, most characters) are
        // copied as they are; any other goes to the writer's escaping.
        char* p = Open(szName, kShortText);
        size_t n = 0;
        while (szValue != nullptr && n < kShortText && IsPlainXmlAscii(static_cast<uint16_t>(szValue[n]))) {
            p[n] = static_cast<char>(szValue[n]);
            ++n;
        }
        if (szValue == nullptr || (n < kShortText && szValue[n] == 0)) {
            Close(p + n);
            return;
        }
        m_writer.Advance(p);
        m_writer.m_bHasUnclosedAttr = true;
        m_writer.PutEscaped(szValue, std::char_traits<wchar_t>::length(szValue));
        m_writer.m_bHasUnclosedAttr = false;
        Close(m_writer.Room(1));
    }

private:
    enum : size_t {
        kMaxInts = 64,
        kShortText = 16,    // the longest text copied without the writer's escaping
    };

    // Room for nMarkup bytes of markup, after the ">" that an open start
    // tag still owes (written here); returns where the markup goes.
    char* AfterStartTag(size_t nMarkup)
    {
        QEV_ASSERT(!m_writer.m_bHasUnclosedAttr);
        char* p = m_writer.Room(nMarkup + 1);
        if (m_writer.m_bHasUnclosedElemStart)
            *p++ = '>';
        return p;
    }

    template <size_t N>
    static char* Copy(char* p, const char (&szName)[N])
    {
        std::memcpy(p, szName, N - 1);
        return p + N - 1;
    }

    // ' name="' with room for the value (at most nValue bytes) and its
    // closing quote; returns where the value goes.
    template <size_t N>
    char* Open(const char (&szName)[N], size_t nValue)
    {
        QEV_ASSERT(m_writer.m_bHasUnclosedElemStart && !m_writer.m_bHasUnclosedAttr);
        char* p = m_writer.Room(N + 3 + nValue);
        *p++ = ' ';
        p = Copy(p, szName);
        *p++ = '=';
        *p++ = '"';
        return p;
    }

    // The closing quote after a value that ends at p.
    void Close(char* p)
    {
        *p++ = '"';
        m_writer.Advance(p);
    }

    CTextStreamXMLWriter& m_writer;
};

#endif
