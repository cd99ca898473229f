// A small host: a built-in synthetic document (two pages of text, an image
// and a ruled line) opened through the public interface, analysed page by
// page. It shows what a host has to implement and in which order it calls
// the core.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kob.h"

namespace {

// Page text, top to bottom; each character is a 6 x 9.6 glyph on a 12-unit
// line pitch.
const char* const kPageText[][4] = {
    {"Page layout analysis", "finds lines, regions", "and reading order.", ""},
    {"A second page with", "two short lines.", "", ""},
};
const int kPages = 2;

class CSyntheticSource : public IQEVDocumentSource {
public:
    int GetPageCount() override { return kPages; }

    bool GetPageBox(int nPage, QEVRect* pBox) override
    {
        if (nPage < 1 || nPage > kPages)
            return false;
        *pBox = QEVRect(0, 792, 612, 0);
        return true;
    }

    int GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                       QEVImageList** ppImages, QEVPathList** ppPaths) override
    {
        *ppFonts = nullptr;
        *ppTexts = nullptr;
        *ppImages = nullptr;
        *ppPaths = nullptr;
        if (nPage < 1 || nPage > kPages)
            return 1;

        m_font = FontInfo{1, L"Times-Roman", nullptr, 0, 0};
        m_fontNode = QEVFontList{&m_font, nullptr};
        *ppFonts = &m_fontNode;

        int nSeq = 0;
        for (int nLine = 0; nLine < 4; ++nLine) {
            const char* szLine = kPageText[nPage - 1][nLine];
            double dBase = 700.0 - 12.0 * nLine;
            for (int i = 0; szLine[i]; ++i) {
                if (szLine[i] == ' ')
                    continue;
                PhyText t = PhyText();
                t.ObjIndex = nLine;
                t.Offset = i;
                t.Seq = nSeq++;
                t.wcUnicode = static_cast<uint16_t>(szLine[i]);
                t.XPos = 72.0 + 6.0 * i;
                t.YPos = dBase;
                t.BaseLine = dBase;
                t.BBox = QEVRect(t.XPos, dBase + 7.2, t.XPos + 6.0, dBase - 2.4);
                t.FontID = 1;
                t.FontSize = 10.0;
                t.FontSize2 = 10.0;
                m_texts.push_back(t);
            }
        }
        for (PhyText& t : m_texts)
            m_textNodes.push_back(QEVTextList{&t, nullptr});
        for (size_t i = 0; i + 1 < m_textNodes.size(); ++i)
            m_textNodes[i].pNext = &m_textNodes[i + 1];
        *ppTexts = m_textNodes.empty() ? nullptr : &m_textNodes.front();

        m_image = PhyImage{100, QEVRect(72, 600, 272, 450), QEVRect()};
        m_imageNode = QEVImageList{&m_image, nullptr};
        *ppImages = &m_imageNode;

        // A ruled line: a move to its start, then a line to its end, stroked.
        m_ops[1] = PathOP{540, 440, 0, 0, 0, 0, 0, PATHOP_LINE, nullptr};
        m_ops[0] = PathOP{72, 440, 0, 0, 0, 0, 0, PATHOP_MOVE, &m_ops[1]};
        m_path = PhyPath{200, 0, m_ops, QEVRect(72, 440.5, 540, 439.5), QEVRect(), PATHEND_STROKE,
                         1.0, 0, 0xFF000000u, 0.0, 1.0};
        m_pathNode = QEVPathList{&m_path, nullptr};
        *ppPaths = &m_pathNode;
        return 0;
    }

    void ReleasePageObjects() override
    {
        m_texts.clear();
        m_textNodes.clear();
    }

private:
    FontInfo m_font{};
    QEVFontList m_fontNode{};
    std::deque<PhyText> m_texts;
    std::deque<QEVTextList> m_textNodes;
    PhyImage m_image{};
    QEVImageList m_imageNode{};
    PathOP m_ops[2]{};
    PhyPath m_path{};
    QEVPathList m_pathNode{};
};

}  // namespace

int main()
{
    CSyntheticSource source;
    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    if (!pCore || !pStrategy) {
        std::fprintf(stderr, "kob_example: cannot create the core\n");
        return 1;
    }

    int nCode = pCore->Open(&source);
    if (nCode == QEV_OK)
        nCode = pCore->Initialize(pStrategy);
    DeleteStrategy(&pStrategy);
    if (nCode != QEV_OK) {
        std::fprintf(stderr, "kob_example: cannot open the document (code %d)\n", nCode);
        DeleteQevCore(&pCore);
        return 1;
    }

    // Every page analysed, and its text lines counted: GetObjectBoxes of
    // kind 3 (text lines) hands out an array that FreeRecords releases.
    std::printf("pages: %d\n", source.GetPageCount());
    int nExit = 0;
    for (int nPage = 1; nPage <= source.GetPageCount(); ++nPage) {
        nCode = pCore->AnalyzePage(nPage, nullptr);
        int nLines = 0;
        QEVRect* pLines = nullptr;
        if (nCode == QEV_OK)
            nCode = pCore->GetObjectBoxes(nPage, 3, &nLines, &pLines);
        pCore->FreeRecords(reinterpret_cast<void**>(&pLines));
        std::printf("page %d: code %d, %d text lines\n", nPage, nCode, nLines);
        if (nCode != QEV_OK || nLines == 0)
            nExit = 1;
    }
    pCore->Close();
    DeleteQevCore(&pCore);
    return nExit;
}
