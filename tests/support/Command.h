// Running a shell command from a test and reading what it prints.
#ifndef KOB_TESTS_COMMAND_H
#define KOB_TESTS_COMMAND_H

#include <string>

// What the command prints on standard output; its exit status in *pStatus
// (-1 when it could not be run).
std::string CommandOutput(const std::string& strCommand, int* pStatus);

#endif
