// What a host sees when things go wrong inside the library: a code from
// every operation, never an exception (a C host, or a C++ host without a
// handler around the call, would be terminated by one). Run against
// libkob.so and the public headers only, as a host runs; the fake source
// and the allocation-failure switch are host-side code.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <ftw.h>

#include "common/Utf16.h"
#include "kob.h"
#include "kob/NodeChildren.h"
#include "support/AllocFailure.h"
#include "support/FakeSource.h"

namespace {

// A fresh folder under $TMPDIR (else /tmp), removed with its files.
class CScratchFolder {
public:
    CScratchFolder()
    {
        const char* szTmp = std::getenv("TMPDIR");
        std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/kob-host.XXXXXX";
        std::vector<char> aName(strTemplate.begin(), strTemplate.end());
        aName.push_back('\0');
        if (mkdtemp(aName.data()) != nullptr)
            m_strPath = aName.data();
    }
    ~CScratchFolder()
    {
        if (!m_strPath.empty())
            nftw(m_strPath.c_str(), [](const char* sz, const struct stat*, int, struct FTW*) { return std::remove(sz); },
                 16, FTW_DEPTH | FTW_PHYS);
    }
    std::string File(const std::string& strName) const { return m_strPath + "/" + strName; }
    std::wstring WideFile(const std::string& strName) const { return kobhost::Utf8ToUtf16(File(strName)); }

private:
    std::string m_strPath;
};

std::vector<FakePage> ThreePages()
{
    std::vector<FakePage> pages(3);
    pages[0].glyphs = GlyphsFromText({L"First page", L"of text"}, 72, 700);
    pages[1].glyphs = GlyphsFromText({L"Second"}, 72, 700);
    pages[2].glyphs = GlyphsFromText({L"Third"}, 72, 700);
    FakeImage image;
    image.box = QEVRect(100, 300, 200, 200);
    pages[0].images.push_back(image);
    return pages;
}

// A host's session over its document; each call a library operation.
class CHost {
public:
    explicit CHost(std::vector<FakePage> pages) : m_source(std::move(pages)) {}
    ~CHost()
    {
        if (m_pCore)
            m_pCore->Close();
        DeleteQevCore(&m_pCore);
    }
    IQEVCore* Core() { return m_pCore; }
    CFakeSource& Source() { return m_source; }

