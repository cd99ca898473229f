/*
 * Converts text between UTF-16 code units held in wchar_t and narrow bytes, and formats numbers in
 * printf style under the "C" locale. Conversions that take a code page choose between two paths:
 * UTF-8 goes through the hand-written codec, other pages through a CIconv opened for that one
 * call, with UTF-16LE bytes as the form in between. Both paths append to a string object, and the
 * functions that return raw arrays copy that string into a new[] block at the end. Formatting
 * funnels into AppendFormatV, which switches the thread's locale around vsnprintf. The one piece
 * of state kept between calls is the "C" locale object, created on first use.
 */
#include "base/StringUtil.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <locale.h>

namespace {

const uint16_t kReplacement = 0xFFFD;

// ---------------------------------------------------------------------------
// Helpers for new[] results
// ---------------------------------------------------------------------------

size_t WideLength(const wchar_t* p)
{
    // Needs a terminated, non-null text; the callers test for null before they come here.
    return std::char_traits<wchar_t>::length(p);
}

// Copies by size, not up to the first zero, so zero bytes inside s survive; the extra byte holds
// the terminator. The caller owns the array and releases it with delete[].
char* NewNarrow(const std::string& s)
{
    char* p = new char[s.size() + 1];
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

wchar_t* NewWide(const std::wstring& s)
{
    wchar_t* p = new wchar_t[s.size() + 1];
    std::wmemcpy(p, s.data(), s.size());
    p[s.size()] = L'\0';
    return p;
}

// ---------------------------------------------------------------------------
// iconv between UTF-16LE and named code pages
// ---------------------------------------------------------------------------

std::string IconvName(unsigned nCodePage)
{
    // Page 0 has no iconv name of its own, so it is mapped first: 0 gives "CP1252", 936 gives
    // "CP936".
    if (nCodePage == CODEPAGE_ANSI)
        nCodePage = CODEPAGE_WESTERN;
    return "CP" + std::to_string(nCodePage);
}

// Owns one iconv descriptor for the length of a conversion. Copying is disabled because two owners
// would close the same descriptor. Check IsOpen() before Convert: iconv_open reports an unknown
// encoding name by returning -1, not a null pointer.
class CIconv {
public:
    CIconv(const char* szTo, const char* szFrom) : m_cd(iconv_open(szTo, szFrom)) {}
    ~CIconv()
    {
        if (IsOpen())
            iconv_close(m_cd);
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of [pIn, pIn + nIn) and appends to pOut. An input sequence
    // that cannot be converted is skipped by SkipBad(pIn, nIn) bytes and
    // replaced by the bytes of szSubst (already in the target encoding).
    template <class SkipBad>
    void Convert(const char* pIn, size_t nIn, const std::string& sSubst, SkipBad skipBad,
                 std::string* pOut)
    {
        // The output passes through this fixed buffer in pieces, so the size of the result need
        // not be known beforehand.
        char aBuf[1024];
        char* pSrc = const_cast<char*>(pIn);  // iconv's prototype lacks const
        size_t nLeft = nIn;
        while (nLeft > 0) {
            char* pDst = aBuf;
            size_t nRoom = sizeof(aBuf);
            // iconv advances pSrc and nLeft past what it converted, even when it then stops with
            // an error. The append below therefore runs before the result is looked at, which
            // keeps the good output in front of a bad sequence.
            size_t r = iconv(m_cd, &pSrc, &nLeft, &pDst, &nRoom);
            pOut->append(aBuf, static_cast<size_t>(pDst - aBuf));
            // Success means the whole input was consumed, so nLeft is 0 and the loop ends.
            if (r != static_cast<size_t>(-1))
                continue;
            // The buffer was full. Its content has already been appended, so the next round goes
            // on from pSrc with an empty buffer.
            if (errno == E2BIG)
                continue;
            // EILSEQ: a sequence that cannot be converted; EINVAL: one cut
            // off by the end of the input. Either way replace and go on.
            size_t nSkip = errno == EINVAL ? nLeft : skipBad(pSrc, nLeft);
            // Guarantees progress: a skip of 0 would loop forever, and one larger than nLeft would
            // make the unsigned nLeft wrap around. Either becomes a skip of one byte.
            if (nSkip == 0 || nSkip > nLeft)
                nSkip = nLeft < 1 ? nLeft : 1;
            pSrc += nSkip;
            nLeft -= nSkip;
            pOut->append(sSubst);
        }
        // Flush any shift state.
        char* pDst = aBuf;
        size_t nRoom = sizeof(aBuf);
        iconv(m_cd, nullptr, nullptr, &pDst, &nRoom);
        pOut->append(aBuf, static_cast<size_t>(pDst - aBuf));
    }

private:
    iconv_t m_cd;
};

// The UTF-16LE bytes of nLen units (a unit above 0xFFFF becomes U+FFFD).
std::string ToUtf16LeBytes(const wchar_t* pText, size_t nLen)
{
    // Writes the low byte first by arithmetic, so the result doesn't depend on the machine's byte
    // order or on the width of wchar_t: 0x20AC becomes AC 20.
    std::string s;
    s.resize(nLen * 2);
    for (size_t i = 0; i < nLen; ++i) {
        uint32_t u = static_cast<uint32_t>(pText[i]);
        if (u > 0xFFFF)
            u = kReplacement;
        s[2 * i] = static_cast<char>(u & 0xFF);
        s[2 * i + 1] = static_cast<char>(u >> 8);
    }
    return s;
}

std::wstring FromUtf16LeBytes(const std::string& s)
{
    std::wstring w;
    w.resize(s.size() / 2);
    // The casts to uint8_t keep a byte such as 0xAC from being sign-extended and setting the upper
    // bits: AC 20 gives 0x20AC. An odd last byte would be ignored.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<wchar_t>(static_cast<uint8_t>(s[2 * i]) |
                                    (static_cast<uint8_t>(s[2 * i + 1]) << 8));
    return w;
}

// Wide units -> code page bytes; false when iconv does not know the page.
bool WideToCodePageBytes(unsigned nCodePage, const wchar_t* pText, size_t nLen, std::string* pOut)
{
    if (nCodePage == CODEPAGE_UTF8) {
        AppendUtf16AsUtf8(pText, nLen, pOut);
        return true;
    }
    // Naming "UTF-16LE" rather than "UTF-16" fixes the byte order, so no byte order mark is
    // expected or written.
    CIconv cv(IconvName(nCodePage).c_str(), "UTF-16LE");
    if (!cv.IsOpen())
        return false;
    std::string sIn = ToUtf16LeBytes(pText, nLen);
    // A character the page lacks is one unit, or two for a surrogate pair.
    auto skipBad = [](const char* p, size_t n) -> size_t {
        // p points at the unit that failed. Skipping both halves of a pair yields one "?" for the
        // character; skipping two bytes would leave the low half to fail again and give a second
        // one.
        if (n >= 4) {
            uint16_t u1 = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
            uint16_t u2 = static_cast<uint16_t>(static_cast<uint8_t>(p[2]) | (static_cast<uint8_t>(p[3]) << 8));
            if (u1 >= 0xD800 && u1 <= 0xDBFF && u2 >= 0xDC00 && u2 <= 0xDFFF)
                return 4;
        }
        return 2;
    };
    cv.Convert(sIn.data(), sIn.size(), "?", skipBad, pOut);
    return true;
}

// Code page bytes -> wide units; false when iconv does not know the page.
bool CodePageBytesToWide(unsigned nCodePage, const char* pText, size_t nLen, std::wstring* pOut)
{
    if (nCodePage == CODEPAGE_UTF8) {
        AppendUtf8AsUtf16(pText, nLen, pOut);
        return true;
    }
    CIconv cv("UTF-16LE", IconvName(nCodePage).c_str());
    if (!cv.IsOpen())
        return false;
    std::string sOut;
    // One byte is dropped at a time, so the byte after a bad one gets its own chance to be read as
    // a character. The substitute is U+FFFD in the target encoding, low byte first.
    auto skipBad = [](const char*, size_t) -> size_t { return 1; };
    cv.Convert(pText, nLen, std::string("\xFD\xFF", 2), skipBad, &sOut);
    pOut->append(FromUtf16LeBytes(sOut));
    return true;
}

// ---------------------------------------------------------------------------
// The "C" locale for formatting, made once per process.
// ---------------------------------------------------------------------------

class CCLocale {
public:
    CCLocale() : m_loc(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))) {}
    ~CCLocale()
    {
        if (m_loc != static_cast<locale_t>(0))
            freelocale(m_loc);
    }
    CCLocale(const CCLocale&) = delete;
    CCLocale& operator=(const CCLocale&) = delete;
    locale_t Get() const { return m_loc; }

private:
    locale_t m_loc;
};

