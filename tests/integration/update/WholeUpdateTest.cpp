// The whole update in the client's own process: the real update thread fetches from a real FTP
// server on loopback (pyftpdlib), the user-interface side installs, and the status window tells
// how it went.
#include "CFtpTestPeer.h"
#include "CRecordingUpdateHost.h"
#include "CUpdateController.h"
#include "CUrlTable.h"
#include "TestApplication.h"
#include "TestPublisher.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include "messages/MessageService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace updatetest;
using zephra::test::CFtpTestPeer;

namespace
{

// Takes an update through the real controller, from the FTP session to the installed file, and
// checks what a recording host and a recording message service saw. SetUp starts the server on a
// temporary tree and points the host at it, Serve places the remote datafile, and RunUpdate turns
// the Qt event loop until the controller reports the end. Whether a file is fetched depends on the
// remote and local file times, so the tests set both with care. The application object must exist
// before that loop runs, which is why the fixture obtains it through this function.
QCoreApplication& App()
{
    return TestApplication("test_whole_update");
}

// The host and the message service gather their records over a whole test, so a test with several
// updates either clears them between runs or counts on the total.
class WholeUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CFtpTestPeer::IsAvailable())
            GTEST_SKIP() << "python3 with pyftpdlib is not installed";
        // The publisher keys the client trusts: the user's, in this folder.
        ::setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
        // The update and LoadedTrust run in this process and find the key through the variable set
        // above, so both steps come before any update.
        m_publisher.TrustIn(m_config.Path());
        m_remoteDir = m_root.Path() / "pub" / "zephratv";
        std::filesystem::create_directories(m_remoteDir);
        std::string strError;
        // A fatal failure in SetUp keeps the test body from running, so no update is tried against
        // a server that did not start.
        ASSERT_TRUE(m_server.Start(
            {QStringLiteral("serve"), QString::fromStdString(m_root.Path().string())}, strError))
            << strError;
        m_host.m_strDirectory = m_home.Path().string();
        // The port is known only once the server has started, so the address is put together here.
        m_host.m_strServer = "127.0.0.1:" + std::to_string(m_server.Port());
        m_datafile = m_home.Path() / "URLDAT10.ZPR";
        m_backup = m_home.Path() / "URLDAT10.ZP$";
        // Listings give minutes: the remote file's time is a whole minute an hour ago.
        m_nRemoteOffset = -(std::time(nullptr) % 60) - 3600;
    }

    // The variable belongs to the whole process and names a folder that goes away with the
    // fixture. TearDown also runs after a skip, when the variable was not set here; unsetenv then
    // does nothing.
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // Replaces the remote datafile, with nOffset in seconds from now. A signature already lying
    // beside it stays, so a test that changes the signature has to write or remove that file
    // itself.
    void Serve(const Bytes& bytes, long nOffset)
    {
        WriteFile(m_remoteDir / "URLDAT10.ZPR", bytes, nOffset);
    }

    // The installed datafile as the client loads it: whether it is trusted, and whose.
    std::pair<bool, std::string> LoadedTrust()
    {
        CUrlTable table;
        table.Load(m_datafile.c_str());
        // Without this check a datafile that failed to load could pass for one that is merely not
        // trusted.
        EXPECT_GT(table.GetCount(), 0u);
        return {table.IsTrusted(), table.GetPublisher()};
    }

    // Runs one update with its window shown to its end; the window's texts.
    std::vector<std::string> RunUpdate()
    {
        // A new controller for each run, so a second update in a test carries over nothing but the
        // host's records and the files.
        CUpdateController controller(m_host);
        EXPECT_NE(controller.StartDatafileUpdate(true), nullptr);
        // An update that hangs fails the test after a minute instead of blocking it.
        QDeadlineTimer deadline(60000);
        // The installation happens on this thread, so the loop has to keep handling events for the
        // update to finish; sleeping here would only run into the deadline.
        while (controller.IsUpdateRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(controller.IsUpdateRunning());
        // A shown window stays with its last text.
        EXPECT_FALSE(m_host.m_views.back()->bDestroyed);
        return m_host.m_views.back()->texts;
    }

    // Members are built in the order they are declared, so the application exists before the
    // others.
    QCoreApplication& m_app = App();
    CTempDir m_root, m_home, m_config;
    const CTestPublisher m_publisher{"Zephra Test Publisher"};
    CFtpTestPeer m_server;
    CRecordingHost m_host;
    zephra::platform::CRecordingMessageService m_messages;
    // Must follow m_messages, whose address it takes; being destroyed first, it also lets go of
    // the service while that still exists.
    zephra::platform::CScopedMessageService m_scoped{&m_messages};
    std::filesystem::path m_remoteDir, m_datafile, m_backup;
    // Lies between -3659 and -3600. At 25 seconds past the minute it is -25 - 3600 = -3625, which
    // falls on a full minute, so a listing without seconds loses nothing.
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
    // Comparing the whole vector checks two things: there was a single reload, and it had the new
    // contents.
    EXPECT_EQ(m_host.m_reloads, std::vector<Bytes>{remote});
    EXPECT_EQ(m_home.Names(), std::vector<std::string>{"URLDAT10.ZPR"});
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(WholeUpdate, AnOlderLocalFileIsReplacedAndTheNextUpdateReplacesTheBackup)
{
    const Bytes local = Datafile("Local"), remote = Datafile("Remote");
    // The local file is one day, 86400 seconds, older than the remote one.
    WriteFile(m_datafile, local, m_nRemoteOffset - 86400);
    Serve(remote, m_nRemoteOffset);
    // 0 selects the update at start-up, the mode in which the notice counted below is given.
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
    // Two minutes ahead stays newer even when the listing drops the seconds: a file written at
    // 10:00:45 is dated 10:02:45 and listed as 10:02.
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
    // The first round has equal times, the second a local file one day newer. Equality can be
    // tested because the remote time is a full minute; with seconds in it, the listed time would
    // differ from the local one.
    for (long nLocal : {m_nRemoteOffset, m_nRemoteOffset + 86400})
    {
        SCOPED_TRACE(nLocal);
        WriteFile(m_datafile, local, nLocal);
        m_host.m_views.clear();
        const auto texts = RunUpdate();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), "Done. Your local file is already up to date.");
        EXPECT_EQ(ReadFile(m_datafile), local);
        // The record is not cleared between the rounds, so after the second one it still shows
        // that neither caused a reload.
        EXPECT_TRUE(m_host.m_reloads.empty());
        EXPECT_EQ(m_home.Names(), std::vector<std::string>{"URLDAT10.ZPR"});
    }
}

