/*
 * Checks CWIRPFileStream on scratch files, by fixed cases for codes and positions and by a long
 * random run against a string in memory. A stream is built from a share mode and a path and stays
 * closed until Open gets a mode: 1 reads, 2 writes, 4 does both on an existing file, 5 does both
 * on an emptied one. GetAccess then answers 1 for read-only, 2 for write-only and 0 for both.
 * Reads, writes and seeks share one position, and written bytes may wait in a window, so whole
 * files are compared after Close.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "QEVTypes.h"
#include "base/StringUtil.h"
#include "support/ScratchFolder.h"
#include "xml/WIRPFileStream.h"

namespace {

// Steps of 7 visit all 26 letters before repeating, and the period does not divide the window of
// 65536 bytes. Byte 65536 is 'i' where byte 0 is 'a', so data from the wrong window is noticed.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

class ReadStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
    std::wstring Path(const char* szName) { return m_folder.WideFile(szName); }
    std::string Contents(const char* szName)
    {
        std::string s;
        EXPECT_TRUE(ReadFileBytes(m_folder.File(szName), &s));
        return s;
    }
    CScratchFolder m_folder;
};

}  // namespace

TEST_F(ReadStreamTest, ConstructorRefusesNoPathAndBadShareModes)
{
    struct Case {
        int nShare;
        const wchar_t* szPath;
    };
    // The cases keep bare pointers into this string, so it has to outlive the loop.
    std::wstring strPath = Path("a.bin");
    for (const Case& c : {Case{4, strPath.c_str()}, Case{-1, strPath.c_str()}, Case{1, L""},
                          Case{1, nullptr}}) {
        try {
            CWIRPFileStream stream(c.nShare, c.szPath);
            // Not a fatal failure, so the remaining cases still run.
            ADD_FAILURE() << "no exception for share mode " << c.nShare;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "CWIRPFileStream -- Cannot open file!");
        }
    }
    // No a.bin exists at this point: the constructor looks at the share mode and at whether a path
    // was given, and leaves finding the file to Open.
    for (int nShare = 0; nShare <= 3; ++nShare)
        EXPECT_NO_THROW(CWIRPFileStream(nShare, strPath.c_str()));
}

TEST_F(ReadStreamTest, OpenModes)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("abc.bin"), "abc"));
    CWIRPFileStream stream(1, Path("abc.bin").c_str());
    EXPECT_FALSE(stream.IsOpen());
    // A closed stream has no length or position and answers -1 for both, while GetAccess already
    // gives 1.
    EXPECT_EQ(stream.GetLength(), -1);
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_EQ(stream.GetAccess(), 1);

    ASSERT_EQ(stream.Open(1), QEV_OK);
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.GetLength(), 3);
    EXPECT_EQ(stream.GetAccess(), 1);
    EXPECT_EQ(stream.Open(0), QEV_OK);     // only closes
    EXPECT_FALSE(stream.IsOpen());
    ASSERT_EQ(stream.Open(4), QEV_OK);
    EXPECT_EQ(stream.GetAccess(), 0);
    // A refused Open also closes what was open: the file opened with mode 4 is gone after this
    // call. An unknown mode above the range and a negative one give different codes.
    EXPECT_EQ(stream.Open(6), QEV_E_STREAMMODE);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.Open(-1), QEV_E_STREAMOPEN);
    EXPECT_FALSE(stream.IsOpen());

    // Building the stream succeeds without the file. Modes 1 and 4 then fail, as neither creates
    // one.
    CWIRPFileStream missing(1, Path("missing.bin").c_str());
    EXPECT_EQ(missing.Open(1), QEV_E_STREAMOPEN);
    EXPECT_EQ(missing.Open(4), QEV_E_STREAMOPEN);
    EXPECT_FALSE(missing.IsOpen());
    // A folder is not a file.
    CWIRPFileStream folder(1, Utf8ToWString(m_folder.Path().c_str()).c_str());
    EXPECT_EQ(folder.Open(1), QEV_E_STREAMOPEN);
}

TEST_F(ReadStreamTest, ByteReadsEndWithMinusOne)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("abc.bin"), "ab\xff"));
    CWIRPFileStream stream(1, Path("abc.bin").c_str());
    ASSERT_EQ(stream.Open(1), QEV_OK);
    int nByte = 0;
    ASSERT_EQ(stream.PeekByte(&nByte), QEV_OK);
    EXPECT_EQ(nByte, 'a');
    // The byte comes back in an int, so 0xff stays 255 and -1 is free to mean the end. Asking
    // twice shows that reading at the end goes on answering QEV_OK with -1.
    for (int nExpected : {int('a'), int('b'), 0xff, -1, -1}) {
        ASSERT_EQ(stream.ReadByte(&nByte), QEV_OK);
        EXPECT_EQ(nByte, nExpected);
    }
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(stream.Tell(), 3);

    char aBuf[10];
    int64_t nGot = -1;
    ASSERT_EQ(stream.Rewind(), QEV_OK);
    // A short read is a success here and nGot tells the amount, unlike CFileStream, which answers
    // 1 for it.
    EXPECT_EQ(stream.Read(aBuf, 10, &nGot), QEV_OK);
    EXPECT_EQ(nGot, 3);
    EXPECT_EQ(std::string(aBuf, 3), "ab\xff");
    EXPECT_EQ(stream.Read(nullptr, 1, &nGot), 1);
    EXPECT_EQ(stream.Read(aBuf, -1, &nGot), 1);
}

TEST_F(ReadStreamTest, SeekStaysInsideTheFile)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("abc.bin"), "abc"));
    CWIRPFileStream stream(1, Path("abc.bin").c_str());
    EXPECT_EQ(stream.Seek(0, 0), QEV_E_STREAMNOTOPEN);
    ASSERT_EQ(stream.Open(1), QEV_OK);
    struct Case {
        int64_t nOffset;
        int nOrigin;
        int nCode;
        int64_t nPos;       // after the call
    };
    // Each case starts from the position the last one left. A target outside 0 to 3 is refused and
    // nothing moves, with no clamping: from the end, -4 would be -1, so the position stays 2.
    // INT64_MAX added to position 2 would overflow, so it must be refused without forming that
    // sum.
    const Case kCases[] = {
        {0, 2, 0, 3},  {1, 1, 1, 3},   {-1, 0, 1, 3}, {-1, 1, 0, 2},
        {2, 0, 0, 2},  {-4, 2, 1, 2},  {0, 3, 5, 2},  {INT64_MAX, 1, 1, 2},
        {INT64_MIN, 1, 1, 2}, {0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(stream.Seek(c.nOffset, c.nOrigin), c.nCode) << c.nOffset << " " << c.nOrigin;
        EXPECT_EQ(stream.Tell(), c.nPos);
    }
    EXPECT_EQ(stream.Skip(), QEV_OK);
    EXPECT_EQ(stream.Tell(), 1);
}

TEST_F(ReadStreamTest, ClosedReadOnlyAndWriteOnlyStreamsRefuse)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("abc.bin"), "abc"));
    CWIRPFileStream stream(1, Path("abc.bin").c_str());
    int nByte = 0;
    int64_t nGot = 0;
    char c = 'x';
    EXPECT_EQ(stream.ReadByte(&nByte), QEV_E_STREAMNOTOPEN);
    EXPECT_EQ(stream.Read(&c, 1, &nGot), QEV_E_STREAMNOTOPEN);
    EXPECT_EQ(stream.Write(&c, 1), QEV_E_STREAMNOTOPEN);
    EXPECT_EQ(stream.Flush(), QEV_E_STREAMNOTOPEN);
    EXPECT_EQ(stream.Reopen(), QEV_E_STREAMNOTOPEN);
    EXPECT_EQ(stream.SetAccess(0), 1);
    // A closed stream counts as being at its end, so a loop that runs until IsEOF stops. Closing
    // it again is no error.
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(stream.Close(), QEV_OK);

    ASSERT_EQ(stream.Open(1), QEV_OK);
    EXPECT_EQ(stream.Write(&c, 1), QEV_E_STREAMNOTWRITABLE);
    EXPECT_EQ(stream.WriteByte('x'), QEV_E_STREAMNOTWRITABLE);
    // Flush and Reopen need write access too, so a read-only stream refuses them like a write.
    EXPECT_EQ(stream.Flush(), QEV_E_STREAMNOTWRITABLE);
    EXPECT_EQ(stream.Reopen(), QEV_E_STREAMNOTWRITABLE);

    CWIRPFileStream output(1, Path("out.bin").c_str());
    ASSERT_EQ(output.Open(2), QEV_OK);
    EXPECT_EQ(output.GetAccess(), 2);
    EXPECT_EQ(output.ReadByte(&nByte), QEV_E_STREAMNOTREADABLE);
    EXPECT_EQ(output.PeekByte(&nByte), QEV_E_STREAMNOTREADABLE);
    EXPECT_EQ(output.Read(&c, 1, &nGot), QEV_E_STREAMNOTREADABLE);
    EXPECT_EQ(output.Write(nullptr, 1), 5);
    EXPECT_EQ(output.Write(&c, -1), 5);
    // Writing zero bytes succeeds, while a null buffer or a negative count gives 5.
    EXPECT_EQ(output.Write(&c, 0), QEV_OK);
}

TEST_F(ReadStreamTest, LongWriteSpillsWholeWindows)
{
    const std::string strData = Pattern(70000);
    CWIRPFileStream stream(0, Path("long.bin").c_str());
    ASSERT_EQ(stream.Open(5), QEV_OK);
    ASSERT_EQ(stream.Write(strData.data(), static_cast<int64_t>(strData.size())), QEV_OK);
    // The length includes bytes still held back: 70000 = 65536 already in the file + 4464 waiting.
    EXPECT_EQ(stream.GetLength(), 70000);
    // One whole window went out on the way; the rest waits for the flush.
    EXPECT_EQ(Contents("long.bin").size(), 65536u);
    // Reading back goes through the pending window.
    ASSERT_EQ(stream.Seek(65530, 0), QEV_OK);
    char aBuf[20];
    int64_t nGot = 0;
    // The 20 bytes lie across the border at 65536: 6 come from before it and 14 from the part that
    // was held back.
    ASSERT_EQ(stream.Read(aBuf, 20, &nGot), QEV_OK);
    ASSERT_EQ(nGot, 20);
    EXPECT_EQ(std::string(aBuf, 20), strData.substr(65530, 20));
    EXPECT_EQ(stream.Close(), QEV_OK);
    EXPECT_EQ(Contents("long.bin"), strData);

    // Reopen of a "w+b" stream empties the file again.
    ASSERT_EQ(stream.Open(5), QEV_OK);
    // These bytes give Reopen something to drop; if they survived in the window, Close would write
    // them and the file would not end up empty.
    ASSERT_EQ(stream.Write("xyz", 3), QEV_OK);
    ASSERT_EQ(stream.Reopen(), QEV_OK);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_EQ(stream.Close(), QEV_OK);
    EXPECT_EQ(Contents("long.bin"), "");
}

TEST_F(ReadStreamTest, SetAccessOnlyNarrowsAReadWriteStream)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("abc.bin"), "abc"));
    CWIRPFileStream stream(2, Path("abc.bin").c_str());
    ASSERT_EQ(stream.Open(4), QEV_OK);
    ASSERT_EQ(stream.Write("X", 1), QEV_OK);
    EXPECT_EQ(stream.SetAccess(0), QEV_OK);     // unchanged
    EXPECT_EQ(stream.SetAccess(1), QEV_OK);
    EXPECT_EQ(stream.Write("Y", 1), QEV_E_STREAMNOTWRITABLE);
    // Access narrows one way: once read-only, the stream can neither go back to both nor turn
    // write-only.
    EXPECT_EQ(stream.SetAccess(0), 1);
    EXPECT_EQ(stream.SetAccess(2), 1);
    EXPECT_EQ(stream.Close(), QEV_OK);
    // What was written before the change reached the file.
    EXPECT_EQ(Contents("abc.bin"), "Xbc");
}

// Random reads, writes and seeks on a file of a few windows, against a
// string that is edited the same way.
TEST_F(ReadStreamTest, MixedAccessMatchesAPlainBuffer)
{
    // Two whole windows and 18928 bytes. Reads of up to 89999 bytes and writes of up to 70000 can
    // cross window borders, and writes can lengthen the file.
    std::string strModel = Pattern(150000);
    ASSERT_TRUE(WriteFileBytes(m_folder.File("mixed.bin"), strModel));
    CWIRPFileStream stream(3, Path("mixed.bin").c_str());
    ASSERT_EQ(stream.Open(4), QEV_OK);
    // A fixed seed repeats the same steps in each run, so the step number in a failure can be
    // found again.
    std::mt19937 rng(12345);
    int64_t nPos = 0;
    std::string strBuf;
    for (int nStep = 0; nStep < 400; ++nStep) {
        int nOp = static_cast<int>(rng() % 3);
        if (nOp == 0) {
            // The + 1 allows the end itself as a position, where a read gets 0 bytes and a write
            // appends.
            nPos = static_cast<int64_t>(rng() % (strModel.size() + 1));
            ASSERT_EQ(stream.Seek(nPos, 0), QEV_OK);
        } else if (nOp == 1) {
            int64_t n = static_cast<int64_t>(rng() % 90000);
            strBuf.assign(static_cast<size_t>(n), '\0');
            int64_t nGot = 0;
            // n may be 0. The first element of an empty string is its terminator, so the pointer
            // is still not null.
            ASSERT_EQ(stream.Read(&strBuf[0], n, &nGot), QEV_OK);
            int64_t nExpected = std::min<int64_t>(n, static_cast<int64_t>(strModel.size()) - nPos);
            ASSERT_EQ(nGot, nExpected) << "step " << nStep;
            ASSERT_EQ(strBuf.substr(0, static_cast<size_t>(nGot)),
                      strModel.substr(static_cast<size_t>(nPos), static_cast<size_t>(nGot)));
            nPos += nGot;
        } else {
            size_t n = rng() % 70000 + 1;
            // Capitals stand out from the small letters of the starting pattern, and the letter
            // changes with the step.
            std::string strData(n, static_cast<char>('A' + nStep % 26));
            ASSERT_EQ(stream.Write(strData.data(), static_cast<int64_t>(n)), QEV_OK);
            // A write past the end lengthens the model: 70000 bytes at 100000 take it from 150000
            // to 170000. The position is never beyond the end, so no gap arises.
            if (static_cast<size_t>(nPos) + n > strModel.size())
                strModel.resize(static_cast<size_t>(nPos) + n);
            strModel.replace(static_cast<size_t>(nPos), n, strData);
            nPos += static_cast<int64_t>(n);
        }
        // Checked after each step, so an error is reported where it happens and not only by the
        // final comparison.
        ASSERT_EQ(stream.Tell(), nPos);
        ASSERT_EQ(stream.GetLength(), static_cast<int64_t>(strModel.size()));
    }
    ASSERT_EQ(stream.Close(), QEV_OK);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both long strings.
    EXPECT_TRUE(Contents("mixed.bin") == strModel);
}

TEST_F(ReadStreamTest, FilesArePrivateAndLinksAreNotFollowed)
{
    CWIRPFileStream stream(0, Path("new.bin").c_str());
    ASSERT_EQ(stream.Open(2), QEV_OK);
    ASSERT_EQ(stream.Close(), QEV_OK);
    struct stat st;
    ASSERT_EQ(stat(m_folder.File("new.bin").c_str(), &st), 0);
    // Owner read and write only; a file created with the common umask of 022 and default
    // permissions would have 0644.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(WriteFileBytes(m_folder.File("target.bin"), "secret"));
    ASSERT_EQ(symlink(m_folder.File("target.bin").c_str(), m_folder.File("link.bin").c_str()), 0);
    for (int nMode : {1, 2, 4, 5}) {
        CWIRPFileStream link(0, Path("link.bin").c_str());
        EXPECT_EQ(link.Open(nMode), QEV_E_STREAMOPEN) << nMode;
    }
    // Mode 5 empties the file it opens, so the unchanged text shows that the refusal came before
    // the target was touched.
    EXPECT_EQ(Contents("target.bin"), "secret");
}

TEST_F(ReadStreamTest, CloneAndCloseAndDelete)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("abc.bin"), "abc"));
    CWIRPFileStream stream(1, Path("abc.bin").c_str());
    std::unique_ptr<IWIRPStream> pClone(stream.Clone());
    ASSERT_NE(pClone, nullptr);
    EXPECT_FALSE(pClone->IsOpen());
    ASSERT_EQ(pClone->Open(1), QEV_OK);
    EXPECT_EQ(pClone->GetLength(), 3);
    pClone->CloseAndDelete();
    // CloseAndDelete has already disposed of the clone, so the pointer is let go without a second
    // delete. Until then the unique_ptr frees it if an ASSERT leaves the test early.
    pClone.release();
    EXPECT_FALSE(FileExists(m_folder.File("abc.bin")));
}
