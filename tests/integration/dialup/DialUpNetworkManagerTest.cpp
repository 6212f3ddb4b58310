#include "CClock.h"
#include "CDialUpLogic.h"
#include "CNetworkManagerStandIn.h"
#include "CRasApi.h"
#include "CUserProfile.h"
#include "ConnectionRules.h"
#include "DialUpTestSupport.h"
#include "TestApplication.h"

#include "messages/MessageService.h"
#include "ras/CNetworkManagerRas.h"

#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace zephra::platform;

namespace
{

class DialUpOverNetworkManager : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApplication("test_dialup_networkmanager"); }

    void SetUp() override
    {
        // The 1 replaces the value left by an earlier test, whose temporary directory is gone by
        // then.
        setenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit().constData(), 1);
        m_profile.m_strFirstName = "Dana";
        m_profile.m_nConnectionType = 3;
    }

    void StartManager(bool bWithManager = true)
    {
        QString strError;
        ASSERT_TRUE(m_nm.Start(strError, bWithManager)) << strError.toStdString();
        m_pRas = std::make_unique<CRasApi>(CNetworkManagerRas::Open(m_nm.Bus()));
    }

    // A gsm profile with a modem device whose activation asks the agent for "secret".
    QString AddModemProfile(const QString& strId)
    {
        // In NetworkManager's secret flags 2 means "not saved": the profile holds no password, so
        // each activation has to ask for one.
        const QString strProfile =
            m_nm.AddProfile(strId, QStringLiteral("gsm"),
                            {{QStringLiteral("gsm.apn"), QStringLiteral("internet")},
                             {QStringLiteral("gsm.password-flags"), 2u}});
        m_nm.SetExpectedPassword(strProfile, QStringLiteral("gsm"), QStringLiteral("secret"));
        // One modem serves all profiles of a test; a second call adds a profile but no second
        // device.
        if (m_strDevice.isEmpty())
            m_strDevice = m_nm.AddDevice(QStringLiteral("ttyUSB0"));
        return strProfile;
    }

    // Follows the user's order: open the dialog, fill in the fields, press the button. The dial
    // may still be under way on return, so callers wait for its outcome.
    void Dial(CDialUpLogic& logic, const std::string& strPassword, bool bSave = false)
    {
        logic.Open();
        logic.Controls().strUser = "dana";
        logic.Controls().strPassword = strPassword;
        logic.Controls().bSavePassword = bSave;
        logic.Ok();
    }

    // Must stay above m_profile, which is built from this directory's path; members are
    // initialised in the order they are declared.
    QTemporaryDir m_home;
    // Declared before m_pRas so that it is destroyed after it, and the bus outlives the object
    // using it.
    CNetworkManagerStandIn m_nm;
    std::unique_ptr<CRasApi> m_pRas;
    CUserProfile m_profile{m_home.path().toStdString(), nullptr, nullptr};
    CRecordingMessageService m_messages;
    // Declared after the service it points to, so it is destroyed first.
    CScopedMessageService m_scopedMessages{&m_messages};
    QString m_strDevice;
    // 0 means the client has no connection of its own. The dialog logic changes this very
    // variable, so the handle outlives the dialog.
    HRASCONN m_hRasConn = 0;
};

TEST_F(DialUpOverNetworkManager, DialUpProfilesAreTheEntriesInOrder)
{
    StartManager();
    m_nm.AddProfile(QStringLiteral("Wired"), QStringLiteral("802-3-ethernet"));
    m_nm.AddProfile(QStringLiteral("Mobile"), QStringLiteral("gsm"));
    // For bluetooth the profile type alone does not decide: "panu" is left out and "dun" further
    // down is listed. Of the seven profiles five remain, in the order they were added.
    m_nm.AddProfile(QStringLiteral("Phone tether"), QStringLiteral("bluetooth"),
                    {{QStringLiteral("bluetooth.type"), QStringLiteral("panu")}});
    m_nm.AddProfile(QStringLiteral("DSL"), QStringLiteral("pppoe"));
    m_nm.AddProfile(QStringLiteral("Phone modem"), QStringLiteral("bluetooth"),
                    {{QStringLiteral("bluetooth.type"), QStringLiteral("dun")}});
    m_nm.AddProfile(QStringLiteral("Office"), QStringLiteral("vpn"));
    m_nm.AddProfile(QStringLiteral("EV-DO"), QStringLiteral("cdma"));

    ASSERT_TRUE(m_pRas->IsAvailable());
    ASSERT_TRUE(m_pRas->EnumEntries());
    EXPECT_EQ(m_pRas->Entries(),
              (std::vector<std::string>{"Mobile", "DSL", "Phone modem", "Office", "EV-DO"}));
}

