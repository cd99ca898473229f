// Digests of everything a run writes: both exports of every page and the
// swap files of the pages that the page limit (one page) swapped out, for a
// benchmark page or a PDF document, through the public interface with the
// analyses that "kob analyze" runs by default. A change that keeps the output byte
// for byte keeps the three digests. Run:
//   build-bench/bench/kob_export_digest one|two|eight|sixteen|FILE.pdf
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kob.h"
#include "kob/Options.h"
#include "pdf/PdfSource.h"
#include "support/FakeSource.h"
#include "DensePage.h"

namespace {

// FNV-1a, continued over several files.
struct Digest {
    unsigned long long nHash = 1469598103934665603ull;
    unsigned long long nBytes = 0;
    int nFiles = 0;

    bool AddFile(const std::string& strPath)
    {
        std::ifstream in(strPath, std::ios::binary);
        if (!in)
            return false;
        const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (unsigned char c : s) {
            nHash ^= c;
            nHash *= 1099511628211ull;
        }
        nBytes += s.size();
        ++nFiles;
        return true;
    }
    void Print(const char* szWhat) const
    {
        std::printf("%-8s %016llx  %d files, %llu bytes\n", szWhat, nHash, nFiles, nBytes);
    }
};

// Every file below the folder, sorted by path.
void ListFiles(const std::string& strDir, std::vector<std::string>* pFiles)
{
    DIR* pDir = opendir(strDir.c_str());
    if (!pDir)
        return;
    while (dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..")
            continue;
        const std::string strPath = strDir + "/" + strName;
        struct stat st;
        if (stat(strPath.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ListFiles(strPath, pFiles);
        else
            pFiles->push_back(strPath);
    }
    closedir(pDir);
    std::sort(pFiles->begin(), pFiles->end());
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());   // the scratch paths are ASCII
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kob_export_digest one|two|eight|sixteen|FILE.pdf\n");
        return 2;
    }
    const std::string strWhat = argv[1];
    std::unique_ptr<IQEVDocumentSource> pSource;
    if (strWhat == "one" || strWhat == "two" || strWhat == "eight" || strWhat == "sixteen") {
        const FakePage page = strWhat == "one"     ? OneColumnPage()
                              : strWhat == "two"   ? TwoColumnPage()
                              : strWhat == "eight" ? EightColumnPage()
                                                   : SixteenColumnPage();
        // Three copies, so that two of them are swapped out.
        pSource.reset(new CFakeSource({page, page, page}));
    } else {
        CPdfDocumentSource* pPdf = new CPdfDocumentSource();
        pSource.reset(pPdf);
        std::string strMessage;
        if (pPdf->Open(strWhat, &strMessage) != CPdfDocumentSource::OPEN_OK) {
            std::fprintf(stderr, "%s: %s\n", strWhat.c_str(), strMessage.c_str());
            return 1;
        }
    }
    const char* szTmp = std::getenv("TMPDIR");
    std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/kob-digest-XXXXXX";
    if (!mkdtemp(&strTemplate[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string strScratch = strTemplate;
    const std::string strSwap = strScratch + "/swap";

    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    int nCode = pCore->Open(pSource.get());
    if (nCode == QEV_OK) {
        pCore->SetPagesInMemory(1);
        nCode = pCore->SetTempDirectory(Wide(strSwap).c_str());
    }
    kobhost::EnableDefaultSwitches(pStrategy);
    if (nCode == QEV_OK)
        nCode = pCore->Initialize(pStrategy);
    Digest logical, physical, swap;
    const int nPages = pSource->GetPageCount();
    for (int nPage = 1; nPage <= nPages && nCode == QEV_OK; ++nPage) {
        nCode = pCore->AnalyzePage(nPage, nullptr);
        const std::string strLog = strScratch + "/logical.xml", strPhy = strScratch + "/physical.xml";
        if (nCode == QEV_OK)
            nCode = pCore->ExportLogicalXML(nPage, Wide(strLog).c_str());
        if (nCode == QEV_OK)
            nCode = pCore->ExportPhysicalXML(nPage, Wide(strPhy).c_str());
        if (nCode == QEV_OK && (!logical.AddFile(strLog) || !physical.AddFile(strPhy)))
            nCode = QEV_E_FAIL;
        if (nCode != QEV_OK)
            std::fprintf(stderr, "page %d: code %d\n", nPage, nCode);
    }
    // The swap files of the pages swapped out at the end, before Close
    // deletes them.
    std::vector<std::string> files;
    ListFiles(strSwap, &files);
    for (const std::string& strFile : files)
        swap.AddFile(strFile);
    pCore->Close();
    DeleteQevCore(&pCore);
    DeleteStrategy(&pStrategy);
    std::remove((strScratch + "/logical.xml").c_str());
    std::remove((strScratch + "/physical.xml").c_str());
    rmdir(strSwap.c_str());
    rmdir(strScratch.c_str());
    if (nCode != QEV_OK)
        return 1;
    logical.Print("logical");
    physical.Print("physical");
    swap.Print("swap");
    return 0;
}
