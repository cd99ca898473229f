// The glyph-name mapper's tables and files; the Java side is in
// FontGlyphMapperJava.cpp.
#include "formula/FontGlyphMapper.h"

#include <cstdio>
#include <unistd.h>

#include "base/FileUtil.h"
#include "base/StringUtil.h"
#include "store/SwapFolder.h"

namespace {

const char kResourceSubfolder[] = "FormulaRes/pdfbox/";
const char kTableFileName[] = "codeToName.txt";
const char kGlyphLists[2][32] = {"glyphlist.txt", "additional_glyphlist.txt"};
// A comment of a glyph list runs to the end of its line, but no further
// than this many characters.
const size_t kMaxCommentSkip = 256;

// The separators of both files' tokens.
template <class Char>
bool IsSpace(Char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Splits text into whitespace-separated tokens, one at a time.
template <class String>
class CTokenReader {
public:
    explicit CTokenReader(const String& strText) : m_strText(strText) {}

    // The next token, or false at the end of the text.
    bool Next(String* pToken)
    {
        while (m_nPos < m_strText.size() && IsSpace(m_strText[m_nPos]))
            ++m_nPos;
        if (m_nPos == m_strText.size())
            return false;
        const size_t nStart = m_nPos;
        while (m_nPos < m_strText.size() && !IsSpace(m_strText[m_nPos]))
            ++m_nPos;
        *pToken = m_strText.substr(nStart, m_nPos - nStart);
        return true;
    }
    // Skips the rest of the line, its end included, up to nMax characters.
    void SkipLine(size_t nMax)
    {
        for (size_t n = 0; n < nMax && m_nPos < m_strText.size(); ++n)
            if (m_strText[m_nPos++] == '\n')
                break;
    }

private:
    const String& m_strText;
    size_t m_nPos = 0;
};

// A whole token as a decimal int (an optional sign, then digits); false for
// anything else, and for a value that an int cannot hold.
bool ParseDecimal(const std::wstring& strToken, int* pValue)
{
    size_t i = 0;
    bool bNegative = false;
    if (i < strToken.size() && (strToken[i] == L'-' || strToken[i] == L'+'))
        bNegative = strToken[i++] == L'-';
    if (i == strToken.size())
        return false;
    long long n = 0;
    for (; i < strToken.size(); ++i) {
        if (strToken[i] < L'0' || strToken[i] > L'9')
            return false;
        n = n * 10 + (strToken[i] - L'0');
        if (n > 2147483648LL)
            return false;
    }
    n = bNegative ? -n : n;
    if (n > 2147483647LL)
        return false;
    *pValue = static_cast<int>(n);
    return true;
}

// One to four hexadecimal digits as a code unit; false for anything else.
bool ParseHexUnit(const std::string& strDigits, uint16_t* pValue)
{
    if (strDigits.empty() || strDigits.size() > 4)
        return false;
    unsigned n = 0;
    for (char c : strDigits) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        n = n * 16 + d;
    }
    *pValue = static_cast<uint16_t>(n);
    return true;
}

// The glyph name the font's table gives the code, or null.
const std::wstring* FindGlyphName(const std::map<std::wstring, std::map<int, std::wstring> >& table,
                                  const std::wstring& strFontName, uint16_t nCode)
{
    auto itFont = table.find(strFontName);
    if (itFont == table.end())
        return nullptr;
    auto itCode = itFont->second.find(nCode);
    return itCode == itFont->second.end() ? nullptr : &itCode->second;
}

// Whether the path names a PDF: the text after its last '.', at most three
// characters, is "PDF" in ASCII upper case; a path without '.' counts too.
bool HasPdfExtension(const std::wstring& strPath)
{
    const size_t nDot = strPath.rfind(L'.');
    if (nDot == std::wstring::npos)
        return true;
    std::wstring strExtension = strPath.substr(nDot + 1, 3);
    for (wchar_t& c : strExtension)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return strExtension == L"PDF";
}

// A folder of this user's alone for the table, under a fresh name, so that
// parallel runs do not share a file and nobody can plant a link where the
// extractor writes. "" when none can be made.
std::string MakeTableFolder()
{
    const std::string strRoot = GetSwapTempRoot(std::wstring());
    return MakeUniqueFolder((strRoot == "/" ? std::string() : strRoot) + "/kob-glyphs-");
}

}  // namespace

