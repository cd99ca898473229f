/*
 * Reads and writes a file through one window in memory, over a C runtime stream built on open(2).
 * Open sets up file and window, and Seek moves only the logical position. The next Read, Write or
 * PeekByte brings the two together: it writes out a dirty window that the position has left, then
 * has BringWindowTo reuse or reload the window. Written bytes stay in memory until WriteOutWindow
 * runs, from Flush or Close for example, so m_nLength can run ahead of the file's own size.
 */
#include "xml/WIRPFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "QEVTypes.h"
#include "base/StringUtil.h"

namespace {

const char kCannotOpen[] = "CWIRPFileStream -- Cannot open file!";

// Result codes of the stream that QEVTypes.h does not name.
enum {
    kRefused = 1,
    kBadArgument = 5,
    kNoWindowMemory = WIRPSTREAM_E_NOWINDOW,
};

// Both fields must describe the same mode. The flags do the creating and emptying, because fdopen
// does not truncate, not even with a "w" string.
struct ModeSpec {
    const char* szFopen;    // the C runtime's mode string
    int nFlags;             // the same for open(2)
};

// Modes 1 to 5. O_NOFOLLOW keeps a symbolic link planted at the file's name
// from redirecting the open; O_CLOEXEC keeps the file out of child
// processes.
const ModeSpec kModes[] = {
    {"rb", O_RDONLY},
    {"wb", O_WRONLY | O_CREAT | O_TRUNC},
    {"ab", O_WRONLY | O_CREAT | O_APPEND},
    {"r+b", O_RDWR},
    {"w+b", O_RDWR | O_CREAT | O_TRUNC},
};

// The file's size as the C runtime sees it, the handle left at the end; -1
// on failure.
int64_t MeasureFile(FILE* pFile)
{
    // The size counts only what has reached the C runtime; bytes waiting in a dirty window are
    // missing from it. The file position moves, so callers seek again before they read or write.
    if (fseeko(pFile, 0, SEEK_END) != 0)
        return -1;
    return static_cast<int64_t>(ftello(pFile));
}

}  // namespace

// Peeks, then skips. At the end of the file the peek gives -1 and the skip is left out, because
// Seek refuses a target beyond the length.
int IWIRPStream::ReadByte(int* pByte)
{
    int nCode = PeekByte(pByte);
    if (nCode == QEV_OK && *pByte >= 0)
        nCode = Skip();
    return nCode;
}

CWIRPFileStream::CWIRPFileStream(int nShareMode, const wchar_t* szPath)
    : m_pFile(nullptr),
      m_nMode(0),
      m_nAccess(kAccessRead),
      m_nShareMode(nShareMode),
      m_nLength(-1),
      m_nPosition(0),
      m_nCursor(0),
      m_nWindowEnd(0),
      m_nWindowOffset(0),
      m_bDirty(false)
{
    if (szPath == nullptr || szPath[0] == L'\0' || nShareMode < 0 || nShareMode > 3)
        throw std::runtime_error(kCannotOpen);
    m_strPath = szPath;
    m_strPathUtf8 = WStringToUtf8(szPath);
}

// The result of Close is lost here, so a caller that must know whether the last bytes reached the
// file calls Flush or Close first.
CWIRPFileStream::~CWIRPFileStream()
{
    Close();
}

int CWIRPFileStream::AccessOfMode(int nMode)
{
    switch (nMode) {
    case 2:
    case 3:
        return kAccessWrite;
    case 4:
    case 5:
        return kAccessReadWrite;
    default:
        return kAccessRead;
    }
}

int CWIRPFileStream::OpenFile(int nMode)
{
    if (m_strPathUtf8.empty())
        return kBadArgument;
    if (m_nShareMode < 0 || m_nShareMode > 3 || nMode < 1 || nMode > 5)
        return QEV_E_STREAMOPEN;
    const ModeSpec& mode = kModes[nMode - 1];
    int fd = ::open(m_strPathUtf8.c_str(), mode.nFlags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return QEV_E_STREAMOPEN;
    struct stat st;
    // open(2) can open a directory for reading, so the type is checked on the descriptor.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return QEV_E_STREAMOPEN;
    }
    // On success the FILE owns the descriptor and fclose closes both; on failure the descriptor
    // still has to be closed by hand.
    m_pFile = fdopen(fd, mode.szFopen);
    if (m_pFile == nullptr) {
        ::close(fd);
        return QEV_E_STREAMOPEN;
    }
    return QEV_OK;
}

