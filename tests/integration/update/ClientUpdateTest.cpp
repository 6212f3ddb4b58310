// The real ZPR and Engine on a private bus and PulseAudio daemon: an unresolved history item is
// resolved when zprupdate installs a datafile that knows it, and when the client's own update at
// start-up fetches one from a real FTP server on loopback.
#include "CClientTestBed.h"
#include "CClock.h"
#include "CEngineTestBed.h"
#include "CFtpTestPeer.h"
#include "CUserHistory.h"
#include "TestApplication.h"
#include "TestPublisher.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

using namespace updatetest;
using zephra::test::CFtpTestPeer;

namespace
{

QCoreApplication& App()
{
    return TestApplication("test_client_update");
}

class ClientUpdate : public ::testing::Test
{
public:
    void SetUp() override
    {
        App();
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;
        m_strHome = m_clients.Home();
        m_datafile = (m_strHome + QStringLiteral("/URLDAT10.ZPR")).toStdString();
    }

    QProcessEnvironment Environment() const { return m_clients.Environment(); }

    // A user in Collect URL mode with the update policy, and a history that holds one
    // unresolved code (key 77772, unknown to the shipped datafile).
    void MakeUser(const QString& strName, int nUpdateWhen)
    {
        std::string strError;
        ASSERT_TRUE(m_clients.MakeUser(strName,
                                       {QStringLiteral("--connection"), QStringLiteral("2"),
                                        QStringLiteral("--update"), QString::number(nUpdateWhen),
                                        QStringLiteral("--collect")},
                                       strError))
            << strError;
        CUserHistory history(strName.toStdString(), m_strHome.toStdString(), 30, SystemClock());
        history.m_items.push_back(std::make_unique<CHistoryItem>(
            "9777729", "! - Unresolved", "9777729", "", 4, std::time(nullptr)));
        ASSERT_TRUE(history.SaveHistory());
    }

    std::vector<std::unique_ptr<CHistoryItem>> History(const QString& strName)
    {
        return m_clients.History(strName);
    }

    bool HistoryResolved(const QString& strName)
    {
        const auto items = History(strName);
        return items.size() == 1 && items[0]->m_strTitle == "The new page";
    }

    // The datafile that knows the unresolved code.
    static Bytes NewDatafile()
    {
        Bytes file;
        std::string strError;
        EXPECT_TRUE(CDatafileWriter::Compose(
            CDatafileWriter::BuildImage(
                {Entry("12345", "https://www.example.com/", "Example home page"),
                 Entry("77772", "https://www.example.com/new", "The new page")}),
            0x00020001, file, strError));
        return file;
    }

    // A real FTP server on loopback serving the new datafile (and the signature, when given),
    // named by the client's "FtpServer".
    void ServeNewDatafile(CFtpTestPeer& server, const CTempDir& root,
                          const std::string& strSignature = std::string())
    {
        const auto remoteDir = root.Path() / "pub" / "zephratv";
        std::filesystem::create_directories(remoteDir);
        WriteFile(remoteDir / "URLDAT10.ZPR", NewDatafile(), 120);
        if (!strSignature.empty())
            WriteText(remoteDir / "URLDAT10.ZPR.minisig", strSignature);
        std::string strError;
        ASSERT_TRUE(server.Start(
            {QStringLiteral("serve"), QString::fromStdString(root.Path().string())}, strError))
            << strError;
        const QString strConf =
            m_clients.Bed().ConfigDir() + QStringLiteral("/config/Zephra Inc/Zephra.conf");
        QFile conf(strConf);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(
            QStringLiteral("[Settings]\nFtpServer=127.0.0.1:%1\n").arg(server.Port()).toUtf8());
    }

    // The client's own publisher keys (XDG_CONFIG_HOME of its processes).
    std::filesystem::path ConfigHome()
    {
        return (m_clients.Bed().ConfigDir() + QStringLiteral("/config")).toStdString();
    }

    void StartClient() { m_pClient = m_clients.StartClient(); }
    QString Log() { return m_clients.Log(*m_pClient); }
    bool WaitForClient() { return m_clients.WaitForClient(*m_pClient); }

    CClientTestBed m_clients{QStringLiteral("update-test")};
    QString m_strHome;
    std::string m_datafile;
    QProcess* m_pClient = nullptr;
};

} // namespace