    // Creates the core, opens the document and initialises it with no
    // switch on; the first code that is not 0.
    int Start()
    {
        m_pCore = CreateQevCore();
        if (!m_pCore)
            return QEV_E_OUTOFMEMORY;
        int nCode = m_pCore->Open(&m_source);
        if (nCode != QEV_OK)
            return nCode;
        IQEVStrategy* pStrategy = CreateStrategy();
        if (!pStrategy)
            return QEV_E_OUTOFMEMORY;
        nCode = m_pCore->Initialize(pStrategy);
        DeleteStrategy(&pStrategy);
        return nCode;
    }

private:
    CFakeSource m_source;
    IQEVCore* m_pCore = nullptr;
};

// Walks a node and all below it, as a host reads a page.
void Walk(IQEVPageNode* pNode)
{
    pNode->GetType();
    pNode->GetBBox();
    pNode->GetText();
    pNode->IsFirst();
    pNode->IsLast();
    kobhost::ForEachChild(pNode, Walk);
}

std::string Message(IQEVCore* pCore)
{
    std::wstring strText;
    EXPECT_EQ(QEV_OK, pCore->GetMessageText(&strText));
    return std::string(strText.begin(), strText.end());
}

TEST(BoundaryTest, AnExportThatCannotWriteItsFileAnswersACode)
{
    CHost host(ThreePages());
    ASSERT_EQ(QEV_OK, host.Start());
    IQEVCore* pCore = host.Core();
    EXPECT_EQ("", Message(pCore));
    for (bool bLogical : {true, false}) {
        SCOPED_TRACE(bLogical ? "logical" : "physical");
        int nCode = -1;
        EXPECT_NO_THROW(nCode = bLogical ? pCore->ExportLogicalXML(1, L"/nonexistent-dir/x.xml")
                                         : pCore->ExportPhysicalXML(1, L"/nonexistent-dir/x.xml"));
        EXPECT_EQ(QEV_E_FAIL, nCode);
        EXPECT_EQ("CFileStream -- Cannot open file!", Message(pCore));
        // A full disk: the file opens, the bytes do not reach it.
        ASSERT_EQ(0, access("/dev/full", W_OK)) << "this test needs /dev/full";
        EXPECT_NO_THROW(nCode = bLogical ? pCore->ExportLogicalXML(1, L"/dev/full")
                                         : pCore->ExportPhysicalXML(1, L"/dev/full"));
        EXPECT_EQ(QEV_E_FAIL, nCode);
    }
    // The document is still there for the next request.
    CScratchFolder folder;
    EXPECT_EQ(QEV_OK, pCore->ExportLogicalXML(1, folder.WideFile("x.xml").c_str()));
}

// The swap folder goes away under the library: the page that should be
// swapped out cannot be, and every operation that needs room answers with
// a code; what is in memory stays usable.
TEST(BoundaryTest, AVanishedSwapFolderAnswersCodes)
{
    CScratchFolder folder;
    const std::string strSwap = folder.File("swap");
    CHost host(ThreePages());
    ASSERT_EQ(QEV_OK, host.Start());
    IQEVCore* pCore = host.Core();
    ASSERT_EQ(QEV_OK, pCore->SetTempDirectory(folder.WideFile("swap").c_str()));
    pCore->SetPagesInMemory(1);
    ASSERT_EQ(QEV_OK, pCore->AnalyzePage(1, nullptr));
    IQEVPageNode* pRoot = nullptr;
    ASSERT_EQ(QEV_OK, pCore->GetPageNode(1, &pRoot));
    ASSERT_EQ(0, rmdir(strSwap.c_str()));
    for (int nPage : {2, 3}) {
        SCOPED_TRACE("page " + std::to_string(nPage));
        int nCode = QEV_OK;
        EXPECT_NO_THROW(nCode = pCore->AnalyzePage(nPage, nullptr));
        EXPECT_NE(QEV_OK, nCode);
        IQEVPageNode* pNode = nullptr;
        EXPECT_NO_THROW(nCode = pCore->GetPageNode(nPage, &pNode));
        EXPECT_NE(QEV_OK, nCode);
        EXPECT_EQ(nullptr, pNode);
        EXPECT_NO_THROW(nCode = pCore->ExportPhysicalXML(nPage, folder.WideFile("p.xml").c_str()));
        EXPECT_NE(QEV_OK, nCode);
    }
    EXPECT_NO_THROW(Walk(pRoot));
    EXPECT_EQ(QEV_OK, pCore->ExportLogicalXML(1, folder.WideFile("one.xml").c_str()));
}

// A host session with one allocation failing, each in turn: every
// operation answers a code (4 where it was the one to fail), none throws.
TEST(BoundaryTest, AnAllocationFailureAnywhereAnswersACode)
{
    CScratchFolder folder;
    const std::wstring strExport = folder.WideFile("x.xml");
    // Two short pages, one in memory: small enough for a run per
    // allocation, and each page is swapped out and read back.
    std::vector<FakePage> pages(2);
    pages[0].glyphs = GlyphsFromText({L"One", L"two"}, 72, 700);
    pages[1].glyphs = GlyphsFromText({L"Three"}, 72, 700);
    long nRuns = 0;
    for (long nSucceeding = 0;; ++nSucceeding) {
        bool bRefused = false;
        {
            CHost host(pages);
            FailOneAllocationAfter(nSucceeding);
            PauseAllocationFailure();
            // The library's calls run with the countdown, the test's own
            // allocations without it.
            auto call = [&](const std::function<void()>& operation) {
                ResumeAllocationFailure();
                EXPECT_NO_THROW(operation()) << "after " << nSucceeding << " allocations";
                PauseAllocationFailure();
            };
            int nStart = QEV_E_FAIL;
            call([&] { nStart = host.Start(); });
            if (nStart == QEV_OK) {
                IQEVCore* pCore = host.Core();
                call([&] { pCore->SetPagesInMemory(1); });
                for (int nPage : {1, 2, 1}) {
                    call([&] { pCore->AnalyzePage(nPage, nullptr); });
                    IQEVPageNode* pRoot = nullptr;
                    call([&] {
                        if (pCore->GetPageNode(nPage, &pRoot) == QEV_OK && pRoot)
                            Walk(pRoot);
                    });
                    call([&] { pCore->ExportLogicalXML(nPage, strExport.c_str()); });
                    call([&] { pCore->ExportPhysicalXML(nPage, strExport.c_str()); });
                    int nCount = 0;
                    QEVRect* pBoxes = nullptr;
                    call([&] {
                        pCore->GetObjectBoxes(nPage, 3, &nCount, &pBoxes);
                        pCore->FreeRecords(reinterpret_cast<void**>(&pBoxes));
                    });
                }
                call([&] { pCore->AnalyzeSections(); });
                call([&] { pCore->Close(); });
            }
            bRefused = AllocationWasRefused();
            DisarmAllocationFailure();
        }
        ++nRuns;
        if (!bRefused || HasFailure())
            break;
    }
    EXPECT_GT(nRuns, 100);  // the session made that many allocations at least
}

// Raw codes from a source (glyphs without a Unicode text, halves of
// surrogate pairs) still give exports that an XML parser reads.
TEST(BoundaryTest, RawCodesGiveWellFormedExports)
{
    FakePage page;
    const wchar_t kCodes[] = {0x01, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x1F, 0xFFFF, 0xD800, L'a', 0xDC00};
    for (wchar_t c : kCodes) {
        FakeGlyph g;
        g.code = c;
        g.objIndex = static_cast<int>(page.glyphs.size());
        g.box = QEVRect(72 + 6.0 * page.glyphs.size(), 710, 78 + 6.0 * page.glyphs.size(), 700);
        page.glyphs.push_back(g);
    }
    CHost host({page});
    ASSERT_EQ(QEV_OK, host.Start());
    ASSERT_EQ(QEV_OK, host.Core()->AnalyzePage(1, nullptr));
    CScratchFolder folder;
    ASSERT_EQ(QEV_OK, host.Core()->ExportLogicalXML(1, folder.WideFile("log.xml").c_str()));
    ASSERT_EQ(QEV_OK, host.Core()->ExportPhysicalXML(1, folder.WideFile("phy.xml").c_str()));
    ASSERT_EQ(0, std::system("xmllint --version >/dev/null 2>&1"))
        << "xmllint is missing: tools/install-deps.sh installs it";
    for (const char* szName : {"log.xml", "phy.xml"}) {
        const std::string strCommand = "xmllint --noout '" + folder.File(szName) + "'";
        EXPECT_EQ(0, std::system(strCommand.c_str())) << szName;
    }
}

}  // namespace
