// What the two fuzz targets do with one input, shared with the unit tests
// that replay the seed corpus and the inputs of fixed faults.
//
// Each driver returns the first broken promise it saw, as a sentence, or an
// empty string when the library handled the input as it must. A crash,
// sanitizer report, leak or hang shows itself; the drivers check the rest:
// codes, lists that agree with their counts, characters that stay on their
// page, pages that come back from their swap files unchanged, and damaged
// swap files that leave the page store as it was.
#ifndef KOB_TESTS_FUZZDRIVERS_H
#define KOB_TESTS_FUZZDRIVERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeSource.h"

// The source target: the input is decoded into a document
// (support/FuzzDocument.h) that is opened through the public interface; each
// page (and the pages just outside the document) is analysed, queried,
// walked and exported, and with two pages, page 1 goes through its swap file
// and must export the same afterwards.
std::string RunSourceInput(const uint8_t* pData, size_t nSize);

// The swap target: the fixture document is opened with a page limit of 1 and
// its pages loaded in order, so that page 1 is swapped out; the input then
// replaces page 1's swap file and the store loads page 1 again. A load that
// fails must give a code and leave the slot, its file and every other page
// as they were; a load that succeeds must give a page that survives another
// trip through its swap file and that the public interface can walk,
// export and analyse. *pLoadCode, when given, receives the load's code.
std::string RunSwapInput(const uint8_t* pData, size_t nSize, int* pLoadCode = nullptr);

// The pages of the swap target's document.
std::vector<FakePage> SwapFixturePages();

// Seed inputs, as (file name, bytes): documents built from small test
// pages, and the swap files the library writes for the fixture pages (as
// built and after preparation).
std::vector<std::pair<std::string, std::string> > MakeSourceSeeds();
std::vector<std::pair<std::string, std::string> > MakeSwapSeeds();

#endif
