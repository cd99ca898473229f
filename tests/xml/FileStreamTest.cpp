/*
 * Drives CFileStream against real files in a scratch folder: a test prepares a file with
 * WriteFileBytes, works the stream, then reads the disk back through Contents, apart from what the
 * stream itself reports. The constructor reports failure by throwing, the read, write and seek
 * calls by a non-zero code. Reading and writing are modes of one stream, and changing between them
 * starts again at offset 0, so the order of calls decides which bytes are touched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/StringUtil.h"
#include "support/ScratchFolder.h"
#include "xml/FileStream.h"

namespace {

// The period of 26 does not divide 1024, so data taken one buffer too early or late shows up: byte
// 0 is 'a', byte 1024 is 'k' (1024 % 26 = 10).
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

std::string ThrowMessage(const wchar_t* szPath)
{
    try {
        CFileStream stream(szPath);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no exception";
}

class FileStreamTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with an empty folder
    // path.
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
    std::string Contents(const std::string& strName)
    {
        std::string s;
        // EXPECT, because the ASSERT macros return without a value and cannot stand in a function
        // that returns a string.
        EXPECT_TRUE(ReadFileBytes(m_folder.File(strName), &s));
        return s;
    }
    CScratchFolder m_folder;
};

}  // namespace

TEST_F(FileStreamTest, CannotOpenThrowsTheExactMessage)
{
    const std::string kMessage = "CFileStream -- Cannot open file!";
    EXPECT_EQ(ThrowMessage(nullptr), kMessage);
    EXPECT_EQ(ThrowMessage(L""), kMessage);
    // The constructor creates a missing file but not a missing folder, so the path needs an absent
    // parent to fail.
    EXPECT_EQ(ThrowMessage(m_folder.WideFile("missing/a.xml").c_str()), kMessage);
    // A folder is not a file.
    EXPECT_EQ(ThrowMessage(Utf8ToWString(m_folder.Path().c_str()).c_str()), kMessage);
}

TEST_F(FileStreamTest, ConstructorKeepsAnExistingFileAndOpenEmptiesIt)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("old.bin"), "old content"));
    CFileStream stream(m_folder.WideFile("old.bin").c_str());
    EXPECT_EQ(stream.GetSize(), 11);
    unsigned char c = 0;
    ASSERT_EQ(stream.ReadByte(&c), 0);
    EXPECT_EQ(c, 'o');

    ASSERT_EQ(stream.Open(), 0);
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(Contents("old.bin"), "");
}

TEST_F(FileStreamTest, NonAsciiPathNamesTheUtf8File)
{
    {
        CFileStream stream(m_folder.WideFile("\xC3\xA9t\xC3\xA9.xml").c_str());
        ASSERT_EQ(stream.Open(), 0);  // the reopen uses the same name
        ASSERT_EQ(stream.Write("x", 1), 0);
    }
    // The inner block has ended the stream by now, so the byte is on disk. The name is given here
    // as UTF-8 bytes, while the stream got it as wide text.
    EXPECT_EQ(Contents("\xC3\xA9t\xC3\xA9.xml"), "x");
}

TEST_F(FileStreamTest, ReadsAcrossBufferFills)
{
    const std::string strData = Pattern(2500);
    ASSERT_TRUE(WriteFileBytes(m_folder.File("r.bin"), strData));
    CFileStream stream(m_folder.WideFile("r.bin").c_str());

    unsigned char c = 0;
    ASSERT_EQ(stream.PeekByte(&c), 0);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(stream.Tell(), 0);

    std::string strGot(2000, '\0');
    int nGot = -1;
    // With fills of 1024 bytes this read crosses one border, and the next one, from 2000 to 2500,
    // crosses the border at 2048.
    ASSERT_EQ(stream.Read(&strGot[0], 2000, &nGot), 0);
    EXPECT_EQ(nGot, 2000);
    EXPECT_EQ(strGot, strData.substr(0, 2000));
    EXPECT_EQ(stream.Tell(), 2000);

    // Asking for more than is left copies the rest and reports 1.
    ASSERT_EQ(stream.Read(&strGot[0], 1000, &nGot), 1);
    EXPECT_EQ(nGot, 500);
    EXPECT_EQ(strGot.substr(0, 500), strData.substr(2000));

    ASSERT_EQ(stream.ReadByte(&c), 0);
    // The code is still 0 at the end, so 0xFF alone does not tell the end from a data byte of that
    // value; Skip and IsEOF do.
    EXPECT_EQ(c, 0xFF);  // end of file
    EXPECT_EQ(stream.Skip(), 1);
    EXPECT_TRUE(stream.IsEOF());

    EXPECT_EQ(stream.Read(nullptr, 1, &nGot), 1);
    EXPECT_EQ(stream.Read(&strGot[0], -1, &nGot), 1);
}

// A file that fills the buffer exactly is at its end once the buffer is read.
TEST_F(FileStreamTest, IsEOFAtTheEndOfAWholeBuffer)
{
    for (size_t nSize : {0u, 1u, 1023u, 1024u, 2048u}) {
        SCOPED_TRACE(nSize);
        ASSERT_TRUE(WriteFileBytes(m_folder.File("e.bin"), Pattern(nSize)));
        CFileStream stream(m_folder.WideFile("e.bin").c_str());
        for (size_t i = 0; i < nSize; ++i) {
            // Must hold before each byte, also at offset 1024 of 2048, where one buffer is used up
            // but the file goes on. With size 0 the loop is skipped and the end is reached at
            // once.
            EXPECT_FALSE(stream.IsEOF());
            ASSERT_EQ(stream.Skip(), 0);
        }
        EXPECT_TRUE(stream.IsEOF());
    }
}

TEST_F(FileStreamTest, SeekOrigins)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("s.bin"), "0123456789"));
    CFileStream stream(m_folder.WideFile("s.bin").c_str());
    struct Case {
        int nOffset;
        int nOrigin;
        int nCode;
        int nTell;      // after the seek (unchanged when it failed)
    } aCases[] = {
        {4, 0, 0, 4},
        {2, 1, 0, 6},
        {100, 1, 0, 10},    // held at the end
        {-3, 2, 0, 7},
        {-30, 2, 0, 0},     // raised to the start
        {-1, 0, 1, 0},
        {0, 3, 1, 0},
    };
    // The cases share one stream, so each starts where the one before left it: 4, then 4 + 2 = 6,
    // then held at 10, then 10 - 3 = 7. Reordering them changes the expected positions.
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nOffset << " from " << c.nOrigin);
        EXPECT_EQ(stream.Seek(c.nOffset, c.nOrigin), c.nCode);
        EXPECT_EQ(stream.Tell(), c.nTell);
    }
    ASSERT_EQ(stream.Seek(7, 0), 0);
    unsigned char ch = 0;
    // Tell could be right while the buffer holds other bytes, so the seek is also proved by the
    // byte read.
    ASSERT_EQ(stream.ReadByte(&ch), 0);
    EXPECT_EQ(ch, '7');
}

TEST_F(FileStreamTest, WritesStartAtTheBeginningAndFollowOn)
{
    ASSERT_TRUE(WriteFileBytes(m_folder.File("w.bin"), "abcdef"));
    CFileStream stream(m_folder.WideFile("w.bin").c_str());
    unsigned char c = 0;
    // Two reads move the position to 2, so a write that failed to rewind would give "abXYZf"
    // instead.
    ASSERT_EQ(stream.ReadByte(&c), 0);
    ASSERT_EQ(stream.ReadByte(&c), 0);
    // Entering writing mode rewinds: the first write lands at offset 0.
    ASSERT_EQ(stream.Write("XY", 2), 0);
    ASSERT_EQ(stream.WriteByte('Z'), 0);
    EXPECT_EQ(stream.Tell(), 3);
    EXPECT_EQ(stream.Write("", 0), 1);      // nothing written is a failure
    EXPECT_EQ(stream.Write(nullptr, 1), 1);
    // Reading leaves writing mode and starts over from the beginning.
    EXPECT_EQ(stream.GetSize(), 6);
    ASSERT_EQ(stream.ReadByte(&c), 0);
    EXPECT_EQ(c, 'X');
    ASSERT_EQ(stream.Flush(), 0);
    // Three bytes are replaced and the tail "def" stays: entering writing mode does not shorten
    // the file.
    EXPECT_EQ(Contents("w.bin"), "XYZdef");
}

TEST_F(FileStreamTest, AStreamWithoutAnOpenFileFailsEverything)
{
    std::string strSub = m_folder.File("sub");
    ASSERT_EQ(mkdir(strSub.c_str(), 0700), 0);
    // The constructor creates f.bin. With the file and then its folder removed, Open cannot create
    // it again and the stream is left without a file.
    CFileStream stream(m_folder.WideFile("sub/f.bin").c_str());
    ASSERT_EQ(std::remove((strSub + "/f.bin").c_str()), 0);
    ASSERT_EQ(rmdir(strSub.c_str()), 0);
    EXPECT_EQ(stream.Open(), 1);
    unsigned char c = 0;
    int nGot = 0;
    char aBuf[4];
    EXPECT_EQ(stream.ReadByte(&c), 1);
    EXPECT_EQ(stream.PeekByte(&c), 1);
    EXPECT_EQ(stream.Read(aBuf, 4, &nGot), 1);
    EXPECT_EQ(stream.Skip(), 1);
    EXPECT_EQ(stream.Write("x", 1), 1);
    EXPECT_EQ(stream.WriteByte('x'), 1);
    EXPECT_EQ(stream.Flush(), 1);
    EXPECT_EQ(stream.Seek(0, 0), 1);
}

TEST_F(FileStreamTest, AFullDeviceReportsTheFailureByFlushOrClose)
{
    ASSERT_EQ(access("/dev/full", W_OK), 0) << "this test needs /dev/full";
    CFileStream stream(L"/dev/full");
    ASSERT_EQ(stream.Open(), 0);
    std::string strData = Pattern(100);
    // The code is not checked, since 100 bytes may only reach the buffer. The device refuses the
    // data when it is passed on, in Flush or in Close, and either may report it.
    stream.Write(strData.data(), static_cast<int>(strData.size()));   // buffered
    int nFlush = stream.Flush();
    int nClose = stream.Close();
    EXPECT_NE(nFlush | nClose, 0);
    EXPECT_EQ(stream.Close(), 0);           // nothing left open
}

TEST_F(FileStreamTest, CloseAndDeleteRemovesTheFile)
{
    // Made with new because CloseAndDelete disposes of the object along with the file; the pointer
    // must not be used or deleted afterwards.
    CFileStream* pStream = new CFileStream(m_folder.WideFile("gone.bin").c_str());
    ASSERT_EQ(pStream->Write("abc", 3), 0);
    ASSERT_TRUE(FileExists(m_folder.File("gone.bin")));
    EXPECT_EQ(pStream->CloseAndDelete(), 0);
    EXPECT_FALSE(FileExists(m_folder.File("gone.bin")));
}
