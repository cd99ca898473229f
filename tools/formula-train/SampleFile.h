// The sample files between kob-formula-samples and kob-formula-train: one
// text file per document, one sample a line, numbers in the classic locale
// with 17 significant digits (they read back bit for bit):
//
//   L page line label f1 ... f13          a candidate line record
//   W page line label rule f1 ... f12     a word of two or more chars
//
// page counts from 1, line is the record's index among the page's
// candidates (a word's: the record it was cut from), label is 1 (formula)
// or -1, rule is 1 when the word rule alone takes the word, else 0.
// Features are written as computed, non-finite ones too ("nan", "inf"):
// dropping them is the trainer's decision, and it counts them.
#ifndef KOB_TOOLS_FORMULATRAIN_SAMPLEFILE_H
#define KOB_TOOLS_FORMULATRAIN_SAMPLEFILE_H

#include <cstdio>
#include <string>
#include <vector>

enum FormulaSampleKind { SAMPLE_LINE, SAMPLE_WORD };

struct FormulaSample {
    FormulaSampleKind nKind = SAMPLE_LINE;
    int nPage = 0;
    int nLine = 0;
    int nLabel = -1;
    bool bRule = false;             // words only
    std::vector<double> features;
};

// Writes one sample as a line of the file.
void WriteSample(FILE* pFile, const FormulaSample& sample);

// Reads a whole sample file, the samples in file order. False, with a message naming the line, for a
// file that cannot be read or a line that is not a sample of the form
// above (a line sample must have 13 features, a word sample 12).
bool ReadSampleFile(const std::string& strPath, std::vector<FormulaSample>* pSamples, std::string* pError);

// "dir/name.pdf" -> "name".
std::string DocumentName(const std::string& strPdf);

// The number of features of each kind.
enum : size_t { LINE_FEATURES = 13, WORD_FEATURES = 12 };

#endif
