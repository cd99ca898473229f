// The kob command-line tool, run as a user runs it: bad input gets one clear
// line on standard error and a non-zero exit, never a crash; a good run
// prints a row per page.
#include <gtest/gtest.h>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "PdfFixture.h"
#include "kob/Options.h"

extern char** environ;

namespace {

const std::string kTool = KOB_TOOL;
const std::string kSample = KOB_SAMPLE_PDF;
// For runs that start the Java VM (--mathml reads the glyph names of the
// PDF's fonts): LeakSanitizer cannot stop the VM's threads at exit.
const std::vector<std::string> kJavaRun = {"ASAN_OPTIONS=detect_leaks=0"};

struct ToolResult {
    int nExit = -1;     // the exit status; -1 when killed by a signal
    int nSignal = 0;
    std::string strOut;
    std::string strErr;
};

// Runs the tool with the environment of the test, where the entries of
// extra ("NAME=value") replace those of the same name.
ToolResult RunTool(const std::vector<std::string>& args, const std::vector<std::string>& extra = {})
{
    CTempFolder folder;
    const std::string strOut = folder.File("stdout"), strErr = folder.File("stderr");
    std::vector<std::string> argv = {kTool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& s : argv)
        argp.push_back(&s[0]);
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolResult result;
    pid_t pid = 0;
    auto name = [](const std::string& strEntry) { return strEntry.substr(0, strEntry.find('=') + 1); };
    std::vector<std::string> env = extra;
    for (char** p = environ; *p; ++p) {
        bool bReplaced = false;
        for (const std::string& strExtra : extra)
            bReplaced = bReplaced || name(*p) == name(strExtra);
        if (!bReplaced)
            env.push_back(*p);
    }
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    const int nSpawn = posix_spawn(&pid, kTool.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (nSpawn != 0) {
        ADD_FAILURE() << "cannot run " << kTool;
        return result;
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (WIFEXITED(nStatus))
        result.nExit = WEXITSTATUS(nStatus);
    else if (WIFSIGNALED(nStatus))
        result.nSignal = WTERMSIG(nStatus);
    result.strOut = ReadFileBytes(strOut);
    result.strErr = ReadFileBytes(strErr);
    return result;
}

int CountLines(const std::string& str)
{
    int n = 0;
    for (char c : str)
        n += c == '\n';
    return n;
}

TEST(KobTool, BadInputGetsOneLineAndAnExitCode)
{
    CTempFolder folder;
    const std::string strSample = ReadFileBytes(kSample);
    const std::string strTruncated = folder.File("truncated.pdf");
    ASSERT_TRUE(WriteFileBytes(strTruncated, strSample.substr(0, strSample.size() / 2)));
    const std::string strEncrypted = folder.File("encrypted.pdf");
    ASSERT_TRUE(WriteFileBytes(
        strEncrypted, OnePagePdf("", FontResources(), "",
                                 "/Encrypt << /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, 'A') +
                                     "> /U <" + std::string(64, 'B') +
                                     "> >> /ID [<00112233445566778899AABBCCDDEEFF> "
                                     "<00112233445566778899AABBCCDDEEFF>]")));
    const std::string strText = folder.File("notes.pdf");
    ASSERT_TRUE(WriteFileBytes(strText, "Just some notes, not a PDF.\n"));
    const std::string strFile = folder.File("a-file");
    ASSERT_TRUE(WriteFileBytes(strFile, "x"));

    struct Case {
        const char* szWhat;
        std::vector<std::string> args;
        int nExit;
        const char* szMessage;
    };
    const std::vector<Case> cases = {
        {"missing file", {"analyze", folder.File("nothing.pdf")}, 1, "cannot open the file"},
        {"a folder", {"analyze", folder.Path()}, 1, "not a file"},
        {"not a PDF", {"analyze", strText}, 1, "not a PDF file"},
        {"not a PDF (the sample's source)", {"analyze", KOB_SAMPLE_SOURCE}, 1, "not a PDF file"},
        {"truncated PDF", {"analyze", strTruncated}, 1, "truncated PDF"},
        {"encrypted PDF", {"analyze", strEncrypted}, 1, "needs a password"},
        {"pages past the end", {"analyze", kSample, "--pages", "2-9"}, 1,
         "pages 2-9 are outside the document (4 pages)"},
        {"page past the end", {"analyze", kSample, "--pages", "5"}, 1, "outside the document"},
        {"output folder is a file", {"analyze", kSample, "--out", strFile}, 1, "cannot write to the output folder"},
        {"output folder under a file", {"analyze", kSample, "--out", strFile + "/out"}, 1,
         "cannot write to the output folder"},
        {"temporary folder is a file", {"analyze", kSample, "--temp", strFile}, 1,
         "cannot use the temporary folder"},
        {"reversed page range", {"analyze", kSample, "--pages", "3-1"}, 2, "bad page range"},
        {"page zero", {"analyze", kSample, "--pages", "0"}, 2, "bad page range"},
        {"no pages given", {"analyze", kSample, "--pages"}, 2, "--pages needs a value"},
        {"bad page limit", {"analyze", kSample, "--pages-in-memory", "0"}, 2, "bad --pages-in-memory"},
        {"unknown switch", {"analyze", kSample, "--switches", "mainfont,colour"}, 2, "unknown switch 'colour'"},
        {"unknown option", {"analyze", kSample, "--fast"}, 2, "unknown option '--fast'"},
        {"two documents", {"analyze", kSample, kSample}, 2, "only one document"},
        {"no document", {"analyze"}, 2, "no document given"},
        {"MathML without a folder", {"analyze", kSample, "--mathml"}, 2, "--mathml needs --out DIR"},
        {"unknown command", {"summarize", kSample}, 2, "unknown command 'summarize'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const ToolResult r = RunTool(c.args);
        EXPECT_EQ(0, r.nSignal) << "killed by signal " << r.nSignal;
        EXPECT_EQ(c.nExit, r.nExit);
        EXPECT_EQ(1, CountLines(r.strErr)) << r.strErr;
        EXPECT_EQ(0u, r.strErr.find("kob: ")) << r.strErr;
        EXPECT_NE(std::string::npos, r.strErr.find(c.szMessage)) << r.strErr;
        EXPECT_EQ("", r.strOut);
    }
}

// The help lists every switch, and a run without arguments gets the usage.
TEST(KobTool, TheHelpListsEverySwitch)
{
    const ToolResult r = RunTool({"--help"});
    EXPECT_EQ(0, r.nExit);
    EXPECT_NE(std::string::npos, r.strOut.find("usage: kob analyze FILE.pdf"));
    EXPECT_NE(std::string::npos, r.strOut.find("--blocks"));
    for (const kobhost::SwitchInfo& s : kobhost::Switches())
        EXPECT_NE(std::string::npos, r.strOut.find("\n  " + std::string(s.szName) + " ")) << s.szName << r.strOut;
    const ToolResult none = RunTool({});
    EXPECT_EQ(2, none.nExit);
    EXPECT_NE(std::string::npos, none.strErr.find("usage:"));
}

// One count of each page row of a run's output (the rows under the heading,
// one cell per heading column, the type-page box one cell though its
// heading is two words), in page order, from the column whose heading is
// given; -1 for a row whose count is not a number.
std::vector<int> ColumnPerRow(const std::string& strOut, const std::string& strHeading)
{
    std::vector<int> counts;
    std::istringstream in(strOut);
    std::string strRow;
    size_t nColumns = 0, nColumn = 0;
    while (std::getline(in, strRow)) {
        std::istringstream row(strRow);
        std::vector<std::string> cells;
        for (std::string strCell; row >> strCell;)
            cells.push_back(strCell);
        if (nColumns == 0) {
            if (!cells.empty() && cells[0] == "page") {
                const auto it = std::find(cells.begin(), cells.end(), strHeading);
                nColumns = cells.size() - 1;
                nColumn = static_cast<size_t>(it - cells.begin()) - 1;
            }
            continue;
        }
        if (cells.size() != nColumns)
            break;
        const std::string& strCount = cells[nColumn];
        counts.push_back(strCount.find_first_not_of("0123456789") == std::string::npos ? std::stoi(strCount) : -1);
    }
    return counts;
}

std::vector<int> LinesPerRow(const std::string& strOut)
{
    return ColumnPerRow(strOut, "lines");
}

// A run on the sample with the default switches analyses and writes every
// page: a row per page with its text lines, and nothing on standard error.
TEST(KobTool, AnalyzesTheSampleRowByRow)
{
    CTempFolder folder;
    const ToolResult r = RunTool({"analyze", kSample, "--out", folder.Path(), "--timing"});
    EXPECT_EQ(0, r.nSignal);
    EXPECT_EQ(0, r.nExit) << r.strErr;
    EXPECT_EQ("", r.strErr);
    EXPECT_NE(std::string::npos, r.strOut.find("sample.pdf: 4 pages; pages 1-4; switches: mainfont,typepage,figure,table,paragraph,toc\n"))
        << r.strOut;
    const std::vector<int> lines = LinesPerRow(r.strOut);
    ASSERT_EQ(4u, lines.size()) << r.strOut;
    for (int n : lines)
        EXPECT_GT(n, 0) << r.strOut;
    EXPECT_NE(std::string::npos, r.strOut.find(" body  deco  pathlines  pathcurves  contents\n")) << r.strOut;
    EXPECT_NE(std::string::npos, r.strOut.find("\nmain fonts: Latin Times-Roman 10.0, non-Latin Times-Roman 10.0\n"))
        << r.strOut;
    EXPECT_NE(std::string::npos, r.strOut.find("time: ")) << r.strOut;

    const ToolResult one = RunTool({"analyze", kSample, "--pages", "2", "--quiet"});
    EXPECT_EQ(0, one.nExit) << one.strErr;
    EXPECT_NE(std::string::npos, one.strOut.find("pages 2-2"));
    const std::vector<int> oneLines = LinesPerRow(one.strOut);
    ASSERT_EQ(1u, oneLines.size()) << one.strOut;
    EXPECT_EQ(lines[1], oneLines[0]);
}

// The sample's table: counted in its page's row, and listed under --blocks
// with its box and the start of its text.
TEST(KobTool, CountsAndListsTheSampleTable)
{
    const ToolResult r = RunTool({"analyze", kSample, "--pages", "3", "--blocks", "--quiet"});
    EXPECT_EQ(0, r.nExit) << r.strErr;
    EXPECT_EQ(std::vector<int>{1}, ColumnPerRow(r.strOut, "tables")) << r.strOut;
    const size_t nTable = r.strOut.find("\n      table  ");
    ASSERT_NE(std::string::npos, nTable) << r.strOut;
    std::istringstream line(r.strOut.substr(nTable + 1, r.strOut.find('\n', nTable + 1) - nTable - 1));
    std::string strKind, strBox, strText;
    line >> strKind >> strBox >> strText;
    EXPECT_EQ(3, std::count(strBox.begin(), strBox.end(), ',')) << strBox;
    EXPECT_EQ(0u, strText.find("ElementFaceSizeLeading")) << strText;
}

// With --out, every page gets its two exports, and they are well-formed.
TEST(KobTool, WritesWellFormedExports)
{
    CTempFolder folder;
    const ToolResult r = RunTool({"analyze", kSample, "--out", folder.Path()});
    EXPECT_EQ(0, r.nExit) << r.strErr;
    EXPECT_NE(std::string::npos, r.strOut.find("8 exports written to"));
    for (int nPage = 1; nPage <= 4; ++nPage) {
        for (const char* szKind : {"logical", "physical"}) {
            char szName[64];
            std::snprintf(szName, sizeof szName, "page-%04d.%s.xml", nPage, szKind);
            const std::string strPath = folder.File(szName);
            struct stat st;
            ASSERT_EQ(0, stat(strPath.c_str(), &st)) << szName;
            EXPECT_EQ(0, std::system(("xmllint --noout '" + strPath + "'").c_str())) << szName;
        }
    }
}

// --mathml switches on the analyses that find and write formulas, and
// writes nothing else unless asked; every file it counts is there and
// well-formed, one per formula found.
TEST(KobTool, MathMLExportsTheFormulasOnly)
{
    CTempFolder folder;
    const ToolResult r =
        RunTool({"analyze", kSample, "--out", folder.Path(), "--mathml", "--switches", "none"}, kJavaRun);
    EXPECT_EQ(0, r.nSignal);
    EXPECT_EQ(0, r.nExit) << r.strErr;
    // The glyph names were read without a word from the Java side.
    EXPECT_EQ(std::string::npos, r.strErr.find("Java")) << r.strErr;
    EXPECT_EQ(std::string::npos, r.strErr.find("extractor")) << r.strErr;
    EXPECT_NE(std::string::npos, r.strOut.find("switches: mainfont,typepage,figure,paragraph,formula")) << r.strOut;
    int nFiles = 0;
    DIR* pDir = opendir(folder.Path().c_str());
    ASSERT_NE(nullptr, pDir);
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..")
            continue;
        EXPECT_EQ(std::string::npos, strName.find(".xml")) << strName;
        if (strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".mml") == 0) {
            ++nFiles;
            EXPECT_EQ(0, std::system(("xmllint --noout '" + folder.File(strName) + "'").c_str())) << strName;
        }
    }
    closedir(pDir);
    // With the trained models beside the library, page 2's three display
    // equations are formulas (the first with the heading beside it); the
    // second is l = p - s.
    EXPECT_EQ(3, nFiles) << r.strOut;
    const std::string strSecond = ReadFileBytes(folder.File("p2-f2.mml"));
    EXPECT_NE(std::string::npos, strSecond.find("<mi>l</mi>\n        <mo>=</mo>\n        <mi>p</mi>")) << strSecond;
    EXPECT_NE(std::string::npos, r.strOut.find("\n" + std::to_string(nFiles) + " exports written to ")) << r.strOut;
}

// The document-wide results go beside the exports as JSON that a real
// parser reads: the PDF's own outline always, the contents entries when
// their analysis runs. The sample's entries name the pages and titles of its
// bookmarks, and its first page is marked as the contents page.
TEST(KobTool, WritesTheStructureFiles)
{
    CTempFolder folder;
    const ToolResult r = RunTool({"analyze", kSample, "--out", folder.Path(), "--switches", "toc", "--quiet"});
    EXPECT_EQ(0, r.nExit) << r.strErr;
    EXPECT_NE(std::string::npos, r.strOut.find("\n    1     2 ")) << r.strOut;
    EXPECT_NE(std::string::npos, r.strOut.find(" yes\n    2     3 ")) << r.strOut;
    EXPECT_EQ(r.strOut.find(" yes\n"), r.strOut.rfind(" yes\n")) << r.strOut;
    EXPECT_NE(std::string::npos, r.strOut.find("contents: 7 entries\n  page 1: 1Introduction [2] -> page 2: "))
        << r.strOut;
    auto jq = [&](const std::string& strFilter, const char* szFile) {
        return std::system(("jq -e --slurpfile toc '" + folder.File("toc.json") + "' '" + strFilter + "' '" +
                            folder.File(szFile) + "' > /dev/null").c_str());
    };
    EXPECT_EQ(0, jq("length == 8 and .[0] == {\"title\": \"Introduction\", \"level\": 1, \"page\": 2} and "
                    ".[3] == {\"title\": \"Equations\", \"level\": 2, \"page\": 2} and .[7].page == 4",
                    "outline.json"))
        << ReadFileBytes(folder.File("outline.json"));
    // Every chapter of the outline has an entry with its page whose title
    // holds the chapter's, case and blanks aside.
    EXPECT_EQ(0, jq("def key: ascii_downcase | gsub(\"\\\\s\"; \"\"); "
                    "map(select(.level == 1)) | length == 7 and all(.[]; . as $o | any($toc[0][]; "
                    ".page == $o.page and .entry_page == 1 and .number == (.page | tostring) and "
                    "(.title | key | contains($o.title | key))))",
                    "outline.json"))
        << ReadFileBytes(folder.File("toc.json"));

    // Without the analyses, only the outline.
    CTempFolder plain;
    RunTool({"analyze", kSample, "--out", plain.Path(), "--switches", "typepage", "--quiet"});
    struct stat st;
    EXPECT_EQ(0, stat(plain.File("outline.json").c_str(), &st));
    EXPECT_NE(0, stat(plain.File("toc.json").c_str(), &st));
    EXPECT_NE(0, stat(plain.File("sections.json").c_str(), &st));
}

// The sections of the default run set beside the PDF's own outline: every
// chapter of the outline is a section starting on the chapter's page whose
// title holds the chapter's, and a deeper outline item never has a section
// of a smaller level than a shallower one.
TEST(KobTool, SectionsFollowTheOutline)
{
    CTempFolder folder;
    const ToolResult r = RunTool({"analyze", kSample, "--out", folder.Path(), "--quiet"});
    EXPECT_EQ(0, r.nExit) << r.strErr;
    const std::string strFilter =
        "def key: ascii_downcase | gsub(\"\\\\s\"; \"\"); "
        "def section($o): first($s[0][] | select(.page == $o.page and (.title | key | contains($o.title | key)))); "
        "(map(select(.level == 1)) | length == 7 and all(.[]; section(.) != null)) and "
        "([.[] | . as $o | [section($o)] | select(length == 1) | {outline: $o.level, level: .[0].level}] as $m | "
        "[$m[] as $a | $m[] as $b | select($a.outline > $b.outline) | $a.level >= $b.level] | all)";
    const int nStatus = std::system(("jq -e --slurpfile s '" + folder.File("sections.json") + "' '" + strFilter +
                                     "' '" + folder.File("outline.json") + "' > /dev/null").c_str());
    EXPECT_EQ(0, nStatus) << ReadFileBytes(folder.File("sections.json"));
}

// --mathml reads the PDF fonts' glyph names before any page, in the Java VM
// of $JAVA_HOME when it has one: a broken VM library there is told in one
// line, and the run goes on.
TEST(KobTool, MathMLReadsTheGlyphNamesFirst)
{
    CTempFolder folder;
    const std::string strHome = folder.File("jdk");
    for (const std::string& strPart : {strHome, strHome + "/lib", strHome + "/lib/server"})
        ASSERT_EQ(0, mkdir(strPart.c_str(), 0700));
    ASSERT_TRUE(WriteFileBytes(strHome + "/lib/server/libjvm.so", "not a library"));
    std::vector<std::string> env = kJavaRun;
    env.push_back("JAVA_HOME=" + strHome);
    const ToolResult r = RunTool({"analyze", kSample, "--out", folder.File("out"), "--mathml"}, env);
    EXPECT_EQ(0, r.nSignal);
    EXPECT_EQ(0u, r.strErr.find("kob: no Java VM (" + strHome + "/lib/server/libjvm.so: ")) << r.strErr;
    EXPECT_EQ(1, CountLines(r.strErr.substr(0, r.strErr.find("kob: page ")))) << r.strErr;
    EXPECT_NE(std::string::npos, r.strOut.find(" exports written to ")) << r.strOut;
}

// With formula detection and the trained models beside the library, page
// 2's three display equations become formula nodes: the page's row counts
// them and --blocks lists them. The quadratic at the top of the right
// column shares its height with the left column's first heading, so the
// two are one record and one formula node; the line below it, which holds
// an inline formula and no punctuation to cut it at, is one embedded
// formula, and no prose line is.
TEST(KobTool, BlocksListTheFormulas)
{
    const ToolResult r = RunTool({"analyze", kSample, "--pages", "2", "--switches", "formula", "--blocks"});
    EXPECT_EQ(0, r.nExit) << r.strErr;
    EXPECT_NE(std::string::npos, r.strOut.find(" paragraphs formulas embedded  body")) << r.strOut;
    EXPECT_NE(std::string::npos, r.strOut.find("           0        3        1    63 ")) << r.strOut;
    for (const char* szFormula :
         {u8"      formula            72.0,755.1,442.0,727.9          1 Introductionx=\u2212b\u00B1\u221A",
          u8"      formula            155.2,208.9,190.2,195.9         l=p\u2212s\n",
          u8"      formula            140.9,172.0,205.3,146.6         L=ni=1\u03A3wi\u2248nw.\n",
          u8"        embedded         302.4,724.1,447.5,712.9         which has two roots when b2>4ac.\n"})
        EXPECT_NE(std::string::npos, r.strOut.find(szFormula)) << szFormula << "\n" << r.strOut;
}

// Text that poppler cannot map without its data files is wrong, and only
// poppler knows: the tool says so on standard error, once for the run,
// and analyses every page.
TEST(KobTool, TellsOnceThatPopplerLacksData)
{
    // Each page with a font whose CMap poppler does not have.
    const std::string strContent = "BT /F2 10 Tf 72 700 Td <4E2D6587> Tj ET";
    CTempFolder folder;
    const std::string strPath = folder.File("cjk.pdf");
    ASSERT_TRUE(WriteFileBytes(strPath, PagesPdf({{strContent, CjkFontResources("KobMissing-H", "GB1")},
                                                  {strContent, CjkFontResources("KobMissingToo-H", "GB1")}})));
    const ToolResult r = RunTool({"analyze", strPath});
    EXPECT_EQ(0, r.nExit) << r.strErr;
    EXPECT_EQ(1, CountLines(r.strErr)) << r.strErr;
    EXPECT_EQ(0u, r.strErr.find("kob: poppler lacks the data to map some of the text (Couldn't find 'KobMissing-H'"))
        << r.strErr;
    EXPECT_NE(std::string::npos, r.strErr.find("install poppler-data")) << r.strErr;
    for (const char* szRow : {"\n    1 ", "\n    2 "})
        EXPECT_NE(std::string::npos, r.strOut.find(szRow)) << r.strOut;
}

// The contents and sections come back to every page after the run: by
// default a document longer than the library's 200 pages stays in memory
// instead of being read back from swap files, and --pages-in-memory still
// bounds it.
TEST(KobTool, ARunThatComesBackToPagesKeepsThemWithoutSwapping)
{
    std::vector<FixturePage> pages;
    for (int n = 1; n <= 230; ++n)
        pages.push_back({"BT /F1 10 Tf 72 700 Td (Page " + std::to_string(n) + " of the long run) Tj ET",
                         FontResources()});
    CTempFolder folder;
    const std::string strPath = folder.File("long.pdf");
    ASSERT_TRUE(WriteFileBytes(strPath, PagesPdf(pages)));
    const ToolResult byDefault = RunTool({"analyze", strPath, "--timing"});
    EXPECT_EQ(0, byDefault.nExit) << byDefault.strErr;
    EXPECT_NE(std::string::npos, byDefault.strOut.find("; 0 pages written")) << byDefault.strOut;
    EXPECT_NE(std::string::npos, byDefault.strOut.find("\n  230 ")) << byDefault.strOut;
    const ToolResult bounded = RunTool({"analyze", strPath, "--timing", "--pages-in-memory", "50"});
    EXPECT_EQ(0, bounded.nExit) << bounded.strErr;
    EXPECT_EQ(std::string::npos, bounded.strOut.find("; 0 pages written")) << bounded.strOut;
    EXPECT_NE(std::string::npos, bounded.strOut.find(" read back in ")) << bounded.strOut;
}

}  // namespace
