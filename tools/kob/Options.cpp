/*
 * Turns the arguments of the analyze command into AnalyzeOptions and holds the table of analyses
 * that can be switched on. The parser, the default setup of a strategy and the help text all read
 * that one table. Parsing starts from the defaults, applies the arguments from left to right, and
 * settles the rules between options once all of them are known. A failed parse leaves its reason
 * in *pError and may leave the options half filled.
 */
#include "Options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "kob.h"

namespace kobhost {

// The table is built on the first call and lives until the program ends, so the reference and the
// names in it can be kept. Each row pairs the call that turns an analysis on with the one that
// asks whether it is on. Row order is also the order of 'all' and of the help text.
const std::vector<SwitchInfo>& Switches()
{
    static const std::vector<SwitchInfo> kSwitches = {
        {"mainfont", "the document's main fonts", [](IQEVStrategy* p) { p->EnableMainFont(); },
         [](IQEVStrategy* p) { return p->IsMainFontEnabled(); }, SWITCH_DEFAULT},
        {"typepage", "type-page box (+ main fonts)", [](IQEVStrategy* p) { p->EnableTypePageBox(); },
         [](IQEVStrategy* p) { return p->IsTypePageBoxEnabled(); }, SWITCH_DEFAULT},
        {"figure", "figures and captions (+ type page)", [](IQEVStrategy* p) { p->EnableFigure(); },
         [](IQEVStrategy* p) { return p->IsFigureEnabled(); }, SWITCH_DEFAULT},
        {"table", "table regions (+ figures)", [](IQEVStrategy* p) { p->EnableTableRegion(); },
         [](IQEVStrategy* p) { return p->IsTableRegionEnabled(); }, SWITCH_DEFAULT},
        {"paragraph", "list items, paragraphs and sections (+ figures)",
         [](IQEVStrategy* p) { p->EnableParagraph(); }, [](IQEVStrategy* p) { return p->IsParagraphEnabled(); },
         SWITCH_DEFAULT},
        {"toc", "table of contents (+ type page)", [](IQEVStrategy* p) { p->EnableTOC(); },
         [](IQEVStrategy* p) { return p->IsTOCEnabled(); }, SWITCH_DEFAULT},
        {"formula", "formula detection (+ type page)", [](IQEVStrategy* p) { p->EnableFormula(); },
         [](IQEVStrategy* p) { return p->IsFormulaEnabled(); }, SWITCH_OPTIONAL},
        {"formulasamples", "formula feature samples (+ type page)",
         [](IQEVStrategy* p) { p->EnableFormulaSamples(); },
         [](IQEVStrategy* p) { return p->IsFormulaSamplesEnabled(); }, SWITCH_OPTIONAL},
    };
    return kSwitches;
}

// Works on the strategy directly and takes no account of any parsed options. Optional rows are
// left as they are, not turned off.
void EnableDefaultSwitches(IQEVStrategy* pStrategy)
{
    for (const SwitchInfo& s : Switches())
        if (s.nState == SWITCH_DEFAULT)
            s.pEnable(pStrategy);
}

namespace {

// A whole decimal number in 1 .. nMax.
bool ParsePositive(const std::string& str, long nMax, long* pValue)
{
    // The digit test keeps out the signs and leading spaces that strtol would accept. Ten digits
    // can still exceed a 32-bit long, but strtol then returns the largest long, which is above the
    // limit of 1000000000 used by the callers, so the range test refuses it.
    if (str.empty() || str.size() > 10 || str.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long n = std::strtol(str.c_str(), nullptr, 10);
    if (n < 1 || n > nMax)
        return false;
    *pValue = n;
    return true;
}

// Splits at the first dash: "5" gives pages 5 to 5 and "3-7" gives 3 to 7. "3-" and "-7" leave an
// empty half and "1-2-3" leaves "2-3" as the second half, all of which ParsePositive refuses.
bool ParsePages(const std::string& str, AnalyzeOptions* pOptions)
{
    const size_t nDash = str.find('-');
    long nFirst = 0, nLast = 0;
    if (nDash == std::string::npos) {
        if (!ParsePositive(str, 1000000000L, &nFirst))
            return false;
        nLast = nFirst;
    } else if (!ParsePositive(str.substr(0, nDash), 1000000000L, &nFirst) ||
               !ParsePositive(str.substr(nDash + 1), 1000000000L, &nLast)) {
        return false;
    }
    if (nLast < nFirst)
        return false;
    // Stored only after both ends have passed, so a bad range leaves the earlier pages in place.
    // The limit of 1000000000 fits a 32-bit int.
    pOptions->nFirstPage = static_cast<int>(nFirst);
    pOptions->nLastPage = static_cast<int>(nLast);
    return true;
}

// The list given replaces the defaults and any earlier --switches instead of adding to them. A
// name given twice is kept twice.
bool ParseSwitches(const std::string& str, AnalyzeOptions* pOptions, std::string* pError)
{
    pOptions->switches.clear();
    // Here an empty list is a valid result, unlike the empty list refused at the end.
    if (str == "none")
        return true;
    if (str == "all") {
        for (const SwitchInfo& s : Switches())
            pOptions->switches.push_back(s.szName);
        return true;
    }
    std::stringstream in(str);
    std::string strName;
    // A trailing comma adds nothing, so "toc," means just toc, but "toc,,figure" yields an empty
    // name, which is refused as unknown.
    while (std::getline(in, strName, ',')) {
        bool bKnown = false;
        for (const SwitchInfo& s : Switches())
            bKnown = bKnown || strName == s.szName;
        if (!bKnown) {
            *pError = "unknown switch '" + strName + "' (see kob --help)";
            return false;
        }
        pOptions->switches.push_back(strName);
    }
    // Reached with an empty list only when the argument itself is empty, as getline then yields no
    // name at all.
    if (pOptions->switches.empty()) {
        *pError = "--switches needs a list of switches, 'all' or 'none'";
        return false;
    }
    return true;
}

}  // namespace

// The arguments must begin after the command word, since the first one that is not an option is
// taken as the document. The options are reset first, so nothing carries over from an earlier
// parse.
bool ParseAnalyzeArgs(const std::vector<std::string>& args, AnalyzeOptions* pOptions, std::string* pError)
{
    *pOptions = AnalyzeOptions();
    for (const SwitchInfo& s : Switches())
        if (s.nState == SWITCH_DEFAULT)
            pOptions->switches.push_back(s.szName);

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        // Takes the next argument by moving the loop's own index, so the loop does not see it
        // again. It is taken whatever it looks like, even with a leading dash. strArg still refers
        // to the option, which is what the message names.
        auto value = [&](std::string* pValue) {
            if (i + 1 >= args.size()) {
                *pError = strArg + " needs a value";
                return false;
            }
            *pValue = args[++i];
            return true;
        };
        std::string strValue;
        if (strArg == "--out") {
            if (!value(&pOptions->strOutDir))
                return false;
            // An empty folder name has to be refused because an empty strOutDir stands for no
            // --out, which the --mathml check relies on.
            if (pOptions->strOutDir.empty()) {
                *pError = "--out needs a folder";
                return false;
            }
        } else if (strArg == "--pages") {
            if (!value(&strValue))
                return false;
            if (!ParsePages(strValue, pOptions)) {
                *pError = "bad page range '" + strValue + "': expected A or A-B with 1 <= A <= B";
                return false;
            }
        } else if (strArg == "--pages-in-memory") {
            if (!value(&strValue))
                return false;
            long n = 0;
            if (!ParsePositive(strValue, 1000000000L, &n)) {
                *pError = "bad --pages-in-memory '" + strValue + "': expected a whole number of at least 1";
                return false;
            }
            pOptions->nPagesInMemory = static_cast<unsigned>(n);
        } else if (strArg == "--temp") {
            if (!value(&pOptions->strTempDir))
                return false;
            if (pOptions->strTempDir.empty()) {
                *pError = "--temp needs a folder";
                return false;
            }
        } else if (strArg == "--switches") {
            // No message is set here because both calls have already filled *pError.
            if (!value(&strValue) || !ParseSwitches(strValue, pOptions, pError))
                return false;
        } else if (strArg == "--logical") {
            pOptions->bLogical = true;
        } else if (strArg == "--physical") {
            pOptions->bPhysical = true;
        } else if (strArg == "--mathml") {
            pOptions->bMathML = true;
        } else if (strArg == "--timing") {
            pOptions->bTiming = true;
        } else if (strArg == "--blocks") {
            pOptions->bBlocks = true;
        } else if (strArg == "--quiet") {
            pOptions->bQuiet = true;
        } else if (strArg.size() > 1 && strArg[0] == '-') {
            *pError = "unknown option '" + strArg + "' (see kob --help)";
            return false;
        } else if (pOptions->strFile.empty()) {
            // A lone "-" also arrives here, as the option test wants more than one character. An
            // empty argument leaves strFile empty and so still counts as no document.
            pOptions->strFile = strArg;
        } else {
            *pError = "only one document at a time ('" + strArg + "' is a second one)";
            return false;
        }
    }
    if (pOptions->strFile.empty()) {
        *pError = "no document given (usage: kob analyze FILE.pdf [options])";
        return false;
    }
    // Settled after the loop so that the order of options does not matter: "--mathml --switches
    // toc" ends with toc, formula and paragraph. With the default switches only formula is added,
    // as paragraph is already there.
    if (pOptions->bMathML) {
        if (pOptions->strOutDir.empty()) {
            *pError = "--mathml needs --out DIR";
            return false;
        }
        // The formulas are found by formula detection and written by the
        // structure analysis, which comes with the paragraph switch.
        for (const char* szNeeded : {"formula", "paragraph"})
            if (std::find(pOptions->switches.begin(), pOptions->switches.end(), szNeeded) == pOptions->switches.end())
                pOptions->switches.push_back(szNeeded);
    } else if (!pOptions->bLogical && !pOptions->bPhysical) {
        // Naming neither export means both, while naming one leaves the other off. With --mathml
        // this branch is skipped, so page exports stay off unless asked for.
        pOptions->bLogical = pOptions->bPhysical = true;
    }
    return true;
}

// Only the switch list is generated from the table. The options, their defaults and the exit codes
// are written out by hand and must be kept in step with the parser and with Analyze.h.
std::string UsageText()
{
    std::string str =
        "usage: kob analyze FILE.pdf [options]\n"
        "\n"
        "Analyses every page of a PDF document with kob and prints a summary line\n"
        "per page: page type, reading direction, type-page box and the numbers of\n"
        "text lines, figures, figures with a caption, tables, paragraphs and\n"
        "formulas (on lines of their own, and embedded in text lines).\n"
        "\n"
        "options:\n"
        "  --out DIR              write the page exports into DIR (made if missing):\n"
        "                         page-NNNN.logical.xml and page-NNNN.physical.xml,\n"
        "                         outline.json (the PDF's bookmarks), and toc.json and\n"
        "                         sections.json when those analyses run\n"
        "  --logical, --physical  write only that export (default: both)\n"
        "  --mathml               write each formula of a page as pN-fK.mml into DIR\n"
        "                         (switches on formula and paragraph; with it the\n"
        "                         page exports are written only when asked for)\n"
        "  --pages A-B            analyse pages A to B only (or one page: --pages A)\n"
        "  --pages-in-memory N    keep at most N pages in memory, swap the others\n"
        "                         (default 200; with the contents or paragraphs,\n"
        "                         which come back to every page, the whole\n"
        "                         document up to 2000 pages)\n"
        "  --temp DIR             folder for the swap files (default: $TMPDIR or /tmp)\n"
        "  --switches LIST        analyses to run, comma-separated, or 'all' or 'none'\n"
        "  --blocks               after each page's row, its figures, tables,\n"
        "                         paragraphs, list items and formulas in reading\n"
        "                         order: kind, paragraph type, list level or figure\n"
        "                         placement, box, text (of a figure: its caption);\n"
        "                         below them their embedded formulas\n"
        "  --timing               print where the time went (PDF parsing, analysis,\n"
        "                         exports, swapping pages)\n"
        "  --quiet                no progress bar\n"
        "\n";
    str += "switches:\n";
    // Pads each name to 16 columns: "toc" gets 13 spaces and "formulasamples" gets 2. A switch
    // name must not be longer than 16 characters, as the unsigned subtraction would wrap to a huge
    // count.
    for (const SwitchInfo& s : Switches())
        str += "  " + std::string(s.szName) + std::string(16 - std::string(s.szName).size(), ' ') + s.szWhat +
               (s.nState == SWITCH_DEFAULT ? " [default]\n" : "\n");
    str +=
        "Page preparation (text lines) and the reading order always run.\n"
        "\n"
        "exit status: 0 every page analysed and written; 1 bad input (document,\n"
        "folders); 2 bad command line; 3 the document was read but some page\n"
        "failed to analyse or export.\n";
    return str;
}

}  // namespace kobhost
