// Components of the physical view: leaves over stored records, composites
// with grouping, flattening, text and dominant font.
#include "model/PhyComponent.h"

#include <stdexcept>
#include <utility>

#include "base/Assert.h"
#include "algo/Geometry.h"
#include "model/FontTable.h"

// ---------------------------------------------------------------------------
// Code limits
// ---------------------------------------------------------------------------

bool CQEVNoCodeLimit::Accept(const CQEVGlyphComponent*) const
{
    return true;
}

bool CQEVLatinCodeLimit::Accept(const CQEVGlyphComponent* pGlyph) const
{
    const wchar_t szCode[2] = {static_cast<wchar_t>(pGlyph->GetCode()), 0};
    return IsLatinChar(szCode);
}

bool CQEVNonLatinCodeLimit::Accept(const CQEVGlyphComponent* pGlyph) const
{
    const wchar_t szCode[2] = {static_cast<wchar_t>(pGlyph->GetCode()), 0};
    return IsNonLatinChar(szCode);
}

// ---------------------------------------------------------------------------
// Leaves
// ---------------------------------------------------------------------------

void CQEVPhyComponent::Detach()
{
    if (!m_pParent)
        return;
    CQEVPhyComposite* pComposite = m_pParent->GetComposite();
    if (!pComposite)
        throw std::invalid_argument("Component can't be found!");
    pComposite->RemoveChild(this);
    m_pParent = nullptr;
}

IQEVIterator* CQEVPhyLeaf::CreateIterator()
{
    return new CQEVNullIterator;
}

IQEVIterator* CQEVPhyLeaf::CreateRevIterator()
{
    return new CQEVNullIterator;
}

CQEVGlyphComponent::CQEVGlyphComponent(const CQEVStoredText* pRecord)
    : m_wWord(0),
      m_dMetric(0.0),
      m_nCode(static_cast<uint16_t>(pRecord->wcUnicode)),
      m_strText(1, static_cast<wchar_t>(m_nCode)),
      m_pRecord(pRecord)
{
}

void CQEVGlyphComponent::SetCode(uint16_t nCode)
{
    m_nCode = nCode;
    m_strText.assign(1, static_cast<wchar_t>(nCode));
}

double CQEVPathComponent::GetOperand(int nIndex) const
{
    switch (nIndex) {
    case 0: return m_pRecord->Operand0;
    case 1: return m_pRecord->Operand1;
    case 2: return m_pRecord->Operand2;
    case 3: return m_pRecord->Operand3;
    case 4: return m_pRecord->Operand4;
    case 5: return m_pRecord->Operand5;
    case 6: return m_pRecord->Operand6;
    default: return 0.0;
    }
}

// ---------------------------------------------------------------------------
// Composite
// ---------------------------------------------------------------------------

CQEVPhyComposite::~CQEVPhyComposite()
{
    for (IQEVPhyComponent* pChild : m_children)
        delete pChild;
}

IQEVIterator* CQEVPhyComposite::CreateIterator()
{
    return new CQEVVectorIterator(&m_children);
}

IQEVIterator* CQEVPhyComposite::CreateRevIterator()
{
    return new CQEVVectorRevIterator(&m_children);
}

void CQEVPhyComposite::Add(IQEVPhyComponent* pChild)
{
    QEV_ASSERT(pChild != nullptr);
    Link(pChild);
}

// The append comes first: when it cannot allocate, nothing has changed.
void CQEVPhyComposite::Link(IQEVPhyComponent* pChild)
{
    m_children.push_back(pChild);
    pChild->SetParent(this);
    RectUnion(&m_box, pChild->GetData(), &m_box);
}

void CQEVPhyComposite::RemoveChild(IQEVPhyComponent* pChild)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (*it == pChild) {
            m_children.erase(it);
            return;
        }
    }
    throw std::invalid_argument("Component can't be found!");
}

// Flatten: every leaf below this composite (in leaf-iterator order) becomes
// a direct child, and the composites that held children in between are
// deleted. An empty composite is one of the leaves and is kept.
//
//     this [a, k [b, m [c], e []], d]   ->   this [a, b, c, e, d]
//                                             (k and m deleted)
//
// Everything that allocates happens before the tree is touched, so an
// allocation failure leaves it as it was.
void CQEVPhyComposite::Flatten()
{
    std::vector<IQEVPhyComponent*> leaves;
    {
        CQEVLeafIterator it(this);
        for (; !it.IsDone(); it.Next())
            leaves.push_back(it.CurrentItem());
    }
    std::vector<CQEVPhyComposite*> inner;     // composites with children below this one
    for (size_t i = 0; i < m_children.size(); ++i) {
        CQEVPhyComposite* pComposite = m_children[i]->GetComposite();
        if (pComposite && pComposite->GetChildCount() > 0)
            inner.push_back(pComposite);
    }
    for (size_t i = 0; i < inner.size(); ++i) {
        for (IQEVPhyComponent* pChild : inner[i]->m_children) {
            CQEVPhyComposite* pComposite = pChild->GetComposite();
            if (pComposite && pComposite->GetChildCount() > 0)
                inner.push_back(pComposite);
        }
    }
    m_children.reserve(leaves.size());

    // From here on nothing allocates. Once every inner composite has given
    // up its children, deleting it deletes nothing else.
    for (CQEVPhyComposite* pComposite : inner)
        pComposite->m_children.clear();
    for (CQEVPhyComposite* pComposite : inner)
        delete pComposite;
    m_children.clear();
    for (IQEVPhyComponent* pLeaf : leaves)
        Link(pLeaf);
}

