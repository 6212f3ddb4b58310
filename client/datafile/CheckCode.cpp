/*
 * Computes and checks the check digit of numeric codes; a code BroadcastCode builds passes
 * CheckCode, since both count the lead digit in the sum.
 */
#include "CheckCode.h"

#include <cstring>

bool CheckCode(const char* pszCode)
{
    if (!pszCode)
        return false;
    const std::size_t nLength = std::strlen(pszCode);
    if (nLength < 2)
        return false;
    if (pszCode[0] != '9' && pszCode[0] != '8')
        return false;
    unsigned nSum = 0;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        if (pszCode[i] < '0' || pszCode[i] > '9')
            return false;
        if (i + 1 < nLength)
            nSum += static_cast<unsigned>(pszCode[i] - '0');
    }
    // "9122" passes: 9 + 1 + 2 = 12 leaves 2, the last digit; "9123" fails.
    return nSum % 10 == static_cast<unsigned>(pszCode[nLength - 1] - '0');
}

std::string BroadcastCode(const std::string& strKey, char chLead)
{
    if (chLead != '9' && chLead != '8')
        return {};
    unsigned nSum = static_cast<unsigned>(chLead - '0');
    for (const char ch : strKey)
    {
        if (ch < '0' || ch > '9')
            return {};
        nSum += static_cast<unsigned>(ch - '0');
    }
    // Key "12" with lead "9" gives "9122".
    return chLead + strKey + static_cast<char>('0' + nSum % 10);
}
