/*
 * Drives the logic of the dial-up dialog through opening, clicking, dialling, failing and
 * cancelling, with a scripted dialler below it and a recording view above it. Open() comes first
 * and fills the controls from the profile; Ok() then starts a dial, which advances only when a
 * test delivers the next state, so the texts and flags in between can be checked. The logic fills
 * and clears a connection handle held by the fixture. Stored settings are checked by reading the
 * user file again, and the view's waits return at once.
 */
#include "CDialUpLogic.h"
#include "CRasApi.h"
#include "DialUpTestSupport.h"

#include "messages/MessageService.h"
#include "ras/CScriptedRas.h"

#include <gtest/gtest.h>

using namespace zephra::platform;

namespace
{

class DialUpLogicTest : public ::testing::Test
{
protected:
    // The dialler is owned by m_ras; m_scripted only refers to it, so tests can still script it
    // after it was handed over.
    DialUpLogicTest()
        : m_pProfile(m_home.MakeProfile()), m_ras(std::make_unique<CScriptedRas>()),
          m_scripted(static_cast<CScriptedRas&>(m_ras.Api())),
          m_logic(*m_pProfile, m_ras, m_hRasConn, m_view)
    {
        // The texts come from the dialler, so finding them in a message shows that the logic asked
        // for the wording of that error number.
        m_scripted.m_errorTexts[691] = "The user name or password was not accepted.";
        m_scripted.m_errorTexts[623] = "The dial-up entry does not exist.";
    }

    // Runs the script to its end. DeliverNext() returns false when nothing is left, also after a
    // hang-up.
    void DeliverAll()
    {
        while (m_scripted.DeliverNext())
        {
        }
    }

