// Conversions between the library's wide strings and narrow text, and
// locale-independent number formatting.
//
// Wide strings (wchar_t, std::wstring) hold UTF-16 code units, one unit per
// wchar_t, also where wchar_t is 32 bits wide. They are converted by the
// library's own UTF-16 <-> UTF-8 codec below, never by the C runtime's
// multibyte functions (which read wchar_t as UTF-32 and depend on the
// process locale). Other code pages go through iconv with explicit names.
//
// Arrays handed out as raw pointers are allocated with new[]; the caller
// releases them with delete[]. Nothing here reads or changes the process
// locale.
#ifndef KOB_BASE_STRINGUTIL_H
#define KOB_BASE_STRINGUTIL_H

#include <cstddef>
#include <cstdint>
#include <string>

// Code page numbers accepted by CodePageToWide and WideToCodePage. Any other
// number n is handed to iconv as "CPn"; 0 is the ANSI code page.
enum : unsigned {
    CODEPAGE_ANSI = 0,        // the system ANSI code page: CP1252 here, fixed
    CODEPAGE_GBK = 936,       // simplified Chinese ("CP936")
    CODEPAGE_WESTERN = 1252,  // "CP1252"
    CODEPAGE_UTF8 = 65001,    // UTF-8, through the library's own codec
};

// ---------------------------------------------------------------------------
// The UTF-16 <-> UTF-8 codec. It never fails: a surrogate pair becomes one
// 4-byte sequence; a lone surrogate, and a wchar_t value above 0xFFFF, become
// U+FFFD (EF BF BD). When decoding, every ill-formed UTF-8 sequence (stray
// continuation byte, overlong form, encoded surrogate, value above U+10FFFF,
// truncated sequence) becomes one U+FFFD per maximal ill-formed subpart, as
// the Unicode standard recommends; code points above U+FFFF become surrogate
// pairs. A zero unit or byte is converted like any other.
// ---------------------------------------------------------------------------
void AppendUtf16AsUtf8(const wchar_t* pText, size_t nLen, std::string* pOut);
// One code point (below 0x110000, no surrogate) as its 1 to 4 UTF-8 bytes at
// pOut; returns how many.
size_t EncodeUtf8(uint32_t c, char* pOut);
std::string Utf16ToUtf8(const wchar_t* pText, size_t nLen);
void AppendUtf8AsUtf16(const char* pText, size_t nLen, std::wstring* pOut);
std::wstring Utf8ToUtf16(const char* pText, size_t nLen);

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

// True for the decimal digits '0' to '9' and their fullwidth forms U+FF10 to
// U+FF19 (the digits of Chinese page and list numbers), whatever the process
// locale; the C runtime's iswdigit counts only the ASCII ones.
bool IsDecimalDigit(wchar_t c);

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

// Formats nValue as a decimal ("%d") into pBuf, which holds nSize wide
// characters, terminated. False, with pBuf emptied, when it does not fit
// (or pBuf is null, or nSize is not positive).
bool FormatInt(int nValue, wchar_t* pBuf, int nSize);

// Converts nLen units of pText (-1: up to and including the terminator) to
// UTF-8 when nFlag is 1, else to the ANSI code page (CP1252; characters it
// lacks become '?'). The result is terminated one byte past the converted
// bytes. Null for a null text, for an empty result (nLen 0) and for a length
// below -1.
char* WideToMultiByte(int nFlag, const wchar_t* pText, int nLen);

// Widens each byte of the terminated text as a signed char kept to 16 bits:
// bytes 0x80 to 0xFF become 0xFF80 to 0xFFFF, whatever the signedness of
// plain char. Meant for fixed ASCII keywords. Null for a null text.
wchar_t* MultiByteToWide(const char* szText);

// The terminated text converted from / to a code page, terminator included.
// Bytes or characters that cannot be converted become U+FFFD (towards wide)
// or '?' (towards a code page other than UTF-8). Null for a null text or a
// code page that iconv does not know.
wchar_t* CodePageToWide(unsigned nCodePage, const char* szText);
char* WideToCodePage(unsigned nCodePage, const wchar_t* pText);

// UTF-8 <-> wide, each up to the first terminator; a null text gives "".
std::wstring Utf8ToWString(const char* szUtf8);
std::string WStringToUtf8(const wchar_t* pText);
std::string WStringToUtf8(const std::wstring& s);

// Reads the narrow text s (up to its first NUL) as simplified Chinese
// (CP936, which is also plain ASCII for ASCII text). The process locale is
// neither read nor changed.
std::wstring StringToWString(const std::string& s);

// ---------------------------------------------------------------------------
// Locale-independent formatting: printf formats evaluated under the "C"
// locale of the calling thread only (uselocale), so a host that called
// setlocale(LC_ALL, "") still gets "612.000", not "612,000". The output
// grows as needed ("%.3f" of 1e300 is over 300 characters). A format error
// appends nothing.
// ---------------------------------------------------------------------------
std::string FormatC(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
void AppendFormatC(std::string* pOut, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
// FormatC with one double argument, for formats chosen at run time.
std::string FormatDouble(const char* szFormat, double dValue);

#endif
