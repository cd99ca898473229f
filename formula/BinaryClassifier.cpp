#include "formula/BinaryClassifier.h"

#include <libsvm/svm.h>

#include <cmath>
#include <fstream>
#include <locale>

#include "formula/Features.h"

int32_t CQEVBinaryClassifier::Classify(const CQEVFeatures* pFeatures)
{
    if (!m_pInner || !pFeatures)
        return -1;
    return m_pInner->Classify(pFeatures);
}

bool ReadFeatureRanges(const std::string& strPath, FeatureRanges* pRanges)
{
    *pRanges = FeatureRanges();
    std::ifstream in;
    in.imbue(std::locale::classic());
    in.open(strPath);
    if (!in)
        return false;
    char chMark = 0;
    FeatureRanges ranges;
    if (!(in >> chMark >> ranges.dLower >> ranges.dUpper))
        return false;
    long nIndex = 0;
    double dMin = 0.0, dMax = 0.0;
    // Only whole triples count: a file one triple short must not look
    // complete through a half-read last one.
    while (in >> nIndex >> dMin >> dMax) {
        ranges.vMin.push_back(dMin);
        ranges.vMax.push_back(dMax);
    }
    if (in.bad())
        return false;
    *pRanges = std::move(ranges);
    return true;
}

double ScaleFeature(const FeatureRanges& ranges, size_t k, double x)
{
    const double dMin = ranges.vMin[k];
    const double dMax = ranges.vMax[k];
    if (!(std::fabs(dMax - dMin) >= 1e-6))
        return x;
    return (ranges.dUpper - ranges.dLower) * (x - dMin) / (dMax - dMin) + ranges.dLower;
}

CQEVSvmBinaryClassifier::CQEVSvmBinaryClassifier(std::unique_ptr<IQEVBinaryCassifier> pInner,
                                                 const std::string& strModelPath,
                                                 const std::string& strRangePath)
    : CQEVBinaryClassifier(std::move(pInner))
{
    try {
        Load(strModelPath, strRangePath);
    } catch (...) {
        FreeModel();    // no destructor runs for an object whose constructor threw
        throw;
    }
}

CQEVSvmBinaryClassifier::~CQEVSvmBinaryClassifier()
{
    FreeModel();
}

void CQEVSvmBinaryClassifier::FreeModel()
{
    if (m_pModel)
        svm_free_and_destroy_model(&m_pModel);
    m_pModel = nullptr;
}

void CQEVSvmBinaryClassifier::Load(const std::string& strModelPath, const std::string& strRangePath)
{
    FreeModel();
    // The ranges belong to the model they come with: none are kept from an
    // earlier load.
    m_ranges = FeatureRanges();
    m_pModel = svm_load_model(strModelPath.c_str());
    if (!m_pModel)
        return;
    ReadFeatureRanges(strRangePath, &m_ranges);
}

int32_t CQEVSvmBinaryClassifier::Classify(const CQEVFeatures* pFeatures)
{
    if (!pFeatures)
        return -1;
    const int32_t nBase = CQEVBinaryClassifier::Classify(pFeatures);
    if (nBase == 1)
        return 1;
    const std::vector<double>& x = pFeatures->GetVector();
    if (!m_pModel || x.empty())
        return nBase;
    if (m_ranges.vMin.size() < x.size())
        return -1;

    std::vector<svm_node> nodes(x.size() + 1);
    for (size_t k = 0; k < x.size(); ++k) {
        nodes[k].index = static_cast<int>(k + 1);
        nodes[k].value = ScaleFeature(m_ranges, k, x[k]);
    }
    nodes[x.size()].index = -1;
    nodes[x.size()].value = 0.0;

    const double dAnswer = svm_predict(m_pModel, nodes.data());
    // A NaN feature gives a regression model's NaN; a value beyond 32 bits
    // cannot be truncated to one. Neither is an answer.
    if (!(dAnswer > -2147483649.0 && dAnswer < 2147483648.0))
        return -1;
    return static_cast<int32_t>(dAnswer);
}

void CQEVSvmModelFiles::SetPaths(const std::string& strModelPath, const std::string& strRangePath)
{
    if (strModelPath == m_strModelPath && strRangePath == m_strRangePath)
        return;
    m_strModelPath = strModelPath;
    m_strRangePath = strRangePath;
    m_pClassifier.reset();
}

CQEVSvmBinaryClassifier* CQEVSvmModelFiles::Get()
{
    const FileStamp model = GetFileStamp(m_strModelPath);
    const FileStamp range = GetFileStamp(m_strRangePath);
    if (m_pClassifier && model == m_modelStamp && range == m_rangeStamp)
        return m_pClassifier.get();
    if (m_pClassifier)
        m_pClassifier->Load(m_strModelPath, m_strRangePath);
    else
        m_pClassifier.reset(new CQEVSvmBinaryClassifier(nullptr, m_strModelPath, m_strRangePath));
    // Only a whole load is kept: a file that could not be read (for want
    // of memory, say) is tried again next time.
    const bool bWhole = m_pClassifier->HasModel() && !m_pClassifier->GetRanges().vMin.empty();
    m_modelStamp = bWhole ? model : FileStamp();
    m_rangeStamp = bWhole ? range : FileStamp();
    return m_pClassifier.get();
}
