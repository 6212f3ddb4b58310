#pragma once

#include <string>
#include <vector>

// What the client's dialogs start beyond themselves; the application implements it, dialog
// tests record the calls. User-interface thread only.
class IClientActions
{
public:
    virtual ~IClientActions() = default;

    // Starts the datafile update in the background, with its status window shown or hidden.
    virtual void StartDatafileUpdate(bool bShowStatus) = 0;
    // Shows a help page ("settings.htm", "firewall.htm") below the help base in the browser.
    virtual void OpenHelpPage(const std::string& strPage) = 0;
    // Another user was loaded: the main window greets the new first name.
    virtual void OnUserChanged() = 0;
    // The names of the dial-up phone-book entries; empty when dial-up networking is absent.
    virtual std::vector<std::string> DialUpEntries() = 0;
};
