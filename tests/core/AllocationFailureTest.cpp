// Out of memory anywhere in a host's session: every allocation that a short
// session over a small two-page document makes is made to fail in turn.
//
// A session is the host's usual sequence through the public interface: open,
// settings (a page limit of 1), initialise, analyse page 1, walk its nodes,
// read its object boxes, export it both ways, analyse page 2 (page 1 goes to
// its swap file), walk page 2, walk page 1 (it comes back), export it again,
// read page 2's boxes. With the n-th allocation refused, every operation up
// to the one that met the refusal must succeed with the result of a clean
// session or answer 4, and no exception may escape; once memory is back, the
// rest of the session, run again from where the failure left it, must give
// exactly the clean results: no character lost, no half-built page left.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "base/StringUtil.h"
#include "kob.h"
#include "support/AllocFailure.h"
#include "support/FakeSource.h"
#include "support/ScratchFolder.h"

namespace {

enum Step {
    STEP_OPEN,
    STEP_SETTINGS,
    STEP_INITIALIZE,
    STEP_ANALYZE1,
    STEP_WALK1,
    STEP_BOXES1,
    STEP_EXPORTS1,
    STEP_ANALYZE2,      // page 1 out to its swap file
    STEP_WALK2,
    STEP_WALK1AGAIN,    // page 1 back in, page 2 out
    STEP_EXPORTS1AGAIN,
    STEP_BOXES2,
    STEP_COUNT
};

const char* const kStepNames[STEP_COUNT] = {
    "Open",      "settings",     "Initialize",     "AnalyzePage(1)",    "walk of page 1",
    "boxes of page 1", "exports of page 1", "AnalyzePage(2)", "walk of page 2",
    "walk of page 1 after its swap", "exports of page 1 after its swap", "boxes of page 2",
};

// Walks report degraded values instead of codes (an empty text when the
// copy cannot be made), so a walk that met the refusal may differ.
bool IsWalk(int nStep)
{
    return nStep == STEP_WALK1 || nStep == STEP_WALK2 || nStep == STEP_WALK1AGAIN;
}

std::vector<FakePage> SmallDocument()
{
    std::vector<FakePage> pages(2);
    // Two columns, so that the cover finds a gutter and the grid two regions.
    pages[0].glyphs = GlyphsFromText({L"ab cd", L"ef"}, 72, 700);
    std::vector<FakeGlyph> right = GlyphsFromText({L"gh", L"ij kl"}, 300, 700);
    pages[0].glyphs.insert(pages[0].glyphs.end(), right.begin(), right.end());
    FakeImage image;
    image.box = QEVRect(72, 600, 120, 560);
    pages[0].images.push_back(image);
    FakePath rule;
    rule.box = QEVRect(72, 551, 200, 549);
    rule.ops.push_back(FakePathOp{PATHOP_MOVE, {72, 550, 0, 0, 0, 0, 0}});
    rule.ops.push_back(FakePathOp{PATHOP_LINE, {200, 550, 0, 0, 0, 0, 0}});
    rule.endType = PATHEND_STROKE;
    pages[0].paths.push_back(rule);
    pages[1].glyphs = GlyphsFromText({L"gh"}, 300, 400);
    return pages;
}

std::string Format(const QEVRect& r)
{
    char sz[128];
    std::snprintf(sz, sizeof(sz), "(%.17g %.17g %.17g %.17g)", r.left, r.top, r.right, r.bottom);
    return sz;
}

// One session: a core and the document it opened. Every library call runs
// inside a CAllocCountdownRun; recording the results happens outside, with
// the countdown paused.
class CSession {
public:
    CSession() : m_source(SmallDocument())
    {
        m_pCore = CreateQevCore();
        m_pStrategy = CreateStrategy();
    }
    ~CSession()
    {
        if (m_pCore)
            m_pCore->Close();
        DeleteQevCore(&m_pCore);
        DeleteStrategy(&m_pStrategy);
    }
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    bool IsReady() const { return m_pCore && m_pStrategy && !m_folder.Path().empty(); }

