/*
 * Drives the client's settings, connection, proxy and firewall dialogs through simulated clicks
 * and keys, then checks the widgets, the profile in memory, the saved user file and the recorded
 * messages. A test builds its own SDialogWorld, usually loads Anna from a real user file, changes
 * profile or browser list, and only then constructs the dialog. Controls are found by numeric
 * object name; 1 accepts and 2 cancels. A click that opens a modal dialog blocks until that dialog
 * closes, so the code that answers it is queued on a timer before the click. Persistence is
 * checked by loading the file into a second CUserProfile.
 */
#include "CClientSettingsDlg.h"
#include "CConnectionDlg.h"
#include "CFirewallDlg.h"
#include "CLoginDlg.h"
#include "CProxyDlg.h"
#include "CProxySettings.h"
#include "CUserInfoDlg.h"
#include "ConnectionRules.h"
#include "DialogTestSupport.h"
#include "registry/Registry.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace
{

// Reads the texts in index order, so a comparison with an expected list checks order and count as
// well as wording.
QStringList Items(QComboBox* pCombo)
{
    QStringList items;
    for (int i = 0; i < pCombo->count(); ++i)
        items << pCombo->itemText(i);
    return items;
}

// Appends directly to the list's own vector and does not make the entry current; callers follow up
// with SelectKind or pick it in the dialog. The list owns the entry through its unique_ptr, so the
// returned pointer survives later growth of the vector but not removal of the entry.
CBrowserEntry* AddBrowser(CBrowserList& browsers, std::int32_t nKind, const std::string& strPath)
{
    browsers.m_entries.push_back(std::make_unique<CBrowserEntry>(nKind, strPath));
    return browsers.m_entries.back().get();
}

// Loads Anna, unprotected, as the current user.
void LoadAnna(SDialogWorld& world)
{
    // AddUser saves through a separate profile object, so world.profile knows nothing of Anna
    // until the next two calls.
    world.AddUser("Anna");
    world.profile.EnumerateUsers();
    world.profile.LoadUser("Anna");
    // A failing check returns from this helper only; the test is marked as failed, but its body
    // still runs on.
    QCOMPARE(world.profile.m_strFirstName, std::string("Anna"));
}

// Opens any dialog of type T that a click starts, notes it and closes it.
template <class T> void CloseNextDialogOf(bool& bOpened)
{
    // Call this before the click. The zero timer fires inside the nested loop of the modal dialog,
    // and without it the click would never return. The lambda keeps a reference to bOpened, so the
    // flag must live until the timer has fired.
    QTimer::singleShot(0,
                       [&bOpened]
                       {
                           // With no modal widget, or one of another type, the cast gives null:
                           // the flag stays false and nothing is closed.
                           if (auto* pDialog = qobject_cast<T*>(QApplication::activeModalWidget()))
                           {
                               bOpened = true;
                               pDialog->done(QDialog::Rejected);
                           }
                       });
}

} // namespace

