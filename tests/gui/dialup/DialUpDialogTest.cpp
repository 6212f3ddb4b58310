/*
 * Clicks through the dial-up and connection dialogs as a user would and compares their texts,
 * enabled states and results, with a scripted RAS backend in place of a real line. Before each
 * test, init() rebuilds the profile and the CRasApi around a new script object and zeroes the
 * connection handle. A dialling test then sets its list of states, builds the dialog over those
 * members, clicks button 1 and steps through the states with DeliverNext(), so it can look at the
 * dialog between two states. The message recorder is shared by the whole run and is emptied by
 * init().
 */
#include "CConnectionDlg.h"
#include "CDialUpDlg.h"
#include "CRasApi.h"
#include "CUserProfile.h"
#include "IClientActions.h"

#include "messages/MessageService.h"
#include "ras/CScriptedRas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdlib>

using namespace zephra::platform;

namespace
{

// Dialog controls carry their decimal control number as object name, so 1043 is found as "1043".
// The lookup also matches the type: it gives null if the number exists with another class. Passing
// QWidget as T accepts controls of different classes in one loop.
template <class T> T* Control(QWidget& dialog, int nId)
{
    return dialog.findChild<T*>(QString::number(nId));
}

// Gives the connection dialog a list of entries the test can change between two dialogs; the other
// callbacks do nothing.
class CEntriesActions : public IClientActions
{
public:
    void StartDatafileUpdate(bool) override {}
    void OpenHelpPage(const std::string&) override {}
    void OnUserChanged() override {}
    std::vector<std::string> DialUpEntries() override { return m_entries; }
    std::vector<std::string> m_entries;
};

} // namespace

class DialUpDialogTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<CUserProfile> m_pProfile;
    // Not owned: the object belongs to m_pRas, so this pointer is valid only until init() replaces
    // m_pRas.
    CScriptedRas* m_pScripted = nullptr;
    std::unique_ptr<CRasApi> m_pRas;
    // The dialogs get this variable itself and not a copy made by the test, and their outcome is
    // read back from it: non-zero after a connection, zero after a failed dial.
    HRASCONN m_hRasConn = 0;
    CRecordingMessageService m_messages;

    // A failed QVERIFY here returns from Save() only. The test is marked as failed, but its
    // remaining steps still run.
    void Save(QWidget& widget, const char* pszName)
    {
        QVERIFY(widget.grab().save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/") + pszName + ".png"));
    }

private slots:
    void initTestCase()
    {
        // Saving a picture does not create missing folders, so the folder has to exist before the
        // first Save().
        QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
        // Points the XDG configuration folder at the temporary one; the final 1 replaces a value
        // inherited from the environment.
        setenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit().constData(), 1);
        SetMessageService(&m_messages);
    }
    // The global service points at a member of this object, so it is reset before that member is
    // destroyed.
    void cleanupTestCase() { SetMessageService(nullptr); }

    void init()
    {
        m_pProfile = std::make_unique<CUserProfile>(m_home.path().toStdString(), nullptr, nullptr);
        m_pProfile->m_strFirstName = "Dana";
        m_pProfile->m_nConnectionType = 3;
        m_pProfile->m_strDialEntry = "Mobile broadband";
        m_pProfile->m_strDialUser = "dana";
        auto pScripted = std::make_unique<CScriptedRas>();
        // Take the raw pointer before the move below, which leaves pScripted null.
        m_pScripted = pScripted.get();
        m_pScripted->m_entries = {"Mobile broadband", "DSL"};
        // aFailureShowsTheErrorText() ends its script with code 691 and expects exactly this text
        // in the message.
        m_pScripted->m_errorTexts[691] = "The user name or password was not accepted.";
        m_pRas = std::make_unique<CRasApi>(std::move(pScripted));
        m_hRasConn = 0;
        m_messages.Clear();
    }

    void choosingAndNotNowFollowTheEnablingRules()
    {
        CDialUpDlg dialog(*m_pProfile, *m_pRas, m_hRasConn);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Internet dial-up"));
        auto* pDial = Control<QRadioButton>(dialog, 1043);
        auto* pNotNow = Control<QRadioButton>(dialog, 1042);
        auto* pOk = Control<QPushButton>(dialog, 1);
        QCOMPARE(pDial->text(), QStringLiteral("&Dial Mobile broadband"));
        QVERIFY(pDial->isChecked());
        QCOMPARE(pOk->text(), QStringLiteral("Connect"));
        QCOMPARE(Control<QLineEdit>(dialog, 1032)->text(), QStringLiteral("dana"));
        QCOMPARE(Control<QLineEdit>(dialog, 1010)->echoMode(), QLineEdit::Password);
        QVERIFY(Control<QLineEdit>(dialog, 1010)->isEnabled());
        QVERIFY(!Control<QCheckBox>(dialog, 1034)->isChecked());
        for (int nId : {1037, 1038, 1039})
            QVERIFY(!Control<QRadioButton>(dialog, nId)->isEnabled());
        Save(dialog, "dialup-256-choosing");

        // click() goes through the same signals as a user's click, which setChecked() would not do
        // in full.
        pNotNow->click();
        QVERIFY(!pDial->isChecked());
        QVERIFY(pNotNow->isChecked());
        // 1037 is checked while 1042 is checked too, so the two sets of radio buttons must be
        // separate exclusive groups.
        QVERIFY(Control<QRadioButton>(dialog, 1037)->isChecked());
        QCOMPARE(pOk->text(), QStringLiteral("Ok"));
        for (int nId : {1032, 1010, 1040, 1041, 1034})
            QVERIFY(!Control<QWidget>(dialog, nId)->isEnabled());
        for (int nId : {1037, 1038, 1039})
            QVERIFY(Control<QRadioButton>(dialog, nId)->isEnabled());
        Save(dialog, "dialup-256-not-now");

        Control<QRadioButton>(dialog, 1039)->click();
        QVERIFY(Control<QRadioButton>(dialog, 1039)->isChecked());
        QVERIFY(!Control<QRadioButton>(dialog, 1037)->isChecked());
        pDial->click();
        QVERIFY(!pNotNow->isChecked());
        QCOMPARE(pOk->text(), QStringLiteral("Connect"));

        // In collect mode, switching to it is not offered.
        m_pProfile->m_bFollowUrl = false;
        CDialUpDlg collecting(*m_pProfile, *m_pRas, m_hRasConn);
        collecting.show();
        Control<QRadioButton>(collecting, 1042)->click();
        QVERIFY(!Control<QRadioButton>(collecting, 1038)->isEnabled());
        QVERIFY(Control<QRadioButton>(collecting, 1039)->isEnabled());
        Save(collecting, "dialup-256-not-now-collecting");
    }

    // Three states are scripted. After two of them the dialog must show the authentication status,
    // and the third must end Run() with true.
    void dialShowsTheStatesAndClosesWhenConnected()
    {
        m_pScripted->m_script = {
            {RASCS_ConnectDevice, 0}, {RASCS_Authenticate, 0}, {RASCS_Authenticated, 0}};
        CDialUpDlg dialog(*m_pProfile, *m_pRas, m_hRasConn);
        QString strDiallingStatus;
        bool bOthersDisabled = false;
        // Run() does not return until the dialog ends, so the clicks are queued beforehand and
        // happen inside its event loop. A failed check would leave just the lambda, so the status
        // and the enabled states are carried out in locals and checked after Run().
        QTimer::singleShot(0, &dialog,
                           [&]
                           {
                               Control<QLineEdit>(dialog, 1010)->setText(QStringLiteral("pw"));
                               Control<QPushButton>(dialog, 1)->click();
                               m_pScripted->DeliverNext();
                               m_pScripted->DeliverNext();
                               strDiallingStatus = Control<QLabel>(dialog, 1044)->text();
                               // Starts as true and turns false as soon as one listed control is
                               // enabled. Button 1 is not in the list because it serves as Cancel
                               // during dialling.
                               bOthersDisabled = true;
                               for (int nId : {1043, 1042, 1032, 1010, 1034, 1037, 1038, 1039})
                                   bOthersDisabled = bOthersDisabled &&
                                                     !Control<QWidget>(dialog, nId)->isEnabled();
                               QCOMPARE(Control<QPushButton>(dialog, 1)->text(),
                                        QStringLiteral("Cancel"));
                               Save(dialog, "dialup-256-dialling");
                               // Delivers RASCS_Authenticated, which closes the dialog; whatever
                               // is to be read while dialling must be read before this.
                               m_pScripted->DeliverNext();
                           });
        QVERIFY(dialog.Run());
        QCOMPARE(strDiallingStatus, QStringLiteral("Verifying username and password..."));
        QVERIFY(bOthersDisabled);
        QVERIFY(m_hRasConn != 0);
        QCOMPARE(m_pScripted->m_dials.at(0).strPassword, std::string("pw"));
        QVERIFY(m_messages.Entries().empty());
    }

    // Button 1 is used twice: the first click dials, the second cancels. Cancelling hangs up once,
    // waits and returns to the choice without closing the dialog.
    void cancelShowsClosingConnectionThenTheChoiceAgain()
    {
        m_pScripted->m_script = {{RASCS_ConnectDevice, 0}};
        CDialUpDlg dialog(*m_pProfile, *m_pRas, m_hRasConn);
        std::vector<int> waits;
        QString strWhileWaiting;
        // Replaces the real pause, so the test does not last three seconds. The callback runs
        // inside the second click, the moment at which the closing text and the disabled button
        // can be seen.
        dialog.SetWait(
            [&](int nMs)
            {
                waits.push_back(nMs);
                strWhileWaiting = Control<QLabel>(dialog, 1044)->text();
                QVERIFY(!Control<QPushButton>(dialog, 1)->isEnabled());
                Save(dialog, "dialup-256-closing");
            });
        dialog.show();
        Control<QPushButton>(dialog, 1)->click();
        m_pScripted->DeliverNext();
        QCOMPARE(Control<QLabel>(dialog, 1044)->text(), QStringLiteral("Connecting..."));
        Control<QPushButton>(dialog, 1)->click();
        // Compares the whole list, so a second wait or another duration fails as well.
        QCOMPARE(waits, std::vector<int>{3000});
        QCOMPARE(strWhileWaiting, QStringLiteral("Closing connection..."));
        QCOMPARE(m_pScripted->m_hangUps.size(), std::size_t(1));
        QVERIFY(dialog.isVisible());
        QCOMPARE(Control<QLabel>(dialog, 1044)->text(), QString());
        QCOMPARE(Control<QPushButton>(dialog, 1)->text(), QStringLiteral("Connect"));
        QVERIFY(Control<QPushButton>(dialog, 1)->isEnabled());
        QVERIFY(Control<QLineEdit>(dialog, 1032)->isEnabled());
        Save(dialog, "dialup-256-ready-again");
    }

    void aFailureShowsTheErrorText()
    {
        m_pScripted->m_script = {{RASCS_Authenticate, 0}, {RASCS_Disconnected, 691}};
        CDialUpDlg dialog(*m_pProfile, *m_pRas, m_hRasConn);
        QString strWhileWaiting;
        // Records the label during the wait, because the text is to be checked for that moment and
        // not for the time after it.
        dialog.SetWait([&](int) { strWhileWaiting = Control<QLabel>(dialog, 1044)->text(); });
        dialog.show();
        Control<QPushButton>(dialog, 1)->click();
        m_pScripted->DeliverNext();
        m_pScripted->DeliverNext();
        QCOMPARE(m_messages.Entries().size(), std::size_t(1));
        QCOMPARE(m_messages.Entries()[0].strText,
                 std::string("The user name or password was not accepted."));
        QCOMPARE(strWhileWaiting, QStringLiteral("Closing connection..."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_hRasConn, HRASCONN(0));
    }

    // No SetWait() here, so the dialog's own pause runs. The timer fires at 1500 ms, halfway
    // through the 3000 ms wait, and can fill strSeen before the click returns only if the wait
    // processes events. A plain sleep would leave strSeen empty.
    void theRealWaitRunsTheEventLoopWithClosingConnectionShown()
    {
        m_pScripted->m_script = {{RASCS_ConnectDevice, 0}};
        CDialUpDlg dialog(*m_pProfile, *m_pRas, m_hRasConn);
        dialog.show();
        Control<QPushButton>(dialog, 1)->click();
        QString strSeen;
        // Must be started before the second click, which does not return until the wait is over.
        QTimer::singleShot(1500, &dialog, [&] { strSeen = Control<QLabel>(dialog, 1044)->text(); });
        Control<QPushButton>(dialog, 1)->click();
        QCOMPARE(strSeen, QStringLiteral("Closing connection..."));
        QCOMPARE(Control<QLabel>(dialog, 1044)->text(), QString());
    }

    void connectionDialogOverTheEntries()
    {
        CEntriesActions actions;
        actions.m_entries = m_pScripted->m_entries;
        m_pProfile->m_nConnectionType = 0;
        // With no stored entry the combo box is expected to show the first of the list, "Mobile
        // broadband".
        m_pProfile->m_strDialEntry.clear();
        {
            CConnectionDlg dialog(*m_pProfile, actions, true);
            dialog.show();
            QVERIFY(Control<QRadioButton>(dialog, 1025)->isChecked());
            QCOMPARE(Control<QComboBox>(dialog, 1028)->currentText(),
                     QStringLiteral("Mobile broadband"));
            QVERIFY(Control<QCheckBox>(dialog, 1027)->isChecked());
            QVERIFY(!Control<QPushButton>(dialog, 2)->isEnabled());
            Save(dialog, "connection-252-first-use");
        }
        actions.m_entries.clear();
        // Set again so that the second dialog starts from the same type whatever the first one
        // left in the profile.
        m_pProfile->m_nConnectionType = 0;
        {
            CConnectionDlg dialog(*m_pProfile, actions, false);
            dialog.show();
            QVERIFY(!Control<QRadioButton>(dialog, 1025)->isEnabled());
            QVERIFY(Control<QRadioButton>(dialog, 1024)->isChecked());
            QVERIFY(!Control<QComboBox>(dialog, 1028)->isEnabled());
            Save(dialog, "connection-252-no-entries");
        }
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DialUpDialogTest)
#include "DialUpDialogTest.moc"
