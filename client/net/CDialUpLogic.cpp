/*
 * Drives the dial-up dialog as a small state machine: m_bDialling decides whether OK and Cancel
 * have their usual effect or hang up. Open() fills the controls from the profile and has to come
 * before the user actions, as it also makes this dialog the receiver of dial notifications. Ok()
 * applies a "Not now" choice or dials; OnDialNotify() then moves the status along until
 * authentication succeeds or an error arrives. Failures and cancels pass through HangUp(), which
 * readies the dialog for another try, while success leaves the connection handle set for the
 * application.
 */
#include "CDialUpLogic.h"

#include "CRasApi.h"
#include "CUserProfile.h"

#include "messages/MessageService.h"

using namespace zephra::platform;

namespace
{
CDialUpLogic* g_pDialUpDlg = nullptr;

constexpr std::size_t kErrorTextBytes = 512;
} // namespace

const char* DialStateText(int nState)
{
    switch (nState)
    {
    case RASCS_ConnectDevice:
        return "Connecting...";
    case RASCS_DeviceConnected:
        return "Device has connected successfully.";
    case RASCS_AllDevicesConnected:
        return "Connected...";
    case RASCS_Authenticate:
        return "Verifying username and password...";
    case RASCS_AuthRetry:
        return "Retrying authentication.";
    case RASCS_AuthAck:
        return "Authentication acknowledged.";
    case RASCS_StartAuthentication:
        return "Authentication started...";
    case RASCS_LogonNetwork:
        return "Logging on to network...";
    case RASCS_Disconnected:
        return "You have been disconnected.";
    default:
        return nullptr;
    }
}

CDialUpLogic::CDialUpLogic(CUserProfile& profile, CRasApi& ras, HRASCONN& hRasConn,
                           IDialUpView& view)
    : m_profile(profile), m_ras(ras), m_hRasConn(hRasConn), m_view(view)
{
}

CDialUpLogic::~CDialUpLogic()
{
    // Another dialog may have called Open() since, so the pointer is cleared only while it still
    // names this one.
    if (g_pDialUpDlg == this)
        g_pDialUpDlg = nullptr;
}

CDialUpLogic* CDialUpLogic::Current()
{
    return g_pDialUpDlg;
}

void CDialUpLogic::Open()
{
    g_pDialUpDlg = this;
    m_bConnected = false;
    m_bDialling = false;
    m_controls = SDialUpControls();
    m_controls.strDialText = "&Dial " + m_profile.m_strDialEntry;
    m_controls.bDialChecked = true;
    m_controls.strUser = m_profile.m_strDialUser;
    // A stored password exists only if the user had it saved, so the box starts checked along with
    // it.
    if (!m_profile.m_strDialPassword.empty())
    {
        m_controls.strPassword = m_profile.m_strDialPassword;
        m_controls.bSavePassword = true;
    }
    ApplyEnabling();
    Show();
}

// Derives the button text and the enabled flags from bDialChecked. It overwrites the locks that
// Dial() sets, so it must not run during a dial; HangUp() calls it to lift them.
void CDialUpLogic::ApplyEnabling()
{
    SDialUpControls& c = m_controls;
    c.bOkEnabled = true;
    c.bDialEnabled = true;
    c.bNotNowEnabled = true;
    if (c.bDialChecked)
    {
        c.strOkText = "Connect";
        c.bCredentialsEnabled = true;
        c.bAskAgainEnabled = c.bCollectEnabled = c.bLocalOnlyEnabled = false;
    }
    else
    {
        c.strOkText = "Ok";
        c.bCredentialsEnabled = false;
        c.bAskAgainEnabled = true;
        c.bLocalOnlyEnabled = true;
        c.bCollectEnabled = m_profile.m_bFollowUrl;
    }
}

void CDialUpLogic::ClickDial()
{
    if (m_bDialling)
        return;
    m_controls.bDialChecked = true;
    m_controls.bNotNowChecked = false;
    ApplyEnabling();
    Show();
}

void CDialUpLogic::ClickNotNow()
{
    if (m_bDialling)
        return;
    m_controls.bNotNowChecked = true;
    m_controls.bDialChecked = false;
    // "Not now" needs a sub-choice; the first click picks "ask again", and a choice made earlier
    // is kept.
    if (m_controls.nSubChoice == 0)
        m_controls.nSubChoice = IDC_DIAL_ASK_AGAIN;
    ApplyEnabling();
    Show();
}

void CDialUpLogic::ClickSubChoice(int nId)
{
    m_controls.nSubChoice = nId;
}

