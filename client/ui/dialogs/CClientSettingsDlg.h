#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class CBrowserEntry;
class CBrowserList;
class CUserProfile;
class IClientActions;
class IClock;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

inline constexpr const char* kTextConnectionNotApplicable =
    "Connection setup does not apply to the selected browser.";

// "Zephra Settings" (dialog 266): the loaded user's mode, history length, browser, datafile
// update policy, and the way to the user, connection and firewall dialogs. OK stores the
// settings in the profile and saves it.
class CClientSettingsDlg : public QDialog
{
    Q_OBJECT

public:
    CClientSettingsDlg(CUserProfile& profile, CBrowserList& browsers, IClientActions& actions,
                       IClock* pClock = nullptr, QWidget* pParent = nullptr);

    // The browse button's file dialog: the chosen existing file, or empty when cancelled.
    // Tests put their own in its place.
    std::function<QString(QWidget* pParent)> m_browseForFile;
    static QString BrowseForProgram(QWidget* pParent);

    // Whether the datafile in use is signed, and by whom (its table's trust); the dialog opens
    // with "not signed" until it is told.
    void ShowDatafileTrust(bool bTrusted, const std::string& strPublisher);
    // "Datafile: signed by NAME" or "Datafile: not signed ...". A long name is cut.
    static QString DatafileTrustText(bool bTrusted, const std::string& strPublisher);

    std::string m_strPath;
    std::int32_t m_nUpdateWhen = 1;
    CBrowserEntry* m_pBrowserShown = nullptr;
    int m_nOtherIndex = 0;

public slots:
    void accept() override;
    void OnBrowse();
    void OnConnection();
    void OnEditUser();
    void OnFirewall();
    void OnSelectUser();

private:
    void BuildLayout();
    // The group "Browser Settings": type, path and its browse button, new or same window.
    QGroupBox* BuildBrowserGroup();
    void ShowProfile();
    void ShowSelectedBrowser();
    CBrowserEntry* SelectedBrowser() const;

    CUserProfile& m_profile;
    CBrowserList& m_browsers;
    IClientActions& m_actions;
    IClock* m_pClock;
    QLineEdit* m_pDays = nullptr;
    QLineEdit* m_pPathEdit = nullptr;
    QComboBox* m_pType = nullptr;
    QComboBox* m_pPolicy = nullptr;
    QSpinBox* m_pSpin = nullptr;
    QRadioButton* m_pFollow = nullptr;
    QRadioButton* m_pCollect = nullptr;
    QRadioButton* m_pOpenNew = nullptr;
    QRadioButton* m_pUseSame = nullptr;
    QLabel* m_pDatafileTrust = nullptr;
};
