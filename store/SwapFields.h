// The attributes of a page swap file, each described once.
//
// Every element that carries values has one table: a row per attribute, in
// the order in which the attributes stand in the start tag. A row names the
// attribute and says where its value comes from and where it goes back to
// (a getter and a setter of the object, or a data member); the value's type
// picks its encoding (store/SwapValues.h). The writer and the loader walk
// the same rows, so an attribute cannot be written in one order or encoding
// and read in another, and a new field is one new row.
//
// The tables (store/SwapFields.cpp):
//   "Page"                  the page model's status, type, direction, node
//                           table size and boxes;
//   content elements        "Handle", "Visible", "Dirty" for the node, then
//                           the content type's own table (one per type);
//   "PathOP"                one operation of a "Path" element;
//   "PhyText", "PhyImage",  the stored records.
//   "PhyPath"
// The containers, "Drect" (one "BBox") and "RawCharPool" ("Size", "Units")
// are the writer's and the loader's own.
#ifndef KOB_STORE_SWAPFIELDS_H
#define KOB_STORE_SWAPFIELDS_H

#include <cstddef>
#include <cstdint>

#include "store/SwapValues.h"

class CQEVPageModel;
class IQEVPageContent;
struct CQEVStoredImage;
struct CQEVStoredPath;
struct CQEVStoredText;

// One attribute of an element that describes an Object. Write puts the
// object's value (0, or 1031 for a value the file cannot hold); Read takes
// the value and gives it to the object (0, or the loader's code).
template <class Object>
struct CSwapField {
    const wchar_t* szName;
    int (*pfnWrite)(CSwapOut* pOut, const wchar_t* szName, const Object& object);
    int (*pfnRead)(CSwapIn* pIn, const wchar_t* szName, Object* pObject);
};

// The attributes of one element, in file order.
template <class Object>
class CSwapFields {
public:
    template <size_t N>
    constexpr CSwapFields(const CSwapField<Object> (&rows)[N]) : m_pRows(rows), m_nRows(N)
    {
    }

    int Write(CSwapOut* pOut, const Object& object) const
    {
        for (size_t i = 0; i < m_nRows; ++i) {
            int nCode = m_pRows[i].pfnWrite(pOut, m_pRows[i].szName, object);
            if (nCode != QEV_OK)
                return nCode;
        }
        return QEV_OK;
    }
    // Reads the attributes in order, from the current start tag's first one
    // (the element's remaining attributes are the caller's).
    int Read(CSwapIn* pIn, Object* pObject) const
    {
        for (size_t i = 0; i < m_nRows; ++i) {
            int nCode = m_pRows[i].pfnRead(pIn, m_pRows[i].szName, pObject);
            if (nCode != QEV_OK)
                return nCode;
        }
        return QEV_OK;
    }

private:
    const CSwapField<Object>* m_pRows;
    size_t m_nRows;
};

// The node that holds a content object, as its element starts.
struct CSwapNodeHeader {
    uint32_t nHandle = 0;
    bool bVisible = true;
    bool bDirty = false;   // its child list changed since the last refresh
};

// The child elements that belong to a content's own value (a path's
// operations), announced by a count as the element's last attribute.
struct CSwapChildList;

// The element of a content type: its name, the type's attributes after the
// node header, its own child elements, and a check of the object once all
// of them are read.
struct CSwapElement {
    uint32_t nType;
    const wchar_t* szName;
    CSwapFields<IQEVPageContent> fields;
    const CSwapChildList* pChildren;                      // null for none
    int (*pfnCheck)(const IQEVPageContent& content);      // null for none

    // The content's attributes (after the node header) and own children.
    int Write(CSwapOut* pOut, const IQEVPageContent& content) const;
    // The same into a new object of the element's type; the start tag must
    // have no attribute left after them.
    int Read(CSwapIn* pIn, IQEVPageContent* pContent) const;
};

// Null for a type or a name that is no content element's.
const CSwapElement* FindSwapElement(uint32_t nType);
const CSwapElement* FindSwapElementNamed(const wchar_t* szName);

extern const CSwapFields<CQEVPageModel> g_swapPageFields;
extern const CSwapFields<CSwapNodeHeader> g_swapNodeFields;
extern const CSwapFields<CQEVStoredText> g_swapStoredTextFields;
extern const CSwapFields<CQEVStoredImage> g_swapStoredImageFields;
extern const CSwapFields<CQEVStoredPath> g_swapStoredPathFields;

#endif
