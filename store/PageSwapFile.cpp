#include "store/PageSwapFile.h"

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "QEVTypes.h"
#include "base/StringUtil.h"
#include "model/PageModel.h"
#include "model/PageRecords.h"
#include "store/PageStore.h"
#include "store/SwapFolder.h"
#include "store/SwapPageLoader.h"
#include "store/SwapPageWriter.h"
#include "xml/WIRPFileStream.h"
#include "xml/XMLReader.h"
#include "xml/XMLWriter.h"

namespace {

CQEVPageSwapFile* g_pSwapFile = nullptr;

}  // namespace

CQEVPageSwapFile* CQEVPageSwapFile::GetInstance()
{
    if (!g_pSwapFile)
        g_pSwapFile = new (std::nothrow) CQEVPageSwapFile();
    return g_pSwapFile;
}

CQEVPageSwapFile* CQEVPageSwapFile::Current()
{
    return g_pSwapFile;
}

void CQEVPageSwapFile::Release()
{
    delete g_pSwapFile;
    g_pSwapFile = nullptr;
}

CQEVPageSwapFile::~CQEVPageSwapFile()
{
    for (const auto& file : m_files)
        unlink(file.second.c_str());
    // Fails, and is left, when something else was put into the folder.
    if (!m_strFolder.empty())
        rmdir(m_strFolder.c_str());
}

int CQEVPageSwapFile::PrepareTempFolder()
{
    m_strFolder.clear();
    CQEVPageStore* pStore = CQEVPageStore::Current();
    std::string strRoot = GetSwapTempRoot(pStore ? pStore->GetTempFolder() : std::wstring());
    std::string strFolder;
    int nCode = PrepareSwapFolder(strRoot, &strFolder);
    if (nCode != QEV_OK)
        return nCode;
    // The writer and reader take wide paths: the folder must survive the
    // trip to UTF-16 and back, or they would name another file.
    if (WStringToUtf8(Utf8ToWString(strFolder.c_str())) != strFolder) {
        rmdir(strFolder.c_str());
        return QEV_E_TEMPFILE;
    }
    m_strFolder = strFolder;
    return QEV_OK;
}

int CQEVPageSwapFile::GetFolder(std::string* pFolder)
{
    if (m_strFolder.empty()) {
        int nCode = PrepareTempFolder();
        if (nCode != QEV_OK)
            return nCode;
    }
    *pFolder = m_strFolder;
    return QEV_OK;
}

int CQEVPageSwapFile::MakeTempFileName(int nPage, std::string* pName)
{
    if (nPage < 1)
        return QEV_E_TEMPFILE;
    std::string strFolder;
    int nCode = GetFolder(&strFolder);
    if (nCode != QEV_OK)
        return nCode;
    // The whole page number: numbers that agree in their low 16 bits must
    // not share a file.
    char szName[32];
    std::snprintf(szName, sizeof(szName), "KOB%X.TMP", static_cast<unsigned>(nPage));
    *pName = strFolder + "/" + szName;
    return QEV_OK;
}

void CQEVPageSwapFile::RemoveFile(int nPage)
{
    auto it = m_files.find(nPage);
    if (it == m_files.end())
        return;
    unlink(it->second.c_str());
    m_files.erase(it);
}

void CQEVPageSwapFile::DiscardPage(int nPage)
{
    RemoveFile(nPage);
}

int CQEVPageSwapFile::SavePage(CQEVPageSlot* pSlot)
{
    if (pSlot == nullptr || pSlot->pModel == nullptr)
        return QEV_E_INVALIDARG;
    const int nPage = pSlot->pModel->GetPageNumber();
    try {
        std::string strName;
        int nCode = MakeTempFileName(nPage, &strName);
        if (nCode != QEV_OK)
            return nCode;
        m_files[nPage] = strName;
        // Made here, privately, so that the writer opens our own file.
        nCode = CreatePrivateFile(strName);
        if (nCode == QEV_OK) {
            std::unique_ptr<CTextStreamXMLWriter> pWriter;
            try {
                pWriter.reset(new CTextStreamXMLWriter(Utf8ToWString(strName.c_str()).c_str()));
            } catch (const std::runtime_error&) {
                nCode = QEV_E_TEMPFILE;
            }
            if (pWriter) {
                CSwapPageWriter writer(pWriter.get());
                nCode = writer.Write(*pSlot->pModel, pSlot->pRecords);
                // Whatever did not reach the disk (a full one, say) fails
                // the save: the page must stay in memory.
                pWriter->Close();
                if (nCode == QEV_OK && pWriter->HasError())
                    nCode = QEV_E_TEMPFILE;
            }
        }
        if (nCode != QEV_OK)
            RemoveFile(nPage);
        return nCode;
    } catch (const std::bad_alloc&) {
        RemoveFile(nPage);
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVPageSwapFile::LoadPage(CQEVPageSlot* pSlot, int nPage)
{
    if (pSlot == nullptr)
        return QEV_E_INVALIDARG;
    if (pSlot->pModel != nullptr || pSlot->pRecords != nullptr)
        return QEV_E_FAIL;   // the slot holds a page already
    try {
        std::string strName;
        int nCode = MakeTempFileName(nPage, &strName);
        if (nCode != QEV_OK)
            return nCode;
        std::unique_ptr<CXMLReader> pReader(new CXMLReader());
        std::unique_ptr<CQEVPageModel> pModel(new CQEVPageModel());
        std::unique_ptr<CQEVPageRecords> pRecords(new CQEVPageRecords());
        nCode = pReader->Open(Utf8ToWString(strName.c_str()).c_str());
        // The read window is an allocation like any other: its failure is
        // the host's out of memory, not a stream code it cannot know.
        if (nCode == WIRPSTREAM_E_NOWINDOW)
            return QEV_E_OUTOFMEMORY;
        if (nCode != QEV_OK)
            return nCode;
        pModel->SetPageNumber(nPage);
        struct stat st;
        int64_t nFileSize = stat(strName.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
        CSwapPageLoader loader(pReader.get(), nFileSize);
        nCode = loader.Load(pModel.get(), pRecords.get());
        pReader->Close();
        if (nCode != QEV_OK)
            return nCode;
        pSlot->pModel = pModel.release();
        pSlot->pRecords = pRecords.release();
        unlink(strName.c_str());
        m_files.erase(nPage);
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}
