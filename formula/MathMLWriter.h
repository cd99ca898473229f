// Writing a laid-out formula (FormulaLayoutTree.cpp) as a MathML document.
#ifndef KOB_FORMULA_MATHMLWRITER_H
#define KOB_FORMULA_MATHMLWRITER_H

#include <cstddef>
#include <string>
#include <vector>

class TiXmlDocument;
struct CQEVFormulaNode;

// Appends to the document the "math" element of the row that starts at the
// list's first node; nothing for an empty list. The work is bounded as the
// layout's (CQEVFormulaBudget of the formula's node count): slots that lead
// back to a node being written, or that share parts at every level, end
// there, and the nodes beyond the bounds are written as plain leaves.
void WriteMathMLRoot(TiXmlDocument* pDoc, const std::vector<CQEVFormulaNode*>& nodes, size_t nFormulaNodes);

// None of the node's slots (above, below, superscript, subscript, next) is
// set.
bool IsLayoutLeaf(const CQEVFormulaNode* pNode);

// The document's text as the file holds it: TinyXML's printer format
// (4-space indents, a line break after each element), no declaration, and
// character references such as "&#x2211;" in node texts passed through.
std::string PrintMathML(const TiXmlDocument& doc);

#endif
