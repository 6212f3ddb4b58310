/*
 * Shows a user's settings and the browser list, and writes the edited values back on OK. The
 * constructor builds and fills the controls, ShowProfile copies the profile into them, and accept
 * copies them back and saves. The buttons for connection, firewall and user work on the same
 * profile object straight away, and selecting a user reloads the controls. ShowSelectedBrowser
 * keeps m_pBrowserShown and m_strPath in step with the selected browser, and accept relies on
 * both.
 */
#include "CClientSettingsDlg.h"

#include "CBrowserList.h"
#include "CConnectionDlg.h"
#include "CFirewallDlg.h"
#include "CUserInfoDlg.h"
#include "CUserProfile.h"
#include "DialogHelpers.h"
#include "IClientActions.h"
#include "messages/MessageService.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

CClientSettingsDlg::CClientSettingsDlg(CUserProfile& profile, CBrowserList& browsers,
                                       IClientActions& actions, IClock* pClock, QWidget* pParent)
    : QDialog(pParent), m_browseForFile(&CClientSettingsDlg::BrowseForProgram), m_profile(profile),
      m_browsers(browsers), m_actions(actions), m_pClock(pClock)
{
    setObjectName(QStringLiteral("266"));
    setWindowTitle(QStringLiteral("Zephra Settings"));
    // BuildLayout has to come first, as it creates the controls filled below. The change signal is
    // connected last, because adding the first item to an empty combo box already changes its
    // current index and would call ShowSelectedBrowser too early.
    BuildLayout();

    // The opening.
    m_pSpin->setRange(0, 30000);
    // The item data is the value kept in m_nUpdateWhen and also equals the row: ShowProfile
    // selects by row while accept reads the data, so the two must stay equal when an item is added
    // or moved.
    m_pPolicy->addItem(QStringLiteral("Check at Zephra startup"), 0);
    m_pPolicy->addItem(QStringLiteral("Ask at Zephra startup"), 1);
    m_pPolicy->addItem(QStringLiteral("Never / Manually"), 2);
    const auto& entries = m_browsers.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // Each row carries its entry's index in the browser list, which SelectedBrowser and the
        // findData calls use to get from one to the other.
        m_pType->addItem(TextFromBytes(entries[i]->m_strName), static_cast<qulonglong>(i));
        if (entries[i]->m_nKind == BROWSER_OTHER)
            m_nOtherIndex = static_cast<int>(i);
    }
    ShowProfile();
    ShowDatafileTrust(false, std::string());

    connect(m_pType, &QComboBox::currentIndexChanged, this,
            &CClientSettingsDlg::ShowSelectedBrowser);
}

