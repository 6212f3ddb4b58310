// The update on the user-interface side: the installation of a fetched file and what the status
// window says about it, the one-thread and one-window rules with a real update thread, and the
// America Online route.
#include "CAutoUpdateThread.h"
#include "CRecordingUpdateHost.h"
#include "CUpdateController.h"
#include "UpdateTestSupport.h"

#include "messages/MessageService.h"

#include "TestApplication.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

using namespace updatetest;
using namespace zephra::platform;

namespace
{

QCoreApplication& App()
{
    // The client's settings in a folder of this test.
    static CTempDir s_config;
    // Set before the application object is made, so that settings paths worked out later lead into
    // this folder and not into the user's own. The folder is static: it lasts until the process
    // ends, and later calls set the same path again.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(s_config.Path().string()));
    return TestApplication("test_update_controller");
}

// A server that accepts and never greets; it answers QUIT and closes.
class CSilentServer
{
public:
    CSilentServer()
    {
        // Port 0 lets the system pick a free port, which Address() reads back, so parallel runs do
        // not collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection,
                         [this]
                         {
                             // One newConnection signal can stand for several waiting sockets, so
                             // the queue is emptied until it gives null.
                             while (QTcpSocket* pSocket = m_server.nextPendingConnection())
                             {
                                 ++m_nConnections;
                                 QObject::connect(pSocket, &QTcpSocket::readyRead, pSocket,
                                                  [this, pSocket]
                                                  {
                                                      // TCP may split a command over two reads. Appending
                                                      // before the search finds QUIT even when "QU" and
                                                      // "IT" arrive apart.
                                                      m_received += pSocket->readAll();
                                                      if (m_received.contains("QUIT"))
                                                      {
                                                          pSocket->write("221 Bye\r\n");
                                                          // disconnectFromHost() closes after the pending
                                                          // bytes are written, so the reply still reaches the
                                                          // client.
                                                          pSocket->disconnectFromHost();
                                                      }
                                                  });
                             }
                         });
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_server.serverPort()); }
    // The count and the received bytes add up over the server's life, across connections.
    int m_nConnections = 0;
    QByteArray m_received;

private:
    QTcpServer m_server;
};

class UpdateController : public ::testing::Test
{
protected:
    // The controller learns its folder from the host, so the paths checked by the tests must lie
    // in the same one. AUTOUPD.$$$ is where a test puts the file that InstallDatafile() is to pick
    // up.
    void SetUp() override
    {
        m_host.m_strDirectory = m_dir.Path().string();
        m_datafile = m_dir.Path() / "URLDAT10.ZPR";
        m_download = m_dir.Path() / "AUTOUPD.$$$";
    }

    // An update that stays in its login (the silent server), so that its window is there.
    void StartRunningUpdate(CUpdateController& controller)
    {
        // The address has to be in the host before the start, since that is where the controller
        // gets its server. A failed ASSERT in this helper ends the helper alone, and the calling
        // test goes on.
        m_host.m_strServer = m_silent.Address();
        ASSERT_NE(controller.StartDatafileUpdate(true), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return m_silent.m_nConnections > 0; }));
    }

    // OnStatusClose() asks a running update to quit and returns before it has ended, hence the
    // wait. The window is destroyed along the way, so a test that reads it later needs its own
    // copy of the state pointer.
    void EndUpdate(CUpdateController& controller)
    {
        controller.OnStatusClose();
        ASSERT_TRUE(WaitUntil([&] { return !controller.IsUpdateRunning(); }));
    }

    // First: the sockets below need the application object.
    QCoreApplication& m_app = App();
    CTempDir m_dir;
    CRecordingHost m_host;
    CSilentServer m_silent;
    std::filesystem::path m_datafile, m_download;
    CRecordingMessageService m_messages;
    // Declared after m_messages, so it is built on a finished object and destroyed before it.
    CScopedMessageService m_scoped{&m_messages};
};

} // namespace

