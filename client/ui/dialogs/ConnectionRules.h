#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Connection types of the profile.
enum : std::int32_t
{
    CONNECTION_NOT_CHOSEN = 0,
    CONNECTION_NONE = 1,
    CONNECTION_LAN = 2,
    CONNECTION_DIALUP = 3,
};

// What the connection dialog shows when it opens.
struct SConnectionView
{
    int nEntry = -1; // selected phone-book entry, -1 for none
    bool bDialUpChecked = false;
    bool bLanChecked = false;
    bool bNoneChecked = false;
    bool bPromptTicked = false;
    bool bDialUpEnabled = true;
    bool bPromptAndEntryEnabled = false; // the "Prompt me" check box and the entry list
};

// The connection dialog's opening over the profile's connection type and dial-up entry and the
// phone-book entries. A type never chosen becomes dial-up with the first entry (when there are
// entries) or LAN: that change is written back to nType and strDialEntry. Without entries a
// dial-up type shows as LAN, but only in the view.
SConnectionView OpenConnectionView(std::int32_t& nType, std::string& strDialEntry,
                                   const std::vector<std::string>& entries);

// The connection dialog's OK: the type and the entry to dial ("" when "Prompt me" is not
// ticked, so the client never offers to dial).
void TakeConnectionChoice(bool bDialUpChecked, bool bLanChecked, bool bPromptTicked,
                          const std::string& strEntry, std::int32_t& nType,
                          std::string& strDialEntry);

// Firewall types of the profile: 0 none, 1..5 the radio buttons.
struct SFirewallView
{
    bool bEnabled = false;
    std::int32_t nSelectedType = 1;
};
SFirewallView OpenFirewallView(std::int32_t nFirewallType);

// The firewall port as the dialog's data exchange takes it: an integer (blanks around it, an
// optional sign) in 0..65535. False for anything else.
bool ParseFirewallPort(const std::string& strText, std::int32_t& nPort);
inline constexpr const char* kTextPortRange = "Please enter an integer between 0 and 65535.";
inline constexpr const char* kTextEnterInteger = "Please enter an integer.";
// The data-exchange message for a refused port: kTextEnterInteger when the text is no integer
// at all, else kTextPortRange.
const char* FirewallPortRefusal(const std::string& strText);