QGroupBox* CClientSettingsDlg::BuildBrowserGroup()
{
    auto* pBrowser = new QGroupBox(QStringLiteral("Browser Settings"), this);
    m_pType = Numbered(new QComboBox(pBrowser), 1073);
    m_pType->setEditable(false);
    m_pPathEdit = Numbered(new QLineEdit(pBrowser), 1074);
    m_pPathEdit->setMinimumWidth(220);
    auto* pBrowse = MakeButton(QStringLiteral("..."), 1075, pBrowser);
    pBrowse->setFixedWidth(pBrowse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
    // Radio buttons with the same parent exclude each other, so this pair and the Follow/Collect
    // pair each need a group box of their own. Under one parent, checking one would clear the
    // other three.
    m_pOpenNew = Numbered(new QRadioButton(QStringLiteral("Open New"), pBrowser), 1076);
    m_pUseSame = Numbered(new QRadioButton(QStringLiteral("Use Same"), pBrowser), 1077);
    auto* pConnection = MakeButton(QStringLiteral("Connection..."), 1078, pBrowser);
    auto* pBrowserLayout = new QGridLayout(pBrowser);
    auto* pTypeLabel = new QLabel(QStringLiteral("Type"), pBrowser);
    pTypeLabel->setBuddy(m_pType);
    pBrowserLayout->addWidget(pTypeLabel, 0, 0);
    pBrowserLayout->addWidget(m_pType, 0, 1, 1, 2);
    auto* pPathLabel = new QLabel(QStringLiteral("Path"), pBrowser);
    pPathLabel->setBuddy(m_pPathEdit);
    pBrowserLayout->addWidget(pPathLabel, 1, 0);
    pBrowserLayout->addWidget(m_pPathEdit, 1, 1);
    pBrowserLayout->addWidget(pBrowse, 1, 2);
    auto* pWindowRow = new QHBoxLayout;
    pWindowRow->addWidget(m_pOpenNew);
    pWindowRow->addWidget(m_pUseSame);
    pWindowRow->addStretch();
    pWindowRow->addWidget(pConnection);
    pBrowserLayout->addLayout(pWindowRow, 2, 0, 1, 3);
    pBrowserLayout->setColumnStretch(1, 1);

    connect(pBrowse, &QPushButton::clicked, this, &CClientSettingsDlg::OnBrowse);
    connect(pConnection, &QPushButton::clicked, this, &CClientSettingsDlg::OnConnection);
    return pBrowser;
}

void CClientSettingsDlg::BuildLayout()
{
    auto* pMode = new QGroupBox(QStringLiteral("Zephra Mode"), this);
    m_pFollow = Numbered(new QRadioButton(QStringLiteral("Follow URL"), pMode), 1069);
    m_pCollect = Numbered(new QRadioButton(QStringLiteral("Collect URL"), pMode), 1070);
    auto* pModeLayout = new QVBoxLayout(pMode);
    pModeLayout->addWidget(m_pFollow);
    pModeLayout->addWidget(m_pCollect);

    auto* pHistory = new QGroupBox(QStringLiteral("History Date"), this);
    m_pSpin = Numbered(new QSpinBox(pHistory), 1072);
    // The spin control's buddy is its own edit: the days edit.
    m_pDays = Numbered(m_pSpin->findChild<QLineEdit*>(), 1071);
    m_pSpin->setMinimumWidth(90);
    auto* pHistoryLayout = new QHBoxLayout(pHistory);
    auto* pDaysLabel = new QLabel(QStringLiteral("Days"), pHistory);
    // Screen readers name a control by its label: the label's buddy, or its own name.
    pDaysLabel->setBuddy(m_pSpin);
    m_pDays->setAccessibleName(pDaysLabel->text());
    pHistoryLayout->addWidget(pDaysLabel);
    pHistoryLayout->addWidget(m_pSpin);
    pHistoryLayout->addStretch();

    auto* pUser = new QGroupBox(QStringLiteral("User Profile"), this);
    auto* pSelect = MakeButton(QStringLiteral("Select..."), 1082, pUser);
    auto* pEditUser = MakeButton(QStringLiteral("Edit User..."), 1083, pUser);
    auto* pUserLayout = new QHBoxLayout(pUser);
    pUserLayout->addWidget(pSelect);
    pUserLayout->addWidget(pEditUser);

    QGroupBox* pBrowser = BuildBrowserGroup();

    auto* pUpdate = new QGroupBox(QStringLiteral("Datafile Update"), this);
    m_pPolicy = Numbered(new QComboBox(pUpdate), 1079);
    m_pPolicy->setEditable(false);
    auto* pCheckNow = MakeButton(QStringLiteral("Check Now"), 1080, pUpdate);
    auto* pFirewall = MakeButton(QStringLiteral("Firewall..."), 1081, pUpdate);
    // The publisher's name comes from a key file: shown as plain text.
    m_pDatafileTrust = new QLabel(pUpdate);
    m_pDatafileTrust->setObjectName(QStringLiteral("datafileTrust"));
    m_pDatafileTrust->setTextFormat(Qt::PlainText);
    m_pDatafileTrust->setWordWrap(true);
    auto* pUpdateLayout = new QGridLayout(pUpdate);
    auto* pWhen = new QLabel(QStringLiteral("When"), pUpdate);
    pWhen->setBuddy(m_pPolicy);
    pUpdateLayout->addWidget(pWhen, 0, 0);
    pUpdateLayout->addWidget(m_pPolicy, 0, 1, 1, 3);
    pUpdateLayout->addWidget(pCheckNow, 1, 2);
    pUpdateLayout->addWidget(pFirewall, 1, 3);
    pUpdateLayout->addWidget(m_pDatafileTrust, 2, 0, 1, 4);
    pUpdateLayout->setColumnStretch(1, 1);

    auto* pButtons = MakeHelpOkCancelRow(this, [this] { m_actions.OpenHelpPage("settings.htm"); });

    auto* pLeft = new QVBoxLayout;
    pLeft->addWidget(pMode);
    pLeft->addWidget(pHistory);
    pLeft->addWidget(pUser);
    pLeft->addStretch();
    auto* pRight = new QVBoxLayout;
    pRight->addWidget(pBrowser);
    pRight->addWidget(pUpdate);
    pRight->addStretch();
    auto* pColumns = new QHBoxLayout;
    pColumns->addLayout(pLeft);
    pColumns->addLayout(pRight, 1);
    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pColumns);
    pMain->addLayout(pButtons);

    connect(pEditUser, &QPushButton::clicked, this, &CClientSettingsDlg::OnEditUser);
    connect(pFirewall, &QPushButton::clicked, this, &CClientSettingsDlg::OnFirewall);
    connect(pSelect, &QPushButton::clicked, this, &CClientSettingsDlg::OnSelectUser);
    connect(pCheckNow, &QPushButton::clicked, this,
            [this] { m_actions.StartDatafileUpdate(true); });
}