TEST_F(UpdateController, AFetchedFileIsInstalledOnlyWhenItIsCompatibleAndLoads)
{
    const Bytes current = Datafile("Current");
    const Bytes fetched = Datafile("Fetched");
    // Half of a good file still has its version at the front, so it passes the compatibility check
    // and fails in zlib with -5, the code for input that ends too soon.
    Bytes damaged(fetched.begin(), fetched.begin() + static_cast<long>(fetched.size() / 2));
    // The address at the end is what CRecordingHost::HomePage() returns; the two must change
    // together.
    const std::string strIncompatible =
        "The new datafile is not compatible with this version of Zephra!\n\n\nPlease download an "
        "updated version of Zephra from http://www.zephra-inc.example.";
    struct SCase
    {
        const char* pszName;
        bool bHaveDatafile;
        bool bHaveDownload;
        Bytes download;
        CUpdateController::EInstall eResult;
        std::string strStatus;
        // Empty means that no message box may appear, not that its text is left unchecked.
        std::string strMessage;
    };
    // A missing download gives the same result as a wrong version. The earlier format is refused
    // here although CheckDatafileBytes() loads it: a file that can be read is not yet one that may
    // be installed.
    const std::vector<SCase> cases = {
        {"no download",
         true,
         false,
         {},
         CUpdateController::EInstall::kNotCompatible,
         "The new datafile is not compatible with this version of Zephra!",
         strIncompatible},
        {"earlier format", true, true, Datafile("Fetched", 0x00020000),
         CUpdateController::EInstall::kNotCompatible,
         "The new datafile is not compatible with this version of Zephra!", strIncompatible},
        {"damaged", true, true, damaged, CUpdateController::EInstall::kDamaged,
         "The new datafile is damaged and was not installed: ZLib: inflate error: -5", ""},
        {"good", true, true, fetched, CUpdateController::EInstall::kInstalled,
         "Your local file was successfully updated.", ""},
        {"good, no datafile yet", false, true, fetched, CUpdateController::EInstall::kInstalled,
         "Your local file was successfully updated.", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // remove() does not mind a missing file. Without this clearing, the backup left by "good"
        // would still be there in "good, no datafile yet", which expects none.
        std::filesystem::remove(m_datafile);
        std::filesystem::remove(m_dir.Path() / "URLDAT10.ZP$");
        std::filesystem::remove(m_download);
        if (c.bHaveDatafile)
            WriteFile(m_datafile, current);
        if (c.bHaveDownload)
            WriteFile(m_download, c.download);
        // The host and the message service belong to the fixture and outlive a case, so their
        // records are emptied by hand. The views are not, which is why back() picks the window
        // below.
        m_host.m_reloads.clear();
        m_messages.Clear();

        CUpdateController controller(m_host);
        StartRunningUpdate(controller);
        const auto pView = m_host.m_views.back();
        // Called directly while the real thread waits for a greeting, so the thread's own reports
        // do not mix with the installation's text.
        EXPECT_EQ(controller.InstallDatafile(), c.eResult);
        EXPECT_EQ(pView->strText, c.strStatus);
        // An ASSERT, because the first entry is read next and must exist.
        ASSERT_EQ(m_messages.Entries().size(), c.strMessage.empty() ? 0u : 1u);
        if (!c.strMessage.empty())
        {
            EXPECT_EQ(m_messages.Entries()[0].strText, c.strMessage);
            EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK | MB_ICONWARNING);
        }
        if (c.eResult == CUpdateController::EInstall::kInstalled)
        {
            EXPECT_EQ(ReadFile(m_datafile), fetched);
            // Exactly one reload, and it saw the new bytes: the reload has to come after the file
            // is replaced.
            EXPECT_EQ(m_host.m_reloads, std::vector<Bytes>{fetched});
            EXPECT_FALSE(std::filesystem::exists(m_download));
            // A backup appears just when there was a datafile to replace.
            EXPECT_EQ(std::filesystem::exists(m_dir.Path() / "URLDAT10.ZP$"), c.bHaveDatafile);
        }
        else
        {
            // The datafile in use stays, and so does the download.
            EXPECT_EQ(std::filesystem::exists(m_datafile), c.bHaveDatafile);
            if (c.bHaveDatafile)
            {
                EXPECT_EQ(ReadFile(m_datafile), current);
            }
            EXPECT_TRUE(m_host.m_reloads.empty());
            EXPECT_EQ(std::filesystem::exists(m_download), c.bHaveDownload);
            EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "URLDAT10.ZP$"));
        }
        EndUpdate(controller);
    }
}

