// Formula detection: the driver, the isolated formulas and the commit.
//
// A page goes through these steps (DetectFormulas):
//
//   1. the page is brought to the state detection needs: its main font,
//      its type-page box, its text lines and its split into Body and Deco;
//   2. the type-page box is cut into region strips (kept for the region
//      query);
//   3. line records (FormulaLineRecords.cpp): the Body's lines inside the
//      type page, a big operator with its limits as one record, top first;
//      records without a math symbol, digit or function name are plain text;
//   4. the 13 features of every candidate record, and the line model: a
//      record it answers 1 for is an isolated formula, unless it is a flat
//      line that starts or ends with CJK text (prose the model mistook);
//   5. the word stage (FormulaWords.cpp) on the remaining candidates, each
//      cut first into the groups of its lines that belong together (a
//      line, or a sign's line with its limits): lines join a record
//      wherever they overlap vertically, and on a page whose two columns
//      are set at different heights whole stretches of both chain into
//      one record, whose chars sorted by left edge would mix the columns;
//   6. the commit, which rewrites the Body in place:
//
//        Body                           Body
//          line "Let"                     line "Let"
//          line "x = a + b"       ->      formula
//          line "for all x=1 ok"            line "x = a + b"
//                                         line (rebuilt)
//                                           chars "for all "
//                                           embedded formula "x=1"
//                                           chars " ok"
//
//      A formula node takes the place of its record's first line; a rebuilt
//      line takes the place of the first line it replaces, and each
//      embedded formula stands where its first char stood, so that the
//      later stages, which read the Body's lines in child order, find them
//      where the text was. Only the lines that hold an embedded formula are
//      rebuilt (lines that share one, a sign and its limits, become one);
//      the record's other lines, a second column's line for one, stay.
//
// The samples operation runs steps 1 to 4 without the model and keeps the
// candidates' boxes and features for the sample query.
#include "formula/FormulaDetector.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include "algo/DisjointSet.h"
#include "analysis/Regex.h"
#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "base/FileUtil.h"
#include "store/PageStore.h"
#include "store/ProxyPage.h"

namespace {

// Runs of CJK text: ideographs, CJK symbols and punctuation, compatibility
// forms, halfwidth punctuation and the general punctuation block.
const std::wstring kCJKRun =
    L"[\u3000-\u303F\u3D00-\u4DBF\u4E00-\u9FFF\uF900-\uFAFF\uFE30-\uFE4F\uFF61-\uFF65\u2000-\u206F]+";
// A line that ends with CJK text, maybe followed by one stop.
const CQEVRegex g_reEndsWithCJK =
    CompilePattern((kCJKRun + L"[\uFF0C\u3002\uFF1B,.;]?$").c_str(), boost::regex_constants::ECMAScript);
// A line that starts with CJK text.
const CQEVRegex g_reStartsWithCJK =
    CompilePattern((L"^" + kCJKRun).c_str(), boost::regex_constants::ECMAScript);

// The index of the line feature that holds the spread of the chars' centres.
const size_t kCentreSpreadFeature = 9;

const char kLineModel[] = "SVMModel/DataSet.model";
const char kLineRanges[] = "SVMModel/DataSet.range";
const char kWordModel[] = "SVMModel/EM_DataSet.model";
const char kWordRanges[] = "SVMModel/EM_DataSet.range";

bool CompareRectCentreX(const QEVRect& a, const QEVRect& b)
{
    return a.left + a.right < b.left + b.right;
}

std::vector<FormulaSampleChar> SampleChars(const std::vector<PageObj>& chars)
{
    std::vector<FormulaSampleChar> keys;
    keys.reserve(chars.size());
    for (const PageObj& c : chars) {
        const CQEVPageChar* pChar = static_cast<const CQEVPageChar*>(c.pContent);
        keys.push_back(FormulaSampleChar{pChar->GetID(), pChar->GetOffset()});
    }
    return keys;
}

}  // namespace