// Returns an empty string when the user cancels, and OnBrowse then changes nothing.
QString CClientSettingsDlg::BrowseForProgram(QWidget* pParent)
{
    // Linux programs rarely end in ".exe", so "All files" is the filter offered first.
    QString strSelectedFilter = QStringLiteral("All files (*)");
    return QFileDialog::getOpenFileName(
        pParent, QStringLiteral("Select browser executable."), QString(),
        QStringLiteral("Programs (*.exe);;All files (*)"), &strSelectedFilter);
}

QString CClientSettingsDlg::DatafileTrustText(bool bTrusted, const std::string& strPublisher)
{
    constexpr int kMaxName = 64;
    if (!bTrusted)
        return QStringLiteral("Datafile: not signed \u2014 only web addresses open from it");
    // simplified() turns line breaks and runs of spaces into single spaces, so the name cannot
    // start new lines in the label. A name of 70 characters is then cut to 63 plus the ellipsis,
    // 64 in all; one of exactly 64 stays whole.
    QString strName = TextFromBytes(strPublisher).simplified();
    if (strName.size() > kMaxName)
        strName = strName.left(kMaxName - 1) + QChar(0x2026);
    return QStringLiteral("Datafile: signed by ") + strName;
}

void CClientSettingsDlg::ShowDatafileTrust(bool bTrusted, const std::string& strPublisher)
{
    m_pDatafileTrust->setText(DatafileTrustText(bTrusted, strPublisher));
}

// Goes by the index stored in the item. Gives nullptr when nothing is selected or the index is
// past the end of the list, so callers must test the result.
CBrowserEntry* CClientSettingsDlg::SelectedBrowser() const
{
    const int nIndex = m_pType->currentIndex();
    if (nIndex < 0)
        return nullptr;
    const auto nEntry = m_pType->itemData(nIndex).toULongLong();
    const auto& entries = m_browsers.Entries();
    return nEntry < entries.size() ? entries[nEntry].get() : nullptr;
}

void CClientSettingsDlg::ShowProfile()
{
    // The spin box limits the value to its range: a stored 40000 shows as 30000, and accept then
    // saves 30000. The edit is filled from the spin box so that both agree.
    m_pSpin->setValue(m_profile.m_nHistoryDays);
    m_pDays->setText(QString::number(m_pSpin->value()));

    int nCurrent = -1;
    const auto& entries = m_browsers.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].get() == m_browsers.m_pCurrent)
            nCurrent = m_pType->findData(static_cast<qulonglong>(i));
    {
        // The signal would come only if the row really changed. With it blocked, the direct call
        // of ShowSelectedBrowser below runs exactly once, also when the row stays the same but its
        // path is new.
        const QSignalBlocker block(m_pType);
        m_pType->setCurrentIndex(nCurrent);
    }
    m_pPathEdit->setEnabled(false);
    ShowSelectedBrowser();

    m_nUpdateWhen = m_profile.m_nUpdateWhen;
    // A value outside 0 to 2 selects nothing, and accept skips an empty selection, so a stored 7
    // would survive OK unchanged.
    m_pPolicy->setCurrentIndex(m_nUpdateWhen >= 0 && m_nUpdateWhen <= 2 ? m_nUpdateWhen : -1);
    // Both buttons of a pair are set, because a checked exclusive button is cleared by checking
    // its partner, not by setChecked(false) on itself.
    m_pFollow->setChecked(m_profile.m_bFollowUrl);
    m_pCollect->setChecked(!m_profile.m_bFollowUrl);
    m_pUseSame->setChecked(m_profile.m_bUseSameWindow);
    m_pOpenNew->setChecked(!m_profile.m_bUseSameWindow);
}