locale_t TheCLocale()
{
    // A function-local static is built on the first call, and the language makes that
    // initialization safe when several threads arrive together.
    static CCLocale s_loc;
    return s_loc.Get();
}

// Switches the calling thread to the "C" locale for its lifetime.
class CCLocaleScope {
public:
    // uselocale returns the locale the thread had before, which the destructor puts back. If the
    // "C" locale could not be created, m_old stays 0 and neither end changes anything.
    CCLocaleScope() : m_old(static_cast<locale_t>(0))
    {
        locale_t loc = TheCLocale();
        if (loc != static_cast<locale_t>(0))
            m_old = uselocale(loc);
    }
    ~CCLocaleScope()
    {
        if (m_old != static_cast<locale_t>(0))
            uselocale(m_old);
    }
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_old;
};

// Tries a stack buffer first and formats a second time only when the text needs 256 characters or
// more. A negative result from vsnprintf leaves pOut as it was.
void AppendFormatV(std::string* pOut, const char* szFormat, va_list ap)
{
    CCLocaleScope scope;
    char aBuf[256];
    va_list ap2;
    // The first vsnprintf uses up ap, so the second pass needs its own copy, taken before that
    // call.
    va_copy(ap2, ap);
    int n = std::vsnprintf(aBuf, sizeof(aBuf), szFormat, ap);
    if (n >= 0 && static_cast<size_t>(n) < sizeof(aBuf)) {
        pOut->append(aBuf, static_cast<size_t>(n));
    } else if (n >= 0) {
        size_t nOld = pOut->size();
        // vsnprintf also writes a terminator, so the string is grown by n + 1 and cut back to n
        // afterwards. For n = 304, 305 characters are made available and 304 remain.
        pOut->resize(nOld + static_cast<size_t>(n) + 1);
        std::vsnprintf(&(*pOut)[nOld], static_cast<size_t>(n) + 1, szFormat, ap2);
        pOut->resize(nOld + static_cast<size_t>(n));
    }
    va_end(ap2);
}

}  // namespace

