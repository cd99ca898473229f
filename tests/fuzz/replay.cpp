// Runs fuzz inputs once each through a fuzz target's driver, in any build
// (the fuzz targets themselves need clang):
//   kob_fuzz_replay source|swap FILE_OR_FOLDER...
// Prints each input's fault and fails when there is one; with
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

void AddInputs(const std::string& strPath, std::vector<std::string>* pFiles)
{
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        pFiles->push_back(strPath);
        return;
    }
    DIR* pDir = opendir(strPath.c_str());
    if (!pDir)
        return;
    std::vector<std::string> names;
    while (dirent* pEntry = readdir(pDir)) {
        if (pEntry->d_name[0] != '.')
            names.push_back(pEntry->d_name);
    }
    closedir(pDir);
    std::sort(names.begin(), names.end());
    for (const std::string& strName : names)
        AddInputs(strPath + "/" + strName, pFiles);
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
    for (int i = 2; i < argc; ++i)
        AddInputs(argv[i], &files);
    const char* szTiming = std::getenv("KOB_FUZZ_TIMING");
    const bool bTiming = szTiming && std::string(szTiming) == "1";
    int nFaults = 0;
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
    std::printf("%zu %s inputs, %d with a fault\n", files.size(), strTarget.c_str(), nFaults);
    return nFaults == 0 ? 0 : 1;
}