// Modes above 5 give QEV_E_STREAMMODE. Negative ones pass the first test, since AccessOfMode maps
// them to reading, and are refused by OpenFile with QEV_E_STREAMOPEN. The former file is closed on
// every path, so a failed Open leaves the stream closed.
int CWIRPFileStream::Open(int nMode)
{
    if (nMode > 5 || !IsValidAccess(AccessOfMode(nMode))) {
        Close();
        return QEV_E_STREAMMODE;
    }
    Close();
    if (nMode == 0)
        return QEV_OK;
    int nCode = OpenFile(nMode);
    if (nCode != QEV_OK) {
        Close();
        return nCode;
    }
    m_nMode = nMode;
    m_nAccess = AccessOfMode(nMode);
    if (!m_pWindow) {
        m_pWindow.reset(new (std::nothrow) unsigned char[kWindowSize]);
        if (!m_pWindow) {
            Close();
            return kNoWindowMemory;
        }
    }
    std::memset(m_pWindow.get(), 0, kWindowSize);
    EmptyWindow();
    m_nPosition = 0;
    m_nLength = MeasureFile(m_pFile);
    if (m_nLength < 0 || fseeko(m_pFile, 0, SEEK_SET) != 0) {
        Close();
        return QEV_E_STREAMOPEN;
    }
    nCode = Rewind();
    if (nCode != QEV_OK)
        Close();
    return nCode;
}

// The file is closed and the fields are reset even when the write-out fails; the first failure is
// what comes back. With no file open, only the reset happens and the result is QEV_OK.
int CWIRPFileStream::Close()
{
    int nCode = QEV_OK;
    if (m_pFile != nullptr) {
        if (m_nAccess != kAccessRead)
            nCode = Flush();
        if (std::fclose(m_pFile) != 0 && nCode == QEV_OK && m_nAccess != kAccessRead)
            nCode = kRefused;
        m_pFile = nullptr;
    }
    m_pWindow.reset();
    m_nLength = -1;
    EmptyWindow();
    m_bDirty = false;
    m_nMode = 0;
    m_nAccess = kAccessRead;
    return nCode;
}

int CWIRPFileStream::Reopen()
{
    if (m_pFile == nullptr)
        return QEV_E_STREAMNOTOPEN;
    if (m_nAccess == kAccessRead)
        return QEV_E_STREAMNOTWRITABLE;
    // Pending bytes go out before the file is closed. If that fails, the stream stays open with
    // its window still dirty.
    int nCode = WriteOutWindow();
    if (nCode != QEV_OK)
        return nCode;
    EmptyWindow();
    std::fclose(m_pFile);
    m_pFile = nullptr;
    nCode = OpenFile(m_nMode);
    if (nCode != QEV_OK) {
        Close();
        return nCode;
    }
    // A stream that SetAccess narrowed to write only gets the full access of its mode back.
    m_nAccess = AccessOfMode(m_nMode);
    m_nPosition = 0;
    m_nLength = MeasureFile(m_pFile);
    if (m_nLength < 0) {
        Close();
        return QEV_E_STREAMOPEN;
    }
    return Rewind();
}

int CWIRPFileStream::CloseAndDelete()
{
    Close();
    if (!m_strPathUtf8.empty())
        std::remove(m_strPathUtf8.c_str());
    // The object must come from new, and nobody may touch it after this call.
    delete this;
    return QEV_OK;
}

void CWIRPFileStream::EmptyWindow()
{
    m_nCursor = 0;
    m_nWindowEnd = 0;
    m_nWindowOffset = 0;
}

// Take a window at offset 100 holding 50 bytes. In a 150-byte file it covers 100 to 149, and also
// 150, where a write can extend it. In a 200-byte file 150 is not covered, because the file has
// bytes there that the window lacks.
bool CWIRPFileStream::WindowCovers(int64_t nPos) const
{
    if (nPos >= m_nWindowOffset && nPos < m_nWindowOffset + m_nWindowEnd)
        return true;
    // Appending in place: the position is just past the window's bytes, the
    // window has room and ends where the file ends.
    return nPos == m_nWindowOffset + m_nWindowEnd && m_nWindowEnd < kWindowSize &&
           m_nWindowOffset + m_nWindowEnd >= m_nLength;
}