TEST_F(ClientUpdate, ZprupdateMakesTheRunningClientReload)
{
    MakeUser(QStringLiteral("Bert"), 2);
    StartClient();
    ASSERT_TRUE(WaitForClient()) << Log().toStdString();
    ASSERT_EQ(History(QStringLiteral("Bert")).size(), 1u);
    EXPECT_FALSE(HistoryResolved(QStringLiteral("Bert")));
    const Bytes previous = ReadFile(m_datafile);
    ASSERT_FALSE(previous.empty());

    CTempDir downloads;
    const auto source = downloads.Path() / "URLDAT10.ZPR";
    WriteFile(source, NewDatafile(), 60);
    QProcess updater;
    updater.setProcessEnvironment(Environment());
    updater.start(QStringLiteral(ZEPHRA_UPDATER_PROGRAM),
                  {QString::fromStdString(source.string())});
    // The updater waits until the client has reloaded: the history is resolved when it ends.
    ASSERT_TRUE(updater.waitForFinished(30000));
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_EQ(updater.readAllStandardError().toStdString(),
              "Zephra datafile: The Zephra datafile was successfully updated.\n");
    EXPECT_TRUE(HistoryResolved(QStringLiteral("Bert"))) << Log().toStdString();
    EXPECT_EQ(ReadFile(m_datafile), NewDatafile());
    EXPECT_EQ(ReadFile(m_strHome.toStdString() + "/URLDAT10.ZP$"), previous);
    EXPECT_EQ(m_pClient->state(), QProcess::Running);
}

TEST_F(ClientUpdate, TheUpdateAtStartUpFetchesInstallsAndReloads)
{
    if (!CFtpTestPeer::IsAvailable())
        GTEST_SKIP() << "python3 with pyftpdlib is not installed";
    CTempDir root;
    CFtpTestPeer server;
    ServeNewDatafile(server, root);

    // "Check at Zephra startup": the window stays hidden and the update runs silently.
    MakeUser(QStringLiteral("Cleo"), 0);
    StartClient();
    ASSERT_TRUE(WaitForClient()) << Log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return HistoryResolved(QStringLiteral("Cleo")); }, 30000))
        << Log().toStdString();
    EXPECT_EQ(ReadFile(m_datafile), NewDatafile());
    EXPECT_TRUE(std::filesystem::exists(m_strHome.toStdString() + "/URLDAT10.ZP$"));
    EXPECT_FALSE(std::filesystem::exists(m_strHome.toStdString() + "/AUTOUPD.$$$"));
    // The server's file has no signature: the shipped file's goes with it into the backup.
    EXPECT_FALSE(std::filesystem::exists(m_datafile + ".minisig"));
    EXPECT_TRUE(std::filesystem::exists(m_strHome.toStdString() + "/URLDAT10.ZP$.minisig"));
    EXPECT_EQ(m_pClient->state(), QProcess::Running);
}

TEST_F(ClientUpdate, TheUpdateAtStartUpInstallsASignedFileWithItsSignature)
{
    if (!CFtpTestPeer::IsAvailable())
        GTEST_SKIP() << "python3 with pyftpdlib is not installed";
    const CTestPublisher publisher("Zephra Test Publisher");
    publisher.TrustIn(ConfigHome());
    const std::string strSignature = publisher.Sign(NewDatafile());
    CTempDir root;
    CFtpTestPeer server;
    ServeNewDatafile(server, root, strSignature);

    MakeUser(QStringLiteral("Dora"), 0);
    StartClient();
    ASSERT_TRUE(WaitForClient()) << Log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return HistoryResolved(QStringLiteral("Dora")); }, 30000))
        << Log().toStdString();
    EXPECT_EQ(ReadFile(m_datafile), NewDatafile());
    EXPECT_EQ(ReadText(m_datafile + ".minisig"), strSignature);
    EXPECT_FALSE(std::filesystem::exists(m_strHome.toStdString() + "/AUTOUPD.$$$.minisig"));
    EXPECT_EQ(m_pClient->state(), QProcess::Running);
}

TEST_F(ClientUpdate, TheUpdateAtStartUpRefusesAFileWhoseSignatureFails)
{
    if (!CFtpTestPeer::IsAvailable())
        GTEST_SKIP() << "python3 with pyftpdlib is not installed";
    const CTestPublisher stranger("Stranger");
    CTempDir root;
    CFtpTestPeer server;
    // Signed, but by a key the client does not trust.
    ServeNewDatafile(server, root, stranger.Sign(NewDatafile()));

    MakeUser(QStringLiteral("Emil"), 0);
    StartClient();
    ASSERT_TRUE(WaitForClient()) << Log().toStdString();
    // The shipped datafile, signed, as the client seeded it.
    const Bytes previous = ReadFile(m_datafile);
    const std::string strPreviousSignature = ReadText(m_datafile + ".minisig");
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return Log().contains(QStringLiteral(
                "The new datafile was not installed: its signature is not valid (the "
                "signature's key"));
        },
        30000))
        << Log().toStdString();
    EXPECT_NE(ReadFile(m_datafile), NewDatafile());
    EXPECT_EQ(ReadFile(m_datafile), previous);
    EXPECT_EQ(ReadText(m_datafile + ".minisig"), strPreviousSignature);
    EXPECT_FALSE(HistoryResolved(QStringLiteral("Emil")));
    EXPECT_EQ(m_pClient->state(), QProcess::Running);
}
