// The command line of "kob analyze" and the analysis switches it knows.
#ifndef KOB_TOOLS_OPTIONS_H
#define KOB_TOOLS_OPTIONS_H

#include <string>
#include <vector>

class IQEVStrategy;

namespace kobhost {

// Whether a switch is on when --switches is not given.
enum SwitchState {
    SWITCH_OPTIONAL,    // runs when asked for
    SWITCH_DEFAULT,     // runs also when --switches is not given
};

// One analysis switch of IQEVStrategy, by the name the command line uses.
struct SwitchInfo {
    const char* szName;
    const char* szWhat;
    void (*pEnable)(IQEVStrategy*);
    bool (*pIsEnabled)(IQEVStrategy*);
    SwitchState nState;
};

// Every switch, in the order the help lists them.
const std::vector<SwitchInfo>& Switches();
// Turns on the switches a run has when --switches is not given.
void EnableDefaultSwitches(IQEVStrategy* pStrategy);

struct AnalyzeOptions {
    std::string strFile;
    std::string strOutDir;          // empty: no exports
    int nFirstPage = 0;             // 0: from the first page
    int nLastPage = 0;              // 0: to the last page
    unsigned nPagesInMemory = 0;    // 0: the library's default
    std::string strTempDir;         // empty: the library's default
    std::vector<std::string> switches;
    bool bLogical = false;          // no export flag given: the two page exports
    bool bPhysical = false;
    bool bMathML = false;           // each formula of a page as MathML
    bool bTiming = false;
    bool bBlocks = false;           // each page's figures, tables and paragraphs in reading order
    bool bQuiet = false;            // no progress bar
};

// Parses the arguments after "analyze". On a usage error returns false with
// a one-line message in *pError.
bool ParseAnalyzeArgs(const std::vector<std::string>& args, AnalyzeOptions* pOptions, std::string* pError);

// The text of "kob --help".
std::string UsageText();

}  // namespace kobhost

#endif
