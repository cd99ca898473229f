// The two-dimensional structure of one formula, written as MathML.
//
// The host names a page (SetPage) and a formula box on it; Analyze turns the
// glyphs inside the box into a flat, left-to-right list of formula nodes
// (numbers, identifiers, function names, operators, brackets, big operators
// and integrals), and ExportMathML lays the nodes out in rows with parts
// above and below, superscripts and subscripts (FormulaLayoutTree.cpp) and
// writes the tree as one MathML document (MathMLWriter.cpp).
//
// Ownership: one FormulaRecord holds everything a formula is made of (nodes,
// their infos and zone sets, the glyph copies) and frees it at once when it
// is released; nodes, node lists and layout slots hold plain pointers into
// it. A formula lives from Analyze to the end of the following ExportMathML.
#ifndef KOB_FORMULA_FORMULASTRUCTANALYZER_H
#define KOB_FORMULA_FORMULASTRUCTANALYZER_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QEVTypes.h"
#include "formula/FontGlyphMapper.h"
#include "formula/FormulaParams.h"
#include "model/PhyComponent.h"
#include "store/PhyPage.h"

class TiXmlDocument;

// Node types, with the MathML element each is written as.
enum : int {
    FORMULANODE_FRACTION = 0,    // a fraction bar (mfrac; not formed from glyphs)
    FORMULANODE_RADICAL = 1,     // a radical sign with its bar (not formed from glyphs)
    FORMULANODE_BIGOPERATOR = 2, // sums, products, big unions (mo)
    FORMULANODE_INTEGRAL = 3,    // mo
    FORMULANODE_BRACKET = 4,     // mo
    FORMULANODE_OPERATOR = 5,    // relations, operators, arrows (mo)
    FORMULANODE_NUMBER = 6,      // a run of digits (mn)
    FORMULANODE_FUNCTION = 7,    // sin, log, lim ... (mi)
    FORMULANODE_IDENTIFIER = 8,  // a run of letters and digits, or any other glyph (mi)
};

// Where a node sits. Lengths in page units, y upward.
struct FormulaNodeInfo {
    double m_dCentreX = 0.0;     // (box.left + box.right) / 2
    double m_dLine = 0.0;        // equal to the reference line
    double m_dRefLine = 0.0;     // the line rows are aligned on (see SetReferenceLines)
    QEVRect m_box;
    const FontStyle* m_pFont = nullptr;
    int m_nType = FORMULANODE_FRACTION;
};

// The regions around a node in which the layout looks for its parts; every
// zone starts as the empty rectangle, which is never valid.
struct FormulaNodeZones {
    enum : int {
        COLUMN = 0,        // the node's column between its row neighbours
        ABOVE = 2,
        BELOW = 3,
        SUPERSCRIPT = 4,
        SUBSCRIPT = 5,
        COUNT = 8,         // 1, 6 and 7 are not used
    };
    QEVRect m_zones[COUNT];
};

// One node of a formula. A copy (FormulaRecord::CopyNode) shares the glyphs,
// zones and slots of its original and gets its own info.
struct CQEVFormulaNode {
    std::wstring m_strText;
    // Copies of the page glyphs it was made from. They point into the page's
    // stored records, so they are read only while Analyze runs.
    std::vector<CQEVGlyphComponent*> m_glyphs;
    FormulaNodeInfo* m_pInfo = nullptr;
    FormulaNodeZones* m_pZones = nullptr;
    // The layout tree: each slot is the first node of a sub-row, or null.
    CQEVFormulaNode* m_pAbove = nullptr;
    CQEVFormulaNode* m_pBelow = nullptr;
    CQEVFormulaNode* m_pSuperscript = nullptr;
    CQEVFormulaNode* m_pSubscript = nullptr;
    CQEVFormulaNode* m_pNext = nullptr;          // the next node of the same row
};