// Qt Test runs the private slots as tests, apart from initTestCase and the slot ending in _data,
// which supplies rows. Tests share no members; the settings folder is the one thing they have in
// common, and SDialogWorld clears the last user in it on construction.
class SettingsDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, hence before a world writes its first
    // setting.
    void initTestCase() { UseTemporaryConfigHome(); }

    void opensWithTheProfile()
    {
        SDialogWorld world;
        LoadAnna(world);
        // These values differ from what AddUser wrote (30 days, follow links on), so controls
        // showing the file's values would not pass.
        world.profile.m_nHistoryDays = 45;
        world.profile.m_nUpdateWhen = 2;
        world.profile.m_bFollowUrl = false;
        world.profile.m_bUseSameWindow = false;
        AddBrowser(world.browsers, BROWSER_IE, "/opt/ie/iexplore.exe");
        world.browsers.SelectKind(BROWSER_IE);
        CClientSettingsDlg dialog(world.profile, world.browsers, world.actions, &world.clock);
        QVERIFY(ShowActive(dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Zephra Settings"));
        QCOMPARE(Control<QLineEdit>(&dialog, 1071)->text(), QStringLiteral("45"));
        QCOMPARE(Control<QSpinBox>(&dialog, 1072)->maximum(), 30000);
        auto* pType = Control<QComboBox>(&dialog, 1073);
        // Only Internet Explorer was added, so the first three choices are there without a
        // matching AddBrowser. The added browser comes after them.
        QCOMPARE(Items(pType), QStringList({"None", "Default system browser", "Other browser",
                                            "Microsoft Internet Explorer"}));
        QCOMPARE(pType->currentText(), QStringLiteral("Microsoft Internet Explorer"));
        QCOMPARE(Control<QLineEdit>(&dialog, 1074)->text(), QStringLiteral("/opt/ie/iexplore.exe"));
        // For a known browser the path is shown but locked; it becomes editable with "Other
        // browser".
        QVERIFY(!Control<QLineEdit>(&dialog, 1074)->isEnabled());
        auto* pPolicy = Control<QComboBox>(&dialog, 1079);
        QCOMPARE(Items(pPolicy), QStringList({"Check at Zephra startup", "Ask at Zephra startup",
                                              "Never / Manually"}));
        // The stored policy number is the combo index: 2 selects the third text, "Never /
        // Manually".
        QCOMPARE(pPolicy->currentIndex(), 2);
        // The two false flags appear as checked radio buttons: 1070 for m_bFollowUrl off, 1076 for
        // m_bUseSameWindow off.
        QVERIFY(Control<QRadioButton>(&dialog, 1070)->isChecked());
        QVERIFY(Control<QRadioButton>(&dialog, 1076)->isChecked());
        for (int nId : {1082, 1083, 1075, 1078, 1080, 1081, 1, 2, 9})
            QVERIFY2(Control<QPushButton>(&dialog, nId), qPrintable(QString::number(nId)));
        SaveImage(&dialog, QStringLiteral("settings-266"));

        // A policy the combo does not know selects nothing, and OK keeps it.
        dialog.reject();
        // The combo has indexes 0 to 2, so 7 has no match and Qt reports -1. Accepting must leave
        // 7 in the profile; writing the index back unconditionally would turn it into -1.
        world.profile.m_nUpdateWhen = 7;
        CClientSettingsDlg odd(world.profile, world.browsers, world.actions, &world.clock);
        QCOMPARE(Control<QComboBox>(&odd, 1079)->currentIndex(), -1);
        odd.accept();
        QCOMPARE(world.profile.m_nUpdateWhen, 7);
    }

    void showsWhoSignedTheDatafileAsPlainText()
    {
        SDialogWorld world;
        LoadAnna(world);
        CClientSettingsDlg dialog(world.profile, world.browsers, world.actions, &world.clock);
        // This label carries a word as its object name, so the numeric Control lookup does not
        // apply.
        auto* pTrust = dialog.findChild<QLabel*>(QStringLiteral("datafileTrust"));
        QVERIFY(pTrust);
        // QLabel's default format detects rich text by itself, so a publisher name containing tags
        // would be rendered as markup. Plain text shows the characters as they are.
        QCOMPARE(pTrust->textFormat(), Qt::PlainText);
        // Until it is told, the dialog claims no signature.
        QCOMPARE(pTrust->text(),
                 QStringLiteral("Datafile: not signed \u2014 only web addresses open from it"));
        QVERIFY(ShowActive(dialog));
        SaveImage(&dialog, QStringLiteral("settings-266-unsigned"));

        struct SCase
        {
            const char* pszName;
            bool bTrusted;
            std::string strPublisher;
            QString strText;
        };
        // The long name has 100 letters; the label keeps 63 of them and adds one ellipsis
        // character, U+2026. In the last row a publisher is passed together with bTrusted false,
        // and the name must not appear.
        const std::vector<SCase> cases = {
            {"signed", true, "Zephra Inc", QStringLiteral("Datafile: signed by Zephra Inc")},
            {"markup stays text", true, "<a href=\"x\">Zephra</a>",
             QStringLiteral("Datafile: signed by <a href=\"x\">Zephra</a>")},
            {"a long name is cut", true, std::string(100, 'N'),
             QStringLiteral("Datafile: signed by ") + QString(63, QLatin1Char('N')) +
                 QChar(0x2026)},
            {"a publisher of an unsigned table is not shown", false, "Zephra Inc",
             QStringLiteral("Datafile: not signed \u2014 only web addresses open from it")},
        };
        // The rows run on one dialog in order, so the unsigned row also shows that earlier signed
        // text is replaced.
        for (const SCase& c : cases)
        {
            dialog.ShowDatafileTrust(c.bTrusted, c.strPublisher);
            QVERIFY2(pTrust->text() == c.strText, c.pszName);
        }
        dialog.ShowDatafileTrust(true, "Zephra Inc");
        SaveImage(&dialog, QStringLiteral("settings-266-signed"));
    }

    void otherBrowserOpensWithThePathEditable()
    {
        SDialogWorld world;
        LoadAnna(world);
        // The path comes first and the kind second here, the reverse of AddBrowser.
        world.browsers.SelectBrowser("/opt/mybrowser/run", BROWSER_OTHER);
        CClientSettingsDlg dialog(world.profile, world.browsers, world.actions, &world.clock);
        QVERIFY(ShowActive(dialog));
        auto* pPath = Control<QLineEdit>(&dialog, 1074);
        QCOMPARE(Control<QComboBox>(&dialog, 1073)->currentText(), QStringLiteral("Other browser"));
        QCOMPARE(pPath->text(), QStringLiteral("/opt/mybrowser/run"));
        QVERIFY(pPath->isEnabled());
        // With "Other browser" current, the path field has the focus as soon as the dialog opens.
        QCOMPARE(QApplication::focusWidget(), pPath);

        // An edited path goes to the entry on OK.
        pPath->setText(QStringLiteral("/opt/mybrowser/run2"));
        Click(&dialog, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        std::int32_t nKind = -1;
        std::string strPath;
        QVERIFY(world.browsers.GetCurrentBrowser(nKind, strPath));
        QCOMPARE(nKind, BROWSER_OTHER);
        QCOMPARE(strPath, std::string("/opt/mybrowser/run2"));
    }

    void browsingSwitchesToOtherBrowser()
    {
        SDialogWorld world;
        LoadAnna(world);
        AddBrowser(world.browsers, BROWSER_IE, "/opt/ie/iexplore.exe");
        world.browsers.SelectKind(BROWSER_IE);
        CClientSettingsDlg dialog(world.profile, world.browsers, world.actions, &world.clock);
        QVERIFY(ShowActive(dialog));
        int nAsked = 0;
        // Replaces the file dialog, which would otherwise wait for a user. The path is returned
        // only if the parent is this dialog; a wrong parent gives an empty string, which counts as
        // a cancel and fails the checks below.
        dialog.m_browseForFile = [&](QWidget* pParent)
        {
            ++nAsked;
            return pParent == &dialog ? QStringLiteral("/usr/bin/firefox-esr") : QString();
        };
        Click(&dialog, 1075);
        QCOMPARE(nAsked, 1);
        QCOMPARE(Control<QComboBox>(&dialog, 1073)->currentText(), QStringLiteral("Other browser"));
        QCOMPARE(Control<QLineEdit>(&dialog, 1074)->text(), QStringLiteral("/usr/bin/firefox-esr"));
        QVERIFY(Control<QLineEdit>(&dialog, 1074)->isEnabled());
        // The entry takes the path at once, even if the dialog is then cancelled.
        world.browsers.SelectKind(BROWSER_OTHER);
        // GetCurrentBrowser reports the current entry only, which is why the test switches the
        // selection to look at the path of the "Other browser" entry.
        std::int32_t nKind = -1;
        std::string strPath;
        QVERIFY(world.browsers.GetCurrentBrowser(nKind, strPath));
        QCOMPARE(strPath, std::string("/usr/bin/firefox-esr"));
        // Undoes that switch. Otherwise BROWSER_OTHER would already be current, and the check
        // after OK would not show that the dialog selected it.
        world.browsers.SelectKind(BROWSER_IE);

        // A cancelled file dialog changes nothing.
        dialog.m_browseForFile = [](QWidget*) { return QString(); };
        // An empty result means cancelled, so the path from the first browse has to stay.
        Click(&dialog, 1075);
        QCOMPARE(Control<QLineEdit>(&dialog, 1074)->text(), QStringLiteral("/usr/bin/firefox-esr"));

        Click(&dialog, 1);
        QVERIFY(world.browsers.GetCurrentBrowser(nKind, strPath));
        QCOMPARE(nKind, BROWSER_OTHER);
        // The choice is in the user file.
        CUserProfile reread(world.profile.Directory(), &world.browsers, nullptr, &world.clock);
        // Both profiles share one browser list, which still holds the choice from OK. Moving it to
        // Internet Explorer first means that only LoadUser can bring back BROWSER_OTHER.
        world.browsers.SelectKind(BROWSER_IE);
        reread.LoadUser("Anna");
        QVERIFY(world.browsers.GetCurrentBrowser(nKind, strPath));
        QCOMPARE(nKind, BROWSER_OTHER);
        QCOMPARE(strPath, std::string("/usr/bin/firefox-esr"));
    }

    void connectionDoesNotApplyToAolOrNone()
    {
        SDialogWorld world;
        LoadAnna(world);
        AddBrowser(world.browsers, BROWSER_AOL, "/opt/aol/aol.exe");
        AddBrowser(world.browsers, BROWSER_IE, "/opt/ie/iexplore.exe");
        CClientSettingsDlg dialog(world.profile, world.browsers, world.actions, &world.clock);
        QVERIFY(ShowActive(dialog));
        auto* pType = Control<QComboBox>(&dialog, 1073);
        for (const QString& strType : {QStringLiteral("America Online"), QStringLiteral("None")})
        {
            // The recorder gathers messages across passes; clearing it lets the comparison below
            // expect exactly one text per browser type.
            world.messages.Clear();
            pType->setCurrentIndex(pType->findText(strType));
            bool bOpened = false;
            CloseNextDialogOf<CConnectionDlg>(bOpened);
            Click(&dialog, 1078);
            // A refused click opens no dialog, so no nested loop has run the timer. Waiting lets
            // it fire while bOpened still exists; left pending, it could write to a dead variable
            // or close a dialog of a later pass.
            QTest::qWait(20);
            QVERIFY(!bOpened);
            QCOMPARE(world.Texts(), std::vector<std::string>({kTextConnectionNotApplicable}));
        }
        world.messages.Clear();
        pType->setCurrentIndex(pType->findText(QStringLiteral("Microsoft Internet Explorer")));
        bool bOpened = false;
        CloseNextDialogOf<CConnectionDlg>(bOpened);
        Click(&dialog, 1078);
        // No wait is needed here: the timer runs in the connection dialog's own loop and closes it
        // before Click returns.
        QVERIFY(bOpened);
        QVERIFY(world.messages.Entries().empty());
    }

    // Covers both ways out of the dialog. Zero days is a real value that must be stored, not taken
    // for an empty field, and a cancel must leave the profile untouched.
    void okStoresZeroDaysAndCancelNothing()
    {
        SDialogWorld world;
        LoadAnna(world);
        {
            CClientSettingsDlg dialog(world.profile, world.browsers, world.actions, &world.clock);
            QVERIFY(ShowActive(dialog));
            auto* pDays = Control<QLineEdit>(&dialog, 1071);
            // Typing replaces the selected text; without the selection the digits would be added
            // to the 30 already there.
            pDays->selectAll();
            QTest::keyClicks(pDays, QStringLiteral("12"));
            Click(&dialog, 1070);
            Click(&dialog, 2);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // 30 days and following links are AddUser's defaults, so the typed 12 and the click on
        // 1070 have been dropped.
        QCOMPARE(world.profile.m_nHistoryDays, 30);
        QVERIFY(world.profile.m_bFollowUrl);
        {
            CClientSettingsDlg dialog(world.profile, world.browsers, world.actions, &world.clock);
            QVERIFY(ShowActive(dialog));
            auto* pDays = Control<QLineEdit>(&dialog, 1071);
            pDays->setFocus();
            pDays->selectAll();
            QTest::keyClicks(pDays, QStringLiteral("0"));
            // Checks the field before OK, so that a validator swallowing the zero shows up here
            // and not as a wrong stored value.
            QCOMPARE(pDays->text(), QStringLiteral("0"));
            Control<QComboBox>(&dialog, 1079)->setCurrentIndex(0);
            Click(&dialog, 1070);
            Click(&dialog, 1077);
            Click(&dialog, 1);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(world.profile.m_nHistoryDays, 0);
        QCOMPARE(world.profile.m_nUpdateWhen, 0);
        QVERIFY(!world.profile.m_bFollowUrl);
        // A fresh profile reads the file, which shows that OK saved the values and did not only
        // change them in memory.
        CUserProfile reread(world.profile.Directory(), &world.browsers, nullptr, &world.clock);
        reread.LoadUser("Anna");
        QCOMPARE(reread.m_nHistoryDays, 0);
        QCOMPARE(reread.m_nUpdateWhen, 0);
        QVERIFY(!reread.m_bFollowUrl);
        QVERIFY(reread.m_bUseSameWindow);
    }

    // Follows a user switch from the settings dialog through the login dialog and back: the
    // dialog's fields, the profile, the last user and the client's notification must agree on Bob.
    void selectSwitchesUserAndGreets()
    {
        SDialogWorld world;
        CLoginDlg login;
        // world.profile has no login dialog, as its third argument is null, so this test builds
        // its own profile on the same directory. Profile and login dialog point to each other,
        // which is why SetProfile follows once both exist.
        CUserProfile profile(world.dir.path().toStdString(), &world.browsers, &login, &world.clock);
        login.SetProfile(&profile, &world.clock);
        world.AddUser("Anna");
        // Bob gets 7 days and no link following, unlike Anna's 30 and true, so a dialog that was
        // not refreshed after the switch is noticed.
        world.AddUser("Bob", "", 7, false);
        // Anna came in as the last user; the login dialog offers her first.
        CUserProfile::WriteLastUser("Anna");
        profile.EnumerateUsers();
        profile.LoadUser("Anna");
        CClientSettingsDlg dialog(profile, world.browsers, world.actions, &world.clock);
        QVERIFY(ShowActive(dialog));
        QCOMPARE(Control<QLineEdit>(&dialog, 1071)->text(), QStringLiteral("30"));
        // Queued first, because the click on 1082 returns only after the login dialog has closed.
        // That is also why capturing locals by reference works.
        WhenModal(
            [&](QWidget* pModal)
            {
                // Compares addresses: it must be the login dialog given to the profile, not
                // another one of the same type.
                QCOMPARE(pModal, &login);
                auto* pCombo = Control<QComboBox>(pModal, 1009);
                QCOMPARE(pCombo->currentText(), QStringLiteral("Anna"));
                pCombo->setCurrentIndex(pCombo->findText(QStringLiteral("Bob")));
                Click(pModal, 1);
            });
        Click(&dialog, 1082);
        QCOMPARE(profile.m_strFirstName, std::string("Bob"));
        // The count shows that one switch notifies the client once, not once per changed field.
        QCOMPARE(world.actions.m_nUserChanged, 1);
        QCOMPARE(Control<QLineEdit>(&dialog, 1071)->text(), QStringLiteral("7"));
        QVERIFY(Control<QRadioButton>(&dialog, 1070)->isChecked());
        QCOMPARE(CUserProfile::ReadLastUser(), std::string("Bob"));

        // "Edit User..." edits the user now loaded.
        WhenModal(
            [&](QWidget* pModal)
            {
                QVERIFY(qobject_cast<CUserInfoDlg*>(pModal));
                QCOMPARE(Control<QLineEdit>(pModal, 1011)->text(), QStringLiteral("Bob"));
                // Leaves the user dialog by cancelling, so this step only checks who is being
                // edited.
                Click(pModal, 2);
            });
        Click(&dialog, 1083);
    }

    void checkNowAndHelpReachTheApplication()
    {
        SDialogWorld world;
        LoadAnna(world);
        CClientSettingsDlg dialog(world.profile, world.browsers, world.actions, &world.clock);
        QVERIFY(ShowActive(dialog));
        Click(&dialog, 1080);
        Click(&dialog, 9);
        // The recorder adds one element per call, so this proves a single update request, made
        // with bShowStatus true.
        QCOMPARE(world.actions.m_updates, std::vector<bool>({true}));
        QCOMPARE(world.actions.m_pages, std::vector<std::string>({"settings.htm"}));
        QVERIFY(dialog.isVisible());
    }

    void connectionFirstUseWithEntries()
    {
        SDialogWorld world;
        LoadAnna(world);
        // Set before the dialog is built. With entries present, a profile that has no connection
        // type yet starts on dial-up, with the first entry chosen and the prompt ticked.
        world.actions.m_entries = {"Provider A", "Provider B"};
        CConnectionDlg dialog(world.profile, world.actions);
        QVERIFY(ShowActive(dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Connection"));
        QVERIFY(Control<QRadioButton>(&dialog, 1025)->isChecked());
        QCOMPARE(Control<QComboBox>(&dialog, 1028)->currentText(), QStringLiteral("Provider A"));
        QVERIFY(Control<QAbstractButton>(&dialog, 1027)->isChecked());
        QVERIFY(Control<QComboBox>(&dialog, 1028)->isEnabled());
        QVERIFY(Control<QPushButton>(&dialog, 2)->isEnabled());
        SaveImage(&dialog, QStringLiteral("connection-252-dialup"));
        // The first-use choice is in memory already.
        QCOMPARE(world.profile.m_nConnectionType, 3);
        Click(&dialog, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        CUserProfile reread(world.profile.Directory(), &world.browsers, nullptr, &world.clock);
        // Reloading shows that OK wrote both the type and the entry name to the user file.
        reread.LoadUser("Anna");
        QCOMPARE(reread.m_nConnectionType, 3);
        QCOMPARE(reread.m_strDialEntry, std::string("Provider A"));
    }

    // With no dial-up entries the first use falls back to 1024, and the dial-up controls are
    // disabled.
    void connectionFirstUseWithoutEntries()
    {
        SDialogWorld world;
        LoadAnna(world);
        CConnectionDlg dialog(world.profile, world.actions);
        QVERIFY(ShowActive(dialog));
        QVERIFY(Control<QRadioButton>(&dialog, 1024)->isChecked());
        QVERIFY(!Control<QRadioButton>(&dialog, 1025)->isEnabled());
        QVERIFY(!Control<QAbstractButton>(&dialog, 1027)->isEnabled());
        QVERIFY(!Control<QComboBox>(&dialog, 1028)->isEnabled());
        SaveImage(&dialog, QStringLiteral("connection-252-lan"));
        Click(&dialog, 1029);
        Click(&dialog, 1);
        // Of the three radio buttons, 1029 stores type 1, while type 2 shows as 1024 and type 3 as
        // 1025; the numbers do not follow the ids.
        QCOMPARE(world.profile.m_nConnectionType, 1);
    }

    void connectionDialUpWithoutPrompt()
    {
        SDialogWorld world;
        LoadAnna(world);
        world.actions.m_entries = {"Provider A", "Provider B"};
        // A type already set means this is not the first use, so the dialog keeps 1024 although
        // entries exist.
        world.profile.m_nConnectionType = 2;
        CConnectionDlg dialog(world.profile, world.actions);
        QVERIFY(ShowActive(dialog));
        QVERIFY(Control<QRadioButton>(&dialog, 1024)->isChecked());
        QVERIFY(!Control<QComboBox>(&dialog, 1028)->isEnabled());
        // Clicking dial-up ticks "Prompt me" and enables the list.
        Click(&dialog, 1025);
        QVERIFY(Control<QAbstractButton>(&dialog, 1027)->isChecked());
        QVERIFY(Control<QComboBox>(&dialog, 1028)->isEnabled());
        Control<QComboBox>(&dialog, 1028)->setCurrentIndex(1);
        Click(&dialog, 1027);
        Click(&dialog, 1);
        QCOMPARE(world.profile.m_nConnectionType, 3);
        // "Provider B" was selected, but unticking 1027 stores an empty name: the entry is kept
        // only together with the prompt, while the type is still 3.
        QCOMPARE(world.profile.m_strDialEntry, std::string());
    }

    void forcedConnectionCannotBeCancelled()
    {
        SDialogWorld world;
        LoadAnna(world);
        world.profile.m_nConnectionType = 2;
        // The third argument forces a choice. Disabling the cancel button alone would not do,
        // since Escape also rejects a QDialog; hence the key press below.
        CConnectionDlg dialog(world.profile, world.actions, true);
        QVERIFY(ShowActive(dialog));
        QVERIFY(!Control<QPushButton>(&dialog, 2)->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        Click(&dialog, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void httpProxyShowsTheSystemsProxy()
    {
        SDialogWorld world;
        LoadAnna(world);
        zephra::platform::CScriptedRegistry registry;
        registry.SetDword(zephra::platform::HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyEnable",
                          1);
        registry.SetString(zephra::platform::HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyServer",
                           "http=10.0.0.1:81;ftp=10.0.0.2:21");
        // The global registry now points to a local object, so it has to be reset before this test
        // ends.
        zephra::platform::SetRegistry(&registry);
        CConnectionDlg dialog(world.profile, world.actions);
        QVERIFY(ShowActive(dialog));
        WhenModal(
            [&](QWidget* pModal)
            {
                QVERIFY(qobject_cast<CProxyDlg*>(pModal));
                QCOMPARE(pModal->windowTitle(), QStringLiteral("Http Proxy settings"));
                QCOMPARE(Control<QLineEdit>(pModal, 1054)->text(), QStringLiteral("10.0.0.1"));
                auto* pPort = Control<QLineEdit>(pModal, 1055);
                QCOMPARE(pPort->text(), QStringLiteral("81"));
                SaveImage(pModal, QStringLiteral("proxy-262"));
                pPort->selectAll();
                // The port field takes digits only: typing "8x8" drops the letter and leaves "88".
                QTest::keyClicks(pPort, QStringLiteral("8x8"));
                QCOMPARE(pPort->text(), QStringLiteral("88"));
                Click(pModal, 1);
            });
        Click(&dialog, 1056);
        zephra::platform::SetRegistry(nullptr);
        // OK hands the values to the connection dialog as text; the port is the edited 88, not the
        // registry's 81.
        QCOMPARE(dialog.m_strProxyHost, QStringLiteral("10.0.0.1"));
        QCOMPARE(dialog.m_strProxyPort, QStringLiteral("88"));
        // Without the setting (Linux) both start empty.
        WhenModal(
            [&](QWidget* pModal)
            {
                QCOMPARE(Control<QLineEdit>(pModal, 1054)->text(), QString());
                QCOMPARE(Control<QLineEdit>(pModal, 1055)->text(), QString());
                Click(pModal, 2);
            });
        Click(&dialog, 1056);
        // The second opening started empty despite the remembered host, so the proxy fields are
        // filled from the system setting. Cancelling it then leaves the earlier result in place.
        QCOMPARE(dialog.m_strProxyHost, QStringLiteral("10.0.0.1"));
    }

    void firewallDefaultsAndTicking()
    {
        SDialogWorld world;
        LoadAnna(world);
        CFirewallDlg dialog(world.profile, world.actions);
        QVERIFY(ShowActive(dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Firewall settings"));
        // An unset firewall type leaves the box unticked. The type buttons still work, with 1063
        // preselected, but the four text fields are locked.
        QVERIFY(!Control<QAbstractButton>(&dialog, 1058)->isChecked());
        QVERIFY(Control<QRadioButton>(&dialog, 1063)->isChecked());
        QVERIFY(Control<QRadioButton>(&dialog, 1063)->isEnabled());
        for (int nId : {1059, 1055, 1061, 1062})
            QVERIFY(!Control<QLineEdit>(&dialog, nId)->isEnabled());
        QCOMPARE(Control<QLineEdit>(&dialog, 1055)->text(), QStringLiteral("21"));
        QCOMPARE(Control<QLineEdit>(&dialog, 1062)->echoMode(), QLineEdit::Password);
        SaveImage(&dialog, QStringLiteral("firewall-264"));
        Click(&dialog, 9);
        QCOMPARE(world.actions.m_pages, std::vector<std::string>({"firewall.htm"}));

        // Ticking the box unlocks the same four fields.
        Click(&dialog, 1058);
        for (int nId : {1059, 1055, 1061, 1062})
            QVERIFY(Control<QLineEdit>(&dialog, nId)->isEnabled());
        Control<QLineEdit>(&dialog, 1059)->setText(QStringLiteral("fw.example"));
        Click(&dialog, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The preselected 1063 stores type 1, and the port keeps its default of 21 because it was
        // not touched.
        QCOMPARE(world.profile.m_nFirewallType, 1);
        QCOMPARE(world.profile.m_strFirewallHost, std::string("fw.example"));
        QCOMPARE(world.profile.m_nFirewallPort, 21);
    }

    void firewallTypesAndUnticking()
    {
        SDialogWorld world;
        LoadAnna(world);
        // Type and button id do not run in parallel: 1063 is type 1, 1064 is type 3 and 1066 is
        // type 4.
        world.profile.m_nFirewallType = 3;
        CFirewallDlg dialog(world.profile, world.actions);
        QVERIFY(ShowActive(dialog));
        QVERIFY(Control<QAbstractButton>(&dialog, 1058)->isChecked());
        QVERIFY(Control<QRadioButton>(&dialog, 1064)->isChecked());
        Click(&dialog, 1066);
        Click(&dialog, 1);
        QCOMPARE(world.profile.m_nFirewallType, 4);
        // A new dialog starts from the stored type 4. Unticking the box overrides the selected
        // type button and stores 0, which means no firewall.
        CFirewallDlg again(world.profile, world.actions);
        QVERIFY(ShowActive(again));
        Click(&again, 1058);
        Click(&again, 1);
        QCOMPARE(world.profile.m_nFirewallType, 0);
    }

    // Supplies the rows for the test of the same name, which runs once per row with a new world.
    // 65536 is one above the largest 16-bit port number.
    void firewallRefusesABadPort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        // The framework's data-exchange texts: an integer out of range, and no integer at all.
        QTest::newRow("too large") << "65536" << kTextPortRange;
        QTest::newRow("negative") << "-1" << kTextPortRange;
        QTest::newRow("not a number") << "ftp" << kTextEnterInteger;
        QTest::newRow("empty") << "" << kTextEnterInteger;
    }
    void firewallRefusesABadPort()
    {
        // The fetched names and types must match the columns declared in the data slot.
        QFETCH(QString, port);
        QFETCH(QString, message);
        SDialogWorld world;
        LoadAnna(world);
        world.profile.m_nFirewallType = 2;
        CFirewallDlg dialog(world.profile, world.actions);
        QVERIFY(ShowActive(dialog));
        // Changes the host along with the port, so the test can tell whether a refused OK stores
        // part of the input.
        Control<QLineEdit>(&dialog, 1059)->setText(QStringLiteral("changed"));
        Control<QLineEdit>(&dialog, 1055)->setText(port);
        Click(&dialog, 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(world.Texts(), std::vector<std::string>({message.toStdString()}));
        // The focus returns to the port field, so the user can correct it directly.
        QCOMPARE(QApplication::focusWidget(), Control(&dialog, 1055));
        // Nothing was stored: the port is still 21, the host empty and the type 2, although the
        // host field held a valid change.
        QCOMPARE(world.profile.m_nFirewallPort, 21);
        QCOMPARE(world.profile.m_strFirewallHost, std::string());
        QCOMPARE(world.profile.m_nFirewallType, 2);
    }
};

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingsDialogsTest)
#include "SettingsDialogsTest.moc"
