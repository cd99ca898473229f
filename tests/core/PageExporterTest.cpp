#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "base/StringUtil.h"
#include "model/FontTable.h"
#include "core/PageExporter.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/Command.h"
#include "support/FakeSource.h"
#include "support/ScratchFolder.h"
#include "xml/XMLReader.h"

// Golden files: tests/data/page-*.xml. Run the tests with
// KOB_UPDATE_GOLDEN=1 to rewrite them from the current output, then review
// the change with git diff.

namespace {

// One page: two characters (offset -1 and 3; their codes need escaping), an
// image, a path without operations and a clipped path with two.
FakePage SmallPage()
{
    FakePage page;
    FakeGlyph a;
    a.code = L'<';
    a.box = QEVRect(10, 20, 16, 10);
    a.objIndex = 7;
    a.offset = -1;
    a.size = 10.0;
    FakeGlyph b = a;
    b.code = L'"';
    b.box = QEVRect(16, 20, 22.5, 10);
    b.offset = 3;
    b.size = 12.5;
    page.glyphs = {a, b};

    FakeImage image;
    image.box = QEVRect(100, 200, 150, 100);
    image.objIndex = 2;
    page.images = {image};

    FakePath bare;
    bare.box = QEVRect(0, 50, 100, 49);
    bare.objIndex = 3;
    FakePath drawn;
    drawn.box = QEVRect(10, 55, 80, 45);
    drawn.clip = QEVRect(0, 60, 50, 0);
    drawn.objIndex = 4;
    drawn.offset = 0;
    FakePathOp move;
    move.type = 1;
    move.operands[0] = 1.5;
    move.operands[1] = 2;
    FakePathOp line;
    line.type = 2;
    line.operands[0] = -0.0;
    line.operands[6] = 1e300;
    drawn.ops = {move, line};
    page.paths = {bare, drawn};
    return page;
}

class PageExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        OpenPage(SmallPage());
    }
    void TearDown() override
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
    }

    // Opens a document of this one page and loads it.
    void OpenPage(const FakePage& page)
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        m_source.Pages() = {page};
        m_pStore = CQEVPageStore::Instance();
        ASSERT_NE(m_pStore, nullptr);
        m_pStore->SetSource(&m_source);
        ASSERT_EQ(m_pStore->Open(), QEV_OK);
        ASSERT_EQ(m_pStore->GetPageModel(1, &m_pModel), QEV_OK);
        ASSERT_NE(m_pModel, nullptr);
    }

    // Handles after loading: root 0, characters 1 and 2, image 3, paths 4
    // and 5. Adds a text line (6) over both characters, refreshed, and a
    // figure (7) over the image, not refreshed, so that its box is still
    // the empty one:
    //
    //   root +- path 4, path 5
    //        +- textline 6 +- char 1, char 2
    //        +- figure 7   +- image 3
    void AddStructure()
    {
        int nLine = 0, nFigure = 0;
        ASSERT_EQ(m_pModel->CreateNode(&nLine, CONTENT_TEXTLINE), QEV_OK);
        ASSERT_EQ(m_pModel->CreateNode(&nFigure, CONTENT_COMPIMAGE), QEV_OK);
        ASSERT_EQ(nLine, 6);
        ASSERT_EQ(nFigure, 7);
        for (int nChar : {1, 2}) {
            ASSERT_EQ(m_pModel->Unlink(nChar), QEV_OK);
            ASSERT_EQ(m_pModel->AddChild(nLine, nChar), QEV_OK);
        }
        ASSERT_EQ(m_pModel->Unlink(3), QEV_OK);
        ASSERT_EQ(m_pModel->AddChild(nFigure, 3), QEV_OK);
        ASSERT_EQ(m_pModel->AddChild(m_pModel->GetRootHandle(), nLine), QEV_OK);
        ASSERT_EQ(m_pModel->AddChild(m_pModel->GetRootHandle(), nFigure), QEV_OK);
        ASSERT_EQ(m_pModel->RefreshNode(nLine), QEV_OK);
    }

    template <class Exporter>
    std::string Export(const std::string& strName)
    {
        Exporter exporter;
        EXPECT_EQ(exporter.Export(m_folder.WideFile(strName).c_str(), m_pModel), QEV_OK);
        std::string s;
        EXPECT_TRUE(ReadFileBytes(m_folder.File(strName), &s));
        return s;
    }

    void ExpectGolden(const std::string& strActual, const std::string& strGolden)
    {
        std::string strPath = std::string(KOB_TEST_DATA_DIR) + "/" + strGolden;
        if (std::getenv("KOB_UPDATE_GOLDEN") != nullptr) {
            ASSERT_TRUE(WriteFileBytes(strPath, strActual));
        }
        std::string strExpected;
        ASSERT_TRUE(ReadFileBytes(strPath, &strExpected)) << strPath;
        EXPECT_EQ(strActual, strExpected) << strGolden;
    }

    CScratchFolder m_folder;
    CFakeSource m_source;
    CQEVPageStore* m_pStore = nullptr;
    CQEVPageModel* m_pModel = nullptr;
};