// One formula: its box, its node list in left-to-right order, and the arena
// that owns every node, info, zone set and glyph copy made for it. Objects
// keep their addresses until the record is destroyed.
class FormulaRecord {
public:
    explicit FormulaRecord(const QEVRect& box) : m_box(box) {}
    FormulaRecord(const FormulaRecord&) = delete;
    FormulaRecord& operator=(const FormulaRecord&) = delete;

    // A node with an empty text, no glyphs and a new info of zeros.
    CQEVFormulaNode* NewNode();
    // A copy of the node with a copy of its info.
    CQEVFormulaNode* CopyNode(const CQEVFormulaNode& node);
    FormulaNodeZones* NewZones();
    CQEVGlyphComponent* CopyGlyph(const CQEVGlyphComponent& glyph);

    QEVRect m_box;
    std::vector<CQEVFormulaNode*> m_nodes;

private:
    std::deque<CQEVFormulaNode> m_nodeArena;
    std::deque<FormulaNodeInfo> m_infoArena;
    std::deque<FormulaNodeZones> m_zoneArena;
    std::deque<CQEVGlyphComponent> m_glyphArena;
};

// The formula symbols and the node type each becomes.
class CQEVFormulaSymbolTable {
public:
    CQEVFormulaSymbolTable();
    // The node type of a one-glyph symbol (2 to 5); false for a code that is
    // no formula symbol.
    bool FindType(uint16_t nCode, int* pType) const;
    // Big operators, integrals and the logical and/or: centred on the axis of
    // the formula rather than set on its baseline.
    bool IsCentred(uint16_t nCode) const;

private:
    std::map<uint16_t, int> m_types;
    std::vector<uint16_t> m_centred;
};

// Bounds on the work of laying out or writing one formula of n nodes. A
// layout without cycles never nests deeper than n rows and visits each node
// a few times; boxes made to nest without end, or to put every node into two
// zones of the one before it (which doubles the work per level), stop at
// the bounds instead of exhausting the stack or the time, and the parts
// beyond them are left out.
class CQEVFormulaBudget {
public:
    static const size_t kVisitsPerNode = 16;
    explicit CQEVFormulaBudget(size_t nNodes) : m_nMaxDepth(nNodes), m_nVisitsLeft(kVisitsPerNode * nNodes) {}
    // Whether a part nDepth levels down with nVisits nodes may still be
    // laid out or written; takes its visits when it may.
    bool Take(size_t nDepth, size_t nVisits)
    {
        if (nDepth > m_nMaxDepth || nVisits > m_nVisitsLeft)
            return false;
        m_nVisitsLeft -= nVisits;
        return true;
    }

private:
    size_t m_nMaxDepth;
    size_t m_nVisitsLeft;
};

// The analyzer's thresholds, in page units.
struct CQEVFormulaStructParams {
    double m_dScriptMargin = 0.1;    // gap between the superscript and subscript zones, centred on the reference line
    double m_dLineTolerance = 0.5;   // largest reference-line difference of glyphs in one run or row
    double m_dSizeTolerance = 0.0001; // largest font-size difference of the letters of one identifier
    double m_dGapTolerance = 0.1;    // largest gap between the letters of one identifier
};

class CQEVFormulaStructAnalyzer {
public:
    // The glyphs inside the formula box.
    typedef CQEVInBoxContentUnaryStrategy CQEVGlyphContentUnaryStrategy;
    // The same test for paths. A path component's box is empty, which lies
    // inside every box, so every path passes.
    typedef CQEVInBoxContentUnaryStrategy CQEVPathContentUnaryStrategy;

    CQEVFormulaStructAnalyzer() = default;
    CQEVFormulaStructAnalyzer(const CQEVFormulaStructAnalyzer&) = delete;
    CQEVFormulaStructAnalyzer& operator=(const CQEVFormulaStructAnalyzer&) = delete;

    CQEVFontGlyphMapper* GetGlyphMapper() { return &m_glyphMapper; }
    // The page (1-based) of the next formula; 0 until set, which no page has.
    void SetPage(int nPage) { m_nPage = nPage; }

