// The one JSON writer of the tool: arrays of flat records (text, whole
// numbers, null), in UTF-8, the keys in the order given.
#ifndef KOB_TOOLS_JSONWRITER_H
#define KOB_TOOLS_JSONWRITER_H

#include <string>
#include <utility>
#include <vector>

namespace kobhost {

class JsonValue {
public:
    static JsonValue Text(const std::wstring& str);     // UTF-16 units
    static JsonValue Number(long long n);
    static JsonValue Null();
    // The value as JSON text.
    const std::string& Json() const { return m_strJson; }

private:
    explicit JsonValue(std::string strJson) : m_strJson(std::move(strJson)) {}
    std::string m_strJson;
};

typedef std::vector<std::pair<std::string, JsonValue> > JsonRecord;

// A JSON string literal: quotes, backslashes and control characters
// escaped, the rest in UTF-8 (an unpaired surrogate as U+FFFD).
std::string JsonQuote(const std::wstring& str);
// "[" records, one per line, "]" and a line break.
std::string JsonArray(const std::vector<JsonRecord>& records);
// Writes the text to the file, replacing it; false with the reason in
// *pError.
bool WriteTextFile(const std::string& strPath, const std::string& strText, std::string* pError);

}  // namespace kobhost

#endif
