/*
 * Opens history items one after another through a scripted host and compares the host's log of
 * dialogs and opened addresses with the list each case expects. A case fixes the connection type
 * and dial entry of a saved profile and decides whether a scripted dialler exists. Each item calls
 * back into CGateHost, whose dialogs act on the same profile and connection handle that the
 * following items meet. The order of the addresses in a case therefore matters: the answer given
 * for the first one decides what happens to the rest.
 */
#include "CDialUpLogic.h"
#include "CHistoryItem.h"
#include "CProfileHistoryHost.h"
#include "CRasApi.h"
#include "CUrlEntry.h"
#include "CUrlTable.h"
#include "ConnectionRules.h"
#include "DialUpTestSupport.h"
#include "IBrowserAccess.h"

#include "messages/MessageService.h"
#include "ras/CScriptedRas.h"

#include <gtest/gtest.h>

using namespace zephra::platform;

namespace
{

// What the user does in the dial-up dialog.
enum class EDialUpUser
{
    Connect,
    AskAgain,
    CollectMode,
    LocalOnly,
};

// The application's side of opening as the client answers it: the profile's settings, the
// dial-up service (CRasApi over a scripted dialler), the dial-up dialog's real logic with a
// scripted user, a forced connection dialog that takes a scripted choice, and a browser that
// records what it was given.
class CGateHost : public CProfileHistoryHost, public IBrowserAccess
{
public:
    // The object hands itself to its first base before its IBrowserAccess part is constructed, so
    // the base constructor must not call the browser.
    CGateHost(CUserProfile& profile, CRasApi& ras) : CProfileHistoryHost(profile, *this), m_ras(ras)
    {
    }

    bool IsDialUpAvailable() const override { return m_ras.IsAvailable(); }
    bool HasActiveDialUpConnection() const override { return m_ras.HasActiveConnection(); }
    void SetWaitCursor(bool) override {}
    void BringMainWindowToForeground() override {}
    void RunConnectionDialog() override
    {
        m_log.push_back("connection dialog");
        // The user takes LAN.
        TakeConnectionChoice(false, true, false, "", m_profile.m_nConnectionType,
                             m_profile.m_strDialEntry);
    }
    bool RunDialUpDialog() override
    {
        // Logged before the logic runs, so a dialog that ends without a connection still leaves
        // its trace.
        m_log.push_back("dial-up dialog");
        CRecordingDialUpView view;
        // The logic works on the host's handle and not on a local one, so the connection outlives
        // the dialog and the test can look at it afterwards.
        CDialUpLogic logic(m_profile, m_ras, m_hRasConn, view);
        logic.Open();
        // The cast holds because the test builds CRasApi over a CScriptedRas or over nothing. In
        // the second case there is no dialler to fetch, and this dialog must not be reached.
        auto& scripted = static_cast<CScriptedRas&>(m_ras.Api());
        switch (m_user)
        {
        case EDialUpUser::Connect:
            // The script has to be in place before Ok. The loop below then hands the logic one
            // state at a time until none is left: first the device connecting, then authenticated,
            // both with error 0.
            scripted.m_script = {{RASCS_ConnectDevice, 0}, {RASCS_Authenticated, 0}};
            logic.Ok();
            while (scripted.DeliverNext())
            {
            }
            break;
        case EDialUpUser::AskAgain:
        case EDialUpUser::CollectMode:
        case EDialUpUser::LocalOnly:
            // The three refusals are choices beneath "not now", so that one is clicked first, then
            // the sub-choice, and Ok confirms the pair.
            logic.ClickNotNow();
            logic.ClickSubChoice(m_user == EDialUpUser::AskAgain      ? IDC_DIAL_ASK_AGAIN
                                 : m_user == EDialUpUser::CollectMode ? IDC_DIAL_COLLECT
                                                                      : IDC_DIAL_LOCAL_ONLY);
            logic.Ok();
            break;
        }
        return logic.m_bConnected;
    }
    int RunUnknownSignalDialog() override { return IDCANCEL; }
    void StartDatafileUpdate() override {}

    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override
    {
        // The same kind that ClassifyBrowserPath gives below, so path and kind agree however the
        // client asks.
        nKind = 5;
        strPath = "/usr/bin/chromium";
        return true;
    }
    void SelectBrowser(const std::string&, std::int32_t) override {}
    std::int32_t ClassifyBrowserPath(const std::string&) const override { return 5; }
    bool OpenUrl(const std::string& strUrl, bool) override
    {
        m_log.push_back("open " + strUrl);
        return true;
    }

