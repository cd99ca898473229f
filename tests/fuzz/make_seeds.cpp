// Writes the seed corpus of both fuzz targets:
//   kob_fuzz_seeds <corpus folder>   (makes <folder>/source and <folder>/swap)
// and shows what a source input holds:
//   kob_fuzz_seeds --describe <file>
#include <sys/stat.h>

#include <cstdio>

#include "support/FuzzDocument.h"
#include "support/FuzzDrivers.h"
#include "support/ScratchFolder.h"

namespace {

// Stops at the first seed that cannot be written and leaves those before it in place.
bool WriteAll(const std::string& strFolder,
              const std::vector<std::pair<std::string, std::string> >& seeds)
{
    // The result is ignored because the folder exists already on a second run. One that cannot be
    // made shows up when the first seed is written.
    mkdir(strFolder.c_str(), 0755);
    for (const auto& seed : seeds) {
        if (!WriteFileBytes(strFolder + "/" + seed.first, seed.second)) {
            std::fprintf(stderr, "kob_fuzz_seeds: cannot write %s/%s\n", strFolder.c_str(),
                         seed.first.c_str());
            return false;
        }
    }
    std::printf("%zu seeds in %s\n", seeds.size(), strFolder.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the count check below, which accepts a single argument only. Exit code 1
    // means a file could not be read or written, 2 a wrong call.
    if (argc == 3 && std::string(argv[1]) == "--describe") {
        std::string strBytes;
        if (!ReadFileBytes(argv[2], &strBytes))
            return 1;
        std::fputs(DescribeFuzzDocument(DecodeFuzzDocument(
                       reinterpret_cast<const uint8_t*>(strBytes.data()), strBytes.size()))
                       .c_str(),
                   stdout);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: kob_fuzz_seeds <corpus folder>\n"
                             "       kob_fuzz_seeds --describe <source input>\n");
        return 2;
    }
    const std::string strRoot = argv[1];
    // mkdir makes one level at a time, so the root must exist before WriteAll makes the folders
    // below it.
    mkdir(strRoot.c_str(), 0755);
    // When the source seeds fail, the swap seeds are not tried.
    bool bOk = WriteAll(strRoot + "/source", MakeSourceSeeds()) &&
               WriteAll(strRoot + "/swap", MakeSwapSeeds());
    return bOk ? 0 : 1;
}
