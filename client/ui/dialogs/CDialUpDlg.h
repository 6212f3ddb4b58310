#pragma once

#include "CDialUpLogic.h"

#include <QDialog>

#include <functional>

class CRasApi;
class CUserProfile;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Internet dial-up" (dialog 256): dial the profile's phone-book entry, or choose not to
// connect now. The behaviour is CDialUpLogic's; this window binds it to the controls.
class CDialUpDlg : public QDialog, private IDialUpView
{
    Q_OBJECT

public:
    CDialUpDlg(CUserProfile& profile, CRasApi& ras, zephra::platform::HRASCONN& hRasConn,
               QWidget* pParent = nullptr);

    // Runs the dialog modally; true when it connected.
    bool Run();

    CDialUpLogic& Logic() { return m_logic; }
    // Replaces the hang-up wait (default: the event loop runs for that long without user
    // input, so the status text stays painted).
    void SetWait(std::function<void(int)> fnWait) { m_fnWait = std::move(fnWait); }

public slots:
    void accept() override;
    void reject() override;

private:
    void Show(const SDialUpControls& controls) override;
    void RequestClose() override;
    void Wait(int nMilliseconds) override;
    void TakeEdits();

    CDialUpLogic m_logic;
    std::function<void(int)> m_fnWait;
    QLabel* m_pStatus;
    QRadioButton* m_pDial;
    QLabel* m_pUserLabel;
    QLineEdit* m_pUser;
    QLabel* m_pPasswordLabel;
    QLineEdit* m_pPassword;
    QCheckBox* m_pSave;
    QRadioButton* m_pNotNow;
    QRadioButton* m_pAskAgain;
    QRadioButton* m_pCollect;
    QRadioButton* m_pLocalOnly;
    QPushButton* m_pOk;
};
