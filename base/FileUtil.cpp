/*
 * Reads files through C stdio and finds a loaded module's folder through the dynamic loader.
 * ReadFileAsWString decodes the bytes that ReadWholeFile gathers. GetModuleDirectory asks dladdr
 * about the module holding this code first, and walks the loaded modules with VisitModule only
 * when that gives no path. Both routes pass through AbsoluteModulePath, which consults the
 * kernel's memory map for a relative name. Nothing is kept between calls.
 */
#include "base/FileUtil.h"

#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string BaseName(const std::string& sPath)
{
    // "/a/b.so" gives "b.so"; a path ending in '/' gives "", which GetModuleDirectory turns away.
    size_t nSlash = sPath.rfind('/');
    return nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
}

std::string MainProgramPath()
{
    char aBuf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", aBuf, sizeof(aBuf) - 1);
    return n > 0 ? std::string(aBuf, static_cast<size_t>(n)) : std::string();
}

// The kernel's (absolute) name of the file mapped at nAddress, from
// /proc/self/maps; "" when none is found.
std::string MappedFilePath(uintptr_t nAddress)
{
    FILE* pFile = std::fopen("/proc/self/maps", "r");
    if (pFile == nullptr)
        return std::string();
    std::string sPath;
    // getline allocates this buffer and grows it as needed; it is reused for each line and freed
    // once after the loop.
    char* pLine = nullptr;
    size_t nCap = 0;
    while (getline(&pLine, &nCap, pFile) > 0) {
        uintptr_t nStart = 0, nEnd = 0;
        // Stays 0 unless the scan reaches %n, which sscanf leaves out of its count, as it does the
        // skipped fields; hence the test for 2.
        int nPathAt = 0;
        // start-end perms offset dev inode path
        if (std::sscanf(pLine, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &nStart, &nEnd, &nPathAt) < 2 ||
            nPathAt == 0)
            continue;
        // The end is exclusive: in 1000-2000, address 1fff matches and 2000 does not.
        if (nAddress < nStart || nAddress >= nEnd)
            continue;
        const char* p = pLine + nPathAt;
        if (*p == '/') {
            sPath = p;
            while (!sPath.empty() && (sPath.back() == '\n' || sPath.back() == ' '))
                sPath.pop_back();
        }
        break;
    }
    std::free(pLine);
    std::fclose(pFile);
    return sPath;
}

// The loader keeps a module's path as it was given to dlopen, which may be
// relative to a working folder that has changed since; make it absolute.
std::string AbsoluteModulePath(const std::string& sLoaderPath, uintptr_t nAddressInside)
{
    if (!sLoaderPath.empty() && sLoaderPath[0] == '/')
        return sLoaderPath;
    std::string sMapped = MappedFilePath(nAddressInside);
    if (!sMapped.empty())
        return sMapped;
    // Last resort: realpath resolves against the current working folder.
    char aBuf[PATH_MAX];
    return realpath(sLoaderPath.c_str(), aBuf) != nullptr ? std::string(aBuf) : std::string();
}

struct CModuleSearch {
    std::string sWanted;  // base name
    std::string sPath;    // result
};

// Callback of dl_iterate_phdr: 0 continues the walk, 1 ends it at the first match.
int VisitModule(struct dl_phdr_info* pInfo, size_t, void* pData)
{
    CModuleSearch* pSearch = static_cast<CModuleSearch*>(pData);
    bool bMain = pInfo->dlpi_name == nullptr || pInfo->dlpi_name[0] == '\0';
    std::string sPath = bMain ? MainProgramPath() : std::string(pInfo->dlpi_name);
    if (sPath.empty() || BaseName(sPath) != pSearch->sWanted)
        return 0;
    // Load base plus the first loadable segment's p_vaddr is an address inside the module, which
    // MappedFilePath can look up.
    uintptr_t nInside = 0;
    for (int i = 0; i < pInfo->dlpi_phnum; ++i) {
        if (pInfo->dlpi_phdr[i].p_type == PT_LOAD) {
            nInside = pInfo->dlpi_addr + pInfo->dlpi_phdr[i].p_vaddr;
            break;
        }
    }
    pSearch->sPath = AbsoluteModulePath(sPath, nInside);
    return 1;
}

}  // namespace

bool ReadWholeFile(const std::string& sPath, std::string* pBytes)
{
    pBytes->clear();
    FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (pFile == nullptr)
        return false;
    char aBuf[65536];
    size_t n;
    while ((n = std::fread(aBuf, 1, sizeof(aBuf), pFile)) > 0)
        pBytes->append(aBuf, n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // must run before fclose.
    const bool bOk = std::ferror(pFile) == 0;
    std::fclose(pFile);
    if (!bOk)
        pBytes->clear();
    return bOk;
}

std::wstring ReadFileAsWString(const std::string& sPath)
{
    std::string sBytes;
    std::wstring sText;
    if (!ReadWholeFile(sPath, &sBytes))
        return sText;
    for (size_t i = 0; i + 1 < sBytes.size(); i += 2) {
        // The casts to unsigned char prevent sign extension. Bytes 41 00 give U+0041; a surrogate
        // pair stays two elements.
        const uint16_t u = static_cast<uint16_t>(static_cast<unsigned char>(sBytes[i]) |
                                                 (static_cast<unsigned char>(sBytes[i + 1]) << 8));
        if (u == 0)
            break;
        sText.push_back(static_cast<wchar_t>(u));
    }
    return sText;
}

FileStamp GetFileStamp(const std::string& sPath)
{
    FileStamp stamp;
    struct stat st;
    if (stat(sPath.c_str(), &st) != 0)
        return stamp;
    stamp.nSize = static_cast<long long>(st.st_size);
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005.
    stamp.nModified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

std::string GetModuleDirectory(const std::string& sModule)
{
    std::string sWanted = BaseName(sModule);
    if (sWanted.empty())
        return std::string();

    std::string sPath;
    // The module that holds this code: libkob.so when the library runs in
    // its host.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&GetModuleDirectory), &info) != 0 && info.dli_fname != nullptr &&
        BaseName(info.dli_fname) == sWanted)
        sPath = AbsoluteModulePath(info.dli_fname, reinterpret_cast<uintptr_t>(info.dli_fbase));
    // Otherwise any loaded module of that name.
    if (sPath.empty()) {
        CModuleSearch search;
        search.sWanted = sWanted;
        dl_iterate_phdr(VisitModule, &search);
        sPath = search.sPath;
    }
    // "/opt/x/libkob.so" gives "/opt/x/"; an empty path has no slash and gives "".
    size_t nSlash = sPath.rfind('/');
    return nSlash == std::string::npos ? std::string() : sPath.substr(0, nSlash + 1);
}
