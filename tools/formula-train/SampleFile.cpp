// The tools that read and write these files never set the process locale,
// so printf and strtod work in the classic "C" locale every program starts
// in.
#include "SampleFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Each value brings its own leading blank, so the head written before it must end without one.
void WriteFeatures(FILE* pFile, const std::vector<double>& features)
{
    for (double v : features)
        std::fprintf(pFile, " %.17g", v);
    std::fputc('\n', pFile);
}

// Splits a line at blanks.
std::vector<std::string> Tokens(const std::string& strLine)
{
    std::vector<std::string> tokens;
    std::istringstream in(strLine);
    std::string strToken;
    while (in >> strToken)
        tokens.push_back(strToken);
    return tokens;
}

// Takes a whole decimal token within plus or minus 1000000000, which fits an int. strtol stops at
// the first foreign character, so "12x" fails on *pEnd; an empty string ends at once on '\0' and
// needs its own test. *pValue is untouched on failure.
bool ParseInt(const std::string& str, int* pValue)
{
    char* pEnd = nullptr;
    errno = 0;
    const long n = std::strtol(str.c_str(), &pEnd, 10);
    if (str.empty() || *pEnd != '\0' || errno != 0 || n < -1000000000L || n > 1000000000L)
        return false;
    *pValue = static_cast<int>(n);
    return true;
}

// A number as written by "%.17g", "nan" and "inf" included.
bool ParseDouble(const std::string& str, double* pValue)
{
    char* pEnd = nullptr;
    *pValue = std::strtod(str.c_str(), &pEnd);
    return !str.empty() && *pEnd == '\0';
}

// Expects a non-empty token list whose tag is already known to be L or W, since everything other
// than W is read as a line sample.
bool ParseSample(const std::vector<std::string>& t, FormulaSample* pSample)
{
    const bool bWord = t[0] == "W";
    // Tag, page, line and label, plus the rule for a word. Both kinds come to 17 tokens (4 + 13
    // and 5 + 12), so only the tag tells them apart.
    const size_t nHead = bWord ? 5 : 4;
    const size_t nFeatures = bWord ? WORD_FEATURES : LINE_FEATURES;
    if (t.size() != nHead + nFeatures)
        return false;
    // Filled locally and moved out at the end, so a rejected line leaves *pSample as it was.
    FormulaSample s;
    s.nKind = bWord ? SAMPLE_WORD : SAMPLE_LINE;
    int nRule = 0;
    if (!ParseInt(t[1], &s.nPage) || !ParseInt(t[2], &s.nLine) || !ParseInt(t[3], &s.nLabel) ||
        (s.nLabel != 1 && s.nLabel != -1) || (bWord && (!ParseInt(t[4], &nRule) || (nRule != 0 && nRule != 1))))
        return false;
    s.bRule = nRule == 1;
    s.features.resize(nFeatures);
    for (size_t k = 0; k < nFeatures; ++k) {
        if (!ParseDouble(t[nHead + k], &s.features[k]))
            return false;
    }
    *pSample = std::move(s);
    return true;
}

}  // namespace

void WriteSample(FILE* pFile, const FormulaSample& sample)
{
    if (sample.nKind == SAMPLE_WORD)
        std::fprintf(pFile, "W %d %d %d %d", sample.nPage, sample.nLine, sample.nLabel, sample.bRule ? 1 : 0);
    else
        std::fprintf(pFile, "L %d %d %d", sample.nPage, sample.nLine, sample.nLabel);
    WriteFeatures(pFile, sample.features);
}

bool ReadSampleFile(const std::string& strPath, std::vector<FormulaSample>* pSamples, std::string* pError)
{
    pSamples->clear();
    std::ifstream in(strPath);
    if (!in) {
        *pError = strPath + ": cannot open the file: " + std::strerror(errno);
        return false;
    }
    std::string strLine;
    for (int nLine = 1; std::getline(in, strLine); ++nLine) {
        const std::vector<std::string> t = Tokens(strLine);
        // The sample is parsed in place, so after a failure the vector still holds the earlier
        // samples and a default one at its end; use it only when the result is true.
        pSamples->emplace_back();
        // A blank line has no tokens and is an error too. The empty test must come first, as the
        // others read t[0].
        if (t.empty() || (t[0] != "L" && t[0] != "W") || !ParseSample(t, &pSamples->back())) {
            *pError = strPath + ":" + std::to_string(nLine) + ": not a sample line";
            return false;
        }
    }
    // getline ends the loop at the end of the file and on a read error alike; bad() tells the
    // second.
    if (in.bad()) {
        *pError = strPath + ": cannot read the file";
        return false;
    }
    return true;
}

std::string DocumentName(const std::string& strPdf)
{
    const size_t nSlash = strPdf.rfind('/');
    std::string strName = nSlash == std::string::npos ? strPdf : strPdf.substr(nSlash + 1);
    // The suffix is cut only when something stands before it, and case counts: "a/b.pdf" gives
    // "b", while ".pdf" and "b.PDF" stay whole.
    if (strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".pdf") == 0)
        strName.resize(strName.size() - 4);
    return strName;
}
