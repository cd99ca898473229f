// Reading a whole file (as bytes or as UTF-16 text), telling whether a file
// changed, and finding the folder of a loaded module (the SVM models lie
// beside the library).
#ifndef KOB_BASE_FILEUTIL_H
#define KOB_BASE_FILEUTIL_H

#include <string>

// Every byte of the file at the narrow path; false, with pBytes emptied,
// when it cannot be opened or read.
bool ReadWholeFile(const std::string& sPath, std::string* pBytes);

// Reads every byte of the file at the narrow path and takes them as UTF-16
// little-endian code units, up to the first unit 0. A byte-order mark stays
// in the text as U+FEFF; an odd last byte is ignored. "" when the file
// cannot be opened or read.
std::wstring ReadFileAsWString(const std::string& sPath);

// What tells one version of a file from the next: its size and its
// modification time in nanoseconds. A file that cannot be examined (a
// missing one) has the stamp {-1, 0}.
struct FileStamp {
    long long nSize = -1;
    long long nModified = 0;
    bool operator==(const FileStamp& other) const
    {
        return nSize == other.nSize && nModified == other.nModified;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};
FileStamp GetFileStamp(const std::string& sPath);

// The folder, with its trailing '/', of the loaded module whose file name
// (base name, case kept) is sModule, "libkob.so" for this library. The main
// program counts as a module too. "" when no module of that name is loaded
// or its path cannot be found.
std::string GetModuleDirectory(const std::string& sModule);

#endif