TEST_F(UpdateController, TheStatusWindowReportsWhatTheInstallationDid)
{
    // 0 makes this a silent update, the kind that posts a notice.
    m_host.m_nUpdateWhen = 0;
    CUpdateController controller(m_host);
    StartRunningUpdate(controller);
    const auto pView = m_host.m_views.back();

    // "Updating" shows, and is no notice yet: nothing has been installed.
    controller.UpdateReport(1, "Updating local file...");
    EXPECT_EQ(pView->strText, "Updating local file...");
    EXPECT_EQ(m_host.m_nNotices, 0);

    // A file that was not installed keeps its reason in the window; the session's "stored"
    // report does not cover it.
    WriteFile(m_download, Datafile("Later", 0x00020002));
    // The outcome of the latest InstallDatafile() decides what a following report 2 may do to the
    // window. After this refusal the success text must not replace the reason.
    controller.InstallDatafile();
    controller.UpdateReport(2, "Your local file was successfully updated.");
    EXPECT_EQ(pView->strText, "The new datafile is not compatible with this version of Zephra!");
    EXPECT_EQ(m_host.m_nNotices, 0);

    // An installed one: the notice of a silent update follows the installation.
    WriteFile(m_download, Datafile("Good"));
    controller.InstallDatafile();
    // The count is already 1 before report 2 arrives, so the installation itself posts the notice.
    EXPECT_EQ(m_host.m_nNotices, 1);
    // InstallDatafile() has already shown the same success text. Without another report in
    // between, the check on texts.back() could pass on that earlier entry.
    controller.UpdateReport(0, "Server reported: 550 No such file");
    controller.UpdateReport(2, "Your local file was successfully updated.");
    EXPECT_EQ(pView->texts.back(), "Your local file was successfully updated.");
    EndUpdate(controller);

    // Asked or manual updates post no notice.
    m_host.m_nUpdateWhen = 1;
    StartRunningUpdate(controller);
    WriteFile(m_download, Datafile("Good"));
    EXPECT_EQ(controller.InstallDatafile(), CUpdateController::EInstall::kInstalled);
    // Still the 1 from the silent update: neither the later reports nor this installation added to
    // it.
    EXPECT_EQ(m_host.m_nNotices, 1);
    EndUpdate(controller);
}

TEST_F(UpdateController, OneThreadAndOneStatusWindow)
{
    CUpdateController controller(m_host);
    StartRunningUpdate(controller);
    // Kept to compare identity: the second start must leave this very thread in place.
    CAutoUpdateThread* pThread = controller.Thread();
    ASSERT_EQ(m_host.m_views.size(), 1u);
    EXPECT_TRUE(m_host.m_views[0]->bVisible);
    // This is the text a new SViewState starts with; nothing has been reported while the login
    // waits.
    EXPECT_EQ(m_host.m_views[0]->strText, "Datafile update");

    // "Check Now" while it runs: a new window replaces the old one, no second thread.
    EXPECT_EQ(controller.StartDatafileUpdate(false), nullptr);
    EXPECT_EQ(controller.Thread(), pThread);
    ASSERT_EQ(m_host.m_views.size(), 2u);
    EXPECT_TRUE(m_host.m_views[0]->bDestroyed);
    EXPECT_FALSE(m_host.m_views[1]->bDestroyed);
    EXPECT_FALSE(m_host.m_views[1]->bVisible);
    // The old connection is the only one, so the second start did not reach the server.
    EXPECT_EQ(m_silent.m_nConnections, 1);

    // "&Close" while it runs: the window hides and the update quits; the hidden window goes
    // with it.
    EXPECT_EQ(controller.StartDatafileUpdate(true), nullptr);
    const auto pLast = m_host.m_views.back();
    controller.OnStatusClose();
    EXPECT_FALSE(pLast->bVisible);
    EXPECT_FALSE(pLast->bDestroyed);
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsUpdateRunning(); }));
    EXPECT_TRUE(m_silent.m_received.contains("QUIT")) << m_silent.m_received.toStdString();
    EXPECT_TRUE(pLast->bDestroyed);
    EXPECT_EQ(controller.StatusView(), nullptr);
}

