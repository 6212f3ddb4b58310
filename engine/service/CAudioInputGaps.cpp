#include "CAudioInputGaps.h"

#include <algorithm>

bool CAudioInputGaps::IsQuiet(const std::uint8_t* pBytes, std::size_t nCount)
{
    if (nCount == 0)
        return true;
    const auto [pLow, pHigh] = std::minmax_element(pBytes, pBytes + nCount);
    return *pHigh - *pLow <= kQuietSpread;
}

bool CAudioInputGaps::EndsCode(const std::uint8_t* pBytes, std::size_t nCount, int nSelectedLine,
                               bool bInCode)
{
    const bool bLineChanged = m_nLine != kNoLineYet && nSelectedLine != m_nLine;
    m_nLine = nSelectedLine;
    m_nQuietBuffers = IsQuiet(pBytes, nCount) ? m_nQuietBuffers + 1 : 0;
    if (!bInCode)
        return false;
    return bLineChanged || m_nQuietBuffers >= kMaxQuietBuffers;
}