int CWIRPFileStream::BringWindowTo(int64_t nPos)
{
    if (WindowCovers(nPos)) {
        m_nCursor = nPos - m_nWindowOffset;
        return QEV_OK;
    }
    // Refusing a dirty window keeps unwritten bytes from being overwritten, so callers run
    // WriteOutWindow first. A position equal to the length is allowed and gives an empty window to
    // append to.
    if (m_pFile == nullptr || m_bDirty || nPos > m_nLength)
        return kRefused;
    if (fseeko(m_pFile, static_cast<off_t>(nPos), SEEK_SET) != 0)
        return kRefused;
    int64_t nWant = std::min<int64_t>(kWindowSize, m_nLength - nPos);
    size_t nGot = 0;
    // A write-only stream cannot read; its window starts out empty there.
    if (nWant > 0 && m_nAccess != kAccessWrite)
        nGot = std::fread(m_pWindow.get(), 1, static_cast<size_t>(nWant), m_pFile);
    std::clearerr(m_pFile);
    m_nWindowOffset = nPos;
    m_nCursor = 0;
    m_nWindowEnd = static_cast<int64_t>(nGot);
    return QEV_OK;
}

int CWIRPFileStream::WriteOutWindow()
{
    if (m_pFile == nullptr)
        return QEV_E_STREAMNOTOPEN;
    if (!m_bDirty)
        return QEV_OK;
    int64_t nSize = MeasureFile(m_pFile);
    // No gaps: the window must start inside the file or at its end.
    if (nSize < 0 || m_nWindowOffset > nSize)
        return kRefused;
    // MeasureFile has left the file at its end. The C standard also asks for a seek between
    // reading and writing on one stream.
    if (fseeko(m_pFile, static_cast<off_t>(m_nWindowOffset), SEEK_SET) != 0)
        return kRefused;
    size_t nBytes = static_cast<size_t>(m_nWindowEnd);
    if (nBytes > 0 && std::fwrite(m_pWindow.get(), 1, nBytes, m_pFile) != nBytes)
        return kRefused;
    if (std::fflush(m_pFile) != 0)
        return kRefused;
    // Cleared only after fflush has succeeded, so a failed write-out leaves the window dirty and
    // can be tried again.
    m_bDirty = false;
    return QEV_OK;
}

int CWIRPFileStream::PeekByte(int* pByte)
{
    if (pByte == nullptr)
        return kBadArgument;
    if (m_pFile == nullptr)
        return QEV_E_STREAMNOTOPEN;
    if (m_nAccess == kAccessWrite)
        return QEV_E_STREAMNOTREADABLE;
    int nCode = QEV_OK;
    // A dirty window is written out only when the position has left it; a clean one may simply be
    // replaced.
    if (m_bDirty && !WindowCovers(m_nPosition))
        nCode = WriteOutWindow();
    if (nCode == QEV_OK)
        nCode = BringWindowTo(m_nPosition);
    if (nCode != QEV_OK)
        return nCode;
    *pByte = m_nCursor < m_nWindowEnd ? m_pWindow[static_cast<size_t>(m_nCursor)] : -1;
    return QEV_OK;
}

int CWIRPFileStream::ReadByteSlow(int* pByte)
{
    int nCode = PeekByte(pByte);
    if (nCode == QEV_OK && *pByte >= 0) {
        ++m_nCursor;
        ++m_nPosition;
    }
    return nCode;
}

int CWIRPFileStream::Read(void* pBuf, int64_t nBytes, int64_t* pRead)
{
    if (m_pFile == nullptr)
        return QEV_E_STREAMNOTOPEN;
    if (m_nAccess == kAccessWrite)
        return QEV_E_STREAMNOTREADABLE;
    if (pBuf == nullptr || nBytes < 0 || pRead == nullptr)
        return kRefused;
    *pRead = 0;
    unsigned char* pOut = static_cast<unsigned char*>(pBuf);
    while (*pRead < nBytes) {
        int nCode = QEV_OK;
        if (m_bDirty && !WindowCovers(m_nPosition))
            nCode = WriteOutWindow();
        if (nCode == QEV_OK)
            nCode = BringWindowTo(m_nPosition);
        if (nCode != QEV_OK)
            return nCode;
        // At the end of the file BringWindowTo succeeds with the cursor at the window's end, so
        // nCopy is 0 and the loop stops with *pRead short.
        int64_t nCopy = std::min(m_nWindowEnd - m_nCursor, nBytes - *pRead);
        if (nCopy <= 0)
            return QEV_OK;   // end of the file
        std::memcpy(pOut + *pRead, m_pWindow.get() + m_nCursor, static_cast<size_t>(nCopy));
        m_nCursor += nCopy;
        m_nPosition += nCopy;
        *pRead += nCopy;
    }
    return QEV_OK;
}

