#include "core/PageExporter.h"

#include "QEVTypes.h"

int CQEVPageLogExporter::Export(const wchar_t*, CQEVPageModel*)
{
    return QEV_E_FAIL;  // written with the XML writer
}

int CQEVPagePhyExporter::Export(const wchar_t*, CQEVPageModel*)
{
    return QEV_E_FAIL;
}
