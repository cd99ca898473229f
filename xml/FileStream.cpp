/*
 * Reads a file through a small buffer and writes to the same C runtime handle, keeping the two
 * uses apart with a mode. Reading calls go through LeaveWriteMode and writing calls through
 * EnterWriteMode; both rely on Resync to measure the file, refill the buffer and rewind the
 * handle. While reading, m_nBufOffset plus the cursor's distance into the buffer is the logical
 * position, whereas m_nFilePos is where the next fill starts, usually further on. A change to one
 * of these must keep the others in step.
 */
#include "xml/FileStream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "base/Assert.h"
#include "base/StringUtil.h"

// The null pointer as the assertion texts name it.
#ifndef WIRP_NULL
#define WIRP_NULL nullptr
#endif

namespace {

const char kCannotOpen[] = "CFileStream -- Cannot open file!";

// A position of the C runtime as the stream's 32-bit value; -1 stays -1 and
// anything past the supported range is held at INT_MAX.
int ToStreamPos(long nPos)
{
    if (nPos < 0)
        return -1;
    return nPos > INT_MAX ? INT_MAX : static_cast<int>(nPos);
}

}  // namespace

CFileStream::CFileStream(const wchar_t* szPath, OpenWay nWay)
    : m_pFile(nullptr),
      m_nFileSize(0),
      m_nFilePos(0),
      m_pBufPtr(m_aBuffer),
      m_pBufEnd(m_aBuffer),
      m_nBufOffset(0),
      m_nMode(kModeRead)
{
    if (szPath == WIRP_NULL || szPath[0] == L'\0')
        throw std::runtime_error(kCannotOpen);
    m_strPath = szPath;
    m_strPathUtf8 = WStringToUtf8(szPath);
    // "r+b" keeps the content of an existing file but fails when there is none; "w+b" below
    // creates the file or empties it.
    if (nWay == OPEN_OR_CREATE)
        m_pFile = std::fopen(m_strPathUtf8.c_str(), "r+b");
    if (m_pFile == nullptr)
        m_pFile = std::fopen(m_strPathUtf8.c_str(), "w+b");
    if (m_pFile == nullptr)
        throw std::runtime_error(kCannotOpen);
    Resync();
}

CFileStream::~CFileStream()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
}