    // Makes the formula inside the box the current one: its glyphs become
    // nodes. Returns 0 (also for a box that holds no glyph), or the code with
    // which the page's glyphs cannot be had, or 4; on failure there is no
    // current formula.
    int Analyze(const QEVRect& box);
    // Lays out the current formula and writes it as MathML to the file,
    // which is created or truncated; a formula without nodes leaves it empty.
    // Releases the formula in any case. 1 without a current formula (nothing
    // written) and when the file cannot be opened or written.
    int ExportMathML(const std::string& strPath);
    // The current formula, or null.
    FormulaRecord* GetFormula() { return m_pFormula.get(); }

    // Appends the straight segments of the page's paths (store/PathSegments.h);
    // a code when the page's paths cannot be had.
    int CollectPaths(int nPage, const QEVRect& box, std::vector<QEVSegment>* pOut);

    // Lays out the current formula (FormulaLayoutTree.cpp) and writes its
    // top row into the document (MathMLWriter.cpp). The formula's node list
    // becomes the top row.
    int BuildMathML(TiXmlDocument* pDoc);

    // Orders: glyphs by left, then the upper first; nodes by left.
    static bool CompareGlyphPosition(const CQEVGlyphComponent* a, const CQEVGlyphComponent* b);
    static bool CompareNodeLeft(const CQEVFormulaNode* a, const CQEVFormulaNode* b);
    // The first glyph's left, the largest top and right and the smallest
    // bottom of the glyphs' boxes; the empty rectangle for none.
    static QEVRect GetGlyphsBox(const std::vector<CQEVGlyphComponent*>& glyphs);

private:
    int CollectGlyphs(int nPage, const QEVRect& box, std::unique_ptr<CQEVPhyComposite>* pRoot);
    int RemapGlyphCodes(CQEVPhyComposite* pRoot);
    int SetReferenceLines(CQEVPhyComposite* pRoot);
    int CollectIdentifierRun(const std::vector<CQEVGlyphComponent*>& g, size_t nStart, std::wstring* pText) const;
    // Builds the node that starts at g[nStart]; returns the number of glyphs
    // it took.
    size_t BuildNode(const std::vector<CQEVGlyphComponent*>& g, size_t nStart);
    size_t MatchFunctionName(const std::vector<CQEVGlyphComponent*>& g, size_t nStart,
                             std::wstring* pName) const;

    // The layout (FormulaLayoutTree.cpp).
    // Keeps in L the row of its first node, links the row and fills each
    // row node's slots with the sub-rows found in its zones, recursively.
    // L is in left-to-right order.
    int BuildLayoutTree(int nDepth, const QEVRect& box, std::vector<CQEVFormulaNode*>& L);
    // Keeps the nodes whose reference line is within the tolerance
    // (inclusive) of the reference.
    static void SelectRow(double dReference, double dTolerance, std::vector<CQEVFormulaNode*>& L);
    void ComputeZones(const QEVRect& box, std::vector<CQEVFormulaNode*>& L);
    void ComputeTypeZones(CQEVFormulaNode* pNode);
    // The nodes of the whole formula with more than 70 % of their box inside
    // the zone, left to right; 2 for an invalid zone.
    int CollectZoneNodes(const QEVRect& zone, std::vector<CQEVFormulaNode*>& out);
    void SetAboveZone(CQEVFormulaNode* pNode);
    void SetBelowZone(CQEVFormulaNode* pNode);
    void SetSuperscriptZone(CQEVFormulaNode* pNode, double dMargin);
    void SetSubscriptZone(CQEVFormulaNode* pNode, double dMargin);

    std::unique_ptr<FormulaRecord> m_pFormula;
    CQEVFormulaBudget m_layoutBudget{0};   // of the layout under way
    int m_nPage = 0;
    CQEVFormulaStructParams m_params;
    CQEVFormulaParams m_formulaParams;     // its function names
    CQEVFormulaSymbolTable m_symbols;
    CQEVFontGlyphMapper m_glyphMapper;
};

#endif
