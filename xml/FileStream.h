// The byte stream under the XML writer: an abstract interface and a buffered
// implementation over a C runtime file.
//
// CFileStream reads through a 1024-byte buffer and writes straight to the
// file handle. It has two modes, reading (0) and writing (1); switching goes
// through Resync, which re-measures the file and puts the handle back at
// offset 0. So the first write after reading, or after Open, starts at the
// beginning of the file and later writes follow on; the XML writer only ever
// writes sequentially from the start of its document.
//
//     buffer offset        m_pBufPtr       m_pBufEnd
//          |                   |               |
//     file ...[#################################]...........
//              \____ bytes already read   \___ not yet read, buffered
//
// Positions and sizes are signed 32-bit: files of 2 GB and more are not
// supported.
//
// Paths are wide (UTF-16) and converted once to UTF-8 for fopen, so that
// every reopen names the same file. Results are 0 for success and 1 for
// failure unless said otherwise; a stream whose file is not open fails every
// read and write.
#ifndef KOB_XML_FILESTREAM_H
#define KOB_XML_FILESTREAM_H

#include <cstdio>
#include <string>

class CDMQLibStream {
public:
    virtual ~CDMQLibStream() {}
    // Empties the file and opens it again for reading and writing.
    virtual int Open() = 0;
    virtual int Resync() = 0;
    // Closes the file, removes it from the disk and deletes the stream.
    virtual int CloseAndDelete() = 0;
    virtual int GetSize() = 0;
    virtual bool IsEOF() = 0;
    virtual int CanClone() = 0;
    virtual int ReadByte(unsigned char* pByte) = 0;
    virtual int PeekByte(unsigned char* pByte) = 0;
    virtual int Read(void* pBuf, int nBytes, int* pRead) = 0;
    virtual int WriteByte(unsigned char byte) = 0;
    virtual int Write(const void* pBuf, int nBytes) = 0;
    virtual int Flush() = 0;
    virtual int Tell() = 0;
    virtual int Seek(int nOffset, int nOrigin) = 0;
    virtual int Skip() = 0;
    // Flushes and closes the file, so that a writer can learn whether its
    // last bytes reached the disk; 0 also when nothing was open.
    virtual int Close() = 0;
};

class CFileStream : public CDMQLibStream {
public:
    enum { kBufferSize = 1024 };

    // How the constructor opens the file.
    enum OpenWay {
        OPEN_OR_CREATE,     // opens it for reading and writing, else creates it
        CREATE_EMPTY,       // creates it or empties it, in one open: a stream
                            // for a writer that would empty it at once
    };

    // Opens the file for reading and writing ("r+b"), else creates it
    // ("w+b"); or, with CREATE_EMPTY, opens it "w+b" at once. Throws
    // std::runtime_error "CFileStream -- Cannot open file!" for a null or
    // empty path or when no open succeeds.
    explicit CFileStream(const wchar_t* szPath, OpenWay nWay = OPEN_OR_CREATE);
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    int Open() override;
    int Resync() override;
    int CloseAndDelete() override;
    int GetSize() override;
    bool IsEOF() override;
    int CanClone() override { return 1; }
    // At the end of the file *pByte is 0xFF and the result still 0.
    int ReadByte(unsigned char* pByte) override;
    int PeekByte(unsigned char* pByte) override;
    // 1 for a null buffer, a negative count, or when the file ends before
    // nBytes were read (*pRead tells how many were).
    int Read(void* pBuf, int nBytes, int* pRead) override;
    int WriteByte(unsigned char byte) override;
    // 0 only when at least one byte and all nBytes were written: a write of
    // 0 bytes reports 1.
    int Write(const void* pBuf, int nBytes) override;
    int Flush() override;
    int Tell() override;
    // nOrigin 0 from the start, 1 from the current position, 2 from the end.
    int Seek(int nOffset, int nOrigin) override;
    int Skip() override;
    int Close() override;

    const std::wstring& GetPath() const { return m_strPath; }

private:
    enum { kModeRead = 0, kModeWrite = 1 };

    // Reads the next part of the file into the buffer; false when nothing
    // was read (end of file or an error).
    bool FillBuffer();
    // Mode switches: a read leaves writing mode, a write enters it.
    int LeaveWriteMode();
    int EnterWriteMode();
    void EmptyBuffer() { m_pBufPtr = m_pBufEnd = m_aBuffer; }

    std::wstring m_strPath;
    std::string m_strPathUtf8;          // what fopen is given, every time
    FILE* m_pFile;                      // binary mode; null when closed
    int m_nFileSize;                    // as last measured
    int m_nFilePos;                     // the handle's position after the last fill
    unsigned char m_aBuffer[kBufferSize];
    unsigned char* m_pBufPtr;           // read cursor
    unsigned char* m_pBufEnd;           // end of the valid bytes
    int m_nBufOffset;                   // file offset of m_aBuffer[0]
    int m_nMode;
};

#endif