TEST_F(DialUpOverNetworkManager, WithoutDialUpProfilesDialUpIsGreyedAndLanChosen)
{
    StartManager();
    m_nm.AddProfile(QStringLiteral("Wired"), QStringLiteral("802-3-ethernet"));
    ASSERT_TRUE(m_pRas->EnumEntries());
    EXPECT_TRUE(m_pRas->Entries().empty());

    // Starts with no choice made; the call below writes the type back, here 0 becomes 2, the LAN.
    std::int32_t nType = 0;
    std::string strEntry;
    const SConnectionView view = OpenConnectionView(nType, strEntry, m_pRas->Entries());
    EXPECT_FALSE(view.bDialUpEnabled);
    EXPECT_TRUE(view.bLanChecked);
    EXPECT_EQ(nType, 2);
}

TEST_F(DialUpOverNetworkManager, ADialGoesThroughTheStatesToConnected)
{
    StartManager();
    const QString strProfile = AddModemProfile(QStringLiteral("Mobile"));
    m_profile.m_strDialEntry = "Mobile";
    CRecordingDialUpView view;
    CDialUpLogic logic(m_profile, *m_pRas, m_hRasConn, view);
    Dial(logic, "secret");

    // The logic asks its view to close once the dial has succeeded, so this marks the end of the
    // dial.
    ASSERT_TRUE(WaitUntil([&] { return view.m_nCloseRequests > 0; }));
    EXPECT_TRUE(logic.m_bConnected);
    // Compares the whole sequence, so a skipped, repeated or reordered status fails too.
    EXPECT_EQ(view.m_statuses,
              (std::vector<std::string>{"", "Dialing...", "Connecting...",
                                        "Device has connected successfully.",
                                        "Verifying username and password...",
                                        "Logging on to network...", "Connected..."}));
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_NE(m_hRasConn, 0u);
    EXPECT_TRUE(m_pRas->HasActiveConnection());
    // The user name is kept, the password only when asked; the agent was for this dial only.
    EXPECT_EQ(m_profile.m_strDialUser, "dana");
    EXPECT_EQ(m_profile.m_strDialPassword, "");
    EXPECT_EQ(m_nm.AgentCount(), 0);

    // Asks the RAS layer itself, which shows that the handle left by the dialog refers to the live
    // connection.
    SRasConnStatus status;
    ASSERT_EQ(m_pRas->Api().RasGetConnectStatus(m_hRasConn, status), RAS_SUCCESS);
    EXPECT_EQ(status.rasconnstate, RASCS_Connected);
}

TEST_F(DialUpOverNetworkManager, AFailedDialShowsTheErrorHangsUpAndOffersTheChoiceAgain)
{
    StartManager();
    AddModemProfile(QStringLiteral("Mobile"));
    m_profile.m_strDialEntry = "Mobile";
    CRecordingDialUpView view;
    CDialUpLogic logic(m_profile, *m_pRas, m_hRasConn, view);
    Dial(logic, "wrong", true);

    // A failed dial requests no close; the wait during the hang-up is the sign to look for, and
    // the error has been shown by then.
    ASSERT_TRUE(WaitUntil([&] { return !view.m_waits.empty(); }));
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    // rfind with position 0 tests for a prefix, so further text may follow the reason.
    EXPECT_EQ(
        m_messages.Entries()[0].strText.rfind("The user name or password was not accepted.", 0), 0u)
        << m_messages.Entries()[0].strText;
    // Two more statuses follow this one. With fewer than three recorded the index wraps to a huge
    // number, and at() throws instead of reading out of bounds.
    EXPECT_EQ(view.m_statuses.at(view.m_statuses.size() - 3), "You have been disconnected.");
    EXPECT_EQ(view.m_strStatusWhileWaiting, "Closing connection...");
    EXPECT_EQ(view.m_waits, std::vector<int>{3000});
    EXPECT_EQ(view.m_nCloseRequests, 0);
    EXPECT_FALSE(logic.m_bConnected);
    EXPECT_FALSE(logic.m_bDialling);
    EXPECT_EQ(m_hRasConn, 0u);
    EXPECT_EQ(logic.Controls().strStatus, "");
    EXPECT_EQ(logic.Controls().strOkText, "Connect");
    EXPECT_TRUE(logic.Controls().bOkEnabled && logic.Controls().bCredentialsEnabled);
    EXPECT_TRUE(m_nm.ActiveConnections().isEmpty());
    // "&Save password" was ticked: the password is kept in the profile.
    EXPECT_EQ(m_profile.m_strDialPassword, "wrong");
}

