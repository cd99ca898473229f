/*
 * Exercises the writing of pages to swap files and their reading back, mostly through the page
 * store. A test typically opens a store on a fake source with a small page limit, so that loading
 * one page pushes another out to its file, and then compares text dumps taken before and after the
 * round trip. Other tests look at the file itself: its bytes, name, permissions, the folder around
 * it, and the codes returned when it is damaged or cannot be written. The last two run a 50-page
 * document once with the default limit and once with two pages, and require equal results. The
 * swap file object is a single shared instance, so its folder must be set before pages are
 * swapped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

#include "base/StringUtil.h"
#include "core/Core.h"
#include "model/FontTable.h"
#include "model/PageContent.h"
#include "core/PageExporter.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "store/PageSwapFile.h"
#include "core/Strategy.h"
#include "store/SwapFolder.h"
#include "support/FakeSource.h"
#include "support/PageDump.h"
#include "support/PreparedPage.h"
#include "support/ScratchFolder.h"
#include "kob/Options.h"

namespace {

// Rectangles are given as left, top, right, bottom with y growing upwards, so this box is 6 wide
// and 10 high. The object index is taken from x, so glyphs at different whole x positions get
// different indexes, such as 72 and 78.
FakeGlyph Glyph(wchar_t code, double x, int font = 1, double size = 10.0)
{
    FakeGlyph g;
    g.code = code;
    g.box = QEVRect(x, 710, x + 6, 700);
    g.baseLine = 700;
    g.font = font;
    g.size = size;
    g.size2 = size;
    g.objIndex = static_cast<int>(x);
    g.offset = 1;
    return g;
}

// A page whose source content covers the awkward values: glyph codes 0,
// markup characters, a surrogate pair and a lone surrogate, raw control
// codes, tab, carriage return and U+FFFF, two fonts, a clipped glyph, a
// clipped-away image, an upside-down image, a path with three operations, a
// top-bit colour and negative zeros.
FakePage RichSourcePage()
{
    FakePage page;
    FakeFont second;
    second.id = 2;
    second.name = L"Song";
    page.fonts.push_back(second);
    // The order matters, because glyphs are addressed by position below: index 0 is 'a' and index
    // 9 is 'z'. The code 0 inside the list is a glyph like the others and does not end it.
    const wchar_t kCodes[] = {L'a', L'b', L'<', L'&', L'"', 0, 0xD835, 0xDC00, 0xDC01, L'z', L'y',
                              0x01, 0x0B, L'\t', L'\r', 0xFFFF};
    double x = 72;
    for (wchar_t c : kCodes) {
        // The 'b' alone takes the second font and the larger size. The step of 6 equals the box
        // width, so the boxes touch: 72 to 78, then 78 to 84, with the last of the 16 glyphs
        // starting at 162.
        page.glyphs.push_back(Glyph(c, x, c == L'b' ? 2 : 1, c == L'b' ? 12.0 : 10.0));
        x += 6;
    }
    // Negative zero compares equal to zero, so a lost sign would go unnoticed in a numeric
    // comparison. It has to survive in the written text.
    page.glyphs[0].baseLine = -0.0;
    page.glyphs[0].clip = QEVRect(-0.0, 800, 600, 0);
    // Index 9 lies at x = 72 + 9 * 6 = 126, so its box runs from 126 to 132 and from 710 down to
    // 700. The clip is wide enough at the sides, but its top of 708 takes 2 units off the glyph.
    page.glyphs[9].leafClip = QEVRect(120, 708, 200, 690);   // cuts 'z'
    FakeImage gone;
    gone.box = QEVRect(100, 500, 200, 400);
    // The clip starts at x = 300 while the image ends at 200, so the two share no area.
    gone.clip = QEVRect(300, 300, 400, 200);
    gone.objIndex = 20;
    FakeImage flipped;
    // The top of 400 is below the bottom of 500, which makes the box upside down.
    flipped.box = QEVRect(100, 400, 200, 500);
    flipped.objIndex = 21;
    page.images = {gone, flipped};
    FakePath ruled;
    ruled.box = QEVRect(50, 60, 150, 50);
    ruled.objIndex = 30;
    ruled.offset = 5;
    ruled.width = -0.0;
    ruled.fillColor = 0x80000000u;
    ruled.strokeColor = 0xFFFFFFFFu;
    ruled.fillOpacity = 0.0;
    ruled.strokeOpacity = 0.0;     // invisible
    // Each operand gets its own value, so a swapped or dropped one shows: operation 0 holds 0.25
    // to 6.25, operation 2 holds 20.25 to 26.25. A quarter is exact in binary, so no rounding
    // enters the comparison.
    for (int i = 0; i < 3; ++i) {
        FakePathOp op;
        op.type = i + 1;
        for (int k = 0; k < 7; ++k)
            op.operands[k] = i * 10 + k + 0.25;
        ruled.ops.push_back(op);
    }
    // Replaces 13.25, the value that the loop gave to this operand.
    ruled.ops[1].operands[3] = -0.0;
    FakePath faint;
    faint.box = QEVRect(10, 20, 30, 5);
    faint.clip = QEVRect(15, 25, 40, 0);
    faint.objIndex = 31;
    faint.fillOpacity = 0.5;
    page.paths = {ruled, faint};
    return page;
}

FakePage TextPage(const wchar_t* szText)
{
    FakePage page;
    page.glyphs = GlyphsFromText({szText}, 72, 700);
    return page;
}

int NewNode(CQEVPageModel* pModel, uint32_t nType)
{
    // The new node belongs to no parent until AddChild is called. The handle starts at 0, the
    // value that the sibling walk in StructurePage treats as no node.
    int h = 0;
    EXPECT_EQ(pModel->CreateNode(&h, nType), QEV_OK);
    return h;
}

// Moves the nodes under a new parent, which is returned.
int Group(CQEVPageModel* pModel, uint32_t nType, std::initializer_list<int> children)
{
    // An empty list gives a bare node, to which composites can be added afterwards. The parent is
    // not refreshed here, so a caller that needs its box or text up to date must call RefreshNode
    // itself.
    int h = NewNode(pModel, nType);
    for (int c : children) {
        // The children still hang under their old parent, so each is taken out there before it is
        // added to the new one.
        EXPECT_EQ(pModel->Unlink(c), QEV_OK);
        EXPECT_EQ(pModel->AddChild(h, c), QEV_OK);
    }
    return h;
}

template <class T>
T* ContentAs(CQEVPageModel* pModel, int h)
{
    // The cast is unchecked: the caller must name the class that belongs to the content type of
    // the handle.
    return static_cast<T*>(pModel->GetContent(h));
}

// The structure analyses would build, made by hand, with every kind of
// composite and the states that a refresh would not reproduce: a box set by
// hand, a text set by hand, composites not refreshed since their children
// changed, invisible nodes and nodes outside the tree.
void AddStructure(CQEVPageModel* pModel)
{
    // Characters 1 to 11, images 12 and 13, paths 14 and 15.
    const int root = pModel->GetRootHandle();
    // The handles in these lists are literals that follow from the content of RichSourcePage.
    // Adding or removing an item there shifts them, and the lists must be changed with it.
    int fem = Group(pModel, CONTENT_FORMULAEM, {5, 6});
    int line1 = Group(pModel, CONTENT_TEXTLINE, {1, 2, 3, 4});
    // The embedded formula becomes a child of the line before the line is refreshed, so the
    // refresh takes it into account.
    ASSERT_EQ(pModel->AddChild(line1, fem), QEV_OK);
    ASSERT_EQ(pModel->RefreshNode(line1), QEV_OK);
    int para = Group(pModel, CONTENT_PARA, {});
    ASSERT_EQ(pModel->AddChild(para, line1), QEV_OK);
    ASSERT_EQ(pModel->RefreshNode(para), QEV_OK);
    CQEVPagePara* pPara = ContentAs<CQEVPagePara>(pModel, para);
    // These fields and the text below are set after the paragraph's refresh and must come back
    // from the file as set, since rebuilding them from the children would not give the same
    // values.
    pPara->SetChineseFont(ContentAs<CQEVPageChar>(pModel, 2)->GetFont());
    pPara->SetLatinFont(ContentAs<CQEVPageChar>(pModel, 1)->GetFont());
    pPara->SetParaType(2);
    pPara->SetIndentLevel(0);
    pPara->SetText(L"by hand");

    int line2 = Group(pModel, CONTENT_TEXTLINE, {7, 8});
    int formula = Group(pModel, CONTENT_FORMULA, {});
    ASSERT_EQ(pModel->AddChild(formula, line2), QEV_OK);
    ASSERT_EQ(pModel->RefreshNode(formula), QEV_OK);

    int line3 = Group(pModel, CONTENT_TEXTLINE, {9});
    int table = Group(pModel, CONTENT_TABLE, {});
    ASSERT_EQ(pModel->AddChild(table, line3), QEV_OK);
    ASSERT_EQ(pModel->RefreshNode(table), QEV_OK);
    // Works on a copy of the box and moves each side out by 3. With y growing upwards the top is
    // raised and the bottom lowered. The result no longer matches the table's children, so it has
    // to be stored.
    QEVRect rcInflated = *pModel->GetContent(table)->GetBox();
    rcInflated.left -= 3;
    rcInflated.top += 3;
    rcInflated.right += 3;
    rcInflated.bottom -= 3;
    pModel->GetContent(table)->SetBox(rcInflated);
    int titled = NewNode(pModel, CONTENT_TABLE);
    // Markup characters, a surrogate pair and then a lone low surrogate (0xDC02), ended by 0. The
    // title is thus text that cannot be written into XML unchanged.
    const wchar_t kTitle[] = {L'T', L'<', L'&', L'>', L'"', 0xD835, 0xDC00, 0xDC02, 0};
    ContentAs<CQEVPageTable>(pModel, titled)->SetTitle(kTitle);

    int line4 = Group(pModel, CONTENT_TEXTLINE, {10});
    int item = Group(pModel, CONTENT_TOCITEM, {});
    ASSERT_EQ(pModel->AddChild(item, line4), QEV_OK);
    ContentAs<CQEVPageTOCItem>(pModel, item)->SetItemType(1);
    int entry = Group(pModel, CONTENT_TOCENTRY, {});
    ASSERT_EQ(pModel->AddChild(entry, item), QEV_OK);
    ASSERT_EQ(pModel->RefreshNode(entry), QEV_OK);
    ContentAs<CQEVPageTOCEntry>(pModel, entry)->SetDstPage(2);
    ContentAs<CQEVPageTOCEntry>(pModel, entry)->SetDstObj(7);
    // Hidden after the entry above it was refreshed, so the flag has to be carried by the line's
    // own stored state.
    pModel->GetContent(line4)->SetVisible(false);
    // A character that lost its text.
    ContentAs<CQEVPageChar>(pModel, 11)->SetText(nullptr);

    int figure = Group(pModel, CONTENT_COMPIMAGE, {12, 13});
    ContentAs<CQEVPageCompImage>(pModel, figure)->SetImageType(3);
    ASSERT_EQ(pModel->RefreshNode(figure), QEV_OK);
    int pathLine = Group(pModel, CONTENT_PATHLINE, {14});
    int pathCurve = Group(pModel, CONTENT_PATHNONLINE, {15});
    ASSERT_EQ(pModel->RefreshNode(pathLine), QEV_OK);
    int caption = NewNode(pModel, CONTENT_TEXTCAPTION);

    int body = Group(pModel, CONTENT_BODY, {});
    for (int h : {para, formula, table, titled, entry, figure, pathLine, pathCurve})
        ASSERT_EQ(pModel->AddChild(body, h), QEV_OK);
    int deco = Group(pModel, CONTENT_DECO, {});
    ASSERT_EQ(pModel->AddChild(deco, caption), QEV_OK);
    ASSERT_EQ(pModel->AddChild(root, body), QEV_OK);
    ASSERT_EQ(pModel->AddChild(root, deco), QEV_OK);
    // The decoration is refreshed after it joined the root, while the body beside it is not. The
    // tree therefore holds both clean and dirty composites.
    ASSERT_EQ(pModel->RefreshNode(deco), QEV_OK);
    // The body stays dirty. Regions outside the tree: one empty, one with a
    // line (character 11 moves there).
    NewNode(pModel, CONTENT_CC);
    int line5 = Group(pModel, CONTENT_TEXTLINE, {11});
    Group(pModel, CONTENT_CC, {line5});
    // The line of the embedded formula was refreshed, then changed.
    ASSERT_EQ(pModel->Unlink(6), QEV_OK);
    // Character 6 leaves the embedded formula, which keeps character 5, and joins the outer line
    // directly. Neither composite is refreshed, so both hold results computed from their former
    // children.
    ASSERT_EQ(pModel->AddChild(line1, 6), QEV_OK);

    // The top bit is set beside the ordinary flags, so the status does not fit a signed 32-bit
    // value and has to be written and read as unsigned.
    pModel->SetStatus(0x80000000u | PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE);
    pModel->SetPageType(2);
    pModel->SetReadDirection(2);
    pModel->SetTypePageBox(QEVRect(-0.0, 700, 500, 50));
    // The second argument of the setter is one past the last element, so ws + 2 passes both
    // rectangles.
    const QEVRect ws[] = {QEVRect(0, 792, 72, 0), QEVRect(540, 792, 612, -0.0)};
    pModel->SetWhiteSpaceRects(ws, ws + 2);
    // The right side of negative zero lies left of the left side at 72. The rectangle has to come
    // back as given, without being put in order.
    const QEVRect regions[] = {QEVRect(72, 720, -0.0, 100)};
    pModel->SetRegionRects(regions, regions + 1);
}

// The fixture adds the scratch folder and some shorthands to the store test it derives from. Its
// own Open hides the inherited one, which it calls first.
class SwapFileTest : public CStoreTest {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
    // Opens a store on the source, as the core does, with the swap folder
    // under the scratch folder.
    void Open(CFakeSource* pSource, unsigned nLimit)
    {
        CStoreTest::Open(pSource);
        // A fatal assertion leaves just the function in which it stands, so a failed open has to
        // be noticed here before m_pStore is used.
        if (HasFatalFailure())
            return;
        // The limit and the folder are set before the tests load a page, so the first page that is
        // pushed out already goes to the scratch folder.
        m_pStore->SetCacheLimit(nLimit);
        m_pStore->SetTempFolder(Utf8ToWString(m_folder.Path().c_str()));
    }
    // Here a page that cannot be loaded fails the test.
    CQEVPageModel* Model(int nPage)
    {
        // Asking for a swapped page reads it back and can push another page out. The tests
        // therefore ask for the model again after other pages were loaded instead of keeping the
        // pointer.
        CQEVPageModel* pModel = nullptr;
        EXPECT_EQ(m_pStore->GetPageModel(nPage, &pModel), QEV_OK);
        return pModel;
    }
    // Taking a dump of a swapped page brings it into memory, and with a limit of one that pushes
    // the other page out. Checks of the state or of the swap file must come before it.
    std::string Dump(int nPage)
    {
        CQEVPageRecords* pRecords = nullptr;
        EXPECT_EQ(m_pStore->GetStoredRecords(nPage, &pRecords), QEV_OK);
        return DumpPage(Model(nPage), pRecords);
    }
    // Reads the slot directly and so does not bring a swapped page back, unlike Model and Dump.
    int State(int nPage) { return m_pStore->GetSlot(nPage)->nState; }
    // Gives the full path for a page, whether or not the file exists at the time.
    std::string SwapFileName(int nPage)
    {
        std::string strName;
        EXPECT_EQ(CQEVPageSwapFile::GetInstance()->MakeTempFileName(nPage, &strName), QEV_OK);
        return strName;
    }
    std::string SwapFolder()
    {
        std::string strFolder;
        EXPECT_EQ(CQEVPageSwapFile::GetInstance()->GetFolder(&strFolder), QEV_OK);
        return strFolder;
    }

    CScratchFolder m_folder;
};

// Names in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& strFolder)
{
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    std::vector<std::string> names;
    if (DIR* pDir = opendir(strFolder.c_str())) {
        while (dirent* pEntry = readdir(pDir)) {
            std::string s = pEntry->d_name;
            if (s != "." && s != "..")
                names.push_back(s);
        }
        closedir(pDir);
    }
    // The order in which readdir returns names is not defined, so they are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// With room for one page, each load of page 2 writes page 1 out, and each dump of page 1 reads it
// back.
TEST_F(SwapFileTest, PageComesBackFieldForField)
{
    CFakeSource source({RichSourcePage(), TextPage(L"second")});
    Open(&source, 1);
    AddStructure(Model(1));
    // The assertions in AddStructure end that function but not the test, so the test checks for
    // them itself.
    ASSERT_FALSE(HasFatalFailure());
    const std::string strBefore = Dump(1);

    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    ASSERT_EQ(State(1), PAGESTATE_SWAPPED);
    ASSERT_TRUE(CQEVPageSwapFile::GetInstance()->HasFile(1));
    std::string strFile;
    ASSERT_TRUE(ReadFileBytes(SwapFileName(1), &strFile));
    // Confirms that the structure really reached the file, so that the equal dumps below mean
    // something. The space after the name keeps "<Formula " from matching the FormulaEM element.
    for (const char* szElement : {"<Formula ", "<FormulaEM ", "<Detached>", "<RegionContainer>"})
        EXPECT_NE(strFile.find(szElement), std::string::npos) << szElement;

    EXPECT_EQ(Dump(1), strBefore);
    // Reading the page back uses up its file: both the file and the record of it are gone
    // afterwards.
    EXPECT_FALSE(FileExists(SwapFileName(1)));
    EXPECT_FALSE(CQEVPageSwapFile::GetInstance()->HasFile(1));

    // Written again, the page that came back makes the same file.
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    std::string strAgain;
    ASSERT_TRUE(ReadFileBytes(SwapFileName(1), &strAgain));
    // Compared inside EXPECT_TRUE, so a difference does not print both files in full.
    EXPECT_TRUE(strAgain == strFile);
    EXPECT_EQ(Dump(1), strBefore);
}

// Compares the file of a nearly empty page byte for byte with a stored sample, so a change to the
// written format has to be made in the sample too. The page is built by hand and bypasses the
// store, which is opened here to set the folder.
TEST_F(SwapFileTest, MinimalPageGoldenBytes)
{
    CFakeSource source({TextPage(L"a")});
    Open(&source, 200);
    std::unique_ptr<CQEVPageModel> pModel(new CQEVPageModel());
    ASSERT_EQ(pModel->CreateContentTree(), QEV_OK);
    CQEVContentTreeNode* pRoot = nullptr;
    ASSERT_EQ(pModel->GetTree()->NewNode(&pRoot, CONTENT_ROOT), QEV_OK);
    ASSERT_EQ(pModel->GetTree()->SetRoot(pRoot), QEV_OK);
    // The slot below is given no page number, yet the file is looked up as page 3: the number
    // comes from the model.
    pModel->SetPageNumber(3);
    pModel->SetStatus(PAGESTATUS_READDIRECTION);
    pModel->SetClipBox(QEVRect(0, 792, 612, 0));
    CQEVPageRecords records;
    CQEVPageSlot slot;
    // The slot only borrows both objects. The model stays with its unique_ptr and the records live
    // on the stack.
    slot.pModel = pModel.get();
    slot.pRecords = &records;
    const std::string strBefore = DumpPage(pModel.get(), &records);
    ASSERT_EQ(CQEVPageSwapFile::GetInstance()->SavePage(&slot), QEV_OK);

    std::string strFile;
    std::string strGolden;
    ASSERT_TRUE(ReadFileBytes(SwapFileName(3), &strFile));
    ASSERT_TRUE(
        ReadFileBytes(std::string(KOB_TEST_DATA_DIR) + "/swap-minimal-page.xml", &strGolden));
    EXPECT_EQ(strFile, strGolden);

    CQEVPageSlot back;
    ASSERT_EQ(CQEVPageSwapFile::GetInstance()->LoadPage(&back, 3), QEV_OK);
    // LoadPage creates the model and the records, and the test takes over both so that they are
    // freed at its end.
    std::unique_ptr<CQEVPageModel> pBack(back.pModel);
    std::unique_ptr<CQEVPageRecords> pBackRecords(back.pRecords);
    EXPECT_EQ(DumpPage(pBack.get(), pBackRecords.get()), strBefore);
}

// The page number appears in upper-case hexadecimal without padding, so 26 becomes 1A. Page 65537
// is 0x10001: cut to 16 bits it would share the name of page 1. Page 0 is refused.
TEST_F(SwapFileTest, FileNamesUseTheWholePageNumber)
{
    CFakeSource source({TextPage(L"a")});
    Open(&source, 200);
    const std::string strFolder = SwapFolder() + "/";
    struct Case {
        int nPage;
        const char* szName;
    };
    for (const Case& c : {Case{1, "KOB1.TMP"}, Case{26, "KOB1A.TMP"}, Case{255, "KOBFF.TMP"},
                          Case{65535, "KOBFFFF.TMP"}, Case{65537, "KOB10001.TMP"},
                          Case{INT_MAX, "KOB7FFFFFFF.TMP"}})
        EXPECT_EQ(SwapFileName(c.nPage), strFolder + c.szName);
    std::string strName;
    EXPECT_EQ(CQEVPageSwapFile::GetInstance()->MakeTempFileName(0, &strName), QEV_E_TEMPFILE);
}

TEST_F(SwapFileTest, FolderIsPrivateToTheProcessAndRemovedAtRelease)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b")});
    Open(&source, 1);
    ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    const std::string strFolder = SwapFolder();
    EXPECT_EQ(strFolder, m_folder.Path() + "/" + std::to_string(getpid()));
    struct stat st;
    ASSERT_EQ(stat(strFolder.c_str(), &st), 0);
    // The mask drops the file type bits that stat reports along with the permissions. The folder
    // is open to its owner alone, and the file below can be read and written by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(SwapFileName(1).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // One file is expected, since page 2 is still in memory.
    EXPECT_EQ(ListFolder(strFolder), (std::vector<std::string>{"KOB1.TMP"}));

    CQEVPageStore::Release();
    EXPECT_FALSE(FileExists(strFolder));
}

// The name made from the process number is taken beforehand, once by a folder open to others and
// once by a link. The swap folder must then get a different name, the process number followed by a
// dash and more, and nothing may be written to the folder that was there.
TEST_F(SwapFileTest, ForeignFolderUnderTheProcessNameIsNotUsed)
{
    const std::string strPidName = m_folder.Path() + "/" + std::to_string(getpid());
    struct Case {
        const char* szWhat;
        bool bLink;
        mode_t nMode;
    };
    for (const Case& c : {Case{"open folder", false, 0755}, Case{"link", true, 0}}) {
        SCOPED_TRACE(c.szWhat);
        CScratchFolder elsewhere;
        if (c.bLink) {
            // The link's target gets the private mode, so the permissions give no reason to refuse
            // it and the link itself is what the case tests.
            ASSERT_EQ(chmod(elsewhere.Path().c_str(), 0700), 0);
            ASSERT_EQ(symlink(elsewhere.Path().c_str(), strPidName.c_str()), 0);
        } else {
            ASSERT_EQ(mkdir(strPidName.c_str(), c.nMode), 0);
            // mkdir applies the process umask to the mode: with a umask of 077, 0755 would become
            // 0700 and the folder would look private. chmod sets the mode as given.
            ASSERT_EQ(chmod(strPidName.c_str(), c.nMode), 0);
        }
        CFakeSource source({TextPage(L"a"), TextPage(L"b")});
        Open(&source, 1);
        ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
        ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
        const std::string strFolder = SwapFolder();
        EXPECT_EQ(strFolder.compare(0, strPidName.size() + 1, strPidName + "-"), 0) << strFolder;
        EXPECT_TRUE(IsPrivateFolder(strFolder));
        EXPECT_TRUE(FileExists(SwapFileName(1)));
        EXPECT_TRUE(ListFolder(elsewhere.Path()).empty());
        EXPECT_TRUE(ListFolder(strPidName).empty());
        CQEVPageStore::Release();
        EXPECT_FALSE(FileExists(strFolder));
        // Frees the name for the next case. rmdir succeeds only on an empty folder, and unlink
        // removes the link but not its target.
        ASSERT_EQ(c.bLink ? unlink(strPidName.c_str()) : rmdir(strPidName.c_str()), 0);
    }
}

// Damaged files: each fails the load with its code and leaves the page
// swapped out with nothing in its slot; the good file then loads. (Page 2
// makes room for page 1 before page 1 is read, so it is swapped out too.)
TEST_F(SwapFileTest, DamagedFilesAreRefused)
{
    CFakeSource source({RichSourcePage(), TextPage(L"second")});
    Open(&source, 1);
    AddStructure(Model(1));
    ASSERT_FALSE(HasFatalFailure());
    const std::string strBefore = Dump(1);
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    const std::string strPath = SwapFileName(1);
    std::string strGood;
    ASSERT_TRUE(ReadFileBytes(strPath, &strGood));

    // Each case starts again from the good file, so the damages do not add up. Text that is not
    // found fails the test, because otherwise the case would load an undamaged file.
    auto Replace = [&](const std::string& strFrom, const std::string& strTo, bool bAll) {
        std::string s = strGood;
        size_t nPos = s.find(strFrom);
        EXPECT_NE(nPos, std::string::npos) << strFrom;
        while (nPos != std::string::npos) {
            s.replace(nPos, strFrom.size(), strTo);
            // The search goes on behind the inserted text. Replacing Textline by Textlines would
            // otherwise find its own result again and never end.
            nPos = bAll ? s.find(strFrom, nPos + strTo.size()) : std::string::npos;
        }
        return s;
    };
    // The first start tag of the element without its attributes.
    auto Bare = [&](const std::string& strElement) {
        std::string s = strGood;
        size_t nAt = s.find("<" + strElement + " ");
        EXPECT_NE(nAt, std::string::npos) << strElement;
        // Moves from the '<' to the space after the name, 5 characters on for "<Char ". All up to
        // the next '>' is then erased, which leaves "<Char>".
        nAt += strElement.size() + 1;
        s.erase(nAt, s.find('>', nAt) - nAt);
        return s;
    };
    auto Value = [&](const std::string& strAttr) {
        // The added 3 stands for the leading space, the equals sign and the quote. The space keeps
        // a search for Size from stopping at a longer attribute name that ends in Size. The first
        // match in the file counts.
        size_t nAt = strGood.find(" " + strAttr + "=\"") + strAttr.size() + 3;
        return strGood.substr(nAt, strGood.find('"', nAt) - nAt);
    };
    const std::string strSize = Value("Size");
    const std::string strSeqNo = Value("SeqNo");
    // A well-formed region under the first character, at a handle added to
    // the table.
    auto LeafWithChild = [&]() {
        // Valid handles lie below SeqNo. With SeqNo raised by one, the old value becomes a valid
        // handle that no node uses, so the region's place under a character is the one thing wrong
        // with it.
        const std::string strTableSize = std::to_string(std::stoi(strSeqNo) + 1);
        std::string s = Replace("SeqNo=\"" + strSeqNo + "\"", "SeqNo=\"" + strTableSize + "\"", false);
        s.replace(s.find("</Char>"), std::string("</Char>").size(),
                  "<CC Handle=\"" + strSeqNo + "\" Visible=\"1\" Dirty=\"0\" BBox=\"" + Value("BBox") +
                      "\" Text=\"\"></CC></Char>");
        return s;
    };
    struct Case {
        const char* szWhat;
        std::string strBytes;
        int nCode;
    };
    // The texts to replace occur in the file because of RichSourcePage and AddStructure:
    // PathOPCount is 3 because the ruled path has three operations, and the fonts are 1 and 2, so
    // 77 is unknown. Changing that page can require changes here.
    const Case kCases[] = {
        {"truncated", strGood.substr(0, strGood.size() / 2), 19},
        {"not closed", strGood.substr(0, strGood.size() - std::string("</BaseStorage>").size()),
         19},
        // The attribute itself: missing where it is due, another name, a
        // value that is not of its encoding.
        {"missing attribute", Replace(" Visible=\"1\"", "", false), QEV_E_FAIL},
        {"renamed attribute", Replace(" Visible=\"1\"", " Visibility=\"1\"", false), QEV_E_FAIL},
        {"attributes swapped", Replace("Seq=\"0\" Font=\"1\"", "Font=\"1\" Seq=\"0\"", false),
         QEV_E_FAIL},
        {"int not a number", Replace("PathOPCount=\"3\"", "PathOPCount=\"3x\"", false), QEV_E_FAIL},
        {"uint not a number", Replace("PageStatus=\"", "PageStatus=\"x", false), QEV_E_FAIL},
        {"bad double", Replace("BaseLine=\"", "BaseLine=\"X", false), QEV_E_FAIL},
        {"odd units", Replace("Text=\"", "Text=\"0", false), QEV_E_FAIL},
        // Elements that lack all the attributes they must carry.
        {"page without attributes", Bare("Page"), QEV_E_SWAPDATA},
        {"content without attributes", Bare("Char"), QEV_E_SWAPDATA},
        {"operation without attributes", Bare("PathOP"), QEV_E_SWAPDATA},
        {"record without attributes", Bare("PhyImage"), QEV_E_SWAPDATA},
        {"glyph pool without attributes", Bare("RawCharPool"), QEV_E_SWAPDATA},
        // Anything else missing, unknown or out of range.
        {"unknown element", Replace("Textline", "Textlines", true), QEV_E_SWAPDATA},
        {"text node", Replace("<WSContainer>", "<WSContainer>x", false), QEV_E_SWAPDATA},
        {"handle beyond SeqNo", Replace("SeqNo=\"" + strSeqNo + "\"", "SeqNo=\"3\"", false),
         QEV_E_SWAPDATA},
        {"table too large", Replace("SeqNo=\"" + strSeqNo + "\"", "SeqNo=\"99999999\"", false),
         QEV_E_SWAPDATA},
        {"handle twice", Replace("Handle=\"2\"", "Handle=\"1\"", false), QEV_E_SWAPDATA},
        {"negative count", Replace("PathOPCount=\"3\"", "PathOPCount=\"-1\"", false),
         QEV_E_SWAPDATA},
        {"count too high", Replace("PathOPCount=\"3\"", "PathOPCount=\"4\"", false),
         QEV_E_SWAPDATA},
        {"count too low", Replace("PathOPCount=\"3\"", "PathOPCount=\"2\"", false), QEV_E_SWAPDATA},
        {"glyph outside", Replace("Glyph=\"0\"", "Glyph=\"99999\"", false), QEV_E_SWAPDATA},
        {"unknown font", Replace("Font=\"1\"", "Font=\"77\"", false), QEV_E_SWAPDATA},
        {"size mismatch", Replace("Size=\"" + strSize + "\"", "Size=\"" + strSize + "0\"", false),
         QEV_E_SWAPDATA},
        {"bad flag", Replace("Dirty=\"0\"", "Dirty=\"2\"", false), QEV_E_SWAPDATA},
        {"leaf with child", LeafWithChild(), QEV_E_SWAPDATA},
        {"bad entity", Replace("Units=\"", "Units=\"&bogus;", false), 24},
        {"end tag mismatch", Replace("</Storage>", "</Storag>", false), 21},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szWhat);
        ASSERT_TRUE(WriteFileBytes(strPath, c.strBytes));
        // The page has to stay swapped after a refusal, or the next case would not read its file
        // at all.
        EXPECT_EQ(m_pStore->EnsureLoaded(1), c.nCode);
        EXPECT_EQ(State(1), PAGESTATE_SWAPPED);
        EXPECT_EQ(m_pStore->GetSlot(1)->pModel, nullptr);
        EXPECT_EQ(m_pStore->GetSlot(1)->pRecords, nullptr);
    }
    ASSERT_EQ(unlink(strPath.c_str()), 0);
    // A file that is gone gives a code of its own, different from those for damaged content.
    EXPECT_EQ(m_pStore->EnsureLoaded(1), QEV_E_STREAMOPEN);
    EXPECT_EQ(State(1), PAGESTATE_SWAPPED);

    ASSERT_TRUE(WriteFileBytes(strPath, strGood));
    // The dump loads the restored file. Equal text shows that the refused attempts left nothing
    // behind in the page.
    EXPECT_EQ(Dump(1), strBefore);
}

namespace {

// Lowers the file size limit of the process for its lifetime, so that
// writes beyond it fail as on a full disk (SIGXFSZ ignored, the write gives
// EFBIG instead).
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t nBytes)
    {
        // The signal is ignored before the limit is lowered, because its default action ends the
        // process.
        m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit limit = m_old;
        // Just the soft limit changes. The hard limit stays as it was, so the destructor may raise
        // the soft one again without special rights.
        limit.rlim_cur = nBytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        // Undone in reverse order: the limit goes first, so that no write can meet the low limit
        // with the old handler in place.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_pOldHandler);
    }
    bool IsSet() const { return m_bSet; }

private:
    struct rlimit m_old;
    void (*m_pOldHandler)(int);
    bool m_bSet = false;
};

}  // namespace

// Page 2 needs the room of page 1, and page 1 cannot be written. The load of page 2 must then fail
// as a whole, with page 1 still complete in memory and page 2 untouched.
TEST_F(SwapFileTest, FailedSaveKeepsThePageInMemory)
{
    CFakeSource source({RichSourcePage(), TextPage(L"second")});
    Open(&source, 1);
    AddStructure(Model(1));
    ASSERT_FALSE(HasFatalFailure());
    const std::string strBefore = Dump(1);
    const std::string strFolder = SwapFolder();
    {
        // The limit of 1000 bytes is less than the file of page 1 needs, so the write breaks off
        // partway. It holds for the whole process, hence the narrow block around it.
        CFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_EQ(m_pStore->EnsureLoaded(2), QEV_E_TEMPFILE);
    }
    EXPECT_EQ(State(1), PAGESTATE_INMEMORY);
    EXPECT_EQ(State(2), PAGESTATE_NEVERLOADED);
    EXPECT_EQ(m_pStore->GetLruOrder(), (std::vector<int>{1}));
    EXPECT_EQ(m_pStore->GetPagesInMemory(), 1);
    EXPECT_TRUE(ListFolder(strFolder).empty());   // no partial file is left
    EXPECT_FALSE(CQEVPageSwapFile::GetInstance()->HasFile(1));
    EXPECT_EQ(Dump(1), strBefore);

    // With room on the disk again the same swap succeeds.
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    EXPECT_EQ(State(1), PAGESTATE_SWAPPED);
    EXPECT_EQ(Dump(1), strBefore);
}

TEST_F(SwapFileTest, MissingTemporaryFolderFailsTheSave)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b")});
    Open(&source, 1);
    // Replaces the folder set by Open. Two levels are missing, and the scratch folder must stay
    // empty at the end, so the missing parent is not created either.
    m_pStore->SetTempFolder(Utf8ToWString((m_folder.Path() + "/missing/deeper").c_str()));
    // The first page loads without trouble, since nothing has to be written out yet.
    ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
    EXPECT_EQ(m_pStore->EnsureLoaded(2), QEV_E_TEMPFILE);
    EXPECT_EQ(State(1), PAGESTATE_INMEMORY);
    EXPECT_EQ(m_pStore->GetLruOrder(), (std::vector<int>{1}));
    EXPECT_TRUE(ListFolder(m_folder.Path()).empty());
}

TEST_F(SwapFileTest, UnloadingASwappedPageDeletesItsFile)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b")});
    Open(&source, 1);
    // The flag exists in the page in memory and then in its swap file, but not in the source. A
    // status of 0 at the end therefore proves that the old file was not read.
    Model(1)->AddStatus(PAGESTATUS_FIGURE);
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    ASSERT_TRUE(FileExists(SwapFileName(1)));
    ASSERT_EQ(m_pStore->UnloadPage(1), QEV_OK);
    EXPECT_FALSE(FileExists(SwapFileName(1)));
    EXPECT_EQ(Model(1)->GetStatus(), 0u);   // rebuilt from the source
}

namespace {

// A 50-page document: each page a few lines of text art, some with a path
// and an image, so that pages differ.
std::vector<FakePage> FiftyPages()
{
    std::vector<FakePage> pages;
    for (int p = 1; p <= 50; ++p) {
        std::wstring strLine = L"Page " + std::to_wstring(p) + L" text";
        FakePage page;
        // The third row has p % 7 + 1 letters, from 1 on page 7 to 7 on page 6, so the row lengths
        // differ between neighbouring pages.
        page.glyphs =
            GlyphsFromText({strLine, L"second line", std::wstring(p % 7 + 1, L'x')}, 72, 700);
        if (p % 3 == 0) {
            FakePath rule;
            // A strip one unit high that moves down with the page number: 647 to 646 on page 3,
            // 602 to 601 on page 48.
            rule.box = QEVRect(72, 650 - p, 500, 649 - p);
            rule.objIndex = p;
            FakePathOp op;
            op.type = 1;
            op.operands[0] = p;
            rule.ops = {op, op, op};
            page.paths.push_back(rule);
        }
        if (p % 4 == 0) {
            FakeImage image;
            image.box = QEVRect(100, 300, 200 + p, 200);
            image.objIndex = 100 + p;
            page.images.push_back(image);
        }
        pages.push_back(page);
    }
    return pages;
}

// Structure of the kind analyses build: the characters of each row into a
// line, the lines into a paragraph under a body, the rest into decoration.
void StructurePage(CQEVPageModel* pModel)
{
    std::vector<int> chars;
    std::vector<int> others;
    // The children are collected before one of them is moved, because unlinking a node during the
    // walk would lose the way to its next sibling.
    for (int h = pModel->GetFirstChild(pModel->GetRootHandle()); h != 0;
         h = pModel->GetNextSibling(h))
        (pModel->GetContent(h)->GetType() == CONTENT_CHAR ? chars : others).push_back(h);
    int body = NewNode(pModel, CONTENT_BODY);
    int deco = NewNode(pModel, CONTENT_DECO);
    int para = NewNode(pModel, CONTENT_PARA);
    int line = 0;
    double dBottom = 0;
    for (int c : chars) {
        const QEVRect* pBox = pModel->GetContent(c)->GetBox();
        // A change of the bottom edge starts a new line. The comparison is exact, so characters of
        // one row must follow each other and have the very same bottom.
        if (line == 0 || pBox->bottom != dBottom) {
            // The finished line is refreshed once its last character is in, not after each one.
            if (line != 0)
                pModel->RefreshNode(line);
            line = NewNode(pModel, CONTENT_TEXTLINE);
            pModel->AddChild(para, line);
            dBottom = pBox->bottom;
        }
        pModel->Unlink(c);
        pModel->AddChild(line, c);
    }
    // No further row follows to close the last line, so it is refreshed here. A page without
    // characters has no line at all.
    if (line != 0)
        pModel->RefreshNode(line);
    for (int o : others) {
        pModel->Unlink(o);
        pModel->AddChild(deco, o);
    }
    pModel->AddChild(body, para);
    pModel->AddChild(pModel->GetRootHandle(), body);
    pModel->AddChild(pModel->GetRootHandle(), deco);
    // Done once the whole tree is joined to the root, so that the refresh starts from the complete
    // structure.
    pModel->RefreshNode(pModel->GetRootHandle());
    pModel->AddStatus(PAGESTATUS_DECORATION | PAGESTATUS_PARAGRAPH);
}

}  // namespace

// The same document handled with the default page limit and with a limit of
// two pages: every page, and both exports of every page, come out the same.
TEST_F(SwapFileTest, PageLimitDoesNotChangeResults)
{
    struct Run {
        std::vector<std::string> dumps;
        std::vector<std::string> exports;
        int nMaxInMemory = 0;
    };
    // A failed assertion inside the lambda leaves just the lambda, which is why the test checks
    // for fatal failures after each run.
    auto Handle = [&](unsigned nLimit, Run* pRun) {
        CFakeSource source(FiftyPages());
        Open(&source, nLimit);
        for (int p = 1; p <= 50; ++p) {
            // The pin lives for one turn of the loop, so the pages are pinned one after the other
            // and the limit of two can be kept.
            CQEVPagePin pin(m_pStore, p);
            StructurePage(Model(p));
            pRun->nMaxInMemory = std::max(pRun->nMaxInMemory, m_pStore->GetPagesInMemory());
        }
        // A second pass in another order, as document-wide analyses make.
        for (int p = 50; p >= 1; p -= 7)
            Model(p)->AddStatus(PAGESTATUS_FIGURE);
        for (int p = 1; p <= 50; ++p) {
            pRun->dumps.push_back(Dump(p));
            // The same two files are overwritten for each page, so their bytes are read before the
            // next page is exported.
            const std::wstring strLog = m_folder.WideFile("log.xml");
            const std::wstring strPhy = m_folder.WideFile("phy.xml");
            CQEVPageLogExporter log;
            CQEVPagePhyExporter phy;
            ASSERT_EQ(log.Export(strLog.c_str(), Model(p)), QEV_OK);
            ASSERT_EQ(phy.Export(strPhy.c_str(), Model(p)), QEV_OK);
            std::string strBytes;
            ASSERT_TRUE(ReadFileBytes(m_folder.File("log.xml"), &strBytes));
            pRun->exports.push_back(strBytes);
            ASSERT_TRUE(ReadFileBytes(m_folder.File("phy.xml"), &strBytes));
            pRun->exports.push_back(strBytes);
            pRun->nMaxInMemory = std::max(pRun->nMaxInMemory, m_pStore->GetPagesInMemory());
        }
    };
    Run unlimited;
    Run limited;
    Handle(CQEVPageStore::kDefaultPageLimit, &unlimited);
    ASSERT_FALSE(HasFatalFailure());
    Handle(2, &limited);
    ASSERT_FALSE(HasFatalFailure());
    // Shows that the two runs really differ: the default limit holds the whole document in memory,
    // while the other run reaches two pages and never more at the points measured.
    EXPECT_EQ(unlimited.nMaxInMemory, 50);
    EXPECT_EQ(limited.nMaxInMemory, 2);
    ASSERT_EQ(limited.dumps.size(), unlimited.dumps.size());
    for (size_t i = 0; i < unlimited.dumps.size(); ++i)
        EXPECT_EQ(limited.dumps[i], unlimited.dumps[i]) << "page " << i + 1;
    ASSERT_EQ(limited.exports.size(), unlimited.exports.size());
    // Two exports are stored per page, the logical one first, so index 5 is the physical export of
    // page 3.
    for (size_t i = 0; i < unlimited.exports.size(); ++i)
        EXPECT_TRUE(limited.exports[i] == unlimited.exports[i]) << "export " << i;
}

// The whole document through the core, as a host runs it with the kob
// tool's default switches: every page analysed, the sections, and both
// exports of every page, with the default page limit and with two pages in
// memory. Every page must analyse, so that what goes through the swap files
// is prepared structure, not pages as built.
TEST_F(SwapFileTest, DocumentAnalysedWithTwoPagesInMemoryGivesTheSameResults)
{
    struct Run {
        std::vector<std::string> results;
        int nMaxInMemory = 0;
    };
    // Collects one entry for the sections and then four per page: the page values, the dump and
    // the two exports. For an index i above 0 the page is (i - 1) / 4 + 1, so index 6 belongs to
    // page 2.
    auto Analyse = [&](unsigned nLimit, Run* pRun) {
        CFakeSource source(FiftyPages());
        CQEVCore core;
        ASSERT_EQ(core.Open(&source), QEV_OK);
        core.SetPagesInMemory(nLimit);
        ASSERT_EQ(core.SetTempDirectory(Utf8ToWString(m_folder.Path().c_str()).c_str()), QEV_OK);
        CQEVStrategy strategy;
        kobhost::EnableDefaultSwitches(&strategy);
        ASSERT_EQ(core.Initialize(&strategy), QEV_OK);
        CQEVPageStore* pStore = CQEVPageStore::Current();
        // The core has made its own store, and the fixture's Open is not used here. Model works on
        // m_pStore, so it has to point at the store of this run.
        m_pStore = pStore;
        for (int p = 1; p <= 50; ++p) {
            ASSERT_EQ(core.AnalyzePage(p, nullptr), QEV_OK) << "page " << p;
            pRun->nMaxInMemory = std::max(pRun->nMaxInMemory, pStore->GetPagesInMemory());
        }
        pRun->results.push_back("sections " + std::to_string(core.AnalyzeSections()));
        for (int p = 1; p <= 50; ++p) {
            int nType = -1;
            int nDirection = -1;
            QEVRect box;
            pRun->results.push_back(std::to_string(core.GetPageType(p, &nType)) + " " +
                                    std::to_string(nType) + " " +
                                    std::to_string(core.GetReadDirection(p, &nDirection)) + " " +
                                    std::to_string(nDirection) + " " +
                                    std::to_string(core.GetTypePageBox(p, &box)));
            // Without this check two runs that both skipped the analysis would compare equal.
            ASSERT_TRUE(Model(p)->GetStatus() & PAGESTATUS_TEXTSTRUCTURE) << "page " << p;
            pRun->results.push_back(DumpPage(Model(p), nullptr));
            for (bool bLogical : {true, false}) {
                const std::wstring strPath = m_folder.WideFile("export.xml");
                ASSERT_EQ(bLogical ? core.ExportLogicalXML(p, strPath.c_str())
                                   : core.ExportPhysicalXML(p, strPath.c_str()),
                          QEV_OK);
                std::string strBytes;
                ASSERT_TRUE(ReadFileBytes(m_folder.File("export.xml"), &strBytes));
                if (bLogical) {
                    // Makes sure that the logical export holds text lines, so that the comparison
                    // is not between two empty structures.
                    ASSERT_NE(strBytes.find("<Composite Label=\"Textline\""), std::string::npos) << "page " << p;
                }
                pRun->results.push_back(strBytes);
            }
            pRun->nMaxInMemory = std::max(pRun->nMaxInMemory, pStore->GetPagesInMemory());
        }
        core.Close();
    };
    Run unlimited;
    Run limited;
    Analyse(CQEVPageStore::kDefaultPageLimit, &unlimited);
    ASSERT_FALSE(HasFatalFailure());
    Analyse(2, &limited);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(unlimited.nMaxInMemory, 50);
    EXPECT_LE(limited.nMaxInMemory, 2);
    ASSERT_EQ(limited.results.size(), unlimited.results.size());
    for (size_t i = 0; i < unlimited.results.size(); ++i)
        EXPECT_TRUE(limited.results[i] == unlimited.results[i]) << i << ": " << limited.results[i];
}
