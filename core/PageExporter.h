// The two XML exports of one page: the logical one (objects grouped by type,
// with handles, parent handles, boxes and child lists) and the physical one
// (characters, images and paths with their exact geometry).
#ifndef KOB_CORE_PAGEEXPORTER_H
#define KOB_CORE_PAGEEXPORTER_H

class CQEVPageModel;

class CQEVPageLogExporter {
public:
    virtual ~CQEVPageLogExporter() {}
    int Export(const wchar_t* szPath, CQEVPageModel* pModel);
};

class CQEVPagePhyExporter {
public:
    virtual ~CQEVPagePhyExporter() {}
    int Export(const wchar_t* szPath, CQEVPageModel* pModel);
};

#endif
