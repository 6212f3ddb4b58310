#include "CClientUi.h"

#include "CClientApp.h"
#include "CClientSettingsDlg.h"
#include "CConnectionDlg.h"
#include "CDatafileNotice.h"
#include "CDialUpDlg.h"
#include "CHistoryWnd.h"
#include "CLoginDlg.h"
#include "CMainFrame.h"
#include "CMainFrameWnd.h"
#include "CUnknownSignalDlg.h"
#include "CUserInfoDlg.h"
#include "CUserProfile.h"
#include "ILoginDialog.h"
#include "ProgramIcon.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

namespace
{
// A dialog that holds back what a code opens: in front of the main window it belongs to (its
// parent makes it transient), raised and active, so that no other window hides it.
int ExecInFront(QDialog& dialog)
{
    // Once exec has shown it modally (shown before, it would stay modeless).
    QTimer::singleShot(0, &dialog,
                       [&dialog]
                       {
                           dialog.raise();
                           dialog.activateWindow();
                       });
    return dialog.exec();
}
} // namespace

// The login dialog of the login loop: made for each run, with the profile that its
// "New user..." button adds to.
class CClientUi::CLoginAdapter : public ILoginDialog
{
public:
    explicit CLoginAdapter(CClientUi& ui) : m_ui(ui) {}

    bool Run(const std::vector<std::unique_ptr<CUserHistory>>& users, const std::string& strPreset,
             std::string& strChosenName, std::string& strPassword) override
    {
        // A new dialog for each run means that nothing typed in an earlier attempt carries over.
        CLoginDlg dialog(m_ui.DialogParent());
        dialog.SetProfile(m_ui.m_fnApp().m_pUserProfile.get());
        return dialog.Run(users, strPreset, strChosenName, strPassword);
    }

private:
    CClientUi& m_ui;
};

CClientUi::CClientUi(std::function<CClientApp&()> fnApp)
    : m_fnApp(std::move(fnApp)), m_pLogin(std::make_unique<CLoginAdapter>(*this))
{
    SetProgramIcon(EProgramIcon::Client);
}

CClientUi::~CClientUi()
{
    // Qt stacks override cursors, so each one still counted needs its own restore.
    while (m_nWaitCursors-- > 0)
        QApplication::restoreOverrideCursor();
}

ILoginDialog& CClientUi::LoginDialog()
{
    return *m_pLogin;
}

bool CClientUi::RunNewUserDialog(CUserProfile& profile)
{
    CUserInfoDlg dialog(profile, true, nullptr, DialogParent());
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<IMainFrameView> CClientUi::CreateMainWindow(IMainFrameLogic& logic)
{
    auto pWindow = std::make_unique<CMainFrameWnd>(logic);
    // The caller owns the window. The QPointer becomes null when the window is destroyed, so later
    // dialogs get no parent instead of a dangling one.
    m_pMainWindow = pWindow.get();
    return pWindow;
}

void CClientUi::RunSettingsDialog(CUserProfile& profile, IClientActions& actions)
{
    CClientSettingsDlg dialog(profile, m_fnApp().m_browsers, actions, nullptr, DialogParent());
    if (const CMainFrame* pFrame = m_fnApp().MainFrame())
        dialog.ShowDatafileTrust(pFrame->UrlTable().IsTrusted(), pFrame->UrlTable().GetPublisher());
    dialog.exec();
}

int CClientUi::RunUnknownSignalDialog()
{
    CUnknownSignalDlg dialog(DialogParent());
    return ExecInFront(dialog) == QDialog::Accepted ? 1 : 2;
}

void CClientUi::RunConnectionDialog(CUserProfile& profile, IClientActions& actions, bool bForced)
{
    CConnectionDlg dialog(profile, actions, bForced, DialogParent());
    ExecInFront(dialog);
}

bool CClientUi::RunDialUpDialog(CUserProfile& profile, CRasApi& ras, std::uintptr_t& hRasConn)
{
    // The handle is passed by reference, so a connection dialled here stays known to the
    // application after the dialog is gone.
    CDialUpDlg dialog(profile, ras, hRasConn, DialogParent());
    return dialog.Run();
}

// Calls nest: two calls with true need two with false before the former cursor returns. A surplus
// false is ignored, so it cannot remove an override cursor set elsewhere.
void CClientUi::SetWaitCursor(bool bOn)
{
    if (bOn)
    {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        ++m_nWaitCursors;
    }
    else if (m_nWaitCursors > 0)
    {
        QApplication::restoreOverrideCursor();
        --m_nWaitCursors;
    }
}
