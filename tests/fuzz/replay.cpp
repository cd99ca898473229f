// Runs fuzz inputs once each through a fuzz target's driver, in any build
// (the fuzz targets themselves need clang):
//   kob_fuzz_replay source|swap FILE_OR_FOLDER...
// Prints each input's fault and fails when there is one, when a path
// cannot be read, or when there is no input at all; with
// KOB_FUZZ_TIMING=1 it also prints how long each input took.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/FuzzDrivers.h"
#include "support/ScratchFolder.h"

namespace {

// Adds the file, or every file below the folder; false when the path
// cannot be read (a missing folder must not pass as one without inputs).
bool AddInputs(const std::string& strPath, std::vector<std::string>* pFiles)
{
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        pFiles->push_back(strPath);
        return true;
    }
    DIR* pDir = opendir(strPath.c_str());
    if (!pDir)
        return false;
    std::vector<std::string> names;
    while (dirent* pEntry = readdir(pDir)) {
        if (pEntry->d_name[0] != '.')
            names.push_back(pEntry->d_name);
    }
    closedir(pDir);
    std::sort(names.begin(), names.end());
    bool bAll = true;
    for (const std::string& strName : names)
        bAll = AddInputs(strPath + "/" + strName, pFiles) && bAll;
    return bAll;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string strTarget = argc > 1 ? argv[1] : "";
    if (argc < 3 || (strTarget != "source" && strTarget != "swap")) {
        std::fprintf(stderr, "usage: kob_fuzz_replay source|swap FILE_OR_FOLDER...\n");
        return 2;
    }
    std::vector<std::string> files;
    int nFaults = 0;
    for (int i = 2; i < argc; ++i) {
        if (!AddInputs(argv[i], &files)) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            ++nFaults;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "no %s inputs to replay\n", strTarget.c_str());
        ++nFaults;
    }
    const char* szTiming = std::getenv("KOB_FUZZ_TIMING");
    const bool bTiming = szTiming && std::string(szTiming) == "1";
    for (const std::string& strFile : files) {
        std::string strBytes;
        if (!ReadFileBytes(strFile, &strBytes)) {
            std::fprintf(stderr, "%s: cannot be read\n", strFile.c_str());
            ++nFaults;
            continue;
        }
        const uint8_t* pData = reinterpret_cast<const uint8_t*>(strBytes.data());
        const auto start = std::chrono::steady_clock::now();
        const std::string strFault = strTarget == "source"
                                         ? RunSourceInput(pData, strBytes.size())
                                         : RunSwapInput(pData, strBytes.size());
        const double dSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (bTiming)
            std::printf("%.3f s  %s\n", dSeconds, strFile.c_str());
        if (!strFault.empty()) {
            std::fprintf(stderr, "%s: %s\n", strFile.c_str(), strFault.c_str());
            ++nFaults;
        }
    }
    std::printf("%zu %s inputs, %d faults\n", files.size(), strTarget.c_str(), nFaults);
    return nFaults == 0 ? 0 : 1;
}
