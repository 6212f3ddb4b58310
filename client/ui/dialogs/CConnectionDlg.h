#pragma once

#include <QDialog>

#include <string>
#include <vector>

class CUserProfile;
class IClientActions;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

// "Connection" (dialog 252): how the machine reaches the internet and the dial-up entry to
// dial when needed. OK stores the choice in the profile and saves it. Forced, it has no Cancel:
// the user must choose.
class CConnectionDlg : public QDialog
{
    Q_OBJECT

public:
    CConnectionDlg(CUserProfile& profile, IClientActions& actions, bool bForced = false,
                   QWidget* pParent = nullptr);

    // Filled only by "Http Proxy..."; they go no further.
    QString m_strProxyPort;
    QString m_strProxyHost;
    const bool m_bForced;

public slots:
    void accept() override;
    void reject() override;
    void OnHttpProxy();

private:
    void ApplyDialUpEnabling();

    CUserProfile& m_profile;
    std::vector<std::string> m_entries;
    QComboBox* m_pEntry;
    QCheckBox* m_pPrompt;
    QRadioButton* m_pDialUp;
    QRadioButton* m_pLan;
    QRadioButton* m_pNone;
    QPushButton* m_pCancel;
};