// Reads an XML file to its end with the library's own reader: 0 when the
// document element closed and nothing followed, else the reader's code. The
// "Text" attribute of every element that has one goes into *pTexts.
int ReadWithOwnReader(const std::string& strPath, std::vector<std::wstring>* pTexts = nullptr)
{
    CXMLReader reader;
    int nCode = reader.Open(Utf8ToWString(strPath.c_str()).c_str());
    while (nCode == QEV_OK) {
        nCode = reader.Read();
        while (nCode == QEV_OK && reader.MoveToNextAttribute()) {
            if (pTexts && std::wstring(reader.GetName()) == L"Text")
                pTexts->push_back(reader.GetValue());
        }
    }
    return nCode == XMLREADER_E_ROOTCLOSED ? QEV_OK : nCode;
}

// xmllint (libxml2) is a package of tools/install-deps.sh; without it the
// test fails instead of passing unchecked.
void ExpectXmllintAccepts(const std::string& strPath)
{
    int nStatus = 0;
    CommandOutput("xmllint --version >/dev/null 2>&1", &nStatus);
    ASSERT_EQ(nStatus, 0) << "xmllint is missing: tools/install-deps.sh installs it";
    CommandOutput("xmllint --noout '" + strPath + "'", &nStatus);
    EXPECT_EQ(nStatus, 0) << strPath;
}

}  // namespace

TEST_F(PageExporterTest, LogicalExportOfAPageWithoutAnalyses)
{
    std::string s = Export<CQEVPageLogExporter>("log.xml");
    ExpectGolden(s, "page-logical-unanalysed.xml");
    // Twelve groups, every object directly under the root.
    size_t nGroups = 0;
    for (size_t i = s.find("<ContentGroup"); i != std::string::npos; i = s.find("<ContentGroup", i + 1))
        ++nGroups;
    EXPECT_EQ(nGroups, 12u);
    for (size_t i = s.find("PLID=\""); i != std::string::npos; i = s.find("PLID=\"", i + 1))
        EXPECT_EQ(s.compare(i, 8, "PLID=\"0\""), 0) << s.substr(i, 12);
    EXPECT_EQ(s.find("<Composite"), std::string::npos);
}

TEST_F(PageExporterTest, LogicalExportOfComposites)
{
    AddStructure();
    std::string s = Export<CQEVPageLogExporter>("log.xml");
    ExpectGolden(s, "page-logical-composites.xml");
    EXPECT_NE(s.find("<Composite Label=\"Textline\" LID=\"6\" PLID=\"0\" "
                     "BBox=\"10.000 20.000 22.500 10.000\" CLIDs=\"1 2\"></Composite>"),
              std::string::npos);
    // The figure was never refreshed: its box is not valid yet.
    EXPECT_NE(s.find("<Composite Label=\"Figure\" LID=\"7\" PLID=\"0\" "
                     "BBox=\"0.0 0.0 0.0 0.0\" CLIDs=\"3\"></Composite>"),
              std::string::npos);
}

TEST_F(PageExporterTest, CompositeWithoutChildrenHasEmptyCLIDs)
{
    int nTable = 0;
    ASSERT_EQ(m_pModel->CreateNode(&nTable, CONTENT_TABLE), QEV_OK);
    ASSERT_EQ(m_pModel->AddChild(m_pModel->GetRootHandle(), nTable), QEV_OK);
    std::string s = Export<CQEVPageLogExporter>("log.xml");
    EXPECT_NE(s.find("<ContentGroup Label=\"Table\"><Composite Label=\"Table\" LID=\"6\" "
                     "PLID=\"0\" BBox=\"0.0 0.0 0.0 0.0\" CLIDs=\"\"></Composite></ContentGroup>"),
              std::string::npos);
}

TEST_F(PageExporterTest, PhysicalExport)
{
    std::string s = Export<CQEVPagePhyExporter>("phy.xml");
    ExpectGolden(s, "page-physical.xml");
    // The structure does not change the physical export.
    AddStructure();
    EXPECT_EQ(Export<CQEVPagePhyExporter>("phy2.xml"), s);
}

TEST_F(PageExporterTest, ExportsAreWellFormedXml)
{
    AddStructure();
    Export<CQEVPageLogExporter>("log.xml");
    Export<CQEVPagePhyExporter>("phy.xml");
    EXPECT_EQ(ReadWithOwnReader(m_folder.File("log.xml")), QEV_OK);
    std::vector<std::wstring> texts;
    EXPECT_EQ(ReadWithOwnReader(m_folder.File("phy.xml"), &texts), QEV_OK);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"<", L"\""}));
}

