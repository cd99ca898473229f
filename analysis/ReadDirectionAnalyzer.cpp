#include "analysis/ReadDirectionAnalyzer.h"

#include "QEVTypes.h"
#include "core/ProxyPage.h"

int CQEVReadDirectionAnalyzer::AnalyzePage(CQEVProxyPage* pPage)
{
    if (!pPage)
        return QEV_E_INVALIDARG;
    if (pPage->HasStatus(PAGESTATUS_READDIRECTION))
        return QEV_OK;
    // Until the coverage measure is built every page gets the default.
    pPage->SetReadDirection(m_nDefault);
    pPage->AddStatus(PAGESTATUS_READDIRECTION);
    return QEV_OK;
}