int CFileStream::Open()
{
    if (m_pFile != nullptr) {
        // The file is emptied next, so whatever a failed close lost no
        // longer matters.
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    // Opened only to empty the file. If either open fails, m_pFile stays null and later reads and
    // writes report failure.
    FILE* pEmpty = std::fopen(m_strPathUtf8.c_str(), "w");
    if (pEmpty == nullptr)
        return 1;
    std::fclose(pEmpty);
    m_pFile = std::fopen(m_strPathUtf8.c_str(), "r+b");
    if (m_pFile == nullptr)
        return 1;
    m_nFileSize = 0;
    m_nFilePos = 0;
    m_nBufOffset = 0;
    m_nMode = kModeRead;
    EmptyBuffer();
    return 0;
}

int CFileStream::Resync()
{
    if (m_pFile == nullptr)
        return 1;
    if (std::fseek(m_pFile, 0, SEEK_END) != 0)
        return 1;
    m_nFileSize = ToStreamPos(std::ftell(m_pFile));
    m_nFilePos = 0;
    m_nBufOffset = 0;
    EmptyBuffer();
    m_nMode = kModeRead;
    // Moves m_nFilePos past the bytes it buffers, so the next fill continues after them although
    // the handle is rewound below. That final seek is also what C requires between reading and
    // writing on one handle.
    FillBuffer();
    return std::fseek(m_pFile, 0, SEEK_SET) == 0 ? 0 : 1;
}

bool CFileStream::FillBuffer()
{
    // Steps over the old buffer before it is emptied. At the end of the file a repeated call adds
    // 0, so the offset stays at the file size.
    m_nBufOffset += static_cast<int>(m_pBufEnd - m_aBuffer);
    EmptyBuffer();
    if (m_pFile == nullptr)
        return false;
    // Never asks for bytes past the measured size: with 2000 bytes and an offset of 1024, it wants
    // 976. A negative size means that measuring failed, and a full buffer is tried.
    int64_t nWant = m_nFileSize < 0
                        ? int64_t{kBufferSize}
                        : std::min<int64_t>(kBufferSize, int64_t{m_nFileSize} - m_nBufOffset);
    if (nWant <= 0)
        return false;
    if (std::fseek(m_pFile, m_nFilePos, SEEK_SET) != 0)
        return false;
    size_t nRead = std::fread(m_aBuffer, 1, static_cast<size_t>(nWant), m_pFile);
    long nPos = std::ftell(m_pFile);
    m_nFilePos = nPos >= 0 ? ToStreamPos(nPos) : m_nFilePos + static_cast<int>(nRead);
    m_pBufEnd = m_aBuffer + nRead;
    return nRead > 0;
}

int CFileStream::LeaveWriteMode()
{
    if (m_nMode != kModeWrite)
        return 0;
    // Needs an open file, which the callers check first. The flush comes before Resync so that its
    // failure is reported even when the resync succeeds.
    int nFlush = std::fflush(m_pFile) == 0 ? 0 : 1;
    int nSync = Resync();
    m_nMode = kModeRead;
    return nFlush | nSync;
}

int CFileStream::EnterWriteMode()
{
    if (m_pFile == nullptr)
        return 1;
    if (m_nMode == kModeWrite)
        return 0;
    if (Resync() != 0)
        return 1;
    // Set after Resync, which itself puts the stream in reading mode. Later writes return early
    // above and so continue where the last one ended.
    m_nMode = kModeWrite;
    return 0;
}

int CFileStream::CloseAndDelete()
{
    int nCode = Close();
    // Removed after closing, as some platforms refuse to delete an open file.
    if (std::remove(m_strPathUtf8.c_str()) != 0)
        nCode = 1;
    // The stream must have been created with new, and the caller may not use it afterwards; the
    // result is held in a local for that reason.
    delete this;
    return nCode;
}

int CFileStream::GetSize()
{
    // Leaving writing mode measures the file again, so bytes from Write are counted. It also
    // rewinds, so the next write starts at offset 0.
    if (m_pFile != nullptr)
        LeaveWriteMode();
    return m_nFileSize;
}

bool CFileStream::IsEOF()
{
    // At the end once everything buffered is read and the buffer reaches
    // the end of the file (also for a file whose size is a multiple of the
    // buffer size).
    return m_pBufPtr >= m_pBufEnd &&
           int64_t{m_nBufOffset} + (m_pBufEnd - m_aBuffer) >= m_nFileSize;
}

int CFileStream::ReadByte(unsigned char* pByte)
{
    if (PeekByte(pByte) != 0)
        return 1;
    // At the end of the file the buffer is empty and the cursor stays put. A real 0xFF byte looks
    // the same to the caller; asking IsEOF before the read tells them apart.
    if (m_pBufPtr < m_pBufEnd)
        ++m_pBufPtr;
    return 0;
}

int CFileStream::PeekByte(unsigned char* pByte)
{
    if (pByte == nullptr || m_pFile == nullptr || LeaveWriteMode() != 0)
        return 1;
    if (m_pBufPtr >= m_pBufEnd && !FillBuffer()) {
        *pByte = 0xFF;
        return 0;
    }
    *pByte = *m_pBufPtr;
    return 0;
}

int CFileStream::Read(void* pBuf, int nBytes, int* pRead)
{
    if (pBuf == nullptr || nBytes < 0)
        return 1;
    int nDummy = 0;
    if (pRead == nullptr)
        pRead = &nDummy;
    *pRead = 0;
    if (m_pFile == nullptr || LeaveWriteMode() != 0)
        return 1;
    QEV_ASSERT(m_pBufEnd >= m_pBufPtr);
    unsigned char* pOut = static_cast<unsigned char*>(pBuf);
    // Reading 1500 bytes from the start of a 2000-byte file copies 1024, refills with 976 and
    // copies 476 of those. When the file ends early, the bytes already copied stay in pBuf and
    // *pRead counts them.
    while (*pRead < nBytes) {
        if (m_pBufPtr >= m_pBufEnd && !FillBuffer())
            return 1;
        int nCopy = std::min(static_cast<int>(m_pBufEnd - m_pBufPtr), nBytes - *pRead);
        std::memcpy(pOut + *pRead, m_pBufPtr, static_cast<size_t>(nCopy));
        m_pBufPtr += nCopy;
        *pRead += nCopy;
    }
    return 0;
}

int CFileStream::WriteByte(unsigned char byte)
{
    if (EnterWriteMode() != 0)
        return 1;
    if (std::fputc(byte, m_pFile) == EOF)
        return 1;
    // Seeking flushes, so a full disk shows here.
    long nPos = std::ftell(m_pFile);
    if (nPos < 0 || std::fseek(m_pFile, 0, SEEK_END) != 0)
        return 1;
    m_nFileSize = ToStreamPos(std::ftell(m_pFile));
    // Returns to just after the byte written, since measuring the size moved the handle to the
    // end.
    return std::fseek(m_pFile, nPos, SEEK_SET) == 0 ? 0 : 1;
}

int CFileStream::Write(const void* pBuf, int nBytes)
{
    if (pBuf == nullptr || nBytes < 0)
        return 1;
    if (EnterWriteMode() != 0)
        return 1;
    size_t nWritten = std::fwrite(pBuf, 1, static_cast<size_t>(nBytes), m_pFile);
    // The bytes may still sit in the runtime's buffer, so a full disk can show only at Flush or
    // Close.
    return nWritten >= 1 && nWritten >= static_cast<size_t>(nBytes) ? 0 : 1;
}

int CFileStream::Flush()
{
    if (m_pFile == nullptr)
        return 1;
    return std::fflush(m_pFile) == 0 ? 0 : 1;
}

int CFileStream::Tell()
{
    // With the buffer at offset 1024 and the cursor 476 bytes in, the position is 1500; the handle
    // itself may already be at 2000.
    if (m_nMode == kModeRead)
        return m_nBufOffset + static_cast<int>(m_pBufPtr - m_aBuffer);
    return m_pFile != nullptr ? ToStreamPos(std::ftell(m_pFile)) : -1;
}

int CFileStream::Seek(int nOffset, int nOrigin)
{
    if (m_pFile == nullptr)
        return 1;
    int64_t nTarget;
    switch (nOrigin) {
    case 0:
        nTarget = nOffset;
        break;
    case 1:
        // While reading, the handle is ahead of the caller by the unread bytes: at 1024 with 1000
        // unread, the position is 24. The result is held at the file size, while a target before
        // the start is refused below.
        nTarget = std::min<int64_t>(m_nFileSize,
                                    int64_t{m_nFilePos} - (m_pBufEnd - m_pBufPtr) + nOffset);
        break;
    case 2:
        nTarget = std::max<int64_t>(0, int64_t{m_nFileSize} + nOffset);
        break;
    default:
        return 1;
    }
    if (nTarget < 0 || nTarget > INT_MAX)
        return 1;
    if (std::fseek(m_pFile, static_cast<long>(nTarget), SEEK_SET) != 0)
        return 1;
    m_nFilePos = static_cast<int>(nTarget);
    // With the buffer emptied and both offsets on the target, the next read fills from there.
    m_nBufOffset = static_cast<int>(nTarget);
    EmptyBuffer();
    return 0;
}

int CFileStream::Skip()
{
    if (m_pFile == nullptr || LeaveWriteMode() != 0)
        return 1;
    // Unlike ReadByte, reports the end of the file as a failure.
    if (m_pBufPtr >= m_pBufEnd && !FillBuffer())
        return 1;
    ++m_pBufPtr;
    return 0;
}

int CFileStream::Close()
{
    if (m_pFile == nullptr)
        return 0;
    int nCode = std::fclose(m_pFile) == 0 ? 0 : 1;
    // Cleared even when fclose fails, because the handle may not be used again either way; a
    // second Close then returns 0.
    m_pFile = nullptr;
    return nCode;
}
