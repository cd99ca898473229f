#include "store/SwapFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "QEVTypes.h"
#include "base/StringUtil.h"

std::string GetSwapTempRoot(const std::wstring& strConfigured)
{
    std::string strRoot;
    if (!strConfigured.empty()) {
        strRoot = WStringToUtf8(strConfigured);
    } else {
        const char* szEnv = std::getenv("TMPDIR");
        strRoot = szEnv != nullptr && szEnv[0] != '\0' ? szEnv : "/tmp";
    }
    while (strRoot.size() > 1 && strRoot.back() == '/')
        strRoot.pop_back();
    return strRoot;
}

bool IsPrivateFolder(const std::string& strPath)
{
    struct stat st;
    if (lstat(strPath.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
           (st.st_mode & S_IRWXU) == S_IRWXU;
}

int PrepareSwapFolder(const std::string& strRoot, std::string* pFolder)
{
    if (strRoot.empty())
        return QEV_E_TEMPFILE;
    std::string strBase = strRoot == "/" ? std::string() : strRoot;
    std::string strFolder = strBase + "/" + std::to_string(static_cast<long>(getpid()));
    if (mkdir(strFolder.c_str(), 0700) == 0)
        chmod(strFolder.c_str(), 0700);   // a strict umask must not lock us out
    else if (errno != EEXIST)
        return QEV_E_TEMPFILE;   // no temporary folder to work in, or not writable
    // A folder that was there already must prove to be ours alone.
    if (IsPrivateFolder(strFolder)) {
        *pFolder = strFolder;
        return QEV_OK;
    }
    // The name is taken by something that is not ours alone: a folder of our
    // own under a fresh name.
    std::string strMade = MakeUniqueFolder(strFolder + "-");
    if (strMade.empty())
        return QEV_E_TEMPFILE;
    *pFolder = strMade;
    return QEV_OK;
}

std::string MakeUniqueFolder(const std::string& strPrefix)
{
    std::string strTemplate = strPrefix + "XXXXXX";
    std::vector<char> buffer(strTemplate.begin(), strTemplate.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return std::string();
    chmod(buffer.data(), 0700);   // a strict umask must not lock us out
    return buffer.data();
}

int CreatePrivateFile(const std::string& strPath)
{
    int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return QEV_E_TEMPFILE;
    struct stat st;
    bool bRegular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return bRegular ? QEV_OK : QEV_E_TEMPFILE;
}
