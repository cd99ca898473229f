// Helpers for tests of page preparation: a page store opened on a fake
// source, and checks of what preparation leaves in the content tree.
#ifndef KOB_TESTS_PREPAREDPAGE_H
#define KOB_TESTS_PREPAREDPAGE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/FakeSource.h"

class CQEVMainFontAnalyzer;
class CQEVPageModel;
class CQEVPageStore;
class CQEVTypePageAnalyzer;

// Opens the process-wide store on a source, as the core does, and releases
// it (with the font table) after each test.
class CStoreTest : public ::testing::Test {
protected:
    void Open(IQEVDocumentSource* pSource);
    void TearDown() override;
    // The page's model, loading it; null when it cannot be loaded.
    CQEVPageModel* Model(int nPage);
    // Prepares the page and returns its model (null, with a test failure,
    // when preparation fails).
    CQEVPageModel* Prepare(int nPage);

    CQEVPageStore* m_pStore = nullptr;
};

// The main-font and type-page analyzers of a document of nPages pages, made
// as Initialize makes them: main fonts over a sample of 20 pages, the type
// page with its default parameters, reading those main fonts.
void MakeDocumentAnalyzers(int nPages, std::unique_ptr<CQEVMainFontAnalyzer>* pMainFont,
                           std::unique_ptr<CQEVTypePageAnalyzer>* pTypePage);

// The texts of the text lines that are direct children of the root, in
// order.
std::vector<std::wstring> LineTexts(const CQEVPageModel* pModel);
// The types of the root's children, in order.
std::vector<uint32_t> RootChildTypes(const CQEVPageModel* pModel);

// What preparation promises: every character of the page (every character
// node of the tree) sits in a text line that is a child of the root, no
// region is left in the tree, and the root's text lines follow its other
// children.
::testing::AssertionResult EveryCharOnOneLine(const CQEVPageModel* pModel);

#endif
