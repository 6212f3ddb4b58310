#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CUrlTable;
class CUserHistory;
class IBrowserAccess;

// What the history lists and the opening of items need of the application: the loaded user's
// settings, the browser list, the dial-up state and the windows that opening may show. The
// application implements it over its profile, browser list, dial-up service and main window;
// tests script it. All calls come from the user-interface thread; the Run... calls are modal.
class IHistoryHost
{
public:
    virtual ~IHistoryHost() = default;

    // The loaded user's settings, read afresh at every step (the dialogs below change them).
    virtual std::int32_t GetConnectionType() const = 0; // 0 not chosen, 1 none, 2 LAN, 3 dial-up
    virtual std::string GetDialEntry() const = 0;
    virtual bool IsLocalOnly() const = 0;
    virtual std::int32_t GetGender() const = 0;

    // The loaded user's history; null when no user is loaded.
    virtual CUserHistory* GetCurrentUser() = 0;
    virtual IBrowserAccess& Browsers() = 0;

    // Dial-up: whether the operating system's dial-up service could be loaded, and whether a
    // dial-up connection is up.
    virtual bool IsDialUpAvailable() const = 0;
    virtual bool HasActiveDialUpConnection() const = 0;

    virtual void SetWaitCursor(bool bOn) = 0;
    virtual void BringMainWindowToForeground() = 0;
    // The connection dialog with its Cancel button disabled: the user chooses a connection type.
    virtual void RunConnectionDialog() = 0;
    // The dial-up dialog; true when it connected.
    virtual bool RunDialUpDialog() = 0;
    // The dialog "Unknown signal received" with kTextUnknownSignal, "Update" (IDOK, the
    // default) and "Cancel" (IDCANCEL); returns the button.
    virtual int RunUnknownSignalDialog() = 0;
    // Starts the datafile update with its status window shown.
    virtual void StartDatafileUpdate() = 0;

    // The datafile table in use, which decides whether an item is trusted (null: none, so
    // nothing is); and the folders of the installed offline pages, the only local pages that
    // open. The defaults trust nothing.
    virtual const CUrlTable* GetUrlTable() const { return nullptr; }
    virtual std::vector<std::string> GetOfflinePageFolders() const { return {}; }
};

inline constexpr const char* kCaptionUnknownSignal = "Unknown signal received";
inline constexpr const char* kTextUnknownSignal =
    "This signal could not be translated by Zephra.\r\rYour datafile is probably outdated, so "
    "that Zephra does not know the latest signals.\r\rPlease press the Update button to connect "
    "to our server for an update.";
