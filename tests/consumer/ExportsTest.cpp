// The exported factories, used exactly as a host uses them.
#include <gtest/gtest.h>

#include "kob.h"

// Each delete function takes the address of the caller's pointer. A variable that holds null and a
// null address both count as success.
TEST(ExportsTest, DeleteFunctionsAcceptPointersToNull)
{
    IQEVCore* pCore = nullptr;
    IQEVStrategy* pStrategy = nullptr;
    IQEVTester* pTester = nullptr;
    EXPECT_TRUE(DeleteQevCore(&pCore));
    EXPECT_TRUE(DeleteStrategy(&pStrategy));
    EXPECT_TRUE(DeleteTester(&pTester));
    EXPECT_TRUE(DeleteQevCore(nullptr));
    EXPECT_TRUE(DeleteStrategy(nullptr));
    EXPECT_TRUE(DeleteTester(nullptr));
}

TEST(ExportsTest, DeleteFunctionsDestroyAndNullLiveObjects)
{
    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    IQEVTester* pTester = CreateTester();
    ASSERT_NE(pCore, nullptr);
    ASSERT_NE(pStrategy, nullptr);
    ASSERT_NE(pTester, nullptr);
    EXPECT_FALSE(pStrategy->IsMainFontEnabled());
    EXPECT_TRUE(DeleteQevCore(&pCore));
    EXPECT_TRUE(DeleteStrategy(&pStrategy));
    EXPECT_TRUE(DeleteTester(&pTester));
    // The caller's own variable is cleared through the address passed in, so a second delete of it
    // falls under the null case tested above.
    EXPECT_EQ(pCore, nullptr);
    EXPECT_EQ(pStrategy, nullptr);
    EXPECT_EQ(pTester, nullptr);
}

TEST(ExportsTest, NullArgumentsAreRefused)
{
    IQEVCore* pCore = CreateQevCore();
    ASSERT_NE(pCore, nullptr);
    EXPECT_EQ(pCore->Open(nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(pCore->Initialize(nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(pCore->GetMessageText(nullptr), QEV_E_INVALIDARG);
    // The only Open was refused, so no document is open here: Close must cope with that, and with
    // being called twice in a row.
    pCore->Close();
    pCore->Close();
    DeleteQevCore(&pCore);
}
