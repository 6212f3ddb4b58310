#include "CUserInfoDlg.h"

#include "CClock.h"
#include "CUserProfile.h"
#include "DialogHelpers.h"
#include "FileIo.h"
#include "UserInfoRules.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using zephra::platform::AfxMessageBox;
using zephra::platform::MB_OK;

CUserInfoDlg::CUserInfoDlg(CUserProfile& profile, bool bNewUser, IClock* pClock, QWidget* pParent)
    : QDialog(pParent), m_bNewUser(bNewUser), m_profile(profile), m_pClock(pClock)
{
    setObjectName(QStringLiteral("238"));
    setWindowTitle(QStringLiteral("User information"));
    // This must come first, since the lines below use the controls it creates.
    BuildLayout();

    // For a new user the profile may still hold somebody else's data, so the fields stay blank and
    // the date shows its placeholder.
    if (!m_bNewUser)
    {
        m_pFirstName->setText(TextFromBytes(m_profile.m_strFirstName));
        m_pLastName->setText(TextFromBytes(m_profile.m_strLastName));
        m_pPassword->setText(TextFromBytes(m_profile.m_strPassword));
        m_pConfirm->setText(TextFromBytes(m_profile.m_strPassword));
        m_pBirth->setText(FormatOleDate(m_profile.m_dtBirth));
        // A stored gender other than 0 or 1 checks neither button, and accept() then asks for a
        // choice.
        m_pMale->setChecked(m_profile.m_nGender == 0);
        m_pFemale->setChecked(m_profile.m_nGender == 1);
        // The box must be set before ApplyPasswordRule() runs, which would otherwise wipe the
        // password just filled in.
        m_pProtect->setChecked(!m_profile.m_strPassword.empty());
    }
    ApplyPasswordRule();

    connect(m_pProtect, &QCheckBox::toggled, this, &CUserInfoDlg::ApplyPasswordRule);
    // textEdited reports typing but not setText(), so names loaded from the profile are shown
    // unchanged.
    connect(m_pFirstName, &QLineEdit::textEdited, this,
            [this] { CapitalizeFirstLetter(m_pFirstName); });
    connect(m_pLastName, &QLineEdit::textEdited, this,
            [this] { CapitalizeFirstLetter(m_pLastName); });
    // This signal covers the whole application, hence the tests at the start of OnFocusChanged().
    connect(qApp, &QApplication::focusChanged, this, &CUserInfoDlg::OnFocusChanged);
    connect(m_pOk, &QPushButton::clicked, this, &CUserInfoDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CUserInfoDlg::reject);
}

void CUserInfoDlg::BuildLayout()
{
    auto* pPersonal = new QGroupBox(QStringLiteral("Personal info"), this);
    auto* pForm = new QFormLayout(pPersonal);
    m_pFirstName = Numbered(new QLineEdit(pPersonal), 1011);
    m_pMiddleName = Numbered(new QLineEdit(pPersonal), 1022);
    m_pLastName = Numbered(new QLineEdit(pPersonal), 1012);
    m_pBirth = Numbered(new QLineEdit(QString::fromLatin1(kTextDatePlaceholder), pPersonal), 1017);
    m_pMale = Numbered(new QRadioButton(QStringLiteral("Male"), pPersonal), 1015);
    m_pFemale = Numbered(new QRadioButton(QStringLiteral("Female"), pPersonal), 1016);
    pForm->addRow(QStringLiteral("First name:"), m_pFirstName);
    pForm->addRow(QStringLiteral("Middle name:"), m_pMiddleName);
    pForm->addRow(QStringLiteral("Last name:"), m_pLastName);
    pForm->addRow(QStringLiteral("Date of birth:"), m_pBirth);
    auto* pGender = new QHBoxLayout;
    pGender->addWidget(m_pMale);
    pGender->addWidget(m_pFemale);
    pGender->addStretch();
    pForm->addRow(QString(), pGender);

    auto* pPasswordGroup = new QGroupBox(QStringLiteral("Password"), this);
    auto* pPasswordForm = new QFormLayout(pPasswordGroup);
    m_pProtect =
        Numbered(new QCheckBox(QStringLiteral("Password protection"), pPasswordGroup), 1021);
    m_pPassword = Numbered(new QLineEdit(pPasswordGroup), 1014);
    m_pConfirm = Numbered(new QLineEdit(pPasswordGroup), 1018);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pConfirm->setEchoMode(QLineEdit::Password);
    pPasswordForm->addRow(m_pProtect);
    pPasswordForm->addRow(QStringLiteral("Password:"), m_pPassword);
    pPasswordForm->addRow(QStringLiteral("Confirm password:"), m_pConfirm);

    m_pOk = MakeButton(QStringLiteral("OK"), 1, this);
    m_pOk->setDefault(true);
    m_pCancel = MakeButton(QStringLiteral("Cancel"), 2, this);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pOk);
    pButtons->addWidget(m_pCancel);

    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(pPersonal);
    pMain->addWidget(pPasswordGroup);
    pMain->addLayout(pButtons);
    setMinimumWidth(340);
    // Each call places its second control right after its first, so the pairs have to run in
    // sequence from the first name to Cancel.
    setTabOrder(m_pFirstName, m_pMiddleName);
    setTabOrder(m_pMiddleName, m_pLastName);
    setTabOrder(m_pLastName, m_pBirth);
    setTabOrder(m_pBirth, m_pMale);
    setTabOrder(m_pMale, m_pFemale);
    setTabOrder(m_pFemale, m_pProtect);
    setTabOrder(m_pProtect, m_pPassword);
    setTabOrder(m_pPassword, m_pConfirm);
    setTabOrder(m_pConfirm, m_pOk);
    setTabOrder(m_pOk, m_pCancel);
    m_pFirstName->setFocus();
}

