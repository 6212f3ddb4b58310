// The whole update in the client's own process: the real update thread fetches from a real FTP
// server on loopback (pyftpdlib), the user-interface side installs, and the status window tells
// how it went.
#include "CFtpTestPeer.h"
#include "CRecordingUpdateHost.h"
#include "CUpdateController.h"
#include "TestApplication.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include "messages/MessageService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace updatetest;
using zephra::test::CFtpTestPeer;

namespace
{

// The fixture's first member takes its value from this function, so the Qt application exists
// before the other members and before RunUpdate processes events.
QCoreApplication& App()
{
    return TestApplication("test_whole_update");
}

class WholeUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body does not run, so the paths and the
        // offset below may stay unset here.
        if (!CFtpTestPeer::IsAvailable())
            GTEST_SKIP() << "python3 with pyftpdlib is not installed";
        m_remoteDir = m_root.Path() / "pub" / "zephratv";
        std::filesystem::create_directories(m_remoteDir);
        std::string strError;
        ASSERT_TRUE(m_server.Start(
            {QStringLiteral("serve"), QString::fromStdString(m_root.Path().string())}, strError))
            << strError;
        // The client's directory is a temporary one apart from the server's root. What Names()
        // lists there is therefore what the update itself left behind, such as a forgotten
        // download.
        m_host.m_strDirectory = m_home.Path().string();
        m_host.m_strServer = "127.0.0.1:" + std::to_string(m_server.Port());
        m_datafile = m_home.Path() / "URLDAT10.ZPR";
        m_backup = m_home.Path() / "URLDAT10.ZP$";
        // Listings give minutes: the remote file's time is a whole minute an hour ago.
        m_nRemoteOffset = -(std::time(nullptr) % 60) - 3600;
    }

    // The offset counts in seconds from the present, negative for the past. Serving again under
    // the same name puts a newer file in the place of the old one.
    void Serve(const Bytes& bytes, long nOffset)
    {
        WriteFile(m_remoteDir / "URLDAT10.ZPR", bytes, nOffset);
    }

    // Runs one update with its window shown to its end; the window's texts.
    std::vector<std::string> RunUpdate()
    {
        // A new controller is made for each run, so a second call in one test shows that the next
        // update works from the files on disk and not from the first controller's state.
        CUpdateController controller(m_host);
        EXPECT_NE(controller.StartDatafileUpdate(true), nullptr);
        QDeadlineTimer deadline(60000);
        // The installation happens on this thread, so events must be processed while waiting;
        // merely sleeping would leave the update running until the deadline. Each pass handles
        // events for at most 20 ms, and after 60 s the loop gives up so that a hang becomes a
        // failure below.
        while (controller.IsUpdateRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(controller.IsUpdateRunning());
        // A shown window stays with its last text.
        EXPECT_FALSE(m_host.m_views.back()->bDestroyed);
        // The last view belongs to the latest run, as the host keeps the views of earlier runs
        // too.
        return m_host.m_views.back()->texts;
    }

    QCoreApplication& m_app = App();
    CTempDir m_root, m_home;
    CFtpTestPeer m_server;
    CRecordingHost m_host;
    zephra::platform::CRecordingMessageService m_messages;
    zephra::platform::CScopedMessageService m_scoped{&m_messages};
    std::filesystem::path m_remoteDir, m_datafile, m_backup;
    // Seconds from the present to a whole minute. At 12:34:56 it is -56 - 3600 = -3656, which is
    // 11:34:00. With odd seconds the listing would show an earlier time than the file has, and the
    // case of equal times could not be tested.
    long m_nRemoteOffset = 0;
};

} // namespace

