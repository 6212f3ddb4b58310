/*
 * Works out what the connection and firewall dialogs show when they open and what the profile
 * receives on OK, using plain values and no widgets. OpenConnectionView turns type, entry and
 * phone book into a view, and TakeConnectionChoice turns the state of the controls back into type
 * and entry. FirewallPortRefusal picks the message for text that ParseFirewallPort has refused, so
 * both scans must keep to the same form of integer.
 */
#include "ConnectionRules.h"

#include <algorithm>

SConnectionView OpenConnectionView(std::int32_t& nType, std::string& strDialEntry,
                                   const std::vector<std::string>& entries)
{
    SConnectionView view;
    const auto it = std::find(entries.begin(), entries.end(), strDialEntry);
    if (it != entries.end())
        view.nEntry = static_cast<int>(it - entries.begin());

    if (nType == CONNECTION_NOT_CHOSEN)
    {
        if (!entries.empty())
        {
            nType = CONNECTION_DIALUP;
            strDialEntry = entries.front();
            view.bPromptTicked = true;
        }
        else
        {
            nType = CONNECTION_LAN;
        }
    }

    // A copy keeps the LAN fallback below out of nType: type 3 without entries shows LAN while
    // nType is still 3.
    std::int32_t nShown = nType;
    if (!entries.empty())
    {
        if (view.nEntry < 0)
            view.nEntry = 0;
        if (nShown == CONNECTION_DIALUP)
        {
            view.bDialUpChecked = true;
            if (!strDialEntry.empty())
                view.bPromptTicked = true;
        }
    }
    else
    {
        view.bDialUpEnabled = false;
        if (nShown == CONNECTION_DIALUP)
            nShown = CONNECTION_LAN;
    }
    if (nShown == CONNECTION_NONE)
        view.bNoneChecked = true;
    else if (nShown == CONNECTION_LAN)
        view.bLanChecked = true;
    view.bPromptAndEntryEnabled = view.bDialUpChecked;
    return view;
}

void TakeConnectionChoice(bool bDialUpChecked, bool bLanChecked, bool bPromptTicked,
                          const std::string& strEntry, std::int32_t& nType,
                          std::string& strDialEntry)
{
    if (bDialUpChecked)
    {
        nType = CONNECTION_DIALUP;
        // The empty entry is what OpenConnectionView later reads as an unticked prompt.
        strDialEntry = bPromptTicked ? strEntry : std::string();
        return;
    }
    // strDialEntry is left alone here, so an earlier entry survives a change to LAN or none.
    nType = bLanChecked ? CONNECTION_LAN : CONNECTION_NONE;
}

SFirewallView OpenFirewallView(std::int32_t nFirewallType)
{
    SFirewallView view;
    view.bEnabled = nFirewallType != 0;
    view.nSelectedType = nFirewallType == 0 ? 1 : nFirewallType;
    return view;
}

bool ParseFirewallPort(const std::string& strText, std::int32_t& nPort)
{
    std::size_t i = 0;
    const std::size_t n = strText.size();
    const auto blank = [&](std::size_t k) { return strText[k] == ' ' || strText[k] == '\t'; };
    while (i < n && blank(i))
        ++i;
    bool bNegative = false;
    if (i < n && (strText[i] == '+' || strText[i] == '-'))
        bNegative = strText[i++] == '-';
    const std::size_t nFirstDigit = i;
    std::int64_t nValue = 0;
    while (i < n && strText[i] >= '0' && strText[i] <= '9')
    {
        nValue = nValue * 10 + (strText[i] - '0');
        // Testing after each digit keeps nValue at 655359 or less, so a long run of digits cannot
        // overflow it.
        if (nValue > 65535)
            return false;
        ++i;
    }
    if (i == nFirstDigit)
        return false;
    while (i < n && blank(i))
        ++i;
    // "-0" passes as 0, while "-5" and "80x" are refused; nPort is written only on success.
    if (i != n || (bNegative && nValue != 0))
        return false;
    nPort = static_cast<std::int32_t>(nValue);
    return true;
}

const char* FirewallPortRefusal(const std::string& strText)
{
    // An integer: blanks, an optional sign, digits, blanks.
    std::size_t i = 0;
    const std::size_t n = strText.size();
    while (i < n && (strText[i] == ' ' || strText[i] == '\t'))
        ++i;
    if (i < n && (strText[i] == '+' || strText[i] == '-'))
        ++i;
    const std::size_t nFirstDigit = i;
    while (i < n && strText[i] >= '0' && strText[i] <= '9')
        ++i;
    const bool bDigits = i > nFirstDigit;
    while (i < n && (strText[i] == ' ' || strText[i] == '\t'))
        ++i;
    // "70000" and "-5" are integers and get the range text; "12a" and an empty text get the other.
    return bDigits && i == n ? kTextPortRange : kTextEnterInteger;
}
