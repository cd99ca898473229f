// The private folder that holds a process's page swap files, and the safe
// creation of the files in it.
//
// The folder is <temporary folder>/<process id>, where the temporary folder
// is the one configured in the page store, else $TMPDIR, else /tmp. Swap
// files hold document text, so the folder must be this user's alone: it is
// made with mode 0700, and a folder of that name that already exists is used
// only when it is a real directory (not a symbolic link) owned by this user
// that neither group nor others may enter. Anything else under that name is
// left alone and a fresh folder <temporary folder>/<process id>-XXXXXX is
// made instead (mkdtemp). Because nobody else can add entries to such a
// folder, no one can plant a link under a swap file's name; the files are
// created with mode 0600 and without following a link all the same.
#ifndef KOB_STORE_SWAPFOLDER_H
#define KOB_STORE_SWAPFOLDER_H

#include <string>

// The temporary folder: the configured one (UTF-16) when set, else $TMPDIR
// when set and not empty, else "/tmp"; without a trailing '/' (except "/").
std::string GetSwapTempRoot(const std::wstring& strConfigured);

// Makes (or takes over) the process's swap folder under strRoot. 0 and the
// folder (without a trailing '/'), or 1031 when no private folder can be had.
int PrepareSwapFolder(const std::string& strRoot, std::string* pFolder);

// Makes a new folder of this user's alone, named strPrefix followed by six
// random characters (mkdtemp), with mode 0700; "" when none can be made.
std::string MakeUniqueFolder(const std::string& strPrefix);

// Whether the path names a real directory owned by this user, which this
// user may enter, read and write, with no access for group or others.
bool IsPrivateFolder(const std::string& strPath);

// Creates (or empties) a regular file with mode 0600 without following a
// symbolic link; 0, or 1031.
int CreatePrivateFile(const std::string& strPath);

#endif