TEST_F(DialUpOverNetworkManager, CancelHangsUpWithClosingConnectionForThreeSeconds)
{
    StartManager();
    AddModemProfile(QStringLiteral("Mobile"));
    m_profile.m_strDialEntry = "Mobile";
    CRecordingDialUpView view;
    CDialUpLogic logic(m_profile, *m_pRas, m_hRasConn, view);
    Dial(logic, "secret");
    // Catches the dial halfway, with the activation begun but not complete.
    ASSERT_TRUE(WaitUntil([&] { return logic.Controls().strStatus == "Connecting..."; }));
    EXPECT_EQ(logic.Controls().strOkText, "Cancel");
    EXPECT_FALSE(logic.Controls().bCredentialsEnabled || logic.Controls().bDialEnabled ||
                 logic.Controls().bNotNowEnabled);

    // The same button handler as for dialling: while a dial runs, it cancels. The checks that
    // follow do not wait, so the closing wait and the reset must be done when it returns.
    logic.Ok();
    EXPECT_EQ(view.m_waits, std::vector<int>{3000});
    EXPECT_EQ(view.m_strStatusWhileWaiting, "Closing connection...");
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_EQ(logic.Controls().strOkText, "Connect");
    EXPECT_EQ(m_hRasConn, 0u);
    EXPECT_TRUE(WaitUntil([&] { return m_nm.ActiveConnections().isEmpty(); }));
    // The activation's later steps reach nobody.
    QDeadlineTimer settle(600);
    // The condition is only the timer, so 600 ms pass in which a late state change could still
    // close the dialog or mark it connected.
    WaitUntil([&] { return settle.hasExpired(); });
    EXPECT_EQ(view.m_nCloseRequests, 0);
    EXPECT_FALSE(logic.m_bConnected);
}