void CUserInfoDlg::ApplyPasswordRule()
{
    const bool bProtect = m_pProtect->isChecked();
    // Switching protection off empties both fields, so they are equal and pass the comparison in
    // accept().
    if (!bProtect)
    {
        m_pPassword->clear();
        m_pConfirm->clear();
    }
    m_pPassword->setEnabled(bProtect);
    m_pConfirm->setEnabled(bProtect);
}

void CUserInfoDlg::OnFocusChanged(QWidget* pOld, QWidget* pNow)
{
    // Only moves within this dialog count: a message box taking the focus is no leaving, and
    // going for Cancel is not complained about.
    if (!isVisible() || !IsInside(pNow, this) || pNow == m_pCancel)
        return;
    // Leaving the password for a field other than its confirmation is redirected to the
    // confirmation, unless protection is off and that field is disabled. The redirect raises the
    // signal again, but with the field in between as the old one, so it does not loop.
    if (pOld == m_pPassword && pNow != m_pConfirm && m_pConfirm->isEnabled())
    {
        m_pConfirm->setFocus();
    }
    else if (pOld == m_pConfirm && m_pConfirm->text() != m_pPassword->text())
    {
        AfxMessageBox(kTextPasswordMismatch, MB_OK);
        m_pPassword->clear();
        m_pPassword->setFocus();
    }
}

void CUserInfoDlg::accept()
{
    m_pOk->setFocus();
    if (m_pPassword->text() != m_pConfirm->text())
        return;

    const std::string strFirstName =
        BytesFromText(m_pFirstName->text(), m_bNewUser ? std::string() : m_profile.m_strFirstName);
    if (strFirstName.empty())
    {
        AfxMessageBox(kTextEnterFirstName, MB_OK);
        m_pFirstName->setFocus();
        return;
    }
    // The first name becomes the stem of the user's files: each of their whole names must fit.
    const CUserProfile::EFirstName eName = CUserProfile::CheckFirstName(strFirstName);
    if (eName != CUserProfile::EFirstName::kUsable)
    {
        AfxMessageBox(eName == CUserProfile::EFirstName::kTooLong ? kTextFirstNameTooLong
                                                                  : kTextFirstNameNotUsable,
                      MB_OK);
        m_pFirstName->setFocus();
        return;
    }

    const IClock& clock = m_pClock ? *m_pClock : SystemClock();
    const std::optional<double> dtBirth = CheckBirthDate(m_pBirth->text(), clock.Now());
    if (!dtBirth)
    {
        AfxMessageBox(kTextEnterBirthDate, MB_OK);
        m_pBirth->setFocus();
        m_pBirth->selectAll();
        return;
    }

    std::int32_t nGender = 2;
    if (m_pMale->isChecked())
        nGender = 0;
    else if (m_pFemale->isChecked())
        nGender = 1;
    else
    {
        AfxMessageBox(kTextStateGender, MB_OK);
        return;
    }

    if (m_bNewUser)
    {
        if (m_profile.UserExists(strFirstName))
        {
            AfxMessageBox(kTextUserExists, MB_OK);
            return;
        }
        // The save then makes a new user instead of renaming the loaded one.
        m_profile.m_strSavedName.clear();
    }
    else if (strFirstName != m_profile.m_strFirstName && m_profile.UserExists(strFirstName))
    {
        AfxMessageBox(kTextUserExists, MB_OK);
        return;
    }

    m_profile.m_strFirstName = strFirstName;
    m_profile.m_strLastName =
        BytesFromText(m_pLastName->text(), m_bNewUser ? std::string() : m_profile.m_strLastName);
    m_profile.m_strPassword = BytesFromText(m_pPassword->text(), m_profile.m_strPassword);
    m_profile.m_nGender = nGender;
    m_profile.m_dtBirth = *dtBirth;
    // A file that cannot be written keeps the dialog open; the profile said why.
    if (!m_profile.Save())
        return;
    QDialog::accept();
}