    // Members are built in this order and depend on it: the profile needs the directory,
    // m_scripted needs m_ras, and m_logic takes the profile, the service, the handle and the view.
    // Keep m_logic below them.
    CDialUpTestHome m_home;
    std::unique_ptr<CUserProfile> m_pProfile;
    CRasApi m_ras;
    CScriptedRas& m_scripted;
    HRASCONN m_hRasConn = 0;
    CRecordingDialUpView m_view;
    CDialUpLogic m_logic;
    CRecordingMessageService m_messages;
    // Declared after the recorder it points to, so it is destroyed first.
    CScopedMessageService m_scopedMessages{&m_messages};
};

TEST_F(DialUpLogicTest, OpeningShowsTheEntryAndTheSavedCredentials)
{
    m_pProfile->m_strDialUser = "dana";
    m_logic.Open();
    const SDialUpControls& c = m_logic.Controls();
    // Open() also registers the logic as the current one.
    EXPECT_EQ(CDialUpLogic::Current(), &m_logic);
    EXPECT_EQ(c.strDialText, "&Dial Modem");
    EXPECT_TRUE(c.bDialChecked);
    EXPECT_FALSE(c.bNotNowChecked);
    EXPECT_EQ(c.strUser, "dana");
    EXPECT_EQ(c.strPassword, "");
    EXPECT_FALSE(c.bSavePassword);
    EXPECT_EQ(c.strStatus, "");
    EXPECT_EQ(c.strOkText, "Connect");
    EXPECT_TRUE(c.bOkEnabled && c.bCredentialsEnabled);
    EXPECT_FALSE(c.bAskAgainEnabled || c.bCollectEnabled || c.bLocalOnlyEnabled);

    // The save box follows from the stored password: empty leaves it clear, "kept" ticks it. The
    // second Open() reads the profile again, so the change shows up.
    m_pProfile->m_strDialPassword = "kept";
    m_logic.Open();
    EXPECT_EQ(m_logic.Controls().strPassword, "kept");
    EXPECT_TRUE(m_logic.Controls().bSavePassword);
}

TEST_F(DialUpLogicTest, NotNowEnablesItsChoicesAndCollectOnlyInFollowMode)
{
    // Collecting switches follow mode off, so it is offered only while follow mode is on.
    for (const bool bFollow : {true, false})
    {
        m_pProfile->m_bFollowUrl = bFollow;
        m_logic.Open();
        m_logic.ClickNotNow();
        const SDialUpControls& c = m_logic.Controls();
        EXPECT_FALSE(c.bDialChecked);
        EXPECT_TRUE(c.bNotNowChecked);
        EXPECT_EQ(c.nSubChoice, IDC_DIAL_ASK_AGAIN);
        EXPECT_EQ(c.strOkText, "Ok");
        EXPECT_TRUE(c.bOkEnabled);
        EXPECT_FALSE(c.bCredentialsEnabled);
        EXPECT_TRUE(c.bAskAgainEnabled && c.bLocalOnlyEnabled);
        EXPECT_EQ(c.bCollectEnabled, bFollow);
    }

    // A sub-choice made before stays when "I do not wish" is clicked again.
    m_logic.ClickSubChoice(IDC_DIAL_LOCAL_ONLY);
    // "Ask again" is only the starting choice; going to dial and back must not put it in place of
    // the one the user made.
    m_logic.ClickDial();
    EXPECT_TRUE(m_logic.Controls().bDialChecked);
    EXPECT_FALSE(m_logic.Controls().bNotNowChecked);
    EXPECT_EQ(m_logic.Controls().strOkText, "Connect");
    m_logic.ClickNotNow();
    EXPECT_EQ(m_logic.Controls().nSubChoice, IDC_DIAL_LOCAL_ONLY);
}

TEST_F(DialUpLogicTest, EachStateShowsItsTextAndAuthenticatedConnects)
{
    // The last two rows expect the text of the row before them, so they must stay behind
    // RASCS_LogonNetwork.
    const std::pair<int, const char*> states[] = {
        {RASCS_ConnectDevice, "Connecting..."},
        {RASCS_DeviceConnected, "Device has connected successfully."},
        {RASCS_AllDevicesConnected, "Connected..."},
        {RASCS_Authenticate, "Verifying username and password..."},
        {RASCS_AuthRetry, "Retrying authentication."},
        {RASCS_AuthAck, "Authentication acknowledged."},
        {RASCS_StartAuthentication, "Authentication started..."},
        {RASCS_LogonNetwork, "Logging on to network..."},
        {6, "Logging on to network..."},               // any other state: the text stays
        {RASCS_Connected, "Logging on to network..."}, // so does the final "connected"
    };
    for (const auto& [nState, pszText] : states)
        m_scripted.m_script.push_back({nState, 0});
    // Kept out of the table because this state ends the dial and closes the dialog, while the loop
    // below expects dialling to go on after each row.
    m_scripted.m_script.push_back({RASCS_Authenticated, 0});

    m_logic.Open();
    // Typed in after Open(), which loads these fields from the profile and would overwrite them.
    m_logic.Controls().strUser = "dana";
    m_logic.Controls().strPassword = "pw";
    m_logic.Ok();
    // No state has been delivered yet, so the "Dialing..." text and the "Cancel" button come from
    // Ok() itself.
    EXPECT_TRUE(m_logic.m_bDialling);
    EXPECT_EQ(m_logic.Controls().strStatus, "Dialing...");
    EXPECT_EQ(m_logic.Controls().strOkText, "Cancel");
    ASSERT_EQ(m_scripted.m_dials.size(), 1u);
    EXPECT_EQ(m_scripted.m_dials[0].strEntryName, "Modem");
    EXPECT_EQ(m_scripted.m_dials[0].strUserName, "dana");
    EXPECT_EQ(m_scripted.m_dials[0].strPassword, "pw");
    EXPECT_EQ(m_scripted.m_dials[0].strPhoneNumber, "");
    EXPECT_NE(m_hRasConn, 0u);

    for (const auto& [nState, pszText] : states)
    {
        ASSERT_TRUE(m_scripted.DeliverNext());
        EXPECT_EQ(m_logic.Controls().strStatus, pszText) << nState;
        EXPECT_TRUE(m_logic.m_bDialling);
    }
    // Even RASCS_Connected has not closed the dialog; only RASCS_Authenticated does.
    EXPECT_EQ(m_view.m_nCloseRequests, 0);
    ASSERT_TRUE(m_scripted.DeliverNext());
    EXPECT_TRUE(m_logic.m_bConnected);
    EXPECT_EQ(m_view.m_nCloseRequests, 1);
    // Closing after success must leave the line up, since it is needed once the dialog is gone.
    EXPECT_TRUE(m_scripted.IsUp(m_hRasConn));
    EXPECT_TRUE(m_scripted.m_hangUps.empty());
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(DialUpLogicTest, AnErrorAfterItsTextShowsTheSystemsWordsAndHangsUp)
{
    // The second number of a step is its error; 0 means none. Here the dial fails at its second
    // step.
    m_scripted.m_script = {{RASCS_ConnectDevice, 0}, {RASCS_Disconnected, 691}};
    m_logic.Open();
    m_logic.Ok();
    // Copied now because hanging up sets m_hRasConn back to 0.
    const HRASCONN hDialled = m_hRasConn;
    DeliverAll();

    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText, "The user name or password was not accepted.");
    EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK);
    EXPECT_EQ(m_scripted.m_hangUps, std::vector<HRASCONN>{hDialled});
    // The first empty text comes from Open() and the last from the return to the ready state. The
    // view skips a text equal to the one before, so repeated Show() calls add nothing.
    EXPECT_EQ(m_view.m_statuses, (std::vector<std::string>{"", "Dialing...", "Connecting...",
                                                           "You have been disconnected.",
                                                           "Closing connection...", ""}));
    EXPECT_EQ(m_view.m_waits, std::vector<int>{3000});
    EXPECT_EQ(m_hRasConn, 0u);
    EXPECT_FALSE(m_logic.m_bDialling);
    EXPECT_FALSE(m_logic.m_bConnected);
    EXPECT_EQ(m_logic.Controls().strOkText, "Connect");
    EXPECT_TRUE(m_logic.Controls().bOkEnabled && m_logic.Controls().bCredentialsEnabled);
    EXPECT_EQ(m_view.m_nCloseRequests, 0);

