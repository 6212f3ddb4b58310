/*
 * Asks how the machine reaches the internet and stores the answer in the profile. The constructor
 * fetches the dial-up entries, has OpenConnectionView turn the stored type and entry into check
 * marks and enabled states, and connects the buttons; accept passes the widgets' state to
 * TakeConnectionChoice and saves. The proxy dialog is a side path whose result stays in this
 * dialog's own members.
 */
#include "CConnectionDlg.h"

#include "CProxyDlg.h"
#include "CProxySettings.h"
#include "CUserProfile.h"
#include "ConnectionRules.h"
#include "DialogHelpers.h"
#include "IClientActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

CConnectionDlg::CConnectionDlg(CUserProfile& profile, IClientActions& actions, bool bForced,
                               QWidget* pParent)
    : QDialog(pParent), m_bForced(bForced), m_profile(profile)
{
    setObjectName(QStringLiteral("252"));
    setWindowTitle(QStringLiteral("Connection"));

    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    auto* pQuestion = new QLabel(QStringLiteral("How do you connect to the internet?"), this);
    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon);
    pTop->addSpacing(8);
    pTop->addWidget(pQuestion, 1);

    auto* pGroup = new QGroupBox(QStringLiteral("Internet connection"), this);
    // All three radio buttons have pGroup as their parent, which is what makes Qt keep only one of
    // them checked; the nested layout has no part in it.
    m_pDialUp = Numbered(
        new QRadioButton(QStringLiteral("Dial-up connection to Internet Service Provider (ISP)."),
                         pGroup),
        1025);
    m_pPrompt =
        Numbered(new QCheckBox(QStringLiteral("Prompt me to connect when needed:"), pGroup), 1027);
    m_pEntry = Numbered(new QComboBox(pGroup), 1028);
    m_pEntry->setEditable(false);
    m_pEntry->setMinimumContentsLength(24);
    m_pLan =
        Numbered(new QRadioButton(QStringLiteral("Via my local area network (LAN)"), pGroup), 1024);
    m_pNone = Numbered(
        new QRadioButton(QStringLiteral("I do not have an internet connection."), pGroup), 1029);
    auto* pGroupLayout = new QVBoxLayout(pGroup);
    pGroupLayout->addWidget(m_pDialUp);
    auto* pDial = new QVBoxLayout;
    pDial->setContentsMargins(24, 0, 0, 4);
    pDial->addWidget(m_pPrompt);
    pDial->addWidget(m_pEntry);
    pGroupLayout->addLayout(pDial);
    pGroupLayout->addWidget(m_pLan);
    pGroupLayout->addWidget(m_pNone);

    auto* pProxy = MakeButton(QStringLiteral("Http Proxy..."), 1056, this);
    auto* pOk = MakeButton(QStringLiteral("OK"), 1, this);
    pOk->setDefault(true);
    m_pCancel = MakeButton(QStringLiteral("Cancel"), 2, this);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pProxy);
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    pButtons->addWidget(m_pCancel);

    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pTop);
    pMain->addWidget(pGroup);
    pMain->addLayout(pButtons);

    // The opening.
    if (m_bForced)
        m_pCancel->setEnabled(false);
    // Kept as a member in the combo box's order, so that accept can turn the selected index back
    // into the entry's original bytes without converting the shown text.
    m_entries = actions.DialUpEntries();
    for (const std::string& strEntry : m_entries)
        m_pEntry->addItem(TextFromBytes(strEntry));
    const SConnectionView view =
        OpenConnectionView(m_profile.m_nConnectionType, m_profile.m_strDialEntry, m_entries);
    m_pEntry->setCurrentIndex(view.nEntry);
    m_pDialUp->setChecked(view.bDialUpChecked);
    m_pLan->setChecked(view.bLanChecked);
    m_pNone->setChecked(view.bNoneChecked);
    m_pPrompt->setChecked(view.bPromptTicked);
    m_pDialUp->setEnabled(view.bDialUpEnabled);
    // Reads the dial-up check mark, so it has to follow the setChecked calls above.
    ApplyDialUpEnabling();

    // setChecked does not emit clicked, so the prompt state from the view survives the opening; a
    // click on dial-up ticks the prompt anew.
    connect(m_pDialUp, &QRadioButton::clicked, this,
            [this]
            {
                m_pPrompt->setChecked(true);
                ApplyDialUpEnabling();
            });
    connect(m_pLan, &QRadioButton::clicked, this, &CConnectionDlg::ApplyDialUpEnabling);
    connect(m_pNone, &QRadioButton::clicked, this, &CConnectionDlg::ApplyDialUpEnabling);
    connect(pProxy, &QPushButton::clicked, this, &CConnectionDlg::OnHttpProxy);
    connect(pOk, &QPushButton::clicked, this, &CConnectionDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CConnectionDlg::reject);
}

void CConnectionDlg::ApplyDialUpEnabling()
{
    const bool bDialUp = m_pDialUp->isChecked();
    m_pPrompt->setEnabled(bDialUp);
    m_pEntry->setEnabled(bDialUp);
}

void CConnectionDlg::OnHttpProxy()
{
    // Read anew on each call, so the proxy dialog starts from the internet settings and not from
    // an earlier answer; if the read fails, both fields start empty.
    CProxySettings proxy;
    QString strHost;
    QString strPort;
    if (proxy.ReadFromInternetSettings())
    {
        strHost = TextFromBytes(proxy.m_strHost);
        strPort = TextFromBytes(proxy.m_strPort);
    }
    CProxyDlg dialog(strHost, strPort, this);
    if (dialog.exec() == QDialog::Accepted)
    {
        // Reached only on OK, so a cancelled proxy dialog leaves an earlier answer in place.
        m_strProxyHost = dialog.m_strAddress;
        m_strProxyPort = dialog.m_strPort;
    }
}

void CConnectionDlg::accept()
{
    std::string strEntry;
    // With no selection the index is -1 and strEntry stays empty; with three entries only 0 to 2
    // pass.
    if (const int nEntry = m_pEntry->currentIndex();
        nEntry >= 0 && nEntry < static_cast<int>(m_entries.size()))
        strEntry = m_entries[static_cast<std::size_t>(nEntry)];
    TakeConnectionChoice(m_pDialUp->isChecked(), m_pLan->isChecked(), m_pPrompt->isChecked(),
                         strEntry, m_profile.m_nConnectionType, m_profile.m_strDialEntry);
    m_profile.Save();
    QDialog::accept();
}

// Qt sends Escape and the window's close button here too, so greying out Cancel would not be
// enough to hold a forced dialog open.
void CConnectionDlg::reject()
{
    // A forced choice cannot be escaped either.
    if (m_bForced)
        return;
    QDialog::reject();
}
