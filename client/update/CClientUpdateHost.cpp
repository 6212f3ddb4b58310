/*
 * Answers the update's questions from the client's live objects and passes its requests on to
 * them. Nothing is cached here: values are read when they are asked for, so a changed setting or
 * profile counts at the next call. A missing profile, browser or main window is met with a default
 * or by doing nothing.
 */
#include "CClientUpdateHost.h"

#include "CAolUpdateDlg.h"
#include "CBrowserEntry.h"
#include "CClientApp.h"
#include "CClientSettings.h"
#include "CMainFrame.h"
#include "CUpdateController.h"
#include "CUpdateStatusDlg.h"
#include "CUserProfile.h"
#include "IMainFrameView.h"
#include "UpdateTexts.h"
#include "messages/MessageService.h"

#include <QWidget>

std::string CClientUpdateHost::ProgramDirectory() const
{
    return m_app.ProgramDirectoryPath();
}

std::string CClientUpdateHost::FtpServer()
{
    return CUpdateController::FtpServerSetting();
}

std::string CClientUpdateHost::HomePage() const
{
    return m_app.m_settings.strHomePage;
}

std::int32_t CClientUpdateHost::UpdateWhen() const
{
    return m_app.m_pUserProfile ? m_app.m_pUserProfile->m_nUpdateWhen : 2;
}

SUpdateFirewall CClientUpdateHost::Firewall() const
{
    SUpdateFirewall firewall;
    // Without a profile the structure goes back with its default values.
    if (const CUserProfile* pProfile = m_app.m_pUserProfile.get())
    {
        firewall.nType = pProfile->m_nFirewallType;
        firewall.strHost = pProfile->m_strFirewallHost;
        firewall.nPort = pProfile->m_nFirewallPort;
        firewall.strUser = pProfile->m_strFirewallUser;
        firewall.strPassword = pProfile->m_strFirewallPassword;
    }
    return firewall;
}

bool CClientUpdateHost::IsAolCurrentBrowser() const
{
    std::int32_t nKind = -1;
    std::string strPath;
    if (!m_app.m_browsers.GetCurrentBrowser(nKind, strPath))
        return false;
    // A browser entered as BROWSER_OTHER still counts when its path is classified as BROWSER_AOL.
    return nKind == BROWSER_AOL ||
           (nKind == BROWSER_OTHER && CBrowserList::ClassifyPath(strPath) == BROWSER_AOL);
}

bool CClientUpdateHost::RunAolUpdateDialog()
{
    CAolUpdateDlg dialog(MainWindow());
    return dialog.exec() == zephra::platform::IDOK;
}

void CClientUpdateHost::OpenUrl(const std::string& strUrl)
{
    m_app.m_browsers.OpenUrl(strUrl, true);
}

std::unique_ptr<IUpdateStatusView>
CClientUpdateHost::CreateStatusView(CUpdateController& controller)
{
    // The close callback holds the controller by reference, so the controller must outlive the
    // dialog's use of it.
    auto* pDialog = new CUpdateStatusDlg(
        kUpdateDatafileName, [&controller] { controller.OnStatusClose(); }, MainWindow());
    return std::make_unique<CUpdateStatusView>(pDialog);
}

void CClientUpdateHost::ReloadDatafile()
{
    if (CMainFrame* pFrame = m_app.MainFrame())
        pFrame->ReloadDatafile();
}

void CClientUpdateHost::PostDatafileUpdated()
{
    if (CMainFrame* pFrame = m_app.MainFrame())
        pFrame->PostMessage(WM_DATAFILE_UPDATED);
}

QWidget* CClientUpdateHost::MainWindow() const
{
    CMainFrame* pFrame = m_app.MainFrame();
    // dynamic_cast gives null when the frame's view is no widget; the dialogs then open without a
    // parent.
    return pFrame ? dynamic_cast<QWidget*>(pFrame->View()) : nullptr;
}
