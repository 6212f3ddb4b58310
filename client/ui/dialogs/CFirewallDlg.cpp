/*
 * Edits the profile's firewall host, port, user name, password and type. The constructor builds
 * the controls, fills them from the profile and then connects the signals that keep m_bEnabled and
 * m_nSelectedType in step with the check box and the radio buttons. On OK, accept() parses the
 * port before it touches the profile, so a refused port leaves the profile as it was. The check
 * box and the chosen type end up in one profile number, where 0 stands for no firewall.
 */
#include "CFirewallDlg.h"

#include "CUserProfile.h"
#include "ConnectionRules.h"
#include "DialogHelpers.h"
#include "IClientActions.h"
#include "messages/MessageService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CFirewallDlg::CFirewallDlg(CUserProfile& profile, IClientActions& actions, QWidget* pParent)
    : QDialog(pParent), m_profile(profile), m_actions(actions)
{
    setObjectName(QStringLiteral("264"));
    setWindowTitle(QStringLiteral("Firewall settings"));

    m_pUse = Numbered(new QCheckBox(QStringLiteral("Use FTP firewall"), this), 1058);
    auto* pServer = new QFormLayout;
    m_pHost = Numbered(new QLineEdit(this), 1059);
    m_pPort = Numbered(new QLineEdit(this), 1055);
    m_pPort->setMaximumWidth(80);
    m_pUser = Numbered(new QLineEdit(this), 1061);
    m_pPassword = Numbered(new QLineEdit(this), 1062);
    m_pPassword->setEchoMode(QLineEdit::Password);
    pServer->addRow(QStringLiteral("Host name:"), m_pHost);
    pServer->addRow(QStringLiteral("Port:"), m_pPort);
    pServer->addRow(QStringLiteral("User name:"), m_pUser);
    pServer->addRow(QStringLiteral("Password:"), m_pPassword);

    auto* pTypeGroup = new QGroupBox(QStringLiteral("Firewall type"), this);
    auto* pTypeLayout = new QVBoxLayout(pTypeGroup);
    m_pTypes = new QButtonGroup(this);
    const struct
    {
        int nId;
        const char* pszText;
        int nType;
    } types[] = {{1063, "Pasv mode", 1},
                 {1065, "Open host", 2},
                 {1064, "Site host", 3},
                 {1066, "User User@site", 4},
                 {1067, "User with logon", 5}};
    // The button's id in the group is the profile's type number, not the control number: "Site
    // host" is control 1064 but id 3. Lookups and click signals below can therefore use the type
    // directly.
    for (const auto& type : types)
    {
        auto* pRadio =
            Numbered(new QRadioButton(QString::fromLatin1(type.pszText), pTypeGroup), type.nId);
        m_pTypes->addButton(pRadio, type.nType);
        pTypeLayout->addWidget(pRadio);
    }
    pTypeLayout->addStretch();

    auto* pButtons = MakeHelpOkCancelRow(this, [this] { m_actions.OpenHelpPage("firewall.htm"); });

    auto* pBody = new QHBoxLayout;
    auto* pLeft = new QVBoxLayout;
    pLeft->addWidget(m_pUse);
    pLeft->addLayout(pServer);
    pLeft->addStretch();
    pBody->addLayout(pLeft, 1);
    pBody->addWidget(pTypeGroup);
    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pBody);
    pMain->addLayout(pButtons);
    setMinimumWidth(440);

    const SFirewallView view = OpenFirewallView(m_profile.m_nFirewallType);
    m_bEnabled = view.bEnabled;
    m_nSelectedType = view.nSelectedType;
    m_pUse->setChecked(m_bEnabled);
    m_pHost->setText(TextFromBytes(m_profile.m_strFirewallHost));
    m_pPort->setText(QString::number(m_profile.m_nFirewallPort));
    m_pUser->setText(TextFromBytes(m_profile.m_strFirewallUser));
    m_pPassword->setText(TextFromBytes(m_profile.m_strFirewallPassword));
    // button() gives null for a number that no radio button has; then none is checked here.
    if (QAbstractButton* pRadio = m_pTypes->button(m_nSelectedType))
        pRadio->setChecked(true);
    // The toggled signal is not connected yet, so the first enabling must be done by hand.
    ApplyEnabled();

    connect(m_pUse, &QCheckBox::toggled, this,
            [this](bool bOn)
            {
                m_bEnabled = bOn;
                ApplyEnabled();
            });
    // idClicked comes from user clicks, not from setChecked(), which is why the constructor sets
    // m_nSelectedType itself.
    connect(m_pTypes, &QButtonGroup::idClicked, this,
            [this](int nType) { m_nSelectedType = nType; });
}

// The type buttons stay usable while the firewall is off; accept() ignores their choice then.
void CFirewallDlg::ApplyEnabled()
{
    for (QLineEdit* pEdit : {m_pHost, m_pPort, m_pUser, m_pPassword})
        pEdit->setEnabled(m_bEnabled);
}

void CFirewallDlg::accept()
{
    // The port is checked even when the firewall is off, since it is stored either way. Returning
    // without QDialog::accept() keeps the dialog open.
    std::int32_t nPort = 0;
    if (!ParseFirewallPort(m_pPort->text().toStdString(), nPort))
    {
        zephra::platform::AfxMessageBox(FirewallPortRefusal(m_pPort->text().toStdString()),
                                        zephra::platform::MB_OK |
                                            zephra::platform::MB_ICONEXCLAMATION);
        m_pPort->setFocus();
        m_pPort->selectAll();
        return;
    }
    m_profile.m_strFirewallHost = BytesFromText(m_pHost->text(), m_profile.m_strFirewallHost);
    m_profile.m_nFirewallPort = nPort;
    m_profile.m_strFirewallUser = BytesFromText(m_pUser->text(), m_profile.m_strFirewallUser);
    m_profile.m_strFirewallPassword =
        BytesFromText(m_pPassword->text(), m_profile.m_strFirewallPassword);
    // With "Site host" selected this stores 3 when the box is checked and 0 when it is not; the
    // host, port, user name and password are stored in both cases.
    m_profile.m_nFirewallType = m_bEnabled ? m_nSelectedType : 0;
    QDialog::accept();
}
