/*
 * Assembles small PDF files in memory as strings and moves them to and from disk for the host
 * tests. CPdfBuilder collects object bodies in order and Build turns them into a file with
 * byte-exact offsets. The fixture functions write their object references as literal or computed
 * numbers, so the order of their Add calls is part of the format. CTempFolder provides the
 * directory such files are written to and removes it when it goes out of scope.
 */
#include "PdfFixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

int CPdfBuilder::Add(const std::string& strBody)
{
    m_objects.push_back(strBody);
    // The size after the push is the 1-based object number, the same i + 1 that Build writes: the
    // first body becomes object 1.
    return static_cast<int>(m_objects.size());
}

int CPdfBuilder::AddStream(const std::string& strDict, const std::string& strData)
{
    // The length counts only the data bytes, not the newline added before endstream.
    return Add("<< " + strDict + " /Length " + std::to_string(strData.size()) + " >>\nstream\n" + strData +
               "\nendstream");
}

std::string CPdfBuilder::Build(int nRoot, const std::string& strTrailerExtra) const
{
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte where "N 0 obj" begins. The
        // header is 15 bytes long, which puts object 1 at offset 15.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
    }
    const size_t nXref = out.size();
    // One entry more than there are objects, because entry 0 is the head of the free list.
    out += "xref\n0 " + std::to_string(m_objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t nOffset : offsets) {
        char sz[32];
        // A cross-reference entry must be exactly 20 bytes, hence the zero padding and the space
        // before the newline: offset 15 gives "0000000015 00000 n ".
        std::snprintf(sz, sizeof sz, "%010zu 00000 n \n", nOffset);
        out += sz;
    }
    out += "trailer\n<< /Size " + std::to_string(m_objects.size() + 1) + " /Root " + std::to_string(nRoot) +
           " 0 R " + strTrailerExtra + " >>\nstartxref\n" + std::to_string(nXref) + "\n%%EOF\n";
    return out;
}

std::string OnePagePdf(const std::string& strContent, const std::string& strResources,
                       const std::string& strPageExtra, const std::string& strTrailerExtra)
{
    CPdfBuilder pdf;
    const int nCatalog = pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // The bodies refer to each other by fixed numbers: catalog 1, page tree 2, page 3, content 4,
    // ToUnicode map 5. Adding an object in between breaks these references.
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const std::string strBox =
        strPageExtra.find("/MediaBox") == std::string::npos ? "/MediaBox [0 0 612 792] " : "";
    pdf.Add("<< /Type /Page /Parent 2 0 R " + strBox + strPageExtra + " /Resources " + strResources +
            " /Contents 4 0 R >>");
    pdf.AddStream("", strContent);
    // Object 5: the ToUnicode map of the font in FontResources.
    pdf.AddStream("",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                  "/CMapName /Test def /CMapType 2 def 1 begincodespacerange <00> <FF> endcodespacerange "
                  "5 beginbfchar <01> <006600660069> <41> <0041> <42> <0042> <C1> <D835DC00> "
                  "<C2> <D840DC00> endbfchar endcmap "
                  "CMapName currentdict /CMap defineresource pop end end");
    return pdf.Build(nCatalog, strTrailerExtra);
}

std::string PagesPdf(const std::vector<FixturePage>& pages)
{
    CPdfBuilder pdf;
    const int nCatalog = pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // Each page's content, then the page: objects 3 and 4, 5 and 6, ...
    std::string strKids;
    // The page tree precedes the pages it lists, so their numbers are computed ahead: page k = 0
    // is object 4, k = 1 is object 6.
    for (size_t k = 0; k < pages.size(); ++k)
        strKids += std::to_string(4 + 2 * k) + " 0 R ";
    pdf.Add("<< /Type /Pages /Kids [" + strKids + "] /Count " + std::to_string(pages.size()) + " >>");
    for (const FixturePage& page : pages) {
        const int nContent = pdf.AddStream("", page.strContent);
        pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + page.strResources +
                " /Contents " + std::to_string(nContent) + " 0 R >>");
    }
    return pdf.Build(nCatalog);
}

// The reference to object 5 finds the ToUnicode map only in the layout of OnePagePdf; in PagesPdf
// that number goes to the second page's content.
std::string FontResources(const std::string& strMore)
{
    std::string strWidths;
    // One width for each code from FirstChar 0 to LastChar 255.
    for (int i = 0; i < 256; ++i)
        strWidths += "500 ";
    return "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica /FirstChar 0 "
           "/LastChar 255 /Widths [" +
           strWidths +
           "] /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [90 /integraldisplay] >> "
           "/FontDescriptor << /Type /FontDescriptor /FontName /ABCDEF+Helvetica /Flags 32 "
           "/FontBBox [0 -250 1000 750] /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 >> "
           "/ToUnicode 5 0 R >> >> " +
           strMore + " >>";
}

std::string CjkFontResources(const std::string& strEncoding, const std::string& strOrdering)
{
    return "<< /Font << /F2 << /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /" + strEncoding +
           " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (" +
           strOrdering +
           ") /Supplement 4 >> /DW 1000 "
           "/FontDescriptor << /Type /FontDescriptor /FontName /STSong-Light /Flags 4 "
           "/FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> "
           ">>] >> >> >>";
}

CTempFolder::CTempFolder()
{
    const char* szBase = std::getenv("TMPDIR");
    std::string strTemplate = std::string(szBase && *szBase ? szBase : "/tmp") + "/kob-host-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    // If it fails, the path stays empty and the destructor does nothing.
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
        m_strPath = buf.data();
}

CTempFolder::~CTempFolder()
{
    if (m_strPath.empty())
        return;
    if (DIR* pDir = opendir(m_strPath.c_str())) {
        while (dirent* pEntry = readdir(pDir)) {
            const std::string strName = pEntry->d_name;
            // Entries go first because rmdir removes only an empty directory.
            if (strName != "." && strName != "..")
                unlink((m_strPath + "/" + strName).c_str());
        }
        closedir(pDir);
    }
    rmdir(m_strPath.c_str());
}

bool WriteFileBytes(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream out(strPath, std::ios::binary);
    out << strBytes;
    // A failed open leaves the stream in a failed state, so this returns false.
    return static_cast<bool>(out);
}

std::string ReadFileBytes(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened yields an empty string, just as an empty file does.
    ss << in.rdbuf();
    return ss.str();
}
