// What "kob analyze" reports of a document's structure: the contents
// entries, the sections and the PDF's own outline, read through the public
// interface, printed and written as toc.json, sections.json and outline.json.
// The three share their keys ("title", "level", "page"), so that entries and
// sections can be set beside the outline directly.
#ifndef KOB_TOOLS_STRUCTUREOUTPUT_H
#define KOB_TOOLS_STRUCTUREOUTPUT_H

#include <cstdio>
#include <string>
#include <vector>

#include "JsonWriter.h"
#include "kob.h"
#include "pdf/PdfSource.h"

namespace kobhost {

// A contents entry as the host sees it.
struct TocEntryView {
    int nEntryPage = 0;         // the page it is printed on
    std::wstring strTitle;      // the title item, or the text without its trailing number
    std::wstring strNumber;     // the printed page number
    int nTargetPage = 0;        // 1-based
    std::wstring strTargetText; // the text of the line it points to
};

struct SectionView {
    std::wstring strTitle;
    int nLevel = 0;
    int nStartPage = 0;
    int nEndPage = 0;
    std::wstring strEndText;
};

// The entries in the order of the core's TOC-entry iterator, each with the
// page it is on: the iterator yields the entries of each contents page
// (page type 2) in turn, in the order of the page's tree, so walking those
// pages' trees tells the page of each. The core's code on failure.
int ReadTocEntries(IQEVCore* pCore, int nPages, std::vector<TocEntryView>* pEntries);
// The sections of a core whose sections have been analysed.
int ReadSections(IQEVCore* pCore, std::vector<SectionView>* pSections);

void PrintTocEntries(FILE* pOut, const std::vector<TocEntryView>& entries);
void PrintSectionList(FILE* pOut, const std::vector<SectionView>& sections);

// [{"title", "page" (the target), "entry_page", "number", "target_text"}]
std::string TocJson(const std::vector<TocEntryView>& entries);
// [{"title", "level", "page" (the start), "end_page", "end_text"}]
std::string SectionsJson(const std::vector<SectionView>& sections);
// [{"title", "level" (1 at the top), "page" (null without a page)}]
std::string OutlineJson(const std::vector<PdfOutlineItem>& items);

}  // namespace kobhost

#endif
