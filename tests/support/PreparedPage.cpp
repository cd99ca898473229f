/*
 * Drives the page store for tests and checks the trees it leaves. Open starts each test on a newly
 * made store, Model and Prepare fetch pages from it, and TearDown releases it. The free functions
 * only read a finished model, apart from MakeDocumentAnalyzers, which builds two linked analyzers.
 */
#include "support/PreparedPage.h"

#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "model/ContentTree.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

void CStoreTest::Open(IQEVDocumentSource* pSource)
{
    // The store and the font table are shared by the whole process, so anything left from an
    // earlier Open must go before the new source is set.
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    m_pStore = CQEVPageStore::Instance();
    ASSERT_NE(m_pStore, nullptr);
    m_pStore->SetSource(pSource);
    ASSERT_EQ(m_pStore->Open(), QEV_OK);
}

void CStoreTest::TearDown()
{
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    // The released store must not be reached through the old pointer.
    m_pStore = nullptr;
}

CQEVPageModel* CStoreTest::Model(int nPage)
{
    CQEVPageModel* pModel = nullptr;
    if (m_pStore->GetPageModel(nPage, &pModel) != QEV_OK)
        return nullptr;
    return pModel;
}

CQEVPageModel* CStoreTest::Prepare(int nPage)
{
    int nCode = m_pStore->PreparePage(nPage);
    // The failure is recorded without ending the test, so callers should check for null before
    // using the model.
    EXPECT_EQ(nCode, QEV_OK) << "preparing page " << nPage;
    return nCode == QEV_OK ? Model(nPage) : nullptr;
}

void MakeDocumentAnalyzers(int nPages, std::unique_ptr<CQEVMainFontAnalyzer>* pMainFont,
                           std::unique_ptr<CQEVTypePageAnalyzer>* pTypePage)
{
    pMainFont->reset(new CQEVMainFontAnalyzer());
    (*pMainFont)->SetPageCount(nPages);
    (*pMainFont)->SetSampleSize(20);
    // This analyzer is handed a plain pointer to the main-font analyzer, which therefore has to be
    // made first and kept by the caller for as long as this one is used.
    pTypePage->reset(new CQEVTypePageAnalyzer());
    (*pTypePage)->SetPageCount(nPages);
    (*pTypePage)->SetParams(CQEVTypePageParams());
    (*pTypePage)->SetMainFontAnalyzer(pMainFont->get());
}

std::vector<std::wstring> LineTexts(const CQEVPageModel* pModel)
{
    std::vector<std::wstring> texts;
    for (int h = pModel->GetFirstChild(pModel->GetRootHandle()); h; h = pModel->GetNextSibling(h)) {
        const IQEVPageContent* pContent = pModel->GetContent(h);
        // Only direct children count; a line inside a Body or a group is not listed.
        if (pContent->GetType() == CONTENT_TEXTLINE)
            texts.push_back(pContent->GetText());
    }
    return texts;
}

std::vector<uint32_t> RootChildTypes(const CQEVPageModel* pModel)
{
    std::vector<uint32_t> types;
    for (int h = pModel->GetFirstChild(pModel->GetRootHandle()); h; h = pModel->GetNextSibling(h))
        types.push_back(pModel->GetContent(h)->GetType());
    return types;
}

::testing::AssertionResult EveryCharOnOneLine(const CQEVPageModel* pModel)
{
    const CQEVContentTree* pTree = pModel->GetTree();
    const int nRoot = pModel->GetRootHandle();
    size_t nChars = 0;
    // Goes through the handles instead of the tree, so a character that hangs nowhere is found
    // too. Handles without content are skipped.
    for (int h = 0; h < pTree->GetNextHandle(); ++h) {
        const IQEVPageContent* pContent = pModel->GetContent(h);
        if (!pContent || pContent->GetType() != CONTENT_CHAR)
            continue;
        ++nChars;
        // Parent 0 means the character is detached, which fails just like a parent of another
        // type.
        int nLine = pModel->GetParent(h);
        if (!nLine || pModel->GetContent(nLine)->GetType() != CONTENT_TEXTLINE)
            return ::testing::AssertionFailure() << "character " << h << " is not in a text line";
        if (pModel->GetParent(nLine) != nRoot)
            return ::testing::AssertionFailure() << "the line of character " << h << " is not under the root";
    }
    // The glyph text holds two units per glyph, so 3 characters need a size of 6. This catches
    // characters that have no node at all, which the loop above cannot see.
    if (nChars * 2 != pModel->GetGlyphText().size())
        return ::testing::AssertionFailure() << nChars << " character nodes for "
                                             << pModel->GetGlyphText().size() / 2 << " glyphs";
    // Once a text line has been seen, any other type after it breaks the order.
    bool bSeenLine = false;
    for (int h = pModel->GetFirstChild(nRoot); h; h = pModel->GetNextSibling(h)) {
        uint32_t nType = pModel->GetContent(h)->GetType();
        if (nType == CONTENT_TEXTLINE)
            bSeenLine = true;
        else if (bSeenLine)
            return ::testing::AssertionFailure() << "object " << h << " of type " << nType << " follows a text line";
    }
    CQEVPageObjEnumerator regions = pModel->CreateObjEnumerator(nRoot, CONTENT_CC);
    if (regions.MoveNext())
        return ::testing::AssertionFailure() << "a region is left in the tree";
    return ::testing::AssertionSuccess();
}

