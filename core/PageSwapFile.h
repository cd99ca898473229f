// Where pages beyond the page limit go while they are out of memory.
#ifndef KOB_CORE_PAGESWAPFILE_H
#define KOB_CORE_PAGESWAPFILE_H

#include <map>
#include <utility>

struct CQEVPageSlot;
class CQEVPageModel;
struct CQEVPageRecords;

class CQEVPageSwapFile {
public:
    static CQEVPageSwapFile* GetInstance();
    // The instance if it exists, without creating one.
    static CQEVPageSwapFile* Current();
    static void Release();

    // Takes the slot's page out of memory; on success the slot's model and
    // records are gone from it.
    int SavePage(CQEVPageSlot* pSlot);
    // Brings the page back into the slot.
    int LoadPage(CQEVPageSlot* pSlot, int nPage);
    // Forgets what was saved for the page.
    void DiscardPage(int nPage);

private:
    CQEVPageSwapFile() = default;
    ~CQEVPageSwapFile();

    // Pages are parked in memory until they are written to files.
    std::map<int, std::pair<CQEVPageModel*, CQEVPageRecords*> > m_parked;
};

#endif