    // Runs one step; its results go to *pOut. An exception that escapes an
    // operation is recorded in *pFault.
    int Run(int nStep, std::string* pOut, std::string* pFault)
    {
        pOut->clear();
        try {
            return RunStep(nStep, pOut);
        } catch (const std::exception& e) {
            PauseAllocationFailure();
            *pFault = std::string("an exception escaped: ") + e.what();
        } catch (...) {
            PauseAllocationFailure();
            *pFault = "an exception escaped";
        }
        return -1;
    }

private:
    int RunStep(int nStep, std::string* pOut)
    {
        switch (nStep) {
        case STEP_OPEN: {
            CAllocCountdownRun run;
            return m_pCore->Open(&m_source);
        }
        case STEP_SETTINGS: {
            const std::wstring strFolder = Utf8ToWString(m_folder.Path().c_str());
            CAllocCountdownRun run;
            m_pCore->SetPagesInMemory(1);
            return m_pCore->SetTempDirectory(strFolder.c_str());
        }
        case STEP_INITIALIZE: {
            CAllocCountdownRun run;
            return m_pCore->Initialize(m_pStrategy);
        }
        case STEP_ANALYZE1:
        case STEP_ANALYZE2: {
            CAllocCountdownRun run;
            return m_pCore->AnalyzePage(nStep == STEP_ANALYZE1 ? 1 : 2, nullptr);
        }
        case STEP_WALK1:
        case STEP_WALK1AGAIN:
        case STEP_WALK2:
            return WalkPage(nStep == STEP_WALK2 ? 2 : 1, pOut);
        case STEP_BOXES1:
        case STEP_BOXES2:
            return Boxes(nStep == STEP_BOXES1 ? 1 : 2, pOut);
        case STEP_EXPORTS1:
        case STEP_EXPORTS1AGAIN:
            return Exports(1, pOut);
        }
        return -1;
    }

    int WalkPage(int nPage, std::string* pOut)
    {
        IQEVPageNode* pRoot = nullptr;
        int nCode;
        {
            CAllocCountdownRun run;
            nCode = m_pCore->GetPageNode(nPage, &pRoot);
        }
        if (nCode != QEV_OK)
            return nCode;
        return Walk(pRoot, 0, pOut);
    }

    int Walk(IQEVPageNode* pNode, int nDepth, std::string* pOut)
    {
        uint32_t nType = 0;
        QEVRect box;
        const wchar_t* szText = nullptr;
        int nId = 0, nOffset = 0;
        uint32_t nFont = 0;
        QEVRect clip;
        {
            CAllocCountdownRun run;
            nType = pNode->GetType();
            box = *pNode->GetBBox();
            szText = pNode->GetText();
            if (nType == CONTENT_CHAR) {
                IQEVPageCharNode* pChar = static_cast<IQEVPageCharNode*>(pNode);
                nId = pChar->GetID();
                nOffset = pChar->GetOffset();
                const FontStyle* pStyle = pChar->GetFont();
                nFont = pStyle ? pStyle->nId : 0;
                clip = *pChar->GetClipBox();
            }
        }
        *pOut += std::string(static_cast<size_t>(nDepth) * 2, ' ') + std::to_string(nType) + " " +
                 WStringToUtf8(szText) + " " + Format(box) + " " + std::to_string(nId) + " " +
                 std::to_string(nOffset) + " " + std::to_string(nFont) + " " + Format(clip) + "\n";
        IQEVPageNodeIterator* pChildren = nullptr;
        int nCode;
        {
            CAllocCountdownRun run;
            nCode = pNode->GetChildren(&pChildren);
        }
        if (nCode != QEV_OK)
            return nCode;
        for (;;) {
            bool bMore;
            IQEVPageNode* pChild = nullptr;
            {
                CAllocCountdownRun run;
                bMore = pChildren && pChildren->HasNext();
                if (bMore)
                    nCode = pChildren->Next(&pChild);
            }
            if (!bMore)
                return QEV_OK;
            if (nCode != QEV_OK)
                return nCode;
            if ((nCode = Walk(pChild, nDepth + 1, pOut)) != QEV_OK)
                return nCode;
        }
    }

    int Boxes(int nPage, std::string* pOut)
    {
        for (int nKind = 0; nKind <= 8; ++nKind) {
            int nCount = 0;
            QEVRect* pBoxes = nullptr;
            int nCode;
            {
                CAllocCountdownRun run;
                nCode = m_pCore->GetObjectBoxes(nPage, nKind, &nCount, &pBoxes);
            }
            if (nCode != QEV_OK)
                return nCode;
            *pOut += std::to_string(nKind) + ":";
            for (int i = 0; i < nCount; ++i)
                *pOut += " " + Format(pBoxes[i]);
            *pOut += "\n";
            void* pRecords = pBoxes;
            CAllocCountdownRun run;
            m_pCore->FreeRecords(&pRecords);
        }
        return QEV_OK;
    }

