#pragma once

#include <QDialog>

#include <cstdint>

class CUserProfile;
class IClientActions;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

// "Firewall settings" (dialog 264): the FTP firewall of the datafile update. OK copies the
// values into the profile, which the settings dialog's OK saves.
class CFirewallDlg : public QDialog
{
    Q_OBJECT

public:
    CFirewallDlg(CUserProfile& profile, IClientActions& actions, QWidget* pParent = nullptr);

    bool m_bEnabled = false;
    std::int32_t m_nSelectedType = 1;

public slots:
    void accept() override;

private:
    void ApplyEnabled();

    CUserProfile& m_profile;
    IClientActions& m_actions;
    QCheckBox* m_pUse;
    QLineEdit* m_pHost;
    QLineEdit* m_pPort;
    QLineEdit* m_pUser;
    QLineEdit* m_pPassword;
    QButtonGroup* m_pTypes;
};