TEST_F(UpdateController, AnUnreachableServerIsReportedAndTheWindowStays)
{
    // Nobody listens on port 1 of the loopback.
    m_host.m_strServer = "127.0.0.1:1";
    CUpdateController controller(m_host);
    // StartRunningUpdate() would not do here: it puts in the silent server's address and waits for
    // a connection.
    ASSERT_NE(controller.StartDatafileUpdate(true), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsUpdateRunning(); }));
    const auto pView = m_host.m_views.back();
    EXPECT_FALSE(pView->bDestroyed);
    // A window that is visible when its update fails stays open, so the user can read the reason.
    EXPECT_EQ(pView->strText, "Unable to connect to server (127.0.0.1:1)");

    // "&Close" without a thread: the window goes at once. A new start starts a new thread.
    controller.OnStatusClose();
    EXPECT_TRUE(pView->bDestroyed);
    EXPECT_NE(controller.StartDatafileUpdate(false), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsUpdateRunning(); }));
    // A hidden window goes when its update ends.
    EXPECT_TRUE(m_host.m_views.back()->bDestroyed);
}

TEST_F(UpdateController, AnUpdateFromThePlaceholderServerSaysSoInOneLine)
{
    // The built-in server, in a reserved domain that no resolver knows: the update fails, and
    // its last line names the server and the file where a real one is set.
    m_host.m_strServer = "ftp.zephra-inc.example";
    CUpdateController controller(m_host);
    ASSERT_NE(controller.StartDatafileUpdate(true), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsUpdateRunning(); }));
    EXPECT_EQ(m_host.m_views.back()->strText,
              "No update: ftp.zephra-inc.example is a placeholder, not a real update server (set "
              "FtpServer in " +
                  QSettings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"))
                      .fileName()
                      .toStdString() +
                  ").");
}

TEST_F(UpdateController, TheEndOfTheClientStopsARunningUpdate)
{
    {
        // The inner scope makes the destructor the step under test. m_host lives outside it,
        // because the controller uses the host until its end.
        CUpdateController controller(m_host);
        StartRunningUpdate(controller);
    }
    // There is no wait after the scope, so the server must have read QUIT by the time the
    // destructor returns.
    EXPECT_TRUE(m_silent.m_received.contains("QUIT"));
    EXPECT_TRUE(m_host.m_views.back()->bDestroyed);
}

TEST_F(UpdateController, AmericaOnlineUsersGetTheFileThroughTheirBrowser)
{
    m_host.m_bAol = true;
    CUpdateController controller(m_host);
    EXPECT_EQ(controller.StartDatafileUpdate(true), nullptr);
    // The dialog was asked once and answered yes, the host's default. That leads to one address
    // opened and a null thread.
    EXPECT_EQ(m_host.m_nAolDialogs, 1);
    // The built-in host, never the setting.
    m_host.m_strServer = "ftp.elsewhere.example";
    EXPECT_EQ(m_host.m_urls,
              std::vector<std::string>{"ftp://ftp.zephra-inc.example/pub/zephratv/URLDAT10.ZPR"});
    // A refusal still counts as a dialog, so that count goes to 2 while the list of addresses
    // stays at 1.
    m_host.m_bAolAnswer = false;
    EXPECT_EQ(controller.StartDatafileUpdate(true), nullptr);
    EXPECT_EQ(m_host.m_nAolDialogs, 2);
    EXPECT_EQ(m_host.m_urls.size(), 1u);
    // Neither answer makes a status window or starts a thread.
    EXPECT_TRUE(m_host.m_views.empty());
    EXPECT_FALSE(controller.IsUpdateRunning());
}

TEST_F(UpdateController, TheServerSettingExistsAfterTheFirstUpdate)
{
    const QString strFile = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                            QStringLiteral("/Zephra Inc/Zephra.conf");
    // Removed so that the first call finds no setting, returns the built-in server and has to
    // store it.
    QFile::remove(strFile);
    EXPECT_EQ(CUpdateController::FtpServerSetting(), "ftp.zephra-inc.example");
    // Opened after the call, so it reads what FtpServerSetting() has written.
    QSettings settings(strFile, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/FtpServer")).toString(),
              QStringLiteral("ftp.zephra-inc.example"));
    settings.setValue(QStringLiteral("Settings/FtpServer"), QStringLiteral("127.0.0.1:2121"));
    settings.sync();
    EXPECT_EQ(CUpdateController::FtpServerSetting(), "127.0.0.1:2121");
}