void CQEVFontGlyphMapper::Load(const std::wstring& strPdfPath)
{
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    m_strPdfPath = strPdfPath;
    if (!HasPdfExtension(strPdfPath))
        return;
    const std::string strFolder = MakeTableFolder();
    if (strFolder.empty())
        return;
    const std::string strTablePath = strFolder + "/" + kTableFileName;
    // The folder goes in any case, also when memory runs out on the way.
    try {
        RunExtractText(strTablePath);
        ParseCodeToName(strTablePath);
        LoadGlyphLists(GetResourceFolder());
    } catch (...) {
        DeleteCodeToNameFile(strTablePath);
        throw;
    }
    DeleteCodeToNameFile(strTablePath);
}

uint16_t CQEVFontGlyphMapper::MapCharCode(const std::wstring& strFontName, uint16_t nCode) const
{
    const std::wstring* pName = FindGlyphName(m_type1Table, strFontName, nCode);
    if (!pName)
        pName = FindGlyphName(m_fontTable, strFontName, nCode);
    if (!pName)
        return nCode;
    auto it = m_glyphTable.find(*pName);
    return it == m_glyphTable.end() ? nCode : it->second;
}

void CQEVFontGlyphMapper::Clear()
{
    m_fontTable.clear();
    m_type1Table.clear();
    m_glyphTable.clear();
    m_strPdfPath.clear();
}

std::string CQEVFontGlyphMapper::GetResourceFolder() const
{
    if (!m_strResourceFolder.empty())
        return m_strResourceFolder;
    const std::string strLibrary = GetModuleDirectory("libkob.so");
    return strLibrary.empty() ? std::string() : strLibrary + kResourceSubfolder;
}

void CQEVFontGlyphMapper::ParseCodeToName(const std::string& strTablePath)
{
    const std::wstring strText = ReadFileAsWString(strTablePath);
    CTokenReader<std::wstring> reader(strText);
    std::wstring strFont, strType, strToken, strName;
    int nCount = 0;
    while (reader.Next(&strFont) && reader.Next(&strType) && reader.Next(&strToken) &&
           ParseDecimal(strToken, &nCount)) {
        std::map<int, std::wstring>* pCodes = nullptr;
        if (strType == L"PDType1Font")
            pCodes = &m_type1Table[strFont];
        else if (strType == L"PDFont")
            pCodes = &m_fontTable[strFont];
        if (pCodes)
            pCodes->clear();
        for (int i = 0; i < nCount; ++i) {
            int nCode = 0;
            if (!reader.Next(&strToken) || !ParseDecimal(strToken, &nCode) || !reader.Next(&strName))
                return;
            if (pCodes)
                (*pCodes)[nCode] = strName;
        }
    }
}

void CQEVFontGlyphMapper::LoadGlyphLists(const std::string& strFolder)
{
    m_glyphTable.clear();
    for (const char* szList : kGlyphLists)
        ReadGlyphList(strFolder + szList);
}

// Entries "name;XXXX", where XXXX is the code in hexadecimal; a token
// without ';' is a name and code at once (the further codes of a glyph
// that has several, as in "dalethatafpatah;05D3 05B2"). A "#" token starts
// a comment.
void CQEVFontGlyphMapper::ReadGlyphList(const std::string& strPath)
{
    std::string strText;
    ReadWholeFile(strPath, &strText);
    CTokenReader<std::string> reader(strText);
    std::string strToken;
    while (reader.Next(&strToken)) {
        if (strToken == "#") {
            reader.SkipLine(kMaxCommentSkip);
            continue;
        }
        const size_t nSemicolon = strToken.find(';');
        const std::string strName = strToken.substr(0, nSemicolon);
        const std::string strDigits =
            nSemicolon == std::string::npos ? strToken.substr(0, 4) : strToken.substr(nSemicolon + 1, 4);
        uint16_t nUnit = 0;
        if (ParseHexUnit(strDigits, &nUnit))
            m_glyphTable[StringToWString(strName)] = nUnit;
    }
}

void CQEVFontGlyphMapper::DeleteCodeToNameFile(const std::string& strTablePath)
{
    std::remove(strTablePath.c_str());
    const size_t nSlash = strTablePath.rfind('/');
    if (nSlash != std::string::npos && nSlash > 0)
        rmdir(strTablePath.substr(0, nSlash).c_str());
}