TEST_F(DialUpOverNetworkManager, ForeignConnectionsCountAndTheExitOfferHangsUpOnlyOurs)
{
    StartManager();
    const QString strOther = m_nm.AddProfile(QStringLiteral("Other"), QStringLiteral("pppoe"));
    AddModemProfile(QStringLiteral("Mobile"));
    const QString strForeign = m_nm.AddForeignConnection(strOther);
    ASSERT_FALSE(strForeign.isEmpty());
    EXPECT_TRUE(m_pRas->HasActiveConnection());

    CManualClock clock;
    // The client dialled nothing: no question.
    OfferHangUpAtExit(*m_pRas, m_hRasConn, "Disconnect?", clock);
    // The foreign connection is active, yet the handle is 0, and the handle decides whether to
    // ask.
    EXPECT_TRUE(m_messages.Entries().empty());

    m_profile.m_strDialEntry = "Mobile";
    CRecordingDialUpView view;
    {
        // The logic is gone at the end of this block while the connection stays up, as when the
        // dialog has closed before the client exits.
        CDialUpLogic logic(m_profile, *m_pRas, m_hRasConn, view);
        Dial(logic, "secret");
        ASSERT_TRUE(WaitUntil([&] { return view.m_nCloseRequests > 0; }));
    }
    ASSERT_EQ(m_nm.ActiveConnections().size(), 2);

    // After No both connections stay and no time is spent waiting.
    m_messages.SetNextAnswer(IDNO);
    OfferHangUpAtExit(*m_pRas, m_hRasConn, "Disconnect?", clock);
    EXPECT_EQ(m_nm.ActiveConnections().size(), 2);
    EXPECT_TRUE(clock.Sleeps().empty());

    m_messages.SetNextAnswer(IDYES);
    OfferHangUpAtExit(*m_pRas, m_hRasConn, "Disconnect?", clock);
    // Two questions, one for No and one for Yes; the first offer, made without a handle, added
    // none.
    ASSERT_EQ(m_messages.Entries().size(), 2u);
    EXPECT_EQ(m_messages.Entries()[1].nType, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(m_nm.ActiveConnections(), QStringList{strForeign});
    EXPECT_EQ(clock.Sleeps(), std::vector<int>{3500});
    EXPECT_EQ(m_hRasConn, 0u);
}

// NetworkManager leaves the bus in the middle of a dial: the dial ends at once with the reason,
// not as a refusal and not only when the user cancels; a dial after that says the same.
TEST_F(DialUpOverNetworkManager, ADialEndsWithItsReasonWhenNetworkManagerLeavesTheBus)
{
    struct SCase
    {
        const char* pszHold;
        bool bKill;
        const char* pszStatusMeanwhile;
    };
    const SCase cases[] = {
        {"step", false, "Connecting..."}, // terminated after the activation was answered
        {"answer", true, "Dialing..."},   // killed before it answered the activation
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszHold);
        CNetworkManagerStandIn nm;
        QString strError;
        ASSERT_TRUE(nm.Start(strError)) << strError.toStdString();
        CRasApi ras(CNetworkManagerRas::Open(nm.Bus()));
        const QString strProfile = nm.AddProfile(QStringLiteral("Mobile"), QStringLiteral("gsm"));
        nm.AddDevice(QStringLiteral("ttyUSB0"));
        nm.SetHold(strProfile, QString::fromLatin1(c.pszHold));
        m_profile.m_strDialEntry = "Mobile";
        // The message count and the handle belong to the fixture and would carry over: the first
        // case ends with two messages, while the second expects to see one.
        m_messages.Clear();
        m_hRasConn = 0;

        CRecordingDialUpView view;
        CDialUpLogic logic(m_profile, ras, m_hRasConn, view);
        logic.Open();
        logic.Ok();
        // Long enough for the manager to be in the activation it holds.
        QDeadlineTimer settle(700);
        // Both must hold at once. "Dialing..." alone could match before the request has reached
        // the manager, and in the "step" case it is only a passing status.
        ASSERT_TRUE(WaitUntil(
            [&]
            { return settle.hasExpired() && logic.Controls().strStatus == c.pszStatusMeanwhile; }));
        ASSERT_TRUE(logic.m_bDialling);
        ASSERT_TRUE(nm.StopManager(c.bKill));

        // Nobody presses the button here; the dial has to end by itself.
        ASSERT_TRUE(WaitUntil([&] { return !view.m_waits.empty(); }, 10000))
            << "the dial still waits: " << logic.Controls().strStatus;
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText.rfind("The network service stopped.", 0), 0u)
            << m_messages.Entries()[0].strText;
        EXPECT_EQ(m_messages.Entries()[0].strCaption, "Error");
        EXPECT_FALSE(logic.m_bDialling || logic.m_bConnected);
        EXPECT_EQ(m_hRasConn, 0u);
        EXPECT_EQ(logic.Controls().strOkText, "Connect");

        // Dialling again while it is away: the same reason, at once.
        logic.Ok();
        // Checked without waiting: with the manager gone, the second attempt must report before Ok
        // returns.
        ASSERT_EQ(m_messages.Entries().size(), 2u);
        EXPECT_EQ(m_messages.Entries()[1].strText.rfind("The network service stopped.", 0), 0u)
            << m_messages.Entries()[1].strText;
    }
}

TEST_F(DialUpOverNetworkManager, WithoutNetworkManagerDialUpIsNotAvailable)
{
    StartManager(false);
    EXPECT_FALSE(m_pRas->IsAvailable());
    EXPECT_FALSE(m_pRas->EnumEntries());
    EXPECT_FALSE(m_pRas->HasActiveConnection());

    // No system bus at all.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zephra-bus", 1);
    // LoadRasApi takes no bus, so the environment variable has to lead it to an address where
    // nothing listens. The result is a null pointer, unlike the case above, where an object exists
    // but is not available.
    EXPECT_EQ(LoadRasApi(), nullptr);
}

} // namespace
