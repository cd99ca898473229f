// kob-formula-samples: the training samples of the formula detector's
// models, measured by the library's own code on PDF pages and labelled by
// the colours the corpus sets its formulas in.
//
//   kob-formula-samples --out DIR FILE.pdf ...
//
// Each PDF is read through the kob host's poppler source (a subclass that
// keeps each glyph's colour) by a core with main fonts, type page and
// formula detection switched on. On every page the detector measures its
// candidate line records and cuts them into words as detection would,
// without classifying or committing anything. Each candidate record is a
// line sample, labelled a formula when at least half of its chars are
// display-coloured; the words of two or more chars of the other records are
// word samples, labelled formulas when at least half of their chars carry
// either colour (a display record would be taken whole by the line model,
// so its words are never asked about; one-char words are scored by rule
// and never by the word model). DIR gets NAME.samples for each NAME.pdf
// (tools/formula-train/SampleFile.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ColourLabels.h"
#include "SampleFile.h"
#include "core/Core.h"
#include "core/Strategy.h"
#include "formula/FormulaDetector.h"

namespace {

struct DocumentCounts {
    int nPages = 0;
    int nLines = 0, nDisplayLines = 0;
    int nWords = 0, nFormulaWords = 0;
};

std::vector<FormulaColour> ColoursOf(const CColourLabelSource& source, int nPage,
                                     const std::vector<FormulaSampleChar>& chars)
{
    std::vector<FormulaColour> colours;
    colours.reserve(chars.size());
    for (const FormulaSampleChar& c : chars)
        colours.push_back(source.ColourOf(nPage, c.nObjIndex, c.nOffset));
    return colours;
}

// The samples of one page into the file.
int SamplePage(CQEVFormulaDetector* pDetector, const CColourLabelSource& source, int nPage, FILE* pFile,
               DocumentCounts* pCounts)
{
    std::vector<FormulaLineSample> lines;
    std::vector<FormulaWordSample> words;
    const int nCode = pDetector->CollectTrainingSamples(nPage, &lines, &words);
    if (nCode != QEV_OK)
        return nCode;
    std::vector<bool> display(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        display[i] = IsDisplayLine(ColoursOf(source, nPage, lines[i].chars));
        FormulaSample s;
        s.nKind = SAMPLE_LINE;
        s.nPage = nPage;
        s.nLine = static_cast<int>(i);
        s.nLabel = display[i] ? 1 : -1;
        s.features = lines[i].features;
        WriteSample(pFile, s);
        ++pCounts->nLines;
        pCounts->nDisplayLines += display[i];
    }
    for (const FormulaWordSample& w : words) {
        if (display[w.nLine])
            continue;
        FormulaSample s;
        s.nKind = SAMPLE_WORD;
        s.nPage = nPage;
        s.nLine = static_cast<int>(w.nLine);
        s.nLabel = IsFormulaWord(ColoursOf(source, nPage, w.chars)) ? 1 : -1;
        s.bRule = w.bByRule;
        s.features = w.features;
        WriteSample(pFile, s);
        ++pCounts->nWords;
        pCounts->nFormulaWords += s.nLabel == 1;
    }
    return QEV_OK;
}

bool WriteDocumentSamples(const std::string& strPdf, const std::string& strOut)
{
    CColourLabelSource source;
    std::string strMessage;
    if (source.Open(strPdf, &strMessage) != CPdfDocumentSource::OPEN_OK) {
        std::fprintf(stderr, "kob-formula-samples: %s: %s\n", strPdf.c_str(), strMessage.c_str());
        return false;
    }
    CQEVCore core;
    CQEVStrategy strategy;
    strategy.EnableMainFont();
    strategy.EnableTypePageBox();
    strategy.EnableFormula();
    int nCode = core.Open(&source);
    if (nCode == QEV_OK)
        nCode = core.Initialize(&strategy);
    if (nCode == QEV_OK)
        nCode = core.RunMainFontAnalysis(nullptr);
    CQEVFormulaDetector* pDetector = core.GetFormulaDetector();
    if (nCode != QEV_OK || !pDetector) {
        std::fprintf(stderr, "kob-formula-samples: %s: the core did not start (code %d)\n", strPdf.c_str(), nCode);
        return false;
    }

    const std::string strPath = strOut + "/" + DocumentName(strPdf) + ".samples";
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (!pFile) {
        std::fprintf(stderr, "kob-formula-samples: cannot write %s: %s\n", strPath.c_str(), std::strerror(errno));
        return false;
    }
    DocumentCounts counts;
    bool bOk = true;
    for (int nPage = 1; nPage <= source.GetPageCount(); ++nPage) {
        nCode = SamplePage(pDetector, source, nPage, pFile, &counts);
        if (nCode != QEV_OK) {
            std::fprintf(stderr, "kob-formula-samples: %s: page %d: code %d\n", strPdf.c_str(), nPage, nCode);
            bOk = false;
        }
        ++counts.nPages;
    }
    core.Close();
    const bool bWriteError = std::ferror(pFile) != 0;
    if (std::fclose(pFile) != 0 || bWriteError) {
        std::fprintf(stderr, "kob-formula-samples: cannot write %s\n", strPath.c_str());
        return false;
    }
    std::printf("%s: %d pages, %d candidate lines (%d display), %d words (%d formula words)\n",
                DocumentName(strPdf).c_str(), counts.nPages, counts.nLines, counts.nDisplayLines, counts.nWords,
                counts.nFormulaWords);
    return bOk;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::strcmp(argv[1], "--out") != 0) {
        std::fputs("usage: kob-formula-samples --out DIR FILE.pdf ...\n", stderr);
        return 2;
    }
    const std::string strOut = argv[2];
    bool bOk = true;
    for (int i = 3; i < argc; ++i)
        bOk = WriteDocumentSamples(argv[i], strOut) && bOk;
    return bOk ? 0 : 1;
}
