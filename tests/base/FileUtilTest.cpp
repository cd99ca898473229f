/*
 * Exercises ReadFileAsWString on small files in a scratch folder, and GetModuleDirectory on the
 * program and libraries loaded into it. The fixture makes a fresh folder before each file test;
 * Write puts bytes there and records the path, and TearDown uses that record to clean up. File
 * contents are compared as 16-bit units, folders as strings that end in a slash.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/FileUtil.h"

namespace {

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* szTmp = std::getenv("TMPDIR");
        std::string sTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/kobfile.XXXXXX";
        std::vector<char> a(sTemplate.begin(), sTemplate.end());
        // mkdtemp replaces the XXXXXX in place, so it needs a writable, terminated buffer.
        a.push_back('\0');
        ASSERT_NE(mkdtemp(a.data()), nullptr);
        m_sFolder = a.data();
    }
    void TearDown() override
    {
        for (const std::string& s : m_aFiles)
            std::remove(s.c_str());
        // rmdir removes only an empty folder, so the recorded files have to go first.
        rmdir(m_sFolder.c_str());
    }
    std::string Write(const char* szName, const std::vector<uint8_t>& aBytes)
    {
        std::string sPath = m_sFolder + "/" + szName;
        FILE* p = std::fopen(sPath.c_str(), "wb");
        EXPECT_NE(p, nullptr);
        if (p) {
            if (!aBytes.empty())
                std::fwrite(aBytes.data(), 1, aBytes.size(), p);
            std::fclose(p);
        }
        m_aFiles.push_back(sPath);
        return sPath;
    }
    std::string m_sFolder;
    std::vector<std::string> m_aFiles;
};

std::vector<uint16_t> Units(const std::wstring& s)
{
    return std::vector<uint16_t>(s.begin(), s.end());
}

std::string FolderOf(const std::string& sPath)
{
    // The slash is kept: "/a/b.so" gives "/a/". Without a slash, npos + 1 wraps to 0 and the
    // result is empty.
    return sPath.substr(0, sPath.rfind('/') + 1);
}

}  // namespace

TEST_F(FileUtilTest, ReadsUtf16LittleEndian)
{
    // Bytes pair up low byte first, so 0x2D, 0x4E is the unit 0x4E2D. A byte order mark is
    // expected to stay in the result as 0xFEFF.
    struct Case {
        const char* szName;
        std::vector<uint8_t> aBytes;
        std::vector<uint16_t> aExpected;
    } aCases[] = {
        {"bom.txt", {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, {0xFEFF, 'A', 'B'}},
        {"odd.txt", {0x41, 0x00, 0x2D, 0x4E, 0x42}, {'A', 0x4E2D}},     // odd last byte ignored
        {"zero.txt", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, {'A'}},      // stops at unit 0
        {"nul-high.txt", {0x00, 0x01, 0x42, 0x00}, {0x0100, 'B'}},     // a zero byte is not a zero unit
        {"empty.txt", {}, {}},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Units(ReadFileAsWString(Write(c.szName, c.aBytes))), c.aExpected) << c.szName;
}

TEST_F(FileUtilTest, ReadsPastOneBuffer)
{
    // 100,000 units: more than one read buffer.
    std::vector<uint8_t> aBytes;
    std::vector<uint16_t> aExpected;
    for (int i = 0; i < 100000; ++i) {
        // Units run from 0x100 to 0xFEFF and start again at i = 65024. None is 0, which would end
        // the read early.
        uint16_t u = static_cast<uint16_t>(0x100 + i % 0xFE00);
        aBytes.push_back(static_cast<uint8_t>(u & 0xFF));
        aBytes.push_back(static_cast<uint8_t>(u >> 8));
        aExpected.push_back(u);
    }
    EXPECT_EQ(Units(ReadFileAsWString(Write("big.txt", aBytes))), aExpected);
}

TEST_F(FileUtilTest, MissingFileOrFolderGivesEmpty)
{
    EXPECT_TRUE(ReadFileAsWString(m_sFolder + "/none.txt").empty());
    EXPECT_TRUE(ReadFileAsWString(m_sFolder).empty());  // a folder, not a file
    EXPECT_TRUE(ReadFileAsWString("").empty());
}

TEST(ModuleDirectoryTest, FindsTheLoadedLibrary)
{
    // The library has to stay loaded until both lookups are done, hence dlclose at the end.
    void* h = dlopen(KOB_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    std::string sExpected = FolderOf(KOB_SHARED_LIBRARY);
    EXPECT_EQ(GetModuleDirectory("libkob.so"), sExpected);
    EXPECT_EQ(GetModuleDirectory("LIBKOB.SO"), "");  // names keep their case
    dlclose(h);
}

TEST(ModuleDirectoryTest, UnknownNamesGiveEmpty)
{
    EXPECT_EQ(GetModuleDirectory("no-such-module.so"), "");
    EXPECT_EQ(GetModuleDirectory(""), "");
    EXPECT_EQ(GetModuleDirectory("/"), "");
}

TEST(ModuleDirectoryTest, MainProgramAndSystemLibraries)
{
    char aBuf[4096];
    ssize_t n = readlink("/proc/self/exe", aBuf, sizeof(aBuf) - 1);
    ASSERT_GT(n, 0);
    // readlink writes no terminator, so the string is built from the returned length.
    std::string sExe(aBuf, static_cast<size_t>(n));
    EXPECT_EQ(GetModuleDirectory(sExe.substr(sExe.rfind('/') + 1)), FolderOf(sExe));

    std::string sLibc = GetModuleDirectory("libc.so.6");
    ASSERT_FALSE(sLibc.empty());
    EXPECT_EQ(sLibc.front(), '/');
    EXPECT_EQ(sLibc.back(), '/');
}

TEST(ModuleDirectoryDeathTest, RelativeLoadGivesAnAbsoluteFolder)
{
    // Loaded by a relative path in a child process (where the library is not
    // loaded yet), then the working folder changes: the folder stays right.
    std::string sLib = KOB_SHARED_LIBRARY;
    std::string sFolder = FolderOf(sLib);
    std::string sName = sLib.substr(sFolder.size());
    // The child's exit code tells which step failed: 2 for entering the folder, 3 for loading or
    // leaving it, 4 for a wrong answer. Its chdir calls leave the parent's working folder alone,
    // and _Exit skips exit handlers and static destructors.
    EXPECT_EXIT(
        {
            if (chdir(sFolder.c_str()) != 0)
                std::_Exit(2);
            void* h = dlopen(("./" + sName).c_str(), RTLD_NOW | RTLD_LOCAL);
            if (h == nullptr || chdir("/") != 0)
                std::_Exit(3);
            std::_Exit(GetModuleDirectory("libkob.so") == sFolder ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}