TEST_F(WholeUpdate, WithoutALocalDatafileTheRemoteOneIsFetchedAndInstalled)
{
    const Bytes remote = Datafile("Remote");
    Serve(remote, m_nRemoteOffset);
    const auto texts = RunUpdate();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Your local file was successfully updated.");
    EXPECT_EQ(ReadFile(m_datafile), remote);
    EXPECT_FALSE(std::filesystem::exists(m_backup));
    // Comparing the whole list checks both that the datafile was reloaded once and that the reload
    // saw the new bytes.
    EXPECT_EQ(m_host.m_reloads, std::vector<Bytes>{remote});
    EXPECT_EQ(m_home.Names(), std::vector<std::string>{"URLDAT10.ZPR"});
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(WholeUpdate, AnOlderLocalFileIsReplacedAndTheNextUpdateReplacesTheBackup)
{
    const Bytes local = Datafile("Local"), remote = Datafile("Remote");
    // 86400 seconds make the local file one day older than the remote one.
    WriteFile(m_datafile, local, m_nRemoteOffset - 86400);
    Serve(remote, m_nRemoteOffset);
    m_host.m_nUpdateWhen = 0;
    auto texts = RunUpdate();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Updating local file..."), texts.end());
    EXPECT_EQ(texts.back(), "Your local file was successfully updated.");
    EXPECT_EQ(ReadFile(m_datafile), remote);
    EXPECT_EQ(ReadFile(m_backup), local);
    // The notice of an update at start-up comes once, after the installation.
    EXPECT_EQ(m_host.m_nNotices, 1);

    // A later file on the server: the installed one becomes the backup.
    const Bytes later = Datafile("Later");
    // Two minutes ahead of now is later than the installed file, whether that carries the server's
    // time or the time of installation. The listing drops at most 59 s, which still leaves 61 s.
    Serve(later, 120);
    texts = RunUpdate();
    EXPECT_EQ(texts.back(), "Your local file was successfully updated.");
    EXPECT_EQ(ReadFile(m_datafile), later);
    EXPECT_EQ(ReadFile(m_backup), remote);
    EXPECT_EQ(m_home.Names(), (std::vector<std::string>{"URLDAT10.ZP$", "URLDAT10.ZPR"}));
}

TEST_F(WholeUpdate, ALocalFileAsNewOrNewerStays)
{
    const Bytes local = Datafile("Local");
    Serve(Datafile("Remote"), m_nRemoteOffset);
    // The first round has equal times and the second a local file one day newer. Reloads are not
    // cleared between them, so the check below covers both rounds.
    for (long nLocal : {m_nRemoteOffset, m_nRemoteOffset + 86400})
    {
        SCOPED_TRACE(nLocal);
        WriteFile(m_datafile, local, nLocal);
        m_host.m_views.clear();
        const auto texts = RunUpdate();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), "Done. Your local file is already up to date.");
        EXPECT_EQ(ReadFile(m_datafile), local);
        EXPECT_TRUE(m_host.m_reloads.empty());
        EXPECT_EQ(m_home.Names(), std::vector<std::string>{"URLDAT10.ZPR"});
    }
}

TEST_F(WholeUpdate, ADamagedRemoteFileNeverReplacesTheLocalOne)
{
    const Bytes local = Datafile("Local"), remote = Datafile("Remote");
    WriteFile(m_datafile, local, m_nRemoteOffset - 86400);
    // Cutting the last two bytes leaves a compressed stream without its end. Inflate then runs out
    // of input, which zlib reports as -5, its buffer error.
    Serve(Bytes(remote.begin(), remote.begin() + static_cast<long>(remote.size() - 2)),
          m_nRemoteOffset);
    // This is the setting under which a successful update gives one notice, so the count of zero
    // below comes from the failed installation.
    m_host.m_nUpdateWhen = 0;
    const auto texts = RunUpdate();
    EXPECT_EQ(texts.back(),
              "The new datafile is damaged and was not installed: ZLib: inflate error: -5");
    EXPECT_EQ(ReadFile(m_datafile), local);
    EXPECT_TRUE(m_host.m_reloads.empty());
    EXPECT_EQ(m_host.m_nNotices, 0);
}
