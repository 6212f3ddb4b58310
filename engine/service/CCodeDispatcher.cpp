/*
 * Picks the route of a finished code from its leading digits. DispatchCode has Classify name the
 * kind, then sends the code or its decoded text to the registry, or runs the test-signal callback;
 * a null registry or an empty callback makes that route do nothing.
 */
#include "CCodeDispatcher.h"

#include "CClientRegistry.h"

namespace
{
// atoi on a three-character group: digits up to the first non-digit; none gives 0.
int GroupValue(const char* pGroup)
{
    int nValue = 0;
    for (int i = 0; i < 3 && pGroup[i] >= '0' && pGroup[i] <= '9'; ++i)
        nValue = nValue * 10 + (pGroup[i] - '0');
    return nValue;
}
} // namespace

CCodeDispatcher::EKind CCodeDispatcher::Classify(const std::string& strCode)
{
    // A bare "546" carries no text and counts as ordinary.
    if (strCode.size() > 3 && strCode.compare(0, 3, "546") == 0)
        return kText;
    if (strCode.size() >= 4 && strCode.compare(0, 4, "1590") == 0)
        return kTestSignal;
    return kOrdinary;
}

std::string CCodeDispatcher::DecodeTextCode(const std::string& strCode)
{
    std::string strText;
    const std::size_t nGroups = strCode.size() / 3;
    // Group 0 is the "546" itself, so "546072105" yields 72 and 105, the text "Hi".
    for (std::size_t g = 1; g < nGroups && strText.size() < kMaxTextLength; ++g)
    {
        // Values above 255 wrap: 321 gives 65, and 256 gives 0, which ends the text.
        const char ch = static_cast<char>(GroupValue(strCode.c_str() + 3 * g) & 0xFF);
        if (ch == '\0')
            break;
        strText.push_back(ch);
    }
    return strText;
}

void CCodeDispatcher::DispatchCode(const std::string& strCode)
{
    switch (Classify(strCode))
    {
    case kText:
        if (m_pRegistry)
            m_pRegistry->SendCodeToClients(DecodeTextCode(strCode));
        break;
    case kTestSignal:
        if (m_showTestSignal)
            m_showTestSignal();
        break;
    case kOrdinary:
        if (m_pRegistry)
            m_pRegistry->SendCodeToClients(strCode);
        break;
    }
}