    // Ready again: a second dial runs.
    m_logic.Ok();
    EXPECT_EQ(m_scripted.m_dials.size(), 2u);
}

TEST_F(DialUpLogicTest, AnImmediateFailureIsReportedWithoutAHangUp)
{
    // The dial call itself fails, before any state is delivered. There is no line to hang up, yet
    // the message and the 3000 ms wait still come.
    m_scripted.m_nDialResult = 623;
    m_logic.Open();
    m_logic.Ok();
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].strText, "The dial-up entry does not exist.");
    EXPECT_TRUE(m_scripted.m_hangUps.empty());
    EXPECT_EQ(m_view.m_waits, std::vector<int>{3000});
    EXPECT_FALSE(m_logic.m_bDialling);
}

TEST_F(DialUpLogicTest, CancelWhileDiallingHangsUpAndIgnoresLaterStates)
{
    m_scripted.m_script = {{RASCS_ConnectDevice, 0}, {RASCS_Authenticated, 0}};
    m_logic.Open();
    m_logic.Ok();
    const HRASCONN hDialled = m_hRasConn;
    // One state is delivered and RASCS_Authenticated is still queued, so the cancel falls in the
    // middle of the dial.
    ASSERT_TRUE(m_scripted.DeliverNext());

    // Escape acts as the OK button that reads "Cancel": the dialog stays.
    EXPECT_FALSE(m_logic.Cancel());
    EXPECT_EQ(m_scripted.m_hangUps, std::vector<HRASCONN>{hDialled});
    EXPECT_EQ(m_view.m_strStatusWhileWaiting, "Closing connection...");
    EXPECT_EQ(m_view.m_waits, std::vector<int>{3000});
    // Stopping the dial is the user's own wish, so no error is reported.
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_EQ(m_logic.Controls().strStatus, "");
    EXPECT_EQ(m_logic.Controls().strOkText, "Connect");
    EXPECT_FALSE(m_scripted.DeliverNext());
    // Hands a late state straight to the logic, past the dialler. If it were accepted, a line
    // already hung up would count as connected.
    m_logic.OnDialNotify(RASCS_Authenticated, 0);
    EXPECT_FALSE(m_logic.m_bConnected);
    // Not dialling, Escape closes.
    EXPECT_TRUE(m_logic.Cancel());
}

TEST_F(DialUpLogicTest, ThePasswordIsStoredOnlyWhenSavePasswordIsTicked)
{
    // The ticked round comes first, so the unticked one has to erase a password that is already
    // stored. In the other order a logic that merely skipped writing it would pass too.
    for (const bool bSave : {true, false})
    {
        m_logic.Open();
        m_logic.Controls().strUser = "dana";
        m_logic.Controls().strPassword = "s3cret";
        m_logic.Controls().bSavePassword = bSave;
        m_logic.Ok();
        // No state ends this dial, so it is cancelled here; otherwise OK would still act as
        // "Cancel" in the next round.
        m_logic.Cancel();
        const auto pStored = m_home.Reload();
        EXPECT_EQ(pStored->m_strDialUser, "dana");
        EXPECT_EQ(pStored->m_strDialPassword, bSave ? "s3cret" : "") << bSave;
        // The dial itself always gets the typed password.
        EXPECT_EQ(m_scripted.m_dials.back().strPassword, "s3cret");
    }
}

TEST_F(DialUpLogicTest, TheNotNowChoicesAndWhatTheyChange)
{
    // Only local-only sets its flag, and only collecting turns follow mode off; asking again
    // changes neither.
    struct
    {
        int nChoice;
        bool bLocalOnly;
        bool bFollowStored;
    } const cases[] = {{IDC_DIAL_ASK_AGAIN, false, true},
                       {IDC_DIAL_LOCAL_ONLY, true, true},
                       {IDC_DIAL_COLLECT, false, false}};
    for (const auto& c : cases)
    {
        // Each round starts from a new profile because the choices change it. This destroys the
        // one m_logic refers to, so the round builds its own logic and view, and m_logic must not
        // be used from here on.
        m_pProfile = m_home.MakeProfile();
        m_pProfile->Save();
        CRecordingDialUpView view;
        CDialUpLogic logic(*m_pProfile, m_ras, m_hRasConn, view);
        logic.Open();
        logic.ClickNotNow();
        logic.ClickSubChoice(c.nChoice);
        logic.Ok();
        EXPECT_EQ(view.m_nCloseRequests, 1) << c.nChoice;
        EXPECT_EQ(m_pProfile->m_bLocalOnly, c.bLocalOnly) << c.nChoice;
        EXPECT_EQ(m_pProfile->m_bFollowUrl, c.bFollowStored) << c.nChoice;
        EXPECT_EQ(m_home.Reload()->m_bFollowUrl, c.bFollowStored) << c.nChoice;
        EXPECT_FALSE(logic.m_bConnected);
    }
    // The dialler is shared by all rounds, so this covers the three choices together.
    EXPECT_TRUE(m_scripted.m_dials.empty());
}

} // namespace
