// Every field of a page model and its stored records as text, one line per
// item, doubles as their bit patterns and texts as their code units: two
// pages are the same page exactly when their dumps are equal. Used to check
// that a page comes back from its swap file unchanged.
#ifndef KOB_TESTS_PAGEDUMP_H
#define KOB_TESTS_PAGEDUMP_H

#include <string>

class CQEVPageModel;
struct CQEVPageRecords;

std::string DumpPage(const CQEVPageModel* pModel, const CQEVPageRecords* pRecords);

#endif
