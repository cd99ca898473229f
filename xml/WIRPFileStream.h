// The byte stream under the XML pull reader: an abstract interface and an
// implementation over a C runtime file with 64-bit positions.
//
// CWIRPFileStream moves a 64 KB window over the file that serves reads and
// writes alike. The logical position lives apart from the window; the window
// is brought to the position when bytes are read or written there, and
// written back to the file (when it holds unwritten bytes) before it moves
// elsewhere, on Flush and on Close:
//
//     window offset         cursor             window end
//          |                  |                    |
//     file ...[##################################]..........
//              \__ bytes the window holds, read from the file or written
//                  into the window and not yet written out (dirty)
//
// Open modes: 0 none (only closes); 1 read ("rb"); 2 write ("wb"); 3 append
// ("ab"); 4 read and write an existing file ("r+b"); 5 read and write,
// created or emptied ("w+b"). The access follows the mode: 1 read only
// (mode 1), 2 write only (modes 2, 3), 0 read-write (modes 4, 5); a closed
// stream has access 1.
//
// Share modes 0 to 3 are checked, but sharing has no meaning on this
// platform: a file is opened the same way whatever the share mode. Files are
// opened without following a symbolic link at the last path component, and
// created with mode 0600 (owner read and write only).
//
// Result codes: 0 success; 1 refused or failed; 5 bad argument; 8 no memory
// for the window; 6001 not open; 6002 write-only; 6003 read-only; 6006 the
// file cannot be opened (or a bad share mode or open mode); 6009 an invalid
// open mode.
#ifndef KOB_XML_WIRPFILESTREAM_H
#define KOB_XML_WIRPFILESTREAM_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The code of an Open that cannot allocate the window.
constexpr int WIRPSTREAM_E_NOWINDOW = 8;

class IWIRPStream {
public:
    virtual ~IWIRPStream() {}
    virtual int Open(int nMode) = 0;
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual int Reopen() = 0;
    virtual int Rewind() { return Seek(0, 0); }
    // Closes the stream, removes its file and deletes the object.
    virtual int CloseAndDelete() = 0;
    virtual int64_t GetLength() const = 0;
    virtual bool IsEOF() const = 0;
    virtual bool CanClone() const = 0;
    // The next byte (0 to 255), or -1 at the end of the file with result 0.
    virtual int ReadByte(int* pByte);
    virtual int PeekByte(int* pByte) = 0;
    // Up to nBytes; *pRead below nBytes with result 0 at the end of the file.
    virtual int Read(void* pBuf, int64_t nBytes, int64_t* pRead) = 0;
    virtual int WriteByte(unsigned char byte) { return Write(&byte, 1); }
    virtual int Write(const void* pBuf, int64_t nBytes) = 0;
    virtual int Flush() = 0;
    // The position; -1 when closed.
    virtual int64_t Tell() const = 0;
    // nOrigin 0 from the start, 1 from the position, 2 from the end; the
    // target must lie within 0 .. length.
    virtual int Seek(int64_t nOffset, int nOrigin) = 0;
    virtual bool IsSeekable() const = 0;
    virtual int Skip() { return Seek(1, 1); }
    // A new stream on the same file, not opened; null when none can be made.
    virtual IWIRPStream* Clone() const = 0;
    virtual int GetAccess() const = 0;
    virtual int SetAccess(int nAccess) = 0;
    virtual bool IsValidAccess(int nAccess) const { return nAccess >= 0 && nAccess <= 2; }
};

class CWIRPFileStream final : public IWIRPStream {
public:
    enum { kWindowSize = 65536 };
    enum { kAccessReadWrite = 0, kAccessRead = 1, kAccessWrite = 2 };

    // Keeps the path and share mode; the stream is not opened. Throws
    // std::runtime_error "CWIRPFileStream -- Cannot open file!" for a null
    // or empty path or a share mode outside 0 to 3.
    CWIRPFileStream(int nShareMode, const wchar_t* szPath);
    ~CWIRPFileStream() override;
    CWIRPFileStream(const CWIRPFileStream&) = delete;
    CWIRPFileStream& operator=(const CWIRPFileStream&) = delete;

    int Open(int nMode) override;
    // Writes out what is pending (a writable stream) and closes the file;
    // the result is that of the write-out.
    int Close() override;
    bool IsOpen() const override { return m_pFile != nullptr; }
    // Closes and opens the file again with the same mode (so "wb" and "w+b"
    // empty it again); 6003 for a read-only stream.
    int Reopen() override;
    int CloseAndDelete() override;
    int64_t GetLength() const override { return m_nLength; }
    bool IsEOF() const override { return m_pFile == nullptr || m_nPosition >= m_nLength; }
    bool CanClone() const override { return true; }
    int PeekByte(int* pByte) override;
    // Byte after byte inside the window (the reader's case) without the
    // checks of PeekByte: the cursor is at the position and a byte is there.
    int ReadByte(int* pByte) override
    {
        if (m_nCursor < m_nWindowEnd && m_nWindowOffset + m_nCursor == m_nPosition &&
            pByte != nullptr && m_pFile != nullptr && m_nAccess != kAccessWrite) {
            *pByte = m_pWindow[static_cast<size_t>(m_nCursor++)];
            ++m_nPosition;
            return 0;
        }
        return ReadByteSlow(pByte);
    }
    int Read(void* pBuf, int64_t nBytes, int64_t* pRead) override;
    int Write(const void* pBuf, int64_t nBytes) override;
    int Flush() override;
    int64_t Tell() const override { return m_pFile ? m_nPosition : -1; }
    int Seek(int64_t nOffset, int nOrigin) override;
    bool IsSeekable() const override { return true; }
    IWIRPStream* Clone() const override;
    int GetAccess() const override { return m_nAccess; }
    // Only a read-write stream may change, to read only or write only.
    int SetAccess(int nAccess) override;

    const std::wstring& GetPath() const { return m_strPath; }

private:
    static int AccessOfMode(int nMode);
    int ReadByteSlow(int* pByte);
    // Opens m_pFile for a mode: 5 no path, 6006 bad share mode or mode, or a
    // file that cannot be opened.
    int OpenFile(int nMode);
    // Whether the window holds the position (or can append at it).
    bool WindowCovers(int64_t nPos) const;
    // Points the cursor at the position, reloading the window from the file
    // when it does not cover it; 1 when it cannot be reloaded.
    int BringWindowTo(int64_t nPos);
    // Writes a dirty window back to the file.
    int WriteOutWindow();
    void EmptyWindow();

    std::wstring m_strPath;
    std::string m_strPathUtf8;      // what the C runtime is given
    FILE* m_pFile;                  // null when closed
    int m_nMode;
    int m_nAccess;
    int m_nShareMode;
    int64_t m_nLength;              // -1 when closed
    int64_t m_nPosition;            // where the next read or write happens
    std::unique_ptr<unsigned char[]> m_pWindow;
    int64_t m_nCursor;              // index into the window
    int64_t m_nWindowEnd;           // number of valid bytes in the window
    int64_t m_nWindowOffset;        // file offset of the window's first byte
    bool m_bDirty;                  // the window holds bytes not yet in the file
};

#endif
