#pragma once

#include <cstdint>
#include <memory>

class CRasApi;
class CUserProfile;
class IClientActions;
class ILoginDialog;
class IMainFrameLogic;
class IMainFrameView;

// The client's windows as its logic drives them: client/ui builds them on screen, logic tests
// record the calls and script the answers. User-interface thread only; the Run calls are modal
// (nested event loops in which received codes are still handled).
class IClientUi
{
public:
    virtual ~IClientUi() = default;

    // The login dialog that the profile's login loop shows.
    virtual ILoginDialog& LoginDialog() = 0;
    // The user-information dialog for a new user; true when it was closed with OK (the profile
    // then holds and has saved the new user).
    virtual bool RunNewUserDialog(CUserProfile& profile) = 0;

    // The skinned main window bound to its logic, with its history window, both hidden; null
    // when the window could not be made.
    virtual std::unique_ptr<IMainFrameView> CreateMainWindow(IMainFrameLogic& logic) = 0;

    // The settings dialog, modal over the main window.
    virtual void RunSettingsDialog(CUserProfile& profile, IClientActions& actions) = 0;
    // "Unknown signal received": IDOK for "Update", IDCANCEL for "Cancel".
    virtual int RunUnknownSignalDialog() = 0;
    // The connection dialog; bForced disables its Cancel button.
    virtual void RunConnectionDialog(CUserProfile& profile, IClientActions& actions,
                                     bool bForced) = 0;
    // The dial-up dialog over the dial-up service; hRasConn is the application's handle of the
    // connection that the client dials. True when it connected.
    virtual bool RunDialUpDialog(CUserProfile& profile, CRasApi& ras, std::uintptr_t& hRasConn) = 0;

    virtual void SetWaitCursor(bool bOn) = 0;
};