    // A trusted datafile that holds every item opened, and /tmp as the offline pages: local
    // pages pass the address rule, so the gate is what decides.
    const CUrlTable* GetUrlTable() const override { return &m_table; }
    std::vector<std::string> GetOfflinePageFolders() const override { return {"/tmp"}; }

    CUrlTable m_table;
    CRasApi& m_ras;
    // Zero means that no connection was dialled from this host.
    HRASCONN m_hRasConn = 0;
    EDialUpUser m_user = EDialUpUser::AskAgain;
    // Dialogs and opened addresses share one list, so the cases also check which came first.
    std::vector<std::string> m_log;
};

struct SGateCase
{
    const char* pszName;
    // As the cases use it: 0 brings up the connection dialog, 1 stops web addresses silently, and
    // 3 together with a dial entry asks to dial.
    std::int32_t nConnectionType;
    const char* pszDialEntry;
    bool bDialUpAvailable;
    // Takes effect only together with bDialUpAvailable, since the foreign connection is set on the
    // scripted dialler.
    bool bForeignConnection;
    EDialUpUser user;
    std::vector<std::string> urls;     // opened one after the other, as web items
    std::vector<std::string> expected; // the host's log
};

class ConnectionGateTest : public ::testing::TestWithParam<SGateCase>
{
};

TEST_P(ConnectionGateTest, OpensWhatTheProfileAllows)
{
    const SGateCase& c = GetParam();
    CDialUpTestHome home;
    auto pProfile = home.MakeProfile();
    pProfile->m_nConnectionType = c.nConnectionType;
    pProfile->m_strDialEntry = c.pszDialEntry;
    // Written before the items open, so the Reload in the collect-mode check reads a user file
    // that the dialog had to change.
    pProfile->Save();
    // Left null, this stands for a computer without dial-up networking. The host then answers that
    // dial-up is not available.
    std::unique_ptr<IRasApi> pScripted;
    if (c.bDialUpAvailable)
    {
        auto p = std::make_unique<CScriptedRas>();
        // The name matches the dial entry "Modem" in the cases that have one.
        p->m_entries = {"Modem"};
        if (c.bForeignConnection)
            p->m_foreign = {{42, "Neighbour", "pppoe"}};
        pScripted = std::move(p);
    }
    // Ownership of the dialler moves into CRasApi; from here the host reaches it through Api().
    CRasApi ras(std::move(pScripted));
    CGateHost host(*pProfile, ras);
    host.m_user = c.user;
    CRecordingMessageService messages;
    CScopedMessageService scoped(&messages);

    host.m_table.SetTrust(true, "Test Broadcaster");
    for (const std::string& strUrl : c.urls)
    {
        // The table gets the address exactly as the item holds it, and before Open, because the
        // host offers this table while the item opens.
        host.m_table.AddEntry("1", "title", strUrl.c_str(), ENTRY_URL, "", -1, -1, 2, false, 0);
        CHistoryItem item("1", "title", strUrl, "", ENTRY_URL, 0);
        item.Open(host);
    }
    // Compares the whole log, so a dialog too many fails a case just as a missing address does.
    EXPECT_EQ(host.m_log, c.expected);
    // The gate's stops say nothing.
    EXPECT_TRUE(messages.Entries().empty());

    if (c.user == EDialUpUser::LocalOnly)
    {
        EXPECT_TRUE(pProfile->m_bLocalOnly);
    }
    if (c.user == EDialUpUser::CollectMode)
    {
        // Checked twice, in memory and in the reloaded user file, because this choice has to be
        // saved and not just held for the run.
        EXPECT_FALSE(pProfile->m_bFollowUrl);
        EXPECT_FALSE(home.Reload()->m_bFollowUrl);
    }
    // Without dial-up the scripted Connect is never asked for: the connection dialog comes instead
    // and the handle stays 0.
    if (c.user == EDialUpUser::Connect && c.bDialUpAvailable)
    {
        EXPECT_NE(host.m_hRasConn, 0u);
    }
}

// Two cases traced: after dialling for a.example, b.example finds the connection and opens without
// a second dialog. After "local only", b.example and d.example stop without a question while the
// file address between them still opens. The function at the end makes pszName part of the test's
// name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionGateTest,
    ::testing::Values(SGateCase{"dialUpWithoutAnEntryOpensDirectly",
                                3,
                                "",
                                true,
                                false,
                                EDialUpUser::AskAgain,
                                {"http://a.example/"},
                                {"open http://a.example/"}},
                      SGateCase{"fileAddressesOpenUnderNoConnection",
                                1,
                                "",
                                true,
                                false,
                                EDialUpUser::AskAgain,
                                {"FILE:///tmp/a.html", "http://a.example/", "file:///tmp/b.html"},
                                {"open file:///tmp/a.html", "open file:///tmp/b.html"}},
                      SGateCase{"aFileAddressNeverAsksToDial",
                                3,
                                "Modem",
                                true,
                                false,
                                EDialUpUser::AskAgain,
                                {"File:///tmp/a.html"},
                                {"open file:///tmp/a.html"}},
                      SGateCase{"anotherProgramsConnectionIsOnline",
                                3,
                                "Modem",
                                true,
                                true,
                                EDialUpUser::AskAgain,
                                {"http://a.example/"},
                                {"open http://a.example/"}},
                      SGateCase{
                          "dialledOnceThenOnline",
                          3,
                          "Modem",
                          true,
                          false,
                          EDialUpUser::Connect,
                          {"http://a.example/", "http://b.example/"},
                          {"dial-up dialog", "open http://a.example/", "open http://b.example/"}},
                      SGateCase{"askAgainStopsThisAddressAndAsksNextTime",
                                3,
                                "Modem",
                                true,
                                false,
                                EDialUpUser::AskAgain,
                                {"http://a.example/", "http://b.example/"},
                                {"dial-up dialog", "dial-up dialog"}},
                      SGateCase{"localOnlyBlocksEveryWebAddressForTheRun",
                                3,
                                "Modem",
                                true,
                                false,
                                EDialUpUser::LocalOnly,
                                {"http://a.example/", "http://b.example/", "file:///tmp/c.html",
                                 "https://d.example/"},
                                {"dial-up dialog", "open file:///tmp/c.html"}},
                      SGateCase{"collectModeIsSavedAndTheAddressWaits",
                                3,
                                "Modem",
                                true,
                                false,
                                EDialUpUser::CollectMode,
                                {"http://a.example/"},
                                {"dial-up dialog"}},
                      SGateCase{"withoutDialUpNetworkingTheConnectionTypeIsAskedFor",
                                3,
                                "Modem",
                                false,
                                false,
                                EDialUpUser::Connect,
                                {"http://a.example/"},
                                {"connection dialog", "open http://a.example/"}},
                      SGateCase{"aTypeNeverChosenIsAskedFor",
                                0,
                                "",
                                true,
                                false,
                                EDialUpUser::AskAgain,
                                {"http://a.example/"},
                                {"connection dialog", "open http://a.example/"}}),
    [](const auto& info) { return std::string(info.param.pszName); });

} // namespace
