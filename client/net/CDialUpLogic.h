#pragma once

#include "ras/Ras.h"

#include <string>

class CRasApi;
class CUserProfile;

// Control numbers of the dial-up dialog (256).
enum : int
{
    IDC_DIAL_SAVE_PASSWORD = 1034,
    IDC_DIAL_USER = 1032,
    IDC_DIAL_PASSWORD = 1010,
    IDC_DIAL_USER_LABEL = 1040,
    IDC_DIAL_PASSWORD_LABEL = 1041,
    IDC_DIAL_DIAL = 1043,
    IDC_DIAL_NOT_NOW = 1042,
    IDC_DIAL_ASK_AGAIN = 1037,
    IDC_DIAL_COLLECT = 1038,
    IDC_DIAL_LOCAL_ONLY = 1039,
    IDC_DIAL_STATUS = 1044,
};

// What the dial-up dialog's controls show and allow. The window copies the user's edits and
// clicks into it and shows it after every step.
struct SDialUpControls
{
    std::string strStatus;
    std::string strDialText;
    std::string strOkText = "Connect";
    bool bDialChecked = true;
    bool bNotNowChecked = false;
    int nSubChoice = 0; // 0 or IDC_DIAL_ASK_AGAIN, IDC_DIAL_COLLECT, IDC_DIAL_LOCAL_ONLY
    std::string strUser;
    std::string strPassword;
    bool bSavePassword = false;

    bool bOkEnabled = true;
    bool bDialEnabled = true;
    bool bNotNowEnabled = true;
    bool bCredentialsEnabled = true; // user name, password, their labels, "&Save password"
    bool bAskAgainEnabled = false;
    bool bCollectEnabled = false;
    bool bLocalOnlyEnabled = false;
};

// What the logic needs of its window.
class IDialUpView
{
public:
    virtual ~IDialUpView() = default;
    // Shows the controls as they now are.
    virtual void Show(const SDialUpControls& controls) = 0;
    // Asks the dialog to close (posted: it closes when its event loop runs).
    virtual void RequestClose() = 0;
    // The wait after a hang-up, with the wait cursor shown; the status text stays visible.
    virtual void Wait(int nMilliseconds) = 0;
};

// The dial-up dialog's behaviour without a screen: the enabling rules, the user's choices, the
// dial through the system's dial-up service and its notifications, the hang-up. hRasConn is
// the application's handle of the connection that the client dialled. One dialog exists at a
// time: the notifications find it through Current().
class CDialUpLogic
{
public:
    static constexpr int kHangUpWaitMs = 3000;

    CDialUpLogic(CUserProfile& profile, CRasApi& ras, zephra::platform::HRASCONN& hRasConn,
                 IDialUpView& view);
    ~CDialUpLogic();
    CDialUpLogic(const CDialUpLogic&) = delete;
    CDialUpLogic& operator=(const CDialUpLogic&) = delete;

    // The dialog that receives the dial notifications; null when none exists.
    static CDialUpLogic* Current();

    void Open();
    SDialUpControls& Controls() { return m_controls; }
    const SDialUpControls& Controls() const { return m_controls; }

    // User actions; the edits are read from Controls().
    void ClickDial();
    void ClickNotNow();
    void ClickSubChoice(int nId);
    void Ok();
    // Escape or the window's close box: a dial in progress is hung up as by OK ("Cancel");
    // otherwise the dialog closes and nothing changes. True when the dialog may close.
    bool Cancel();

    // A dial notification (state and error code); ignored unless dialling.
    void OnDialNotify(int nState, unsigned nError);

    bool m_bDialling = false;
    bool m_bConnected = false;

private:
    void ApplyEnabling();
    void Dial();
    void HangUp(unsigned nError);
    void Show() { m_view.Show(m_controls); }

    CUserProfile& m_profile;
    CRasApi& m_ras;
    zephra::platform::HRASCONN& m_hRasConn;
    IDialUpView& m_view;
    SDialUpControls m_controls;
};

// The status texts of the dial states; null for a state that leaves the text as it is.
const char* DialStateText(int nState);

inline constexpr const char* kCaptionDialUp = "Internet dial-up";