// Makes the selected entry the one accept will write to and keeps its path as bytes in m_strPath;
// the edit shows a text form. The edit is enabled for BROWSER_OTHER alone, and accept takes that
// state as the sign that its text counts.
void CClientSettingsDlg::ShowSelectedBrowser()
{
    m_pBrowserShown = SelectedBrowser();
    m_strPath = m_pBrowserShown ? m_pBrowserShown->m_strPath : std::string();
    m_pPathEdit->setText(TextFromBytes(m_strPath));
    const bool bOther = m_pBrowserShown && m_pBrowserShown->m_nKind == BROWSER_OTHER;
    m_pPathEdit->setEnabled(bOther);
    if (bOther)
        m_pPathEdit->setFocus();
}

void CClientSettingsDlg::OnBrowse()
{
    const QString strFile = m_browseForFile ? m_browseForFile(this) : QString();
    if (strFile.isEmpty())
        return;
    m_strPath = BytesFromText(strFile);
    const auto& entries = m_browsers.Entries();
    // The index dates from the constructor, so range and kind are tested again. The path goes into
    // the entry itself because ShowSelectedBrowser below reads it back from there and would
    // otherwise replace m_strPath with the former one.
    if (m_nOtherIndex >= 0 && static_cast<std::size_t>(m_nOtherIndex) < entries.size() &&
        entries[static_cast<std::size_t>(m_nOtherIndex)]->m_nKind == BROWSER_OTHER)
    {
        entries[static_cast<std::size_t>(m_nOtherIndex)]->m_strPath = m_strPath;
        const int nItem = m_pType->findData(static_cast<qulonglong>(m_nOtherIndex));
        const QSignalBlocker block(m_pType);
        m_pType->setCurrentIndex(nItem);
    }
    ShowSelectedBrowser();
}

void CClientSettingsDlg::OnConnection()
{
    CBrowserEntry* pEntry = SelectedBrowser();
    if (!pEntry)
        return;
    if (pEntry->m_nKind == BROWSER_AOL || pEntry->m_nKind == BROWSER_NONE)
    {
        zephra::platform::AfxMessageBox(kTextConnectionNotApplicable, zephra::platform::MB_OK);
        return;
    }
    CConnectionDlg dialog(m_profile, m_actions, false, this);
    dialog.exec();
}

void CClientSettingsDlg::OnEditUser()
{
    // The false stands for editing the existing user; RunNewUserDialog in CClientUi passes true.
    CUserInfoDlg dialog(m_profile, false, m_pClock, this);
    dialog.exec();
}

void CClientSettingsDlg::OnFirewall()
{
    CFirewallDlg dialog(m_profile, m_actions, this);
    dialog.exec();
}

void CClientSettingsDlg::OnSelectUser()
{
    // The empty name makes LoadUser go to the login without a preset. It does not report whether
    // the user changed, so the controls are refreshed and OnUserChanged is called in either case.
    m_profile.LoadUser("");
    ShowProfile();
    update();
    m_actions.OnUserChanged();
}

void CClientSettingsDlg::accept()
{
    // With the edit disabled, m_strPath still has the entry's own bytes, which then never make the
    // trip through text.
    if (m_pPathEdit->isEnabled())
        m_strPath = BytesFromText(m_pPathEdit->text(), m_strPath);
    m_profile.m_nHistoryDays = m_pDays->text().toInt();
    if (const int nPolicy = m_pPolicy->currentIndex(); nPolicy >= 0)
        m_profile.m_nUpdateWhen = m_pPolicy->itemData(nPolicy).toInt();
    // With nothing selected, the current browser stays as it was. The profile's members are all
    // set before Save, which builds the file from them as they stand at that moment.
    if (m_pBrowserShown)
    {
        m_pBrowserShown->m_strPath = m_strPath;
        m_browsers.m_pCurrent = m_pBrowserShown;
    }
    m_profile.m_bFollowUrl = !m_pCollect->isChecked();
    m_profile.m_bUseSameWindow = m_pUseSame->isChecked();
    // A file that cannot be written keeps the dialog open; the profile said why.
    if (!m_profile.Save())
        return;
    QDialog::accept();
}