CQEVFormulaDetector::CQEVFormulaDetector()
{
    SetModelFolder(GetModuleDirectory("libkob.so"));
}

void CQEVFormulaDetector::SetModelFolder(const std::string& strFolder)
{
    m_strModelFolder = strFolder;
    m_lineModel.SetPaths(strFolder + kLineModel, strFolder + kLineRanges);
    m_wordModel.SetPaths(strFolder + kWordModel, strFolder + kWordRanges);
}

void CQEVFormulaDetector::SetPage(CQEVProxyPage* pPage, const QEVRect& typePageBox,
                                  const FontStyle* pMainFont)
{
    m_pPage = pPage;
    m_typePageBox = typePageBox;
    m_pMainFontStyle = pMainFont;
}

FormulaPageMetrics CQEVFormulaDetector::GetPageMetrics() const
{
    FormulaPageMetrics metrics;
    metrics.typePageBox = m_typePageBox;
    metrics.pMainFont = m_pMainFontStyle;
    metrics.dModalLineGap = m_dModalLineGap;
    return metrics;
}

double CQEVFormulaDetector::MainFontSize() const
{
    return m_pMainFontStyle ? m_pMainFontStyle->dSize : 0.0;
}

// ---------------------------------------------------------------------------
// The two operations
// ---------------------------------------------------------------------------

int CQEVFormulaDetector::DetectFormulas(int nPage)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_FAIL;
    CQEVProxyPage* pPage = nullptr;
    int nCode = pStore->GetPage(nPage, &pPage);
    if (nCode != QEV_OK)
        return nCode;
    if (pPage->HasStatus(PAGESTATUS_FORMULA))
        return QEV_OK;
    // The records point into the page: it must stay in memory while the
    // type-page analysis loads its sample pages.
    CQEVPagePin pin(pStore, nPage);
    bool bCommitting = false;
    try {
        nCode = BindPage(nPage);
        std::vector<FormulaLineRecord> records;
        if (nCode == QEV_OK)
            nCode = MeasureLines(&records);
        if (nCode == QEV_OK)
            nCode = ClassifyIsolatedLines(&records);
        if (nCode != QEV_OK)
            return nCode;
        SeparateLineGroups(&records);
        SplitLineWords(&records);
        DetectEmbeddedFormulas(&records);
        bCommitting = true;
        nCode = CommitToPage(records);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    if (nCode != QEV_OK) {
        // A tree left half rewritten is dropped, to be built again from
        // the source, rather than kept with lines torn apart.
        if (bCommitting)
            pStore->DiscardWhenUnpinned(nPage);
        return nCode;
    }
    pPage->AddStatus(PAGESTATUS_FORMULA);
    return QEV_OK;
}

template <class Use>
int CQEVFormulaDetector::WithMeasuredLines(int nPage, Use use)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_FAIL;
    CQEVPagePin pin(pStore, nPage);
    try {
        int nCode = BindPage(nPage);
        std::vector<FormulaLineRecord> records;
        if (nCode == QEV_OK)
            nCode = MeasureLines(&records);
        if (nCode == QEV_OK)
            use(records);
        return nCode;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVFormulaDetector::CollectFeatureSamples(int nPage)
{
    return WithMeasuredLines(nPage, [this](std::vector<FormulaLineRecord>& records) {
        ExtractLineSamples(records);
        ExtractEmbeddedWordBoxes(records);
    });
}

int CQEVFormulaDetector::BindPage(int nPage)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    CQEVProxyPage* pPage = nullptr;
    int nCode = pStore->GetPage(nPage, &pPage);
    if (nCode != QEV_OK)
        return nCode;
    m_pPage = pPage;
    if (!m_pMainFont || !m_pTypePage || !m_pDeco)
        return QEV_E_FAIL;
    nCode = m_pMainFont->GetPageMainFont(nPage, &m_pMainFontStyle);
    if (nCode != QEV_OK)
        return nCode;
    if (!pPage->HasStatus(PAGESTATUS_TYPEPAGEBOX)) {
        nCode = m_pTypePage->AnalyzePage(nPage, nullptr);
        if (nCode != QEV_OK)
            return nCode;
    }
    // The box the page has now: the analysis's, or the host's when it set
    // one.
    m_typePageBox = *pPage->GetTypePageBox();
    // A page that cannot be prepared has no lines, which the decorations
    // tell in their turn.
    if (!pPage->HasStatus(PAGESTATUS_TEXTSTRUCTURE))
        pStore->PreparePage(nPage);
    if (!pPage->HasStatus(PAGESTATUS_DECORATION)) {
        nCode = m_pDeco->AnalyzePage(nPage);
        if (nCode != QEV_OK)
            return nCode;
    }
    CollectPageRegions();
    return QEV_OK;
}