void CDialUpLogic::Ok()
{
    if (m_bDialling)
    {
        HangUp(0);
        return;
    }
    if (m_controls.bDialChecked)
    {
        m_profile.m_strDialUser = m_controls.strUser;
        // With the box unchecked, saving erases a stored password, yet Dial() still uses the typed
        // one from m_controls.
        m_profile.m_strDialPassword =
            m_controls.bSavePassword ? m_controls.strPassword : std::string();
        m_profile.Save();
        Dial();
        return;
    }
    // Local-only is set without Save() because the user file has no field for it. "Ask again"
    // changes nothing in the profile.
    if (m_controls.nSubChoice == IDC_DIAL_LOCAL_ONLY)
        m_profile.m_bLocalOnly = true;
    else if (m_controls.nSubChoice == IDC_DIAL_COLLECT)
    {
        m_profile.m_bFollowUrl = false;
        m_profile.Save();
    }
    m_view.RequestClose();
}

bool CDialUpLogic::Cancel()
{
    if (m_bDialling)
    {
        HangUp(0);
        return false;
    }
    return true;
}

void CDialUpLogic::Dial()
{
    m_bConnected = false;
    // Cleared first, so that a dial that never gets a handle leaves HangUp() nothing old to close.
    m_hRasConn = 0;
    SRasDialParams params;
    params.strEntryName = m_profile.m_strDialEntry;
    params.strUserName = m_controls.strUser;
    params.strPassword = m_controls.strPassword;

    m_controls.strStatus = "Dialing...";
    // Set before RasDial(), because OnDialNotify() drops whatever arrives while this is false.
    m_bDialling = true;
    m_controls.strOkText = "Cancel";
    m_controls.bOkEnabled = true;
    m_controls.bDialEnabled = m_controls.bNotNowEnabled = false;
    m_controls.bCredentialsEnabled = false;
    m_controls.bAskAgainEnabled = m_controls.bCollectEnabled = m_controls.bLocalOnlyEnabled = false;
    Show();

    if (!m_ras.IsAvailable())
    {
        HangUp(RAS_ERROR_CANNOT_LOAD_PHONEBOOK);
        return;
    }
    // The callback captures no dialog pointer and asks Current() instead, so a notification after
    // the dialog's destruction finds null and does nothing.
    const unsigned nResult = m_ras.Api().RasDial(
        params,
        [](int nState, unsigned nError)
        {
            if (CDialUpLogic* pDialog = CDialUpLogic::Current())
                pDialog->OnDialNotify(nState, nError);
        },
        m_hRasConn);
    // Overwrites only the copy made for the call; m_controls keeps the password for another try.
    std::fill(params.strPassword.begin(), params.strPassword.end(), '\0');
    if (nResult != RAS_SUCCESS)
        HangUp(nResult);
}

void CDialUpLogic::OnDialNotify(int nState, unsigned nError)
{
    if (!m_bDialling)
        return;
    if (nState == RASCS_Authenticated && nError == 0)
    {
        m_bConnected = true;
        m_bDialling = false;
        m_view.RequestClose();
        return;
    }
    // A notification can carry both a state and an error: the status text changes first, then
    // HangUp() reports the error.
    if (const char* pszText = DialStateText(nState))
    {
        m_controls.strStatus = pszText;
        Show();
    }
    if (nError != 0)
        HangUp(nError);
}

// Ends a dial; 0 means the user cancelled, other values are error codes to report. Clearing
// m_bDialling first makes notifications that arrive during the message box or the wait harmless.
void CDialUpLogic::HangUp(unsigned nError)
{
    m_bDialling = false;
    m_controls.bOkEnabled = false;
    Show();
    if (nError != 0)
    {
        std::string strText;
        // Without a text from the service the number itself is shown: code 691 becomes "Error
        // 691".
        if (!m_ras.IsAvailable() ||
            m_ras.Api().RasGetErrorString(nError, strText, kErrorTextBytes) != RAS_SUCCESS)
            strText = "Error " + std::to_string(nError);
        // The line is dropped before the message box, which would otherwise hold it open until the
        // user answers. The later RasHangUp() runs only for code 0, so a handle is hung up once.
        if (m_hRasConn != 0 && m_ras.IsAvailable())
            m_ras.Api().RasHangUp(m_hRasConn);
        Messages().MessageBox(strText, "Error", MB_OK);
    }
    m_controls.strStatus = "Closing connection...";
    Show();
    if (nError == 0 && m_hRasConn != 0 && m_ras.IsAvailable())
        m_ras.Api().RasHangUp(m_hRasConn);
    m_hRasConn = 0;
    m_view.Wait(kHangUpWaitMs);
    m_controls.strStatus.clear();
    ApplyEnabling();
    Show();
}
