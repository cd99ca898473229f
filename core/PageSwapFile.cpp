/*
 * Parks pages in a map keyed by page number, moving ownership of the raw model and records
 * pointers between slot and map instead of copying or writing them out. Whatever is still parked
 * when the single instance is released gets deleted with it.
 */
#include "core/PageSwapFile.h"

#include <new>

#include "QEVTypes.h"
#include "core/PageModel.h"
#include "core/PageStore.h"

namespace {
CQEVPageSwapFile* g_pSwapFile = nullptr;
}

CQEVPageSwapFile* CQEVPageSwapFile::GetInstance()
{
    // When allocation fails this returns null, and the next call tries again.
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
    for (auto& entry : m_parked) {
        delete entry.second.first;
        delete entry.second.second;
    }
}

int CQEVPageSwapFile::SavePage(CQEVPageSlot* pSlot)
{
    if (!pSlot || !pSlot->pModel)
        return QEV_E_INVALIDARG;
    int nPage = pSlot->pModel->GetPageNumber();
    // Overwriting an older entry would leak its raw pointers.
    DiscardPage(nPage);
    try {
        m_parked[nPage] = std::make_pair(pSlot->pModel, pSlot->pRecords);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
    // Cleared only once the map holds both pointers, so after QEV_E_OUTOFMEMORY the slot still
    // owns its page.
    pSlot->pModel = nullptr;
    pSlot->pRecords = nullptr;
    return QEV_OK;
}

int CQEVPageSwapFile::LoadPage(CQEVPageSlot* pSlot, int nPage)
{
    auto it = m_parked.find(nPage);
    if (!pSlot || it == m_parked.end())
        return QEV_E_STREAMOPEN;
    pSlot->pModel = it->second.first;
    pSlot->pRecords = it->second.second;
    // Erasing deletes neither object; the slot owns them now.
    m_parked.erase(it);
    return QEV_OK;
}

void CQEVPageSwapFile::DiscardPage(int nPage)
{
    auto it = m_parked.find(nPage);
    if (it == m_parked.end())
        return;
    delete it->second.first;
    delete it->second.second;
    m_parked.erase(it);
}
