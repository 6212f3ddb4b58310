#pragma once

#include "ILoginDialog.h"

#include <QDialog>

class CUserProfile;
class IClock;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Zephra login" (dialog 237): the user to log in and the password. Its "&New user..." button
// opens the user dialog for a new user of the profile and offers that user at once.
class CLoginDlg : public QDialog, public ILoginDialog
{
    Q_OBJECT

public:
    explicit CLoginDlg(QWidget* pParent = nullptr);

    // The profile that "&New user..." adds to (it is made after this dialog, which it is
    // given); pClock (null: the system clock) is the user dialog's "now". Not owned.
    void SetProfile(CUserProfile* pProfile, IClock* pClock = nullptr);

    bool Run(const std::vector<std::unique_ptr<CUserHistory>>& users, const std::string& strPreset,
             std::string& strChosenName, std::string& strPassword) override;

    // The opening: the users by first name, the preset (empty: "LastUser") selected, the
    // password emptied and focused. Run does it before it shows the dialog.
    void Open(const std::vector<std::unique_ptr<CUserHistory>>* pUsers,
              const std::string& strPreset);

    const std::string& ChosenName() const { return m_strChosenName; }
    const std::string& Password() const { return m_strPassword; }

public slots:
    void accept() override;
    void OnNewUser();

private:
    CUserProfile* m_pProfile = nullptr;
    IClock* m_pClock = nullptr;
    const std::vector<std::unique_ptr<CUserHistory>>* m_pUsers = nullptr;
    std::string m_strChosenName;
    QComboBox* m_pUser;
    std::string m_strPassword;
    QLineEdit* m_pPasswordEdit;
    QPushButton* m_pNewUser;
};
