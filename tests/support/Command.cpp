/*
 * Runs a command through popen, gathers its output until end of file and passes on what pclose
 * returns.
 */
#include "support/Command.h"

#include <cstdio>

std::string CommandOutput(const std::string& strCommand, int* pStatus)
{
    std::string strOut;
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (!pPipe) {
        *pStatus = -1;
        return strOut;
    }
    char aBuf[4096];
    size_t n;
    while ((n = std::fread(aBuf, 1, sizeof(aBuf), pPipe)) > 0)
        strOut.append(aBuf, n);
    *pStatus = pclose(pPipe);
    return strOut;
}