// Glyphs without a Unicode text hand their raw codes (TeX fonts put
// ligatures at 0x0B to 0x0F), and a character beyond the first plane comes
// as the two halves of its surrogate pair. Both exports still parse, with
// the library's reader and with libxml2, and the texts read back as the
// host's string: codes XML cannot hold as U+FFFD, a whole pair on its first
// leaf, tab and line breaks as themselves.
TEST_F(PageExporterTest, RawCodesAndSurrogatePairsStayReadable)
{
    struct Code {
        wchar_t code;
        int objIndex;
        std::wstring strRead;   // the leaf's "Text" as a parser reads it
    };
    const std::wstring kFFFD(1, wchar_t(0xFFFD));
    const std::wstring kBoldA{wchar_t(0xD835), wchar_t(0xDC00)};     // U+1D400
    const Code kCodes[] = {
        {wchar_t(0x01), 1, kFFFD},  {wchar_t(0x0B), 2, kFFFD},  {wchar_t(0x0C), 3, kFFFD},
        {wchar_t(0x0E), 4, kFFFD},  {wchar_t(0x0F), 5, kFFFD},  {wchar_t(0x1F), 6, kFFFD},
        {wchar_t(0xFFFF), 7, kFFFD},
        {wchar_t(0xD835), 8, kBoldA}, {wchar_t(0xDC00), 8, L""},   // one character, one object
        {wchar_t(0xD835), 9, kFFFD}, {wchar_t(0xDC00), 10, kFFFD},  // halves of two objects
        {wchar_t(0xDC01), 11, kFFFD},                                // a lone low half
        {L'\t', 12, L"\t"}, {L'\n', 13, L"\n"}, {L'\r', 14, L"\r"}, {L'a', 15, L"a"},
    };
    FakePage page;
    std::wstring strExpected;
    for (const Code& c : kCodes) {
        FakeGlyph g;
        g.code = c.code;
        g.objIndex = c.objIndex;
        g.box = QEVRect(10.0 + 6 * page.glyphs.size(), 20, 16.0 + 6 * page.glyphs.size(), 10);
        page.glyphs.push_back(g);
        strExpected += c.strRead;
    }
    OpenPage(page);
    Export<CQEVPageLogExporter>("log.xml");
    Export<CQEVPagePhyExporter>("phy.xml");
    EXPECT_EQ(ReadWithOwnReader(m_folder.File("log.xml")), QEV_OK);
    std::vector<std::wstring> texts;
    ASSERT_EQ(ReadWithOwnReader(m_folder.File("phy.xml"), &texts), QEV_OK);
    ASSERT_EQ(texts.size(), std::size(kCodes));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], kCodes[i].strRead) << "leaf " << i + 1;

    ExpectXmllintAccepts(m_folder.File("log.xml"));
    ExpectXmllintAccepts(m_folder.File("phy.xml"));
    int nStatus = 0;
    std::string strJoined;
    for (size_t i = 1; i <= std::size(kCodes); ++i) {
        std::string strValue = CommandOutput("xmllint --xpath 'string(/Page/Leaf[" + std::to_string(i) +
                                                 "]/@Text)' '" + m_folder.File("phy.xml") + "'",
                                             &nStatus);
        EXPECT_EQ(nStatus, 0);
        // xmllint ends what it prints with a line feed of its own.
        ASSERT_FALSE(strValue.empty());
        ASSERT_EQ(strValue.back(), '\n');
        strJoined += strValue.substr(0, strValue.size() - 1);
    }
    EXPECT_EQ(strJoined, WStringToUtf8(strExpected));
}

TEST_F(PageExporterTest, NullArguments)
{
    CQEVPageLogExporter logical;
    CQEVPagePhyExporter physical;
    std::wstring strPath = m_folder.WideFile("x.xml");
    EXPECT_EQ(logical.Export(nullptr, m_pModel), QEV_E_INVALIDARG);
    EXPECT_EQ(logical.Export(strPath.c_str(), nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(physical.Export(nullptr, m_pModel), QEV_E_INVALIDARG);
    EXPECT_EQ(physical.Export(strPath.c_str(), nullptr), QEV_E_INVALIDARG);
    EXPECT_FALSE(FileExists(m_folder.File("x.xml")));
}

TEST_F(PageExporterTest, MissingFolderThrows)
{
    std::wstring strPath = m_folder.WideFile("missing/x.xml");
    for (int nKind = 0; nKind < 2; ++nKind) {
        try {
            if (nKind == 0) {
                CQEVPageLogExporter().Export(strPath.c_str(), m_pModel);
            } else {
                CQEVPagePhyExporter().Export(strPath.c_str(), m_pModel);
            }
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "CFileStream -- Cannot open file!");
        }
    }
}

TEST_F(PageExporterTest, AFullDiskIsReported)
{
    ASSERT_EQ(access("/dev/full", W_OK), 0) << "this test needs /dev/full";
    // Both documents are smaller than the runtime's buffer: the failure
    // shows only when the file is flushed and closed.
    EXPECT_EQ(CQEVPageLogExporter().Export(L"/dev/full", m_pModel), QEV_E_FAIL);
    EXPECT_EQ(CQEVPagePhyExporter().Export(L"/dev/full", m_pModel), QEV_E_FAIL);
}