// ---------------------------------------------------------------------------
// The codec
// ---------------------------------------------------------------------------

size_t EncodeUtf8(uint32_t c, char* pOut)
{
    // Each branch puts the top bits into the lead byte and six bits into each following byte.
    // U+20AC takes the third: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, that is E2 82 AC.
    if (c < 0x80) {
        pOut[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        pOut[0] = static_cast<char>(0xC0 | (c >> 6));
        pOut[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        pOut[0] = static_cast<char>(0xE0 | (c >> 12));
        pOut[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        pOut[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    pOut[0] = static_cast<char>(0xF0 | (c >> 18));
    pOut[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    pOut[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    pOut[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void AppendUtf16AsUtf8(const wchar_t* pText, size_t nLen, std::string* pOut)
{
    // A lower bound: each unit yields at least one byte, and text beyond ASCII makes the string
    // grow further.
    pOut->reserve(pOut->size() + nLen);
    for (size_t i = 0; i < nLen; ++i) {
        uint32_t c = static_cast<uint32_t>(pText[i]);
        if (c > 0xFFFF) {
            c = kReplacement;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < nLen &&
                   static_cast<uint32_t>(pText[i + 1]) >= 0xDC00 &&
                   static_cast<uint32_t>(pText[i + 1]) <= 0xDFFF) {
            // Each half carries ten bits above 0x10000. For D83D DE00: 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra ++i steps over the low half, which would otherwise be
            // seen as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(pText[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;  // lone surrogate
        }
        if (c < 0x80) {
            pOut->push_back(static_cast<char>(c));
        } else {
            char aBytes[4];
            pOut->append(aBytes, EncodeUtf8(c, aBytes));
        }
    }
}

std::string Utf16ToUtf8(const wchar_t* pText, size_t nLen)
{
    std::string s;
    AppendUtf16AsUtf8(pText, nLen, &s);
    return s;
}

void AppendUtf8AsUtf16(const char* pText, size_t nLen, std::wstring* pOut)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pText);
    // Enough for the whole result: no sequence yields more units than it has bytes, since four
    // bytes give at most two units.
    pOut->reserve(pOut->size() + nLen);
    size_t i = 0;
    while (i < nLen) {
        uint8_t b0 = p[i];
        if (b0 < 0x80) {
            pOut->push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        // The sequence length and the range allowed for the second byte,
        // which excludes overlong forms, surrogates and values past U+10FFFF.
        int nMore;
        // Only the second byte can have a narrower range. After E0 it starts at A0, because E0 80
        // to E0 9F would encode values below 0x800; after ED it stops at 9F, because ED A0 onwards
        // would encode surrogates.
        uint8_t lo = 0x80, hi = 0xBF;
        uint32_t c;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            nMore = 1;
            c = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            nMore = 2;
            c = b0 & 0x0F;
            if (b0 == 0xE0)
                lo = 0xA0;
            else if (b0 == 0xED)
                hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            nMore = 3;
            c = b0 & 0x07;
            if (b0 == 0xF0)
                lo = 0x90;
            else if (b0 == 0xF4)
                hi = 0x8F;
        } else {
            pOut->push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool bOk = true;
        for (int k = 0; k < nMore; ++k, ++j) {
            uint8_t b = j < nLen ? p[j] : 0;
            uint8_t bLo = k == 0 ? lo : 0x80;
            uint8_t bHi = k == 0 ? hi : 0xBF;
            if (j >= nLen || b < bLo || b > bHi) {
                bOk = false;
                break;
            }
            // Each continuation byte adds six bits. For E2 82 AC, c goes from 2 to 0x82 to 0x20AC.
            c = (c << 6) | (b & 0x3F);
        }
        // On failure j stands on the byte that did not fit, which is read again as the start of a
        // new sequence: E2 82 41 gives one U+FFFD and then "A". Since j is at least i + 1, the
        // loop moves on in either case.
        i = j;  // on failure: skip the maximal ill-formed subpart
        if (!bOk) {
            pOut->push_back(static_cast<wchar_t>(kReplacement));
        } else if (c >= 0x10000) {
            // The reverse of the pairing above: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits
            // 0x3D give D83D and lower ten 0x200 give DE00.
            c -= 0x10000;
            pOut->push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            pOut->push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            pOut->push_back(static_cast<wchar_t>(c));
        }
    }
}

std::wstring Utf8ToUtf16(const char* pText, size_t nLen)
{
    std::wstring s;
    AppendUtf8AsUtf16(pText, nLen, &s);
    return s;
}

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

bool IsDecimalDigit(wchar_t c)
{
    const uint16_t u = static_cast<uint16_t>(c);
    return (u >= '0' && u <= '9') || (u >= 0xFF10 && u <= 0xFF19);
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

bool FormatInt(int nValue, wchar_t* pBuf, int nSize)
{
    if (pBuf == nullptr || nSize <= 0)
        return false;
    char aDigits[16];
    int n = std::snprintf(aDigits, sizeof(aDigits), "%d", nValue);
    // n leaves out the terminator, so a text of n characters needs nSize of at least n + 1: 123
    // fits in 4 but not in 3. The copy below runs to i == n to take the terminator along.
    if (n < 0 || n >= nSize) {
        pBuf[0] = L'\0';
        return false;
    }
    for (int i = 0; i <= n; ++i)
        pBuf[i] = static_cast<wchar_t>(aDigits[i]);
    return true;
}

char* WideToMultiByte(int nFlag, const wchar_t* pText, int nLen)
{
    if (pText == nullptr || nLen < -1)
        return nullptr;
    // With -1 the terminator is converted as part of the text, so even an empty text yields one
    // zero byte and passes the s.empty() test. NewNarrow then adds a further zero.
    size_t n = nLen == -1 ? WideLength(pText) + 1 : static_cast<size_t>(nLen);
    std::string s;
    if (!WideToCodePageBytes(nFlag == 1 ? CODEPAGE_UTF8 : CODEPAGE_ANSI, pText, n, &s) || s.empty())
        return nullptr;
    return NewNarrow(s);
}

wchar_t* MultiByteToWide(const char* szText)
{
    if (szText == nullptr)
        return nullptr;
    size_t n = std::strlen(szText);
    wchar_t* p = new wchar_t[n + 1];
    // The signed char step sign-extends before the cut to 16 bits, so 0xE9 becomes 0xFFE9, not
    // 0x00E9. The loop includes index n, which copies the terminator.
    for (size_t i = 0; i <= n; ++i)
        p[i] = static_cast<wchar_t>(static_cast<uint16_t>(static_cast<signed char>(szText[i])));
    return p;
}

wchar_t* CodePageToWide(unsigned nCodePage, const char* szText)
{
    if (szText == nullptr)
        return nullptr;
    std::wstring s;
    if (!CodePageBytesToWide(nCodePage, szText, std::strlen(szText), &s))
        return nullptr;
    return NewWide(s);  // adds the terminator
}

char* WideToCodePage(unsigned nCodePage, const wchar_t* pText)
{
    if (pText == nullptr)
        return nullptr;
    std::string s;
    if (!WideToCodePageBytes(nCodePage, pText, WideLength(pText), &s))
        return nullptr;
    return NewNarrow(s);  // adds the terminator
}

std::wstring Utf8ToWString(const char* szUtf8)
{
    if (szUtf8 == nullptr)
        return std::wstring();
    return Utf8ToUtf16(szUtf8, std::strlen(szUtf8));
}

std::string WStringToUtf8(const wchar_t* pText)
{
    if (pText == nullptr)
        return std::string();
    return Utf16ToUtf8(pText, WideLength(pText));
}

std::string WStringToUtf8(const std::wstring& s)
{
    // Passing c_str() cuts the text at its first zero unit, even if s is longer. Utf16ToUtf8 with
    // an explicit length keeps such units.
    return WStringToUtf8(s.c_str());
}

std::wstring StringToWString(const std::string& s)
{
    std::wstring w;
    // The length is taken with strlen so that the conversion stops at the first NUL inside s. An
    // iconv that doesn't know CP936 leads to an empty string, which callers can't tell from empty
    // input.
    if (!CodePageBytesToWide(CODEPAGE_GBK, s.c_str(), std::strlen(s.c_str()), &w))
        return std::wstring();
    return w;
}

// ---------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------

std::string FormatC(const char* szFormat, ...)
{
    std::string s;
    va_list ap;
    va_start(ap, szFormat);
    AppendFormatV(&s, szFormat, ap);
    va_end(ap);
    return s;
}

void AppendFormatC(std::string* pOut, const char* szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    AppendFormatV(pOut, szFormat, ap);
    va_end(ap);
}

std::string FormatDouble(const char* szFormat, double dValue)
{
    // The format isn't a literal, so the compiler can't check it against the argument. It must
    // consume exactly one double, as "%.3f" does; "%d" or a "*" width would read an argument of
    // the wrong type.
    return FormatC(szFormat, dValue);
}
