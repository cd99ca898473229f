// UTF-8 and UTF-16 for the host. The library's strings are wchar_t holding
// UTF-16 code units, one unit per wchar_t, whatever the width of wchar_t; the
// host's own strings (arguments, file names, poppler's font names) are UTF-8.
#ifndef KOB_TOOLS_UTF16_H
#define KOB_TOOLS_UTF16_H

#include <cstdint>
#include <string>

namespace kobhost {

// Appends one code point as one or two UTF-16 units.
inline void AppendUtf16(std::wstring& str, uint32_t nCode)
{
    if (nCode >= 0x10000 && nCode <= 0x10FFFF) {
        nCode -= 0x10000;
        str.push_back(static_cast<wchar_t>(0xD800 + (nCode >> 10)));
        str.push_back(static_cast<wchar_t>(0xDC00 + (nCode & 0x3FF)));
    } else if (nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF)) {
        str.push_back(static_cast<wchar_t>(0xFFFD));
    } else {
        str.push_back(static_cast<wchar_t>(nCode));
    }
}

// Decodes UTF-8. A byte that does not start a well-formed sequence is read
// as a Latin-1 character, so that names in other 8-bit encodings survive.
inline std::wstring Utf8ToUtf16(const std::string& str)
{
    std::wstring out;
    out.reserve(str.size());
    size_t i = 0;
    while (i < str.size()) {
        const unsigned char c = static_cast<unsigned char>(str[i]);
        const size_t nMore = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : 0;
        uint32_t nCode = c;
        bool bOk = c < 0x80 || (nMore > 0 && i + nMore < str.size());
        if (bOk && nMore > 0) {
            nCode = c & (0x3F >> nMore);
            for (size_t k = 1; k <= nMore; ++k) {
                const unsigned char d = static_cast<unsigned char>(str[i + k]);
                bOk = bOk && (d & 0xC0) == 0x80;
                nCode = (nCode << 6) | (d & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not
            // well formed.
            if ((nMore == 2 && nCode < 0x800) || (nMore == 3 && (nCode < 0x10000 || nCode > 0x10FFFF)) ||
                (nCode >= 0xD800 && nCode <= 0xDFFF))
                bOk = false;
        }
        if (!bOk) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        AppendUtf16(out, nCode);
        i += nMore + 1;
    }
    return out;
}

// Encodes UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string Utf16ToUtf8(const wchar_t* sz)
{
    std::string out;
    if (!sz)
        return out;
    for (size_t i = 0; sz[i]; ++i) {
        uint32_t nCode = static_cast<uint16_t>(sz[i]);
        if (nCode >= 0xD800 && nCode <= 0xDBFF && static_cast<uint16_t>(sz[i + 1]) >= 0xDC00 &&
            static_cast<uint16_t>(sz[i + 1]) <= 0xDFFF) {
            nCode = 0x10000 + ((nCode - 0xD800) << 10) + (static_cast<uint16_t>(sz[i + 1]) - 0xDC00);
            ++i;
        } else if (nCode >= 0xD800 && nCode <= 0xDFFF) {
            nCode = 0xFFFD;
        }
        if (nCode < 0x80) {
            out.push_back(static_cast<char>(nCode));
        } else if (nCode < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (nCode >> 6)));
            out.push_back(static_cast<char>(0x80 | (nCode & 0x3F)));
        } else if (nCode < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (nCode >> 12)));
            out.push_back(static_cast<char>(0x80 | ((nCode >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (nCode & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (nCode >> 18)));
            out.push_back(static_cast<char>(0x80 | ((nCode >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((nCode >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (nCode & 0x3F)));
        }
    }
    return out;
}

}  // namespace kobhost

#endif
