/*
 * Builds JSON text from flat records and writes text to disk. Each value is turned into finished
 * JSON when its JsonValue is made, so JsonArray only quotes the keys and joins ready pieces. The
 * file writer knows nothing of JSON and stores the bytes it is given.
 */
#include "JsonWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/Utf16.h"

namespace kobhost {

std::string JsonQuote(const std::wstring& str)
{
    std::string strOut = "\"";
    for (char c : Utf16ToUtf8(str.c_str())) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the control
        // character test below.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            strOut += '\\';
            strOut += c;
        } else if (c == '\n') {
            strOut += "\\n";
        } else if (c == '\r') {
            strOut += "\\r";
        } else if (c == '\t') {
            strOut += "\\t";
        } else if (u < 0x20) {
            char sz[8];
            std::snprintf(sz, sizeof sz, "\\u%04x", u);
            strOut += sz;
        } else {
            strOut += c;
        }
    }
    return strOut + "\"";
}

JsonValue JsonValue::Text(const std::wstring& str)
{
    return JsonValue(JsonQuote(str));
}

JsonValue JsonValue::Number(long long n)
{
    return JsonValue(std::to_string(n));
}

JsonValue JsonValue::Null()
{
    return JsonValue("null");
}

std::string JsonArray(const std::vector<JsonRecord>& records)
{
    std::string strOut = "[";
    for (size_t i = 0; i < records.size(); ++i) {
        strOut += i ? ",\n  {" : "\n  {";
        for (size_t k = 0; k < records[i].size(); ++k) {
            strOut += k ? ", " : "";
            // Keys are widened char by char without decoding, so they must be plain ASCII.
            strOut += JsonQuote(std::wstring(records[i][k].first.begin(), records[i][k].first.end())) + ": " +
                      records[i][k].second.Json();
        }
        strOut += "}";
    }
    return strOut + (records.empty() ? "]\n" : "\n]\n");
}

bool WriteTextFile(const std::string& strPath, const std::string& strText, std::string* pError)
{
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (!pFile) {
        *pError = std::strerror(errno);
        return false;
    }
    const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
    // Saved now because fclose may overwrite errno.
    const int nWriteErrno = errno;
    // fclose comes first in the test so that the file is closed even after a failed write;
    // buffered data may also fail only here.
    if (std::fclose(pFile) != 0 || !bWritten) {
        *pError = std::strerror(bWritten ? errno : nWriteErrno);
        return false;
    }
    return true;
}

}  // namespace kobhost
