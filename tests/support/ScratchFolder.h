// A fresh folder under $TMPDIR (else /tmp) for tests that write files,
// removed with everything in it when the object goes, and small file helpers.
#ifndef KOB_TESTS_SCRATCHFOLDER_H
#define KOB_TESTS_SCRATCHFOLDER_H

#include <string>

class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    // The folder, without a trailing '/'; empty when it could not be made.
    const std::string& Path() const { return m_strPath; }
    // Path() + "/" + name, as UTF-8 and as a wide (UTF-16) string.
    std::string File(const std::string& strName) const { return m_strPath + "/" + strName; }
    std::wstring WideFile(const std::string& strName) const;

private:
    std::string m_strPath;
};

// Every byte of a file; false when it cannot be read.
bool ReadFileBytes(const std::string& strPath, std::string* pBytes);
// Creates or replaces a file with these bytes.
bool WriteFileBytes(const std::string& strPath, const std::string& strBytes);
bool FileExists(const std::string& strPath);

#endif
