/*
 * Runs whole FTP download conversations on the loopback interface against helper peers: a real
 * server, a scripted one that misbehaves on request, and a firewall placed in front of the real
 * one. A typical test prepares the remote and local files, starts a peer, adjusts the settings
 * from Params and hands them to Run, which drives the session in a Qt event loop until it reports
 * its end. CRecordingOwner keeps the session's callbacks in order, and ExpectFetched or
 * ExpectNotFetched then judges that record together with the file on disk. The peers' command logs
 * show the other side of the conversation. Peers must be started before Params is called, because
 * it needs their port.
 */
#include "CFtpSession.h"
#include "CFtpTestPeer.h"
#include "TestApplication.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using zephra::test::CFtpTestPeer;

namespace
{

// The sockets, timers and event loops used here need a QCoreApplication to exist, so SetUp calls
// this before anything else.
QCoreApplication* App()
{
    return &TestApplication("test_ftp_session");
}

// The length is given because the text holds a zero byte: without it QByteArray would stop there
// and keep 23 of the 28 bytes. The control bytes and the line end also reveal a transfer that is
// not binary. The scripted listings give the same size, 28.
const QByteArray kRemoteContent = QByteArray("ZPR datafile body \x01\x02\x03\r\n\x00 end", 28);

// Records what the conversation tells its owner, in order: "report N text" and "stored".
class CRecordingOwner : public IFtpSessionOwner
{
public:
    void FtpReport(int nCode, const std::string& strText) override
    {
        // An empty text still leaves the space after the code, so the end of a conversation is
        // recorded as "report 4 " with a trailing space. CountOver and the Expect helpers compare
        // with exactly that string.
        m_events.push_back("report " + std::to_string(nCode) + " " + strText);
        // Code 0 texts are kept apart as well, so that a test can look at the last message without
        // the progress and end reports that surround it.
        if (nCode == 0)
            m_texts.push_back(strText);
        // Ends the loop that Run is waiting in. The pointer is null outside Run, and a quit that
        // comes before the loop is running has no effect, which Run allows for by asking IsOver
        // first.
        if (nCode == CFtpSession::kReportOver && m_pLoop)
            m_pLoop->quit();
    }
    void FtpFileStored(const std::string& strPath) override
    {
        m_events.push_back("stored");
        m_strStoredPath = strPath;
    }
    // Compares the whole event, so the code and the complete text must both match; part of a
    // message is not found.
    bool Saw(const std::string& strEvent) const
    {
        return std::find(m_events.begin(), m_events.end(), strEvent) != m_events.end();
    }
    int CountOver() const
    {
        return static_cast<int>(
            std::count(m_events.begin(), m_events.end(), std::string("report 4 ")));
    }

    // Borrowed from Run, which owns the loop on its stack.
    QEventLoop* m_pLoop = nullptr;
    std::vector<std::string> m_events;
    std::vector<std::string> m_texts;
    std::string m_strStoredPath;
};

class FtpSessionTest : public ::testing::Test
{
protected:
    // A skip or a fatal failure here keeps the test body from running, so the bodies can rely on
    // the directories, the paths and the remote file.
    void SetUp() override
    {
        App();
        if (!CFtpTestPeer::IsAvailable())
            GTEST_SKIP() << "python3 with pyftpdlib is not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(m_root.isValid() && m_home.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath("pub/zephratv"));
        // The folder and name below the root must agree with the CWD, LIST and RETR commands
        // expected in FetchCommands, kFetch and kListOnly.
        m_strRemotePath = m_root.path() + "/pub/zephratv/URLDAT10.ZPR";
        m_strLocalPath = m_home.path() + "/URLDAT10.ZPR";
        // The name under which the session is expected to store a download inside strDownloadDir.
        // No test creates this file itself, so its existence shows that something was downloaded.
        m_strDownloadPath = m_home.path() + "/AUTOUPD.$$$";
        WriteFile(m_strRemotePath, kRemoteContent);
    }

