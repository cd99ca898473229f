// kob: the command-line host of the kob library.
//
//   kob analyze FILE.pdf [--out DIR] [--pages A-B] [--switches LIST] ...
//
// It reads a PDF with poppler (tools/pdf/PdfSource.cpp) and drives libkob.so
// through the public headers only.
#include <cstdio>
#include <string>
#include <vector>

#include "Analyze.h"
#include "Options.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kobhost::UsageText().c_str(), stderr);
        return kobhost::EXIT_USAGE;
    }
    const std::string& strCommand = args[0];
    if (strCommand == "--help" || strCommand == "-h" || strCommand == "help") {
        std::fputs(kobhost::UsageText().c_str(), stdout);
        return kobhost::EXIT_DONE;
    }
    if (strCommand != "analyze") {
        std::fprintf(stderr, "kob: unknown command '%s' (see kob --help)\n", strCommand.c_str());
        return kobhost::EXIT_USAGE;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& s : rest) {
        if (s == "--help" || s == "-h") {
            std::fputs(kobhost::UsageText().c_str(), stdout);
            return kobhost::EXIT_DONE;
        }
    }
    kobhost::AnalyzeOptions options;
    std::string strError;
    if (!kobhost::ParseAnalyzeArgs(rest, &options, &strError)) {
        std::fprintf(stderr, "kob: %s\n", strError.c_str());
        return kobhost::EXIT_USAGE;
    }
    return kobhost::RunAnalyze(options, stdout, stderr);
}