int CQEVFormulaDetector::MeasureLines(std::vector<FormulaLineRecord>* pRecords)
{
    int nCode = BuildLineRecords(pRecords);
    if (nCode != QEV_OK)
        return nCode;
    MarkLineRules(pRecords);
    ComputeLineFeatures(pRecords);
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Regions
// ---------------------------------------------------------------------------

void CQEVFormulaDetector::CollectPageRegions()
{
    CutRegionStrips(m_typePageBox, m_pPage->GetRegionRects(), &m_regionBoxes);
}

// A cut goes at each region centre more than a quarter of the width W past
// the last cut. A type page from 100 to 500 with centres at 150, 300 and
// 420: 150 cuts nothing, 300 cuts, 420 cuts and leaves less than W/4 to
// the right edge, so the last strip reaches it:
//
//     100        300            500
//      |  150     |        420   |
//      +----------+--------------+
void CQEVFormulaDetector::CutRegionStrips(const QEVRect& typePageBox, std::vector<QEVRect> regions,
                                          std::vector<QEVRect>* pStrips)
{
    std::vector<QEVRect>& strips = *pStrips;
    strips.clear();
    const QEVRect& P = typePageBox;
    const double dQuarter = 0.25 * std::fabs(P.right - P.left);
    std::stable_sort(regions.begin(), regions.end(), CompareRectCentreX);
    double dCut = P.left;
    for (const QEVRect& r : regions) {
        const double cx = (r.left + r.right) / 2;
        if (std::fabs(cx - dCut) > dQuarter) {
            strips.push_back(QEVRect(dCut, P.top, cx, P.bottom));
            dCut = cx;
        }
    }
    if (std::fabs(P.right - dCut) <= dQuarter && !strips.empty())
        strips.back().right = P.right;
    else
        strips.push_back(QEVRect(dCut, P.top, P.right, P.bottom));
}

// ---------------------------------------------------------------------------
// Isolated formulas
// ---------------------------------------------------------------------------

void CQEVFormulaDetector::ComputeLineFeatures(std::vector<FormulaLineRecord>* pRecords) const
{
    const CQEVFeaturesCalculator calculator(GetPageMetrics());
    for (FormulaLineRecord& r : *pRecords) {
        if (r.nState != FORMULALINE_CANDIDATE)
            continue;
        std::unique_ptr<CQEVLineFeatures> pFeatures(new CQEVLineFeatures);
        pFeatures->Calculate(calculator, r);
        r.pFeatures = std::move(pFeatures);
    }
}

int CQEVFormulaDetector::ClassifyIsolatedLines(std::vector<FormulaLineRecord>* pRecords)
{
    if (m_strModelFolder.empty())
        return QEV_E_FAIL;
    CQEVSvmBinaryClassifier* pClassifier = m_lineModel.Get();
    for (FormulaLineRecord& r : *pRecords) {
        if (r.nState != FORMULALINE_CANDIDATE)
            continue;
        if (r.pFeatures && pClassifier->Classify(r.pFeatures.get()) == 1)
            r.nState = FORMULALINE_ISOLATED;
        std::stable_sort(r.chars.begin(), r.chars.end(), CompareGlyphLeft);
        if (r.nState != FORMULALINE_ISOLATED)
            continue;
        std::wstring strText;
        strText.reserve(r.chars.size());
        for (const PageObj& c : r.chars)
            strText.push_back(static_cast<wchar_t>(FirstCode(c.pContent)));
        if (IsCJKProse(strText, r.pFeatures->GetVector()[kCentreSpreadFeature]))
            r.nState = FORMULALINE_CANDIDATE;
    }
    return QEV_OK;
}

bool CQEVFormulaDetector::IsCJKProse(const std::wstring& strText, double dCentreSpread)
{
    return dCentreSpread < 0.5 && (Search(strText, g_reEndsWithCJK) || Search(strText, g_reStartsWithCJK));
}

// ---------------------------------------------------------------------------
// Committing
// ---------------------------------------------------------------------------

int CQEVFormulaDetector::CommitToPage(const std::vector<FormulaLineRecord>& records)
{
    const CQEVProxyPage& page = *m_pPage;
    const int nBody = page.FindFirst(CONTENT_BODY);
    if (!nBody)
        return QEV_OK;  // no Body, no records

    int nCode = QEV_OK;
    for (const FormulaLineRecord& r : records) {
        if (r.nState != FORMULALINE_ISOLATED)
            continue;
        int nFormula = 0;
        nCode = page.CreateNode(&nFormula, CONTENT_FORMULA);
        if (nCode == QEV_OK)
            nCode = page.InsertAfter(r.textLines.front().nHandle, nFormula, nFormula);
        for (size_t i = 0; i < r.textLines.size() && nCode == QEV_OK; ++i) {
            nCode = page.Unlink(r.textLines[i].nHandle);
            if (nCode == QEV_OK)
                nCode = page.AddChild(nFormula, r.textLines[i].nHandle);
        }
        if (nCode == QEV_OK)
            nCode = page.RefreshNode(nFormula);
        if (nCode != QEV_OK)
            return nCode;
    }
    for (const FormulaLineRecord& r : records) {
        if (r.nState != FORMULALINE_CANDIDATE)
            continue;
        nCode = RebuildEmbeddedLines(r);
        if (nCode != QEV_OK)
            return nCode;
    }
    return page.RefreshNode(nBody);
}

int CQEVFormulaDetector::RebuildEmbeddedLines(const FormulaLineRecord& record)
{
    // The embedded formulas of the record, and the formula of each of
    // their chars.
    std::map<int, size_t> formulaOfChar;
    size_t nFormulas = 0;
    for (const FormulaWordRecord& w : record.words) {
        if (w.nMark != FORMULAWORD_MERGED)
            continue;
        for (const PageObj& c : w.chars)
            formulaOfChar[c.nHandle] = nFormulas;
        ++nFormulas;
    }
    if (nFormulas == 0)
        return QEV_OK;

    // Each line's children; the lines a formula touches join one group, and
    // only lines that a formula touches are rebuilt.
    const CQEVProxyPage& page = *m_pPage;
    const size_t nLines = record.textLines.size();
    std::vector<std::vector<int> > children(nLines);
    std::vector<bool> touched(nLines, false);
    std::vector<int> firstLineOf(nFormulas, -1);
    CDisjointSet groups;
    groups.Resize(static_cast<unsigned>(nLines));
    for (size_t k = 0; k < nLines; ++k) {
        for (int h = page.GetFirstChild(record.textLines[k].nHandle); h; h = page.GetNextSibling(h)) {
            children[k].push_back(h);
            auto it = formulaOfChar.find(h);
            if (it == formulaOfChar.end())
                continue;
            touched[k] = true;
            int& nFirst = firstLineOf[it->second];
            if (nFirst < 0)
                nFirst = static_cast<int>(k);
            else
                groups.Union(nFirst, static_cast<int>(k));
        }
    }

    // Each group from its first line on: one new line in that line's place,
    // holding the group's children in line order, with each formula where
    // its first char stood.
    std::vector<bool> groupDone(nLines, false);
    for (size_t k = 0; k < nLines; ++k) {
        const int nGroup = groups.Find(static_cast<int>(k));
        if (!touched[k] || groupDone[static_cast<size_t>(nGroup)])
            continue;
        groupDone[static_cast<size_t>(nGroup)] = true;
        int nLine = 0;
        int nCode = page.CreateNode(&nLine, CONTENT_TEXTLINE);
        if (nCode == QEV_OK)
            nCode = page.InsertAfter(record.textLines[k].nHandle, nLine, nLine);
        std::vector<int> formulaNodes(nFormulas, 0);
        for (size_t j = k; j < nLines && nCode == QEV_OK; ++j) {
            if (!touched[j] || groups.Find(static_cast<int>(j)) != nGroup)
                continue;
            nCode = page.Unlink(record.textLines[j].nHandle);
            for (size_t c = 0; c < children[j].size() && nCode == QEV_OK; ++c) {
                const int h = children[j][c];
                int nParent = nLine;
                auto it = formulaOfChar.find(h);
                if (it != formulaOfChar.end()) {
                    int& nFormula = formulaNodes[it->second];
                    if (!nFormula) {
                        nCode = page.CreateNode(&nFormula, CONTENT_FORMULAEM);
                        if (nCode == QEV_OK)
                            nCode = page.AddChild(nLine, nFormula);
                    }
                    nParent = nFormula;
                }
                if (nCode == QEV_OK)
                    nCode = page.Unlink(h);
                if (nCode == QEV_OK)
                    nCode = page.AddChild(nParent, h);
            }
        }
        if (nCode == QEV_OK)
            nCode = page.RefreshNode(nLine);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

void CQEVFormulaDetector::ExtractLineSamples(const std::vector<FormulaLineRecord>& records)
{
    m_lineBoxes.clear();
    m_lineFeatures.clear();
    for (const FormulaLineRecord& r : records) {
        if (r.nState != FORMULALINE_CANDIDATE)
            continue;
        m_lineBoxes.push_back(r.box);
        m_lineFeatures.push_back(r.pFeatures ? r.pFeatures->GetVector() : std::vector<double>());
    }
}

void CQEVFormulaDetector::ExtractEmbeddedWordBoxes(const std::vector<FormulaLineRecord>& records)
{
    m_embeddedBoxes.clear();
    for (const FormulaLineRecord& r : records) {
        if (r.nState != FORMULALINE_CANDIDATE)
            continue;
        for (const FormulaWordRecord& w : r.words) {
            if (w.nMark == FORMULAWORD_MERGED)
                m_embeddedBoxes.push_back(w.box);
        }
    }
}

int CQEVFormulaDetector::CollectTrainingSamples(int nPage, std::vector<FormulaLineSample>* pLines,
                                                std::vector<FormulaWordSample>* pWords)
{
    pLines->clear();
    pWords->clear();
    const int nCode = WithMeasuredLines(nPage, [&](std::vector<FormulaLineRecord>& records) {
        for (FormulaLineRecord& r : records) {
            if (r.nState != FORMULALINE_CANDIDATE)
                continue;
            const size_t nLine = pLines->size();
            pLines->push_back(FormulaLineSample{r.box, r.pFeatures->GetVector(), SampleChars(r.chars)});
            std::vector<FormulaLineRecord> groups;
            groups.push_back(std::move(r));
            SeparateLineGroups(&groups);
            SplitLineWords(&groups);
            for (const FormulaLineRecord& g : groups) {
                for (const FormulaWordRecord& w : g.words) {
                    if (w.chars.size() >= 2)
                        pWords->push_back(FormulaWordSample{nLine, w.box, w.pFeatures->GetVector(),
                                                            SampleChars(w.chars), IsFormulaWordByRule(w)});
                }
            }
        }
    });
    if (nCode != QEV_OK) {
        pLines->clear();
        pWords->clear();
    }
    return nCode;
}