// Each round fills the window from the cursor to its limit. Writing 70000 bytes to a new file
// copies 65536, finds position 65536 outside the full window, writes that window out, starts an
// empty one there and copies the remaining 4464. If a round fails, the earlier ones stand and the
// position has moved past them.
int CWIRPFileStream::Write(const void* pBuf, int64_t nBytes)
{
    if (m_pFile == nullptr)
        return QEV_E_STREAMNOTOPEN;
    if (m_nAccess == kAccessRead)
        return QEV_E_STREAMNOTWRITABLE;
    if (pBuf == nullptr || nBytes < 0)
        return kBadArgument;
    const unsigned char* pIn = static_cast<const unsigned char*>(pBuf);
    int64_t nDone = 0;
    while (nDone < nBytes) {
        int nCode = QEV_OK;
        if (m_bDirty && !WindowCovers(m_nPosition))
            nCode = WriteOutWindow();
        if (nCode == QEV_OK)
            nCode = BringWindowTo(m_nPosition);
        if (nCode != QEV_OK)
            return nCode;
        int64_t nCopy = std::min<int64_t>(kWindowSize - m_nCursor, nBytes - nDone);
        std::memcpy(m_pWindow.get() + m_nCursor, pIn + nDone, static_cast<size_t>(nCopy));
        m_nCursor += nCopy;
        if (m_nCursor > m_nWindowEnd)
            m_nWindowEnd = m_nCursor;
        m_nPosition += nCopy;
        nDone += nCopy;
        m_bDirty = true;
        if (m_nPosition > m_nLength)
            m_nLength = m_nPosition;
    }
    return QEV_OK;
}

int CWIRPFileStream::Flush()
{
    if (m_pFile == nullptr)
        return QEV_E_STREAMNOTOPEN;
    if (m_nAccess == kAccessRead)
        return QEV_E_STREAMNOTWRITABLE;
    return WriteOutWindow();
}

int CWIRPFileStream::Seek(int64_t nOffset, int nOrigin)
{
    if (m_pFile == nullptr)
        return QEV_E_STREAMNOTOPEN;
    int64_t nBase;
    switch (nOrigin) {
    case 0: nBase = 0; break;
    case 1: nBase = m_nPosition; break;
    case 2: nBase = m_nLength; break;
    default: return kBadArgument;
    }
    // The base is never negative, so only a positive offset can overflow,
    // and such a target lies beyond the end in any case.
    if (nOffset > 0 && nBase > INT64_MAX - nOffset)
        return kRefused;
    int64_t nTarget = nBase + nOffset;
    if (nTarget < 0 || nTarget > m_nLength)
        return kRefused;
    // The window stays where it is, dirty or not, until a read or write needs other bytes.
    m_nPosition = nTarget;
    return QEV_OK;
}

IWIRPStream* CWIRPFileStream::Clone() const
{
    if (!CanClone())
        return nullptr;
    try {
        return new CWIRPFileStream(m_nShareMode, m_strPath.c_str());
    } catch (const std::exception&) {
        return nullptr;
    }
}

int CWIRPFileStream::SetAccess(int nAccess)
{
    if (m_pFile == nullptr)
        return kRefused;
    if (nAccess == m_nAccess)
        return QEV_OK;
    if (m_nAccess == kAccessReadWrite && (nAccess == kAccessRead || nAccess == kAccessWrite)) {
        // Bytes written so far still reach the file before writing is shut.
        if (nAccess == kAccessRead) {
            // Close skips Flush for a read-only stream, so bytes still dirty after this change
            // would not reach the file.
            int nCode = WriteOutWindow();
            if (nCode != QEV_OK)
                return nCode;
        }
        m_nAccess = nAccess;
        return QEV_OK;
    }
    return kRefused;
}
