/*
 * Asks for a user and a password and hands both to the caller. Run() calls Open() to fill the
 * list, shows the dialog and copies the results that accept() has stored. Open() keeps a pointer
 * to the caller's users, which accept() reads again to turn the shown text back into the stored
 * name, so that list must stay alive while the dialog is in use. Adding a user works only after
 * SetProfile() has supplied a profile.
 */
#include "CLoginDlg.h"

#include "CUserInfoDlg.h"
#include "CUserProfile.h"
#include "DialogHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CLoginDlg::CLoginDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("237"));
    setWindowTitle(QStringLiteral("Zephra login"));

    m_pUser = Numbered(new QComboBox(this), 1009);
    m_pUser->setEditable(false);
    m_pUser->setMinimumContentsLength(20);
    m_pPasswordEdit = Numbered(new QLineEdit(this), 1010);
    m_pPasswordEdit->setEchoMode(QLineEdit::Password);
    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("User:"), m_pUser);
    pForm->addRow(QStringLiteral("Password:"), m_pPasswordEdit);

    auto* pOk = MakeButton(QStringLiteral("OK"), 1, this);
    pOk->setDefault(true);
    auto* pCancel = MakeButton(QStringLiteral("Cancel"), 2, this);
    m_pNewUser = MakeButton(QStringLiteral("&New user..."), 1017, this);
    auto* pButtons = new QVBoxLayout;
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pButtons->addSpacing(8);
    pButtons->addWidget(m_pNewUser);
    pButtons->addStretch();

    auto* pMain = new QHBoxLayout(this);
    pMain->addLayout(pForm, 1);
    pMain->addLayout(pButtons);

    connect(pOk, &QPushButton::clicked, this, &CLoginDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CLoginDlg::reject);
    connect(m_pNewUser, &QPushButton::clicked, this, &CLoginDlg::OnNewUser);
}

void CLoginDlg::SetProfile(CUserProfile* pProfile, IClock* pClock)
{
    m_pProfile = pProfile;
    m_pClock = pClock;
}

void CLoginDlg::Open(const std::vector<std::unique_ptr<CUserHistory>>* pUsers,
                     const std::string& strPreset)
{
    m_pUsers = pUsers;
    m_strChosenName.clear();
    m_strPassword.clear();
    m_pUser->clear();
    m_pPasswordEdit->clear();
    if (pUsers)
    {
        const std::string strName = strPreset.empty() ? CUserProfile::ReadLastUser() : strPreset;
        for (const auto& pUser : *pUsers)
            InsertSorted(m_pUser, TextFromBytes(pUser->m_strName));
        // The lookup waits until the list is filled, because sorted insertion shifts the indexes.
        // An unknown name gives -1, which leaves nothing selected, and accept() then beeps until
        // the user picks an entry.
        m_pUser->setCurrentIndex(m_pUser->findText(TextFromBytes(strName), Qt::MatchExactly));
    }
    m_pPasswordEdit->setFocus();
}

bool CLoginDlg::Run(const std::vector<std::unique_ptr<CUserHistory>>& users,
                    const std::string& strPreset, std::string& strChosenName,
                    std::string& strPassword)
{
    Open(&users, strPreset);
    // On cancel the caller's two output strings keep their former values.
    if (exec() != QDialog::Accepted)
        return false;
    strChosenName = m_strChosenName;
    strPassword = m_strPassword;
    return true;
}

void CLoginDlg::accept()
{
    const QString strText = m_pUser->currentText();
    if (strText.isEmpty())
    {
        QApplication::beep();
        return;
    }
    // The name's own bytes, where it is one of the users.
    m_strChosenName = BytesFromText(strText);
    // A text that matches no user keeps the converted bytes from above; if several users show the
    // same text, the last one wins.
    if (m_pUsers)
        for (const auto& pUser : *m_pUsers)
            if (TextFromBytes(pUser->m_strName) == strText)
                m_strChosenName = pUser->m_strName;
    m_strPassword = BytesFromText(m_pPasswordEdit->text());
    QDialog::accept();
}

void CLoginDlg::OnNewUser()
{
    if (!m_pProfile)
        return;
    CUserInfoDlg dialog(*m_pProfile, true, m_pClock, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // CUserInfoDlg::accept() has put the new user's name into the profile by now.
    const QString strName = TextFromBytes(m_pProfile->m_strFirstName);
    int nIndex = m_pUser->findText(strName, Qt::MatchExactly);
    // Searching first avoids a second entry for a name that is already listed.
    if (nIndex < 0)
        nIndex = InsertSorted(m_pUser, strName);
    m_pUser->setCurrentIndex(nIndex);
    m_pPasswordEdit->setFocus();
}
