// "kob analyze": opens a PDF document, drives the core through the public
// interface as any host would, writes the page exports and prints a summary.
#ifndef KOB_TOOLS_ANALYZE_H
#define KOB_TOOLS_ANALYZE_H

#include <cstdio>

#include "Options.h"

namespace kobhost {

// Exit codes of the tool.
enum : int {
    EXIT_DONE = 0,      // every page analysed and written
    EXIT_BADINPUT = 1,  // the document, a folder or the library refused
    EXIT_USAGE = 2,     // bad command line
    EXIT_PARTIAL = 3,   // the document was read, some page failed
};

// Runs the command; the summary goes to pOut, messages and the progress bar
// to pErr (the bar only when pErr is a terminal and not quiet).
int RunAnalyze(const AnalyzeOptions& options, FILE* pOut, FILE* pErr);

}  // namespace kobhost

#endif