// GroupByRelation: connected sets of a relation, as the relation is asked.
//
// The children are taken in order. A group starts with the first child not
// yet grouped; each remaining child c (in order) joins it when Join (c, m)
// holds for some member m, members tried from the newest to the oldest.
// Passes repeat while one of them added a member, so a chain a-b, b-c ends
// in one group even when c comes before b:
//
//     children a c b      Join true for (b, a) and (c, b) only
//     group 1, pass 1:    c: Join (c, a) false;   b: Join (b, a) true -> [a b]
//     group 1, pass 2:    c: Join (c, b) true -> [a b c]
//
// The groups, in the order of their first members, become the children; each
// holds its members in the order they joined. The relation is always asked
// (candidate, member), so it need not be symmetric.
//
// The groups are first worked out as lists and built afterwards, so a
// relation or an allocation that throws leaves the composite as it was.
void CQEVPhyComposite::GroupByRelation(IQEVContentBinaryStrategy* pStrategy)
{
    QEV_ASSERT(pStrategy != nullptr);
    std::vector<std::vector<IQEVPhyComponent*> > groups;
    std::vector<IQEVPhyComponent*> pool(m_children);     // not grouped yet, in order
    std::vector<IQEVPhyComponent*> rest;
    rest.reserve(pool.size());
    while (!pool.empty()) {
        std::vector<IQEVPhyComponent*> members(1, pool.front());
        pool.erase(pool.begin());
        bool bAdded = true;
        while (bAdded && !pool.empty()) {
            bAdded = false;
            rest.clear();
            for (IQEVPhyComponent* pCandidate : pool) {
                bool bJoined = false;
                for (size_t m = members.size(); m-- > 0 && !bJoined;)
                    bJoined = pStrategy->Join(pCandidate, members[m]);
                if (bJoined) {
                    members.push_back(pCandidate);
                    bAdded = true;
                } else {
                    rest.push_back(pCandidate);
                }
            }
            pool.swap(rest);
        }
        groups.push_back(std::move(members));
    }

    std::vector<std::unique_ptr<CQEVPhyComposite> > made;
    made.reserve(groups.size());
    for (const auto& members : groups) {
        made.emplace_back(new CQEVPhyComposite);
        made.back()->m_children.reserve(members.size());
    }
    // From here on nothing allocates: m_children has room for at least as
    // many groups as it had children.
    m_children.clear();
    for (size_t i = 0; i < groups.size(); ++i) {
        for (IQEVPhyComponent* pMember : groups[i])
            made[i]->Link(pMember);
        Link(made[i].release());
    }
}

std::wstring CQEVPhyComposite::GetText()
{
    std::wstring strText;
    for (CQEVLeafIterator it(this); !it.IsDone(); it.Next()) {
        IQEVPhyComponent* pLeaf = it.CurrentItem();
        if (pLeaf->GetKind() == PHYKIND_GLYPH)
            strText.push_back(static_cast<wchar_t>(static_cast<CQEVGlyphComponent*>(pLeaf)->GetCode()));
    }
    return strText;
}

// The most frequent style of the accepted glyphs (CQEVStyleTally: ties go
// to the smaller style id).
const FontStyle* CQEVPhyComposite::GetDominantFont(const IQEVCodeLimit& limit)
{
    CQEVStyleTally tally;
    for (CQEVLeafIterator it(this); !it.IsDone(); it.Next()) {
        IQEVPhyComponent* pLeaf = it.CurrentItem();
        if (pLeaf->GetKind() != PHYKIND_GLYPH)
            continue;
        const CQEVGlyphComponent* pGlyph = static_cast<const CQEVGlyphComponent*>(pLeaf);
        if (limit.Accept(pGlyph))
            tally.Add(pGlyph->GetFont());
    }
    return tally.GetMostFrequent();
}

const FontStyle* CQEVPhyComposite::GetMainFont()
{
    return GetDominantFont(CQEVNoCodeLimit());
}

const FontStyle* CQEVPhyComposite::GetMainLatinFont()
{
    return GetDominantFont(CQEVLatinCodeLimit());
}

const FontStyle* CQEVPhyComposite::GetMainNonLatinFont()
{
    return GetDominantFont(CQEVNonLatinCodeLimit());
}