    int Exports(int nPage, std::string* pOut)
    {
        const std::wstring strLog = m_folder.WideFile("logical.xml");
        const std::wstring strPhy = m_folder.WideFile("physical.xml");
        int nCode;
        {
            CAllocCountdownRun run;
            nCode = m_pCore->ExportLogicalXML(nPage, strLog.c_str());
        }
        if (nCode != QEV_OK)
            return nCode;
        {
            CAllocCountdownRun run;
            nCode = m_pCore->ExportPhysicalXML(nPage, strPhy.c_str());
        }
        if (nCode != QEV_OK)
            return nCode;
        std::string strBytes;
        ReadFileBytes(m_folder.File("logical.xml"), &strBytes);
        *pOut += strBytes;
        ReadFileBytes(m_folder.File("physical.xml"), &strBytes);
        *pOut += strBytes;
        return QEV_OK;
    }

    CFakeSource m_source;
    CScratchFolder m_folder;
    IQEVCore* m_pCore = nullptr;
    IQEVStrategy* m_pStrategy = nullptr;
};

}  // namespace

TEST(AllocationFailureTest, EveryAllocationOfASessionFailsInTurn)
{
    // The clean session: its results, and how many allocations it makes.
    std::vector<std::string> clean(STEP_COUNT);
    long nTotal = 0;
    {
        CSession session;
        ASSERT_TRUE(session.IsReady());
        FailAllocationsAfter(LONG_MAX);
        PauseAllocationFailure();
        for (int k = 0; k < STEP_COUNT; ++k) {
            std::string strFault;
            ASSERT_EQ(session.Run(k, &clean[k], &strFault), QEV_OK) << kStepNames[k] << strFault;
        }
        nTotal = AllocationsCounted();
        DisarmAllocationFailure();
    }
    ASSERT_GT(nTotal, 100);
    RecordProperty("allocations", static_cast<int>(nTotal));
    ASSERT_NE(clean[STEP_WALK1].find("\n  16 "), std::string::npos) << "page 1 has no text lines";

    long nFailedOperations = 0;
    for (long n = 0; n < nTotal; ++n) {
        CSession session;
        ASSERT_TRUE(session.IsReady());
        FailOneAllocationAfter(n);
        PauseAllocationFailure();
        bool bFailed = false;
        bool bOpened = true;
        std::string strFailure = "nothing";
        std::string strRefusedIn = "nothing";
        for (int k = 0; k < STEP_COUNT; ++k) {
            std::string strOut, strFault;
            const bool bRefusedBefore = AllocationWasRefused();
            const int nCode = session.Run(k, &strOut, &strFault);
            const bool bRefusedHere = AllocationWasRefused() && !bRefusedBefore;
            ASSERT_TRUE(strFault.empty()) << kStepNames[k] << " at allocation " << n << ": " << strFault;
            if (bRefusedHere)
                strRefusedIn = kStepNames[k];
            if (bFailed)
                continue;   // after a failure the session may not go on as before
            if (nCode == QEV_E_OUTOFMEMORY) {
                ASSERT_TRUE(bRefusedHere) << kStepNames[k] << " answered 4 with memory to spare";
                bFailed = true;
                bOpened = k != STEP_OPEN;
                strFailure = kStepNames[k];
                ++nFailedOperations;
                continue;
            }
            ASSERT_EQ(nCode, QEV_OK) << kStepNames[k] << " at allocation " << n;
            if (IsWalk(k) && bRefusedHere)
                continue;
            ASSERT_EQ(strOut, clean[k]) << kStepNames[k] << " succeeded at allocation " << n
                                        << " with another result";
        }
        DisarmAllocationFailure();
        ASSERT_TRUE(AllocationWasRefused()) << "allocation " << n << " never came";

        // Memory is back: the rest of the session gives the clean results.
        for (int k = bOpened ? STEP_SETTINGS : STEP_OPEN; k < STEP_COUNT; ++k) {
            std::string strOut, strFault;
            ASSERT_EQ(session.Run(k, &strOut, &strFault), QEV_OK)
                << kStepNames[k] << " after allocation " << n << " (in " << strRefusedIn << ") failed "
                << strFailure << strFault;
            ASSERT_EQ(strOut, clean[k])
                << kStepNames[k] << " after allocation " << n << " failed " << strFailure;
        }
    }
    EXPECT_GT(nFailedOperations, nTotal / 2);
}