TEST_F(WholeUpdate, ADamagedRemoteFileNeverReplacesTheLocalOne)
{
    const Bytes local = Datafile("Local"), remote = Datafile("Remote");
    WriteFile(m_datafile, local, m_nRemoteOffset - 86400);
    // Drops the last two bytes, so the transfer itself succeeds and the fault comes to light only
    // when the file is inflated.
    Serve(Bytes(remote.begin(), remote.begin() + static_cast<long>(remote.size() - 2)),
          m_nRemoteOffset);
    m_host.m_nUpdateWhen = 0;
    const auto texts = RunUpdate();
    // -5 is zlib's Z_BUF_ERROR, here because the input ends before the compressed stream does.
    EXPECT_EQ(texts.back(),
              "The new datafile is damaged and was not installed: ZLib: inflate error: -5");
    EXPECT_EQ(ReadFile(m_datafile), local);
    EXPECT_TRUE(m_host.m_reloads.empty());
    // Start-up mode was chosen above so that this count means something: in that mode a successful
    // installation gives a notice.
    EXPECT_EQ(m_host.m_nNotices, 0);
}

TEST_F(WholeUpdate, ASignedRemoteFileIsInstalledWithItsSignatureAndLoadsTrusted)
{
    const Bytes remote = Datafile("Remote");
    const std::string strSignature = m_publisher.Sign(remote);
    Serve(remote, m_nRemoteOffset);
    WriteText(m_remoteDir / "URLDAT10.ZPR.minisig", strSignature);
    const auto texts = RunUpdate();
    EXPECT_EQ(texts.back(), "Your local file was successfully updated.");
    EXPECT_EQ(ReadFile(m_datafile), remote);
    EXPECT_EQ(ReadText(m_home.Path() / "URLDAT10.ZPR.minisig"), strSignature);
    EXPECT_EQ(m_home.Names(), (std::vector<std::string>{"URLDAT10.ZPR", "URLDAT10.ZPR.minisig"}));
    // Loads the installed pair afresh, which shows that the signature on disk fits the datafile
    // and that its key leads to the publisher's name.
    EXPECT_EQ(LoadedTrust(), std::make_pair(true, std::string("Zephra Test Publisher")));
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(WholeUpdate, ARemoteFileWhoseSignatureFailsNeverReplacesTheLocalPair)
{
    const Bytes local = Datafile("Local"), remote = Datafile("Remote");
    const std::string strLocalSignature = m_publisher.Sign(local);
    const CTestPublisher stranger("Stranger");
    struct SCase
    {
        const char* pszName;
        std::string strSignature;
        std::string strText;
    };
    const std::string strRefused =
        "The new datafile was not installed: its signature is not valid (";
    // The first two signatures are fetched and then fail verification. The third is 5000 bytes
    // long, above the limit of 4096, and is turned down for its size with a text of its own.
    const std::vector<SCase> cases = {
        {"of another file", m_publisher.Sign(local), strRefused + "the signature does not match"},
        {"of an unknown key", stranger.Sign(remote), strRefused + "the signature's key"},
        {"larger than a signature", std::string(5000, 'x'),
         "The datafile's signature is larger than 4096 bytes. The new datafile was not "
         "installed."},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Each round starts from the same signed pair, one day older than the remote file, so the
        // update has a reason to fetch.
        WriteFile(m_datafile, local, m_nRemoteOffset - 86400);
        WriteText(m_home.Path() / "URLDAT10.ZPR.minisig", strLocalSignature);
        Serve(remote, m_nRemoteOffset);
        WriteText(m_remoteDir / "URLDAT10.ZPR.minisig", c.strSignature);
        // The box count below is for this round alone.
        m_messages.Clear();
        const auto texts = RunUpdate();
        // The expected text is only the beginning, since the reason in brackets goes on with
        // details; the full text is printed on failure.
        EXPECT_EQ(texts.back().substr(0, c.strText.size()), c.strText) << texts.back();
        EXPECT_EQ(ReadFile(m_datafile), local);
        EXPECT_EQ(ReadText(m_home.Path() / "URLDAT10.ZPR.minisig"), strLocalSignature);
        EXPECT_FALSE(std::filesystem::exists(m_backup));
        EXPECT_TRUE(m_host.m_reloads.empty());
        // A signature that fails verification is said in a box too.
        if (c.strText.rfind(strRefused, 0) == 0)
        {
            // The size is asserted first because the next line reads entry 0. The oversized
            // signature does not come here, as its text begins differently.
            ASSERT_EQ(m_messages.Entries().size(), 1u);
            EXPECT_EQ(m_messages.Entries()[0].strText, texts.back());
        }
    }

    // The server then drops the signature: the file is installed, unsigned, and the signed pair
    // is the backup pair; no signature of the refused download is taken for it.
    std::filesystem::remove(m_remoteDir / "URLDAT10.ZPR.minisig");
    const auto texts = RunUpdate();
    EXPECT_EQ(texts.back(), "Your local file was successfully updated.");
    EXPECT_EQ(ReadFile(m_datafile), remote);
    // The complete listing shows that the local signature moved along with its datafile and that
    // nothing of the refused downloads is left.
    EXPECT_EQ(m_home.Names(),
              (std::vector<std::string>{"URLDAT10.ZP$", "URLDAT10.ZP$.minisig", "URLDAT10.ZPR"}));
    EXPECT_EQ(ReadText(m_home.Path() / "URLDAT10.ZP$.minisig"), strLocalSignature);
    EXPECT_EQ(LoadedTrust(), std::make_pair(false, std::string()));
}

TEST_F(WholeUpdate, ASignatureTheServerCannotGiveNowKeepsTheFileOut)
{
    const Bytes remote = Datafile("Remote");
    const auto remoteFile = m_root.Path() / "served.zpr";
    WriteFile(remoteFile, remote);
    // This second server plays back a prepared listing and replies, since the fixture's server has
    // no way here to fail on one chosen command.
    CFtpTestPeer script;
    std::string strError;
    ASSERT_TRUE(
        script.Start({"script", "--file", QString::fromStdString(remoteFile.string()), "--listing",
                      "-rw-r--r--   1 ftp  ftp   28 Jan 15  1999 URLDAT10.ZPR\\r\\n", "--reply",
                      "RETR URLDAT10.ZPR.minisig=450 Try again later"},
                     strError))
        << strError;
    // Takes the place of the address from SetUp, so the update talks to the scripted server.
    m_host.m_strServer = "127.0.0.1:" + std::to_string(script.Port());
    const auto texts = RunUpdate();
    // In FTP a 450 reply is a temporary failure and does not say that the signature is missing.
    // Installing the file as unsigned would therefore drop a signature that may exist, so the
    // update stops.
    EXPECT_EQ(texts.back(), "The datafile's signature could not be fetched (Server reported: 450 "
                            "Try again later). The new datafile was not installed.");
    // The home folder started out empty, so this also rules out a downloaded file left under a
    // temporary name.
    EXPECT_TRUE(m_home.Names().empty());
    EXPECT_TRUE(m_host.m_reloads.empty());
    const auto commands = script.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "RETR URLDAT10.ZPR.minisig"),
              commands.end());
    // The session is closed in the regular way even though the update was given up.
    EXPECT_EQ(commands.back(), "QUIT");
}