    // Replaces any earlier content. The helper returns void because the fatal ASSERT macros need
    // that.
    static void WriteFile(const QString& strPath, const QByteArray& bytes)
    {
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Qt can set a file time only on an open file. ReadWrite without Truncate keeps the content,
    // so this has to come after WriteFile, whose writing would set a new time.
    static void SetModified(const QString& strPath, const QDateTime& time)
    {
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    void StartRealServer()
    {
        std::string strError;
        ASSERT_TRUE(m_server.Start({"serve", m_root.path()}, strError)) << strError;
    }

    // The arguments are taken by value so that the mode word can be put in front, and callers list
    // only the options.
    void StartScript(QStringList arguments)
    {
        std::string strError;
        arguments.prepend("script");
        ASSERT_TRUE(m_script.Start(arguments, strError)) << strError;
    }

    // Settings for a direct connection to a loopback port. Each time limit is well below the 30
    // second guard in Run, so a step that hangs ends through the session's own timeout and its
    // report, not through the guard.
    CFtpSessionParams Params(std::uint16_t nPort) const
    {
        CFtpSessionParams params;
        params.strServer = "127.0.0.1:" + std::to_string(nPort);
        params.strLocalPath = m_strLocalPath.toStdString();
        params.strDownloadDir = m_home.path().toStdString();
        params.nConnectTimeoutMs = 5000;
        params.nReplyTimeoutMs = 5000;
        params.nTransferTimeoutMs = 5000;
        params.nQuitWaitMs = 1000;
        return params;
    }

    // Runs one conversation until it reports code 4 (or a guard time passes, a failure).
    // Gives Start's result.
    bool Run(const CFtpSessionParams& params, CRecordingOwner& owner,
             const std::function<void(CFtpSession&)>& fnStarted = {})
    {
        // The session is given the address of the owner, so the owner has to outlive it; the tests
        // create the owner before calling Run.
        CFtpSession session(&owner);
        QEventLoop loop;
        owner.m_pLoop = &loop;
        // A false result means the conversation never began: the loop is not entered, and whatever
        // Start reported is already in the owner's record.
        if (!session.Start(params))
            return false;
        // The hook runs after a successful Start but before the loop, so it must not block; work
        // for later belongs in a thread or timer.
        if (fnStarted)
            fnStarted(session);
        bool bGuard = false;
        // The loop is the timer's context object, so destroying it on return cancels the pending
        // shot. Otherwise the lambda could run in a later test and write to locals that are gone.
        QTimer::singleShot(30000, &loop,
                           [&]
                           {
                               bGuard = true;
                               loop.quit();
                           });
        // The conversation may have ended already, during Start or the hook. Its quit would then
        // have come too early to count, and exec would wait for the guard.
        if (!session.IsOver())
            loop.exec();
        EXPECT_FALSE(bGuard) << "the conversation did not end";
        EXPECT_TRUE(session.IsOver());
        owner.m_pLoop = nullptr;
        // True says only that the conversation started and ran; whether the file was fetched has
        // to be read from the owner.
        return true;
    }

    // A file that cannot be opened gives an empty array, the same as an empty file. That is enough
    // to compare with the non-empty kRemoteContent, but proving absence needs QFile::exists, as in
    // ExpectNotFetched.
    QByteArray Download() const
    {
        QFile file(m_strDownloadPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Checks a successful fetch from three sides: the bytes on disk, the path handed to the owner
    // and the order of the events. The trace adds the full event list to a failure message.
    void ExpectFetched(const CRecordingOwner& owner) const
    {
        SCOPED_TRACE(::testing::PrintToString(owner.m_events));
        EXPECT_EQ(Download(), kRemoteContent);
        EXPECT_EQ(owner.m_strStoredPath, m_strDownloadPath.toStdString());
        // The installer runs before the success is reported, and the end comes last, once.
        const auto stored = std::find(owner.m_events.begin(), owner.m_events.end(), "stored");
        const auto updated = std::find(owner.m_events.begin(), owner.m_events.end(),
                                       "report 2 Your local file was successfully updated.");
        // A missing event gives end(). If "stored" is missing the comparison fails, since nothing
        // lies beyond end(), and if the success text is missing the second condition fails.
        EXPECT_TRUE(stored < updated && updated != owner.m_events.end());
        EXPECT_EQ(owner.CountOver(), 1);
        EXPECT_EQ(owner.m_events.back(), "report 4 ");
    }

    // A conversation without a download must still end properly, with one code 4 report as its
    // last event, whatever the cause was.
    void ExpectNotFetched(const CRecordingOwner& owner) const
    {
        SCOPED_TRACE(::testing::PrintToString(owner.m_events));
        EXPECT_FALSE(QFile::exists(m_strDownloadPath));
        EXPECT_FALSE(owner.Saw("stored"));
        EXPECT_EQ(owner.CountOver(), 1);
        // Calling back() on an empty vector is undefined, so an empty record has to stop the check
        // here.
        ASSERT_FALSE(owner.m_events.empty());
        EXPECT_EQ(owner.m_events.back(), "report 4 ");
    }

    // The commands of a whole fetch after the login.
    static std::vector<std::string> FetchCommands()
    {
        // PASV appears twice because each FTP data transfer, the listing and then the file, needs
        // its own data connection.
        return {"TYPE I", "CWD pub/zephratv",  "PASV", "LIST URLDAT10.ZPR",
                "PASV",   "RETR URLDAT10.ZPR", "QUIT"};
    }

    static std::vector<std::string> Join(std::vector<std::string> a,
                                         const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Members are destroyed in reverse order, so the peers go before the directories they serve
    // from, which QTemporaryDir deletes. Keep the directories declared first.
    QTemporaryDir m_root;
    QTemporaryDir m_home;
    QString m_strRemotePath;
    QString m_strLocalPath;
    QString m_strDownloadPath;
    CFtpTestPeer m_server;
    CFtpTestPeer m_script;
};

// ---------------------------------------------------------------- the real server (pyftpdlib)

struct SLocalFileCase
{
    const char* pszName;
    // Remote modification time: days before now (<= 0: none given, the file stays as written)
    // and whether it is old enough to be listed with its year.
    int nRemoteDaysAgo;
    // Local datafile: absent, or its time relative to the remote time in minutes.
    bool bLocalExists;
    // Negative values make the local file older: -1 is one minute and -24 * 60 is a full day.
    int nLocalMinutesAfterRemote;
    bool bExpectFetched;
};

class FtpRealServerTest : public FtpSessionTest,
                          public ::testing::WithParamInterface<SLocalFileCase>
{
};

// Sets both file times on a real server's files and checks that a download happens only when there
// is no local file or the remote one is strictly newer.
TEST_P(FtpRealServerTest, FetchesOnlyANewerFile)
{
    const SLocalFileCase& c = GetParam();
    // Listings give minutes (recent files) or days (older than half a year): align the times
    // so that "equal" is equal as listed.
    QDateTime remote = QDateTime::currentDateTime().addDays(-c.nRemoteDaysAgo);
    // Drops the seconds, which a listing does not show: 14:37:52 becomes 14:37:00. With them, a
    // local file given the same time would look newer than the listed one.
    remote.setTime(QTime(remote.time().hour(), remote.time().minute()));
    // A listing with a year has no time of day, so the remote time is moved to midnight. The 400
    // day cases take this branch and the 10 day cases keep their hour and minute.
    if (c.nRemoteDaysAgo > 200)
        remote.setTime(QTime(0, 0));
    SetModified(m_strRemotePath, remote);
    if (c.bLocalExists)
    {
        WriteFile(m_strLocalPath, "old datafile");
        // The offset is turned into seconds, so -24 * 60 minutes becomes -86400 and the local file
        // is one day older than the remote one.
        SetModified(m_strLocalPath, remote.addSecs(60 * c.nLocalMinutesAfterRemote));
    }
    StartRealServer();

    CRecordingOwner owner;
    ASSERT_TRUE(Run(Params(m_server.Port()), owner));
    if (c.bExpectFetched)
    {
        ExpectFetched(owner);
        // Checks both directions: the "Updating" report must appear when a local file is being
        // replaced and must be absent on a first download.
        EXPECT_EQ(owner.Saw("report 1 Updating local file..."), c.bLocalExists);
    }
    else
    {
        ExpectNotFetched(owner);
        EXPECT_TRUE(owner.Saw("report 0 Done. Your local file is already up to date."));
    }
    EXPECT_TRUE(owner.Saw("report 0 Logging in to server..."));
    EXPECT_TRUE(owner.Saw("report 0 Getting file info..."));
}

// The cases sit on both sides of the comparison. One minute is the smallest difference a recent
// listing can show, so LocalOneMinuteOlder must fetch while EqualLocalFile must not. In the 400
// day cases the smallest visible step is a day, hence the offset of 24 * 60 minutes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FtpRealServerTest,
    ::testing::Values(SLocalFileCase{"NoLocalFile", 10, false, 0, true},
                      SLocalFileCase{"OlderLocalFile", 10, true, -24 * 60, true},
                      SLocalFileCase{"LocalOneMinuteOlder", 10, true, -1, true},
                      SLocalFileCase{"EqualLocalFile", 10, true, 0, false},
                      SLocalFileCase{"NewerLocalFile", 10, true, 24 * 60, false},
                      SLocalFileCase{"YearListingOlderLocal", 400, true, -24 * 60, true},
                      SLocalFileCase{"YearListingEqualLocal", 400, true, 0, false}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(FtpSessionTest, MissingRemoteFileIsTheServersRefusal)
{
    ASSERT_TRUE(QFile::remove(m_strRemotePath));
    StartRealServer();
    CRecordingOwner owner;
    ASSERT_TRUE(Run(Params(m_server.Port()), owner));
    ExpectNotFetched(owner);
    ASSERT_FALSE(owner.m_texts.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The wording after the 550 code is the server's own and is left open.
    EXPECT_EQ(owner.m_texts.back().rfind("Server reported: 550 ", 0), 0u) << owner.m_texts.back();
}

TEST_F(FtpSessionTest, ConnectionRefusedIsReportedByStart)
{
    // Listening without a port number lets the system choose a free one. Once the probe is closed
    // nothing listens there, so a connection attempt is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Must be read before close, since a QTcpServer that is not listening gives port 0.
    const std::uint16_t nPort = probe.serverPort();
    probe.close();
    CRecordingOwner owner;
    EXPECT_FALSE(Run(Params(nPort), owner));
    // The whole record is compared: a failed Start gives one message and no code 4 report, so an
    // owner must not wait for an end after Start returns false.
    EXPECT_EQ(owner.m_events,
              std::vector<std::string>{"report 0 Unable to connect to server (127.0.0.1:" +
                                       std::to_string(nPort) + ")"});
}

// ---------------------------------------------------------------- scripted servers

struct SScriptCase
{
    const char* pszName;
    QStringList arguments;
    // Local datafile time (invalid: no local file).
    QDateTime local;
    // A code-0 text that must be reported (empty: none).
    const char* pszText;
    bool bExpectFetched;
    // What the server must have received, in order; an empty list skips the check. The list also
    // shows where a conversation breaks off: a refused data connection goes from PASV to QUIT
    // without LIST, and a server that closes the connection gets no QUIT.
    std::vector<std::string> commands;
};

class FtpScriptedServerTest : public FtpSessionTest,
                              public ::testing::WithParamInterface<SScriptCase>
{
};

// Plays one scripted conversation and checks it from both ends: the owner's events and the
// commands the script logged.
TEST_P(FtpScriptedServerTest, Conversation)
{
    const SScriptCase& c = GetParam();
    if (c.local.isValid())
    {
        WriteFile(m_strLocalPath, "old datafile");
        SetModified(m_strLocalPath, c.local);
    }
    // The case is const, so the options are added to a copy. The script is given the real remote
    // file, which lets ExpectFetched compare the content.
    StartScript(QStringList(c.arguments) << "--file" << m_strRemotePath);

    CRecordingOwner owner;
    CFtpSessionParams params = Params(m_script.Port());
    // A wrong data address would leave the connect waiting: fail fast instead.
    params.nTransferTimeoutMs = 3000;
    ASSERT_TRUE(Run(params, owner));
    if (c.bExpectFetched)
        ExpectFetched(owner);
    else
        ExpectNotFetched(owner);
    if (*c.pszText)
    {
        EXPECT_TRUE(owner.Saw(std::string("report 0 ") + c.pszText));
    }
    if (!c.commands.empty())
    {
        // The session can report its end before the script has logged the last command, so the
        // comparison waits for it. Cases without a QUIT must not wait, as that line would not
        // come.
        if (c.commands.back() == "QUIT")
            m_script.WaitForLogLine("CMD QUIT");
        EXPECT_EQ(m_script.Commands(), c.commands);
    }
    // The script's log and the owner's events are joined into one text for the failure message,
    // because an early command can be understood only next to the replies around it.
    const std::vector<std::string> log = m_script.Log();
    std::string strLog;
    for (const std::string& line : log)
        strLog += line + "\n";
    for (const std::string& event : owner.m_events)
        strLog += "owner: " + event + "\n";
    EXPECT_EQ(std::count(log.begin(), log.end(), "EVENT early-command"), 0)
        << "a command was sent before the reply was complete:\n"
        << strLog;
}

// All that a server receives when the conversation stops during or right after the password.
const std::vector<std::string> kLogin = {"USER anonymous", "PASS zephra@"};
const std::vector<std::string> kFetch = {"USER anonymous",
                                         "PASS zephra@",
                                         "TYPE I",
                                         "CWD pub/zephratv",
                                         "PASV",
                                         "LIST URLDAT10.ZPR",
                                         "PASV",
                                         "RETR URLDAT10.ZPR",
                                         "QUIT"};
// The conversation when no file is requested after the listing, because the local file is current
// or the listing gives nothing to fetch. It has one PASV, no RETR, and still a QUIT.
const std::vector<std::string> kListOnly = {
    "USER anonymous", "PASS zephra@",      "TYPE I", "CWD pub/zephratv",
    "PASV",           "LIST URLDAT10.ZPR", "QUIT"};
// The doubled backslashes hand the line end to the script as written-out escapes, not as real
// control characters in a command argument. The cases with a local file date it before January 15,
// 1999, so this line makes the remote file the newer one.
const char* const kUnixLine = "-rw-r--r--   1 ftp  ftp   28 Jan 15  1999 URLDAT10.ZPR\\r\\n";

// Builds a local time with zero seconds, so it can equal a listed time exactly.
QDateTime Local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// The DOS line gives 3:15 PM on January 5, 2000: a local file from 15:14 is replaced, one from
// 15:15 is kept. "Foo" is no month, so that conversation stops without a download. A listing that
// lacks the requested name is reported as invalid but still leads to RETR, even with a local file
// from 2030. In PasvAddressIsNotFollowed the PASV reply names another host, and the fetch succeeds
// only if the session does not connect there.
INSTANTIATE_TEST_SUITE_P(
    Cases, FtpScriptedServerTest,
    ::testing::Values(
        SScriptCase{"DosListingNewer",
                    {"--listing", "01-05-00  03:15PM                   28 URLDAT10.ZPR\\r\\n"},
                    Local(2000, 1, 5, 15, 14),
                    "",
                    true,
                    kFetch},
        SScriptCase{"DosListingEqual",
                    {"--listing", "01-05-00  03:15PM                   28 URLDAT10.ZPR\\r\\n"},
                    Local(2000, 1, 5, 15, 15),
                    "Done. Your local file is already up to date.",
                    false,
                    kListOnly},
        SScriptCase{"UnixListingWithYear",
                    {"--listing", kUnixLine},
                    Local(1999, 1, 14, 23, 0),
                    "",
                    true,
                    kFetch},
        SScriptCase{"UnknownListFormat",
                    {"--listing", "-rw-r--r--   1 ftp  ftp   28 Foo 15  1999 URLDAT10.ZPR\\r\\n"},
                    Local(1999, 1, 14, 0, 0),
                    "FTP server uses unknown LIST format!",
                    false,
                    kListOnly},
        SScriptCase{"NameNotInListingFetches",
                    {"--listing", "-rw-r--r--   1 ftp  ftp   28 Jan 15  1999 OTHER.ZPR\\r\\n"},
                    Local(2030, 1, 1, 0, 0),
                    "Invalid response from server.",
                    true,
                    kFetch},
        SScriptCase{"EmptyListingIsAMissingFile",
                    {"--listing", ""},
                    Local(1999, 1, 1, 0, 0),
                    "Remote file does not exist.",
                    false,
                    kListOnly},
        SScriptCase{"RetrRefused",
                    {"--listing", kUnixLine, "--reply", "RETR=550 Permission denied."},
                    QDateTime(),
                    "Server reported: 550 Permission denied.",
                    false,
                    kFetch},
        SScriptCase{"MultiLineGreeting",
                    {"--greeting", "220-Welcome\\n220-230 is not the end\\n220 Ready", "--listing",
                     kUnixLine},
                    QDateTime(),
                    "",
                    true,
                    kFetch},
        SScriptCase{"RepliesSplitOverPackets",
                    {"--split", "--greeting", "220-Welcome\\n220 Ready", "--listing", kUnixLine},
                    Local(1999, 1, 1, 0, 0),
                    "",
                    true,
                    kFetch},
        SScriptCase{"PreliminaryAndFinalReplyInOnePacket",
                    {"--combine", "--listing", kUnixLine},
                    Local(1999, 1, 1, 0, 0),
                    "",
                    true,
                    kFetch},
        SScriptCase{"PasvAddressIsNotFollowed",
                    {"--pasv-host", "192.0.2.1", "--listing", kUnixLine},
                    Local(1999, 1, 1, 0, 0),
                    "",
                    true,
                    kFetch},
        SScriptCase{
            "DataConnectionRefused",
            {"--refuse-data"},
            QDateTime(),
            "Error 10061 communicating with server.",
            false,
            {"USER anonymous", "PASS zephra@", "TYPE I", "CWD pub/zephratv", "PASV", "QUIT"}},
        SScriptCase{"StalledTransferIsALostConnection",
                    {"--stall-data"},
                    QDateTime(),
                    "Connection lost!",
                    false,
                    {"USER anonymous", "PASS zephra@", "TYPE I", "CWD pub/zephratv", "PASV",
                     "LIST URLDAT10.ZPR", "QUIT"}},
        SScriptCase{"ServerClosesTheConnection",
                    {"--close-after", "TYPE"},
                    QDateTime(),
                    "Connection lost!",
                    false,
                    {"USER anonymous", "PASS zephra@", "TYPE I"}},
        SScriptCase{"LoginRefused",
                    {"--reply", "PASS=530 Login incorrect."},
                    QDateTime(),
                    "Server reported: 530 Login incorrect.",
                    false,
                    {"USER anonymous", "PASS zephra@", "QUIT"}}),
    [](const auto& info) { return std::string(info.param.pszName); });

// A greeting that names Microsoft: the download is taken at the "226" while the server keeps
// the data connection open; otherwise the conversation waits for the server to close it.
TEST_F(FtpSessionTest, MicrosoftServerDataIsTakenAtTheFinalReply)
{
    // Both greetings run against the same script options, so the greeting is the only difference
    // that can change who closes the data connection.
    for (const bool bMicrosoft : {true, false})
    {
        SCOPED_TRACE(bMicrosoft ? "Microsoft" : "other");
        // Without this the second round could pass on the file left by the first.
        QFile::remove(m_strDownloadPath);
        CFtpTestPeer script;
        std::string strError;
        ASSERT_TRUE(script.Start(
            {"script", "--greeting", bMicrosoft ? "220 Microsoft FTP Service" : "220 FTP Service",
             "--hold-data", "4", "--listing", kUnixLine, "--file", m_strRemotePath},
            strError))
            << strError;
        CFtpSessionParams params = Params(script.Port());
        params.strLocalPath.clear();
        // Longer than the 30 second guard in Run, so this wait cannot be what ends the second
        // round; the server's own close has to.
        params.nRetrCloseWaitMs = 60000;
        CRecordingOwner owner;
        ASSERT_TRUE(Run(params, owner));
        ExpectFetched(owner);
        // The script logs which side closed the data connection first: the client for the
        // Microsoft greeting, the server for the other.
        EXPECT_TRUE(script.WaitForLogLine(bMicrosoft ? "EVENT data-client-closed"
                                                     : "EVENT data-server-closed"));
    }
}

// The script goes quiet after the password, so the reply timeout of one second has to end the
// conversation. The logged commands must be the login alone, without a QUIT.
TEST_F(FtpSessionTest, SilentServerEndsAsALostConnection)
{
    StartScript({"--silent-after", "PASS"});
    CFtpSessionParams params = Params(m_script.Port());
    params.nReplyTimeoutMs = 1000;
    CRecordingOwner owner;
    ASSERT_TRUE(Run(params, owner));
    ExpectNotFetched(owner);
    ASSERT_FALSE(owner.m_texts.empty());
    EXPECT_EQ(owner.m_texts.back(), "Connection lost!");
    EXPECT_EQ(m_script.Commands(), kLogin);
}

TEST_F(FtpSessionTest, CloseDuringTheLoginQuitsAWaitingConversation)
{
    StartScript({"--silent-after", "USER"});
    CFtpSessionParams params = Params(m_script.Port());
    // With a reply timeout beyond the 30 second guard, the call to Abort is the only thing that
    // can end this conversation in time.
    params.nReplyTimeoutMs = 60000;
    CRecordingOwner owner;
    std::thread closer;
    ASSERT_TRUE(Run(params, owner,
                    [&](CFtpSession& session)
                    {
                        // "&Close" comes from the user-interface thread.
                        closer = std::thread(
                            [&session]
                            {
                                // The pause leaves time for USER to be sent, so that the abort
                                // meets a session waiting for a reply; the expected commands
                                // depend on it.
                                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                session.Abort();
                            });
                    }));
    // A std::thread that is still joinable when destroyed terminates the program, so the join
    // comes before the checks.
    closer.join();
    ExpectNotFetched(owner);
    EXPECT_TRUE(m_script.WaitForLogLine("CMD QUIT"));
    EXPECT_EQ(m_script.Commands(), (std::vector<std::string>{"USER anonymous", "QUIT"}));
    // Closing on request must not look like a failure: the session says QUIT and does not report a
    // lost connection.
    EXPECT_FALSE(owner.Saw("report 0 Connection lost!"));
}

// The listing promises 28 bytes, below the limit of 100, while the server sends 1000. The refusal
// therefore has to come from counting the received bytes, not from the listed size.
TEST_F(FtpSessionTest, DownloadBeyondTheLimitIsRefused)
{
    WriteFile(m_strRemotePath, QByteArray(1000, 'x'));
    StartScript({"--listing", kUnixLine, "--file", m_strRemotePath});
    CFtpSessionParams params = Params(m_script.Port());
    params.strLocalPath.clear();
    params.nMaxDownload = 100;
    CRecordingOwner owner;
    ASSERT_TRUE(Run(params, owner));
    ExpectNotFetched(owner);
    EXPECT_TRUE(owner.Saw("report 0 Error retrieving file: the server sent more than 100 bytes."));
    EXPECT_TRUE(m_script.WaitForLogLine("CMD QUIT"));
}

// The download folder does not exist, so the file cannot be created. The failure must be reported
// as a saving error, the owner must not be told of a stored file, and the server must still get
// its QUIT.
TEST_F(FtpSessionTest, UnwritableDownloadIsReported)
{
    StartScript({"--listing", kUnixLine, "--file", m_strRemotePath});
    CFtpSessionParams params = Params(m_script.Port());
    params.strLocalPath.clear();
    params.strDownloadDir = m_home.path().toStdString() + "/missing-folder";
    CRecordingOwner owner;
    ASSERT_TRUE(Run(params, owner));
    EXPECT_FALSE(owner.Saw("stored"));
    EXPECT_TRUE(owner.Saw("report 0 Error saving file."))
        << ::testing::PrintToString(owner.m_events);
    EXPECT_TRUE(m_script.WaitForLogLine("CMD QUIT"));
    EXPECT_EQ(owner.CountOver(), 1);
}

// ---------------------------------------------------------------- firewalls

struct SFirewallCase
{
    const char* pszName;
    // Used twice, as the peer's --kind and as nFirewallType, so both sides act out the same login
    // scheme.
    int nKind;
    // The login the firewall must see; "@S" stands for "127.0.0.1:<server port>".
    std::vector<std::string> login;
};

class FtpFirewallTest : public FtpSessionTest, public ::testing::WithParamInterface<SFirewallCase>
{
};

// The session is told the real server's address but has to connect to the firewall, which stands
// in front of it. The firewall's log gives the exact login sequence, and the fetched file shows
// that the data came through as well.
TEST_P(FtpFirewallTest, LoginSequenceThroughTheFirewall)
{
    const SFirewallCase& c = GetParam();
    StartRealServer();
    const std::string strServer = "127.0.0.1:" + std::to_string(m_server.Port());
    CFtpTestPeer firewall;
    std::string strError;
    ASSERT_TRUE(firewall.Start({"firewall", "--kind", QString::number(c.nKind), "--upstream-port",
                                QString::number(m_server.Port()), "--user", "fwuser", "--password",
                                "fw secret"},
                               strError))
        << strError;

    CFtpSessionParams params = Params(m_server.Port());
    params.strLocalPath.clear();
    params.nFirewallType = c.nKind;
    params.strFirewallHost = "127.0.0.1";
    params.nFirewallPort = firewall.Port();
    params.strFirewallUser = "fwuser";
    params.strFirewallPassword = "fw secret";
    CRecordingOwner owner;
    ASSERT_TRUE(Run(params, owner));
    ExpectFetched(owner);

    std::vector<std::string> expected;
    for (std::string line : c.login)
    {
        const std::size_t n = line.find("@S");
        // The "@" of the placeholder stays in a USER line and is dropped in a SITE line: "USER
        // anonymous@S" becomes "USER anonymous@" plus host and port, and "SITE @S" becomes "SITE "
        // plus host and port.
        if (n != std::string::npos)
            line.replace(n, 2, (line.rfind("SITE", 0) == 0 ? "" : "@") + strServer);
        expected.push_back(line);
    }
    // After the login the commands are the same for every kind, so a case lists only its login.
    expected = Join(expected, FetchCommands());
    EXPECT_TRUE(firewall.WaitForLogLine("CMD QUIT"));
    EXPECT_EQ(firewall.Commands(), expected);
}

// The first two kinds expect the same login as a direct connection. Kinds 3 and 5 log in to the
// firewall first and then name the server, with SITE or inside the user name. Kind 4 names the
// server in the user name and sends no firewall login, although the settings contain one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FtpFirewallTest,
    ::testing::Values(SFirewallCase{"PasvMode", 1, {"USER anonymous", "PASS zephra@"}},
                      SFirewallCase{"OpenHost", 2, {"USER anonymous", "PASS zephra@"}},
                      SFirewallCase{"SiteHost",
                                    3,
                                    {"USER fwuser", "PASS fw secret", "SITE @S", "USER anonymous",
                                     "PASS zephra@"}},
                      SFirewallCase{"UserAtSite", 4, {"USER anonymous@S", "PASS zephra@"}},
                      SFirewallCase{
                          "UserWithLogon",
                          5,
                          {"USER fwuser", "PASS fw secret", "USER anonymous@S", "PASS zephra@"}}),
    [](const auto& info) { return std::string(info.param.pszName); });

} // namespace
