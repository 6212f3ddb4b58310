#pragma once

#include <QDialog>

class CUserProfile;
class IClock;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "User information" (dialog 238): a new user's personal data and password, or the loaded
// user's. OK checks the fields, stores them in the profile and saves it; Cancel changes
// nothing. The middle name is offered for typing but never kept.
class CUserInfoDlg : public QDialog
{
    Q_OBJECT

public:
    // pClock (null: the system clock) is the "now" that a date of birth may not lie after.
    CUserInfoDlg(CUserProfile& profile, bool bNewUser, IClock* pClock = nullptr,
                 QWidget* pParent = nullptr);

    const bool m_bNewUser;

public slots:
    void accept() override;

private:
    void BuildLayout();
    void ApplyPasswordRule();
    void OnFocusChanged(QWidget* pOld, QWidget* pNow);

    CUserProfile& m_profile;
    IClock* m_pClock;
    QCheckBox* m_pProtect = nullptr;
    QLineEdit* m_pFirstName = nullptr;
    QLineEdit* m_pLastName = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pConfirm = nullptr;
    QLineEdit* m_pBirth = nullptr;
    QLineEdit* m_pMiddleName = nullptr;
    QRadioButton* m_pMale = nullptr;
    QRadioButton* m_pFemale = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
