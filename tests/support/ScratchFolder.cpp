/*
 * Gives a test its own folder and cleans it up again, with helpers that read and write whole files
 * as bytes. Failures are reported by an empty path or by false, not by exceptions of their own.
 */
#include "support/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/StringUtil.h"

namespace {

int RemoveEntry(const char* szPath, const struct stat*, int, struct FTW*)
{
    // A non-zero result makes nftw stop, so the rest of the tree then stays on disk.
    return std::remove(szPath);
}

}  // namespace

CScratchFolder::CScratchFolder()
{
    const char* szTmp = std::getenv("TMPDIR");
    std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/kobtest.XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
    // copy.
    std::vector<char> aName(strTemplate.begin(), strTemplate.end());
    aName.push_back('\0');
    if (mkdtemp(aName.data()) != nullptr)
        m_strPath = aName.data();
}

CScratchFolder::~CScratchFolder()
{
    // FTW_DEPTH visits a folder after its contents, as it must be empty to be removed; FTW_PHYS
    // keeps links from being followed out of the folder.
    if (!m_strPath.empty())
        nftw(m_strPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::wstring CScratchFolder::WideFile(const std::string& strName) const
{
    return Utf8ToWString(File(strName).c_str());
}

bool ReadFileBytes(const std::string& strPath, std::string* pBytes)
{
    pBytes->clear();
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return false;
    char aBuf[4096];
    size_t n;
    while ((n = std::fread(aBuf, 1, sizeof(aBuf), pFile)) > 0)
        pBytes->append(aBuf, n);
    // A read of 0 bytes means either the end or an error; only ferror tells them apart.
    bool bOk = !std::ferror(pFile);
    std::fclose(pFile);
    return bOk;
}

bool WriteFileBytes(const std::string& strPath, const std::string& strBytes)
{
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    bool bOk = std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) == strBytes.size();
    // Closing comes first so that it happens even after a short write, and a failed final flush
    // counts as failure.
    return std::fclose(pFile) == 0 && bOk;
}

bool FileExists(const std::string& strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0;
}
