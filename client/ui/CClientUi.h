#pragma once

#include "IClientUi.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CClientApp;
class CLoginDlg;

// The client's windows on screen: the skinned main window and its history window, and the
// dialogs, each bound to the application's profile, browser list and actions. Every window
// carries the client's menu icon.
class CClientUi : public IClientUi
{
public:
    // fnApp reaches the application object (made after this object, which it is given).
    explicit CClientUi(std::function<CClientApp&()> fnApp);
    ~CClientUi() override;

    ILoginDialog& LoginDialog() override;
    bool RunNewUserDialog(CUserProfile& profile) override;
    std::unique_ptr<IMainFrameView> CreateMainWindow(IMainFrameLogic& logic) override;
    void RunSettingsDialog(CUserProfile& profile, IClientActions& actions) override;
    int RunUnknownSignalDialog() override;
    void RunConnectionDialog(CUserProfile& profile, IClientActions& actions, bool bForced) override;
    bool RunDialUpDialog(CUserProfile& profile, CRasApi& ras, std::uintptr_t& hRasConn) override;
    void SetWaitCursor(bool bOn) override;

private:
    class CLoginAdapter;

    // The parent of the dialogs: the main window once it exists.
    QWidget* DialogParent() const { return m_pMainWindow.data(); }

    std::function<CClientApp&()> m_fnApp;
    std::unique_ptr<CLoginAdapter> m_pLogin;
    QPointer<QWidget> m_pMainWindow;
    int m_nWaitCursors = 0;
};
