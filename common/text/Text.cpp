#include "Text.h"

#include <algorithm>

namespace
{

char Lower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool SameChar(char x, char y)
{
    return Lower(x) == Lower(y);
}

} // namespace

std::string ToLower(std::string strText)
{
    std::transform(strText.begin(), strText.end(), strText.begin(), Lower);
    return strText;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameChar);
}

std::size_t FindNoCase(const std::string& strText, const std::string& strPart)
{
    const auto it =
        std::search(strText.begin(), strText.end(), strPart.begin(), strPart.end(), SameChar);
    return it == strText.end() && !strPart.empty() ? std::string::npos
                                                   : static_cast<std::size_t>(it - strText.begin());
}

std::string Trim(const std::string& strText)
{
    const auto nFirst = strText.find_first_not_of(" \t\r\n");
    if (nFirst == std::string::npos)
        return std::string();
    const auto nLast = strText.find_last_not_of(" \t\r\n");
    return strText.substr(nFirst, nLast - nFirst + 1);
}

std::string FormatText(const std::string& strFormat, std::initializer_list<std::string> values)
{
    std::string strText;
    std::size_t nFrom = 0;
    for (const std::string& strValue : values)
    {
        const std::size_t nAt = strFormat.find("%s", nFrom);
        if (nAt == std::string::npos)
            break;
        strText.append(strFormat, nFrom, nAt - nFrom);
        strText += strValue;
        nFrom = nAt + 2;
    }
    strText.append(strFormat, nFrom, std::string::npos);
    return strText;
}

std::optional<std::string> FindIniValue(const std::string& strText, const std::string& strSection,
                                        const std::string& strKey, const SIniStyle& style)
{
    const auto same = [&style](const std::string& a, const std::string& b)
    { return style.bIgnoreCase ? EqualNoCase(a, b) : a == b; };
    bool bInSection = false;
    std::size_t nStart = 0;
    while (nStart < strText.size())
    {
        std::size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strLine = Trim(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
        if (strLine.empty() || strLine.front() == style.chComment)
            continue;
        if (strLine.front() == '[')
        {
            const auto nClose = strLine.find(']');
            bInSection = nClose != std::string::npos &&
                         same(Trim(strLine.substr(1, nClose - 1)), strSection);
            continue;
        }
        if (!bInSection)
            continue;
        const auto nEquals = strLine.find('=');
        if (nEquals != std::string::npos && same(Trim(strLine.substr(0, nEquals)), strKey))
            return Trim(strLine.substr(nEquals + 1));
    }
    return std::nullopt;
}
