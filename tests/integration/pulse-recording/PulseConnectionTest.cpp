/*
 * Starts a private sound server for each fixture test and drives CPulseConnection against it:
 * queries, success replies, subscriptions and the loss of the server. A test connects by the
 * daemon's explicit address or, after ExportServer, by the default one. Query answers come through
 * a libpulse callback that fills a map the caller owns, while changes that happen later are
 * awaited by polling. The last test needs no daemon, so it stands outside the fixture.
 */
#include "CPulseTestDaemon.h"
#include "audio/pulse/CPulseConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using zephra::platform::CPulseConnection;
using zephra::test::CPulseTestDaemon;

namespace
{

struct SSourceRecord
{
    std::string strDescription;
    std::string strFormFactor;
};

void OnSource(pa_context*, const pa_source_info* pInfo, int nEol, void* pUser)
{
    // libpulse calls this once for each source and then once more with a nonzero end mark and no
    // info, so that last call must leave before pInfo is read.
    if (nEol || !pInfo)
        return;
    SSourceRecord record;
    record.strDescription = pInfo->description ? pInfo->description : "";
    // A property that is not set comes back as null, which std::string must not be built from.
    const char* pForm = pa_proplist_gets(pInfo->proplist, PA_PROP_DEVICE_FORM_FACTOR);
    record.strFormFactor = pForm ? pForm : "";
    (*static_cast<std::map<std::string, SSourceRecord>*>(pUser))[pInfo->name] = record;
}

std::map<std::string, SSourceRecord> ListSources(CPulseConnection& connection)
{
    std::map<std::string, SSourceRecord> sources;
    // The callback writes through the address of this local map, so the code relies on Run
    // returning only after the list has ended.
    EXPECT_TRUE(
        connection.Run([&](pa_context* pContext)
                       { return pa_context_get_source_info_list(pContext, &OnSource, &sources); }));
    return sources;
}

bool WaitUntil(const std::function<bool()>& fnDone)
{
    // At most 500 sleeps of 20 ms, so about 10 seconds. The condition is asked once more at the
    // end, so it must bear repeated calls.
    for (int i = 0; i < 500 && !fnDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fnDone();
}

class PulseConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_daemon.Start(strError)) << strError;
    }

    CPulseTestDaemon m_daemon;
};

TEST_F(PulseConnectionTest, SeesTheDaemonsLinesWithTheirProperties)
{
    CPulseConnection connection;
    ASSERT_TRUE(connection.Connect("test", 5000, m_daemon.ServerAddress()))
        << connection.LastErrorText();
    const auto sources = ListSources(connection);
    ASSERT_EQ(sources.count("line_in"), 1u);
    EXPECT_EQ(sources.at("line_in").strDescription, "Line In");
    EXPECT_EQ(sources.at("microphone").strFormFactor, "microphone");
    EXPECT_EQ(sources.at("cd").strDescription, "CD Audio");
    EXPECT_EQ(sources.count("zephra_null.monitor"), 1u);
}

TEST_F(PulseConnectionTest, ExportedServerIsTheDefaultAndSuccessIsReportedTruthfully)
{
    // Must come before Connect, which is given no address here.
    m_daemon.ExportServer();
    CPulseConnection connection;
    ASSERT_TRUE(connection.Connect("test")) << connection.LastErrorText();
    // The server answers a refused request too, so a finished operation proves nothing; the
    // success flag passed to fnDone tells "cd" from "no_such_line".
    auto setDefault = [&](const char* pName)
    {
        return connection.RunSuccess(
            [pName](pa_context* pContext, pa_context_success_cb_t fnDone, void* pUser)
            { return pa_context_set_default_source(pContext, pName, fnDone, pUser); });
    };
    EXPECT_TRUE(setDefault("cd"));
    EXPECT_FALSE(setDefault("no_such_line"));
    EXPECT_EQ(connection.LastError(), PA_ERR_NOENTITY);

    std::string strOutput;
    // Asks through a separate client, which shows that the server itself changed and that the
    // refused request left "cd" in place.
    ASSERT_EQ(m_daemon.Pactl({"get-default-source"}, &strOutput), 0);
    EXPECT_EQ(strOutput, "cd\n");
}

TEST_F(PulseConnectionTest, SubscriptionReportsChangesMadeOutside)
{
    CPulseConnection connection;
    ASSERT_TRUE(connection.Connect("test", 5000, m_daemon.ServerAddress()));
    // WaitUntil only sleeps and runs no event loop, so the handler has to run on another thread,
    // hence the atomic.
    std::atomic<int> nSourceChanges{0};
    ASSERT_TRUE(connection.Subscribe(PA_SUBSCRIPTION_MASK_SOURCE,
                                     [&](pa_subscription_event_type_t nType, std::uint32_t)
                                     {
                                         // The event value also carries the kind of change (new,
                                         // changed, removed), so the facility is masked out before
                                         // it is compared.
                                         if ((nType & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) ==
                                             PA_SUBSCRIPTION_EVENT_SOURCE)
                                             ++nSourceChanges;
                                     }));
    ASSERT_EQ(m_daemon.Pactl({"set-source-mute", "microphone", "1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return nSourceChanges.load() > 0; }));
}

TEST_F(PulseConnectionTest, ServerGoingAwayIsNoticed)
{
    CPulseConnection connection;
    ASSERT_TRUE(connection.Connect("test", 5000, m_daemon.ServerAddress()));
    std::atomic<bool> bLost{false};
    // Set before the daemon stops, so that the loss cannot come before its handler.
    connection.SetDisconnectHandler([&] { bLost = true; });
    m_daemon.Stop();
    EXPECT_TRUE(WaitUntil([&] { return bLost.load(); }));
    EXPECT_FALSE(connection.IsReady());
    EXPECT_FALSE(
        connection.Run([](pa_context* pContext)
                       { return pa_context_get_server_info(pContext, nullptr, nullptr); }));
}

TEST(PulseConnectionWithoutServer, ConnectFailsWithAReason)
{
    CPulseConnection connection;
    EXPECT_FALSE(connection.Connect("test", 2000, "unix:/nonexistent/zephra/native"));
    EXPECT_NE(connection.LastError(), 0);
    EXPECT_FALSE(connection.LastErrorText().empty());
    EXPECT_FALSE(connection.IsReady());
}

} // namespace
