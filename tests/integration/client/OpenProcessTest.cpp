// What broadcast codes may open in the real ZPR (on the real Engine, codes played into a line of a
// private PulseAudio daemon): a program entry starts only from a signed datafile and after the
// user's yes, as an argument vector; datafile addresses of other schemes reach no browser.
#include "CClientTestBed.h"
#include "CDatafileWriter.h"
#include "CPrivateXServer.h"
#include "CheckCode.h"
#include "FileIo.h"
#include "OpenRules.h"
#include "Signature.h"
#include "TestApplication.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

constexpr const char* kPublisher = "Test Broadcaster";

CUrlEntry Entry(const std::string& strCode, const std::string& strTarget, std::int32_t nKind,
                const std::string& strExtra = "")
{
    CUrlEntry entry;
    entry.m_strCode = strCode;
    entry.m_strTarget = strTarget;
    entry.m_strTitle = "Entry " + strCode;
    entry.m_nKind = nKind;
    entry.m_strExtra = strExtra;
    return entry;
}

// The broadcast code of a table key: "9", the key, the check digit.
QString Code(const std::string& strKey)
{
    return QString::fromStdString(BroadcastCode(strKey));
}

class OpenProcess : public ::testing::Test
{
public:
    void SetUp() override
    {
        TestApplication("test_open_process");
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;
        m_strConfig = m_clients.Bed().ConfigDir().toStdString();
        m_strOut = m_strConfig + "/out";
        fs::create_directories(m_strOut);

        // The recording browser: every start leaves its arguments, one per line.
        m_strBrowser = m_strConfig + "/browser.sh";
        std::ofstream(m_strBrowser)
            << "#!/bin/sh\nout=\"$(dirname \"$0\")/browser-$$\"\n"
               "printf '%s\\n' \"$0\" \"$@\" >\"$out.tmp\" && mv \"$out.tmp\" \"$out.args\"\n";
        fs::permissions(m_strBrowser, fs::perms::owner_all);
        std::string strUserError;
        ASSERT_TRUE(m_clients.MakeUser(
            QStringLiteral("Anna"),
            {QStringLiteral("--connection"), QStringLiteral("2"), QStringLiteral("--update"),
             QStringLiteral("2"), QStringLiteral("--browser"), QStringLiteral("5"),
             QStringLiteral("--browser-path"), QString::fromStdString(m_strBrowser)},
            strUserError))
            << strUserError;
    }

    void TearDown() override
    {
        if (m_pClient)
            m_clients.StopClient(*m_pClient);
    }

    // The datafile in the program directory; signed by a publisher whose key the user trusts,
    // or without a signature.
    void WriteDatafile(const std::vector<CUrlEntry>& entries, bool bSigned)
    {
        std::vector<std::uint8_t> file;
        std::string strError;
        ASSERT_TRUE(CDatafileWriter::Compose(CDatafileWriter::BuildImage(entries), 0x00020001, file,
                                             strError));
        const std::string strPath = m_clients.Home().toStdString() + "/URLDAT10.ZPR";
        ASSERT_TRUE(WriteFileAtomically(strPath, file.data(), file.size(), 0644));
        if (!bSigned)
            return;
        zephra::signature::SSecretKey secret;
        zephra::signature::SPublicKey pub;
        ASSERT_TRUE(zephra::signature::GenerateKeyPair(secret, pub));
        const fs::path keys = fs::path(m_strConfig) / "config" / "Zephra Inc" / "keys";
        fs::create_directories(keys);
        std::ofstream(keys / (std::string(kPublisher) + ".pub"))
            << zephra::signature::FormatPublicKey(pub, kPublisher);
        std::ofstream(strPath + ".minisig") << zephra::signature::SignDetached(
            file.data(), file.size(), secret, "file:URLDAT10.ZPR");
    }

    // The client; its message boxes on standard error answered with their default button, or
    // on the screen of a display.
    void StartClient(const QString& strDisplay = QString())
    {
        m_clients.SetDisplay(strDisplay);
        QProcessEnvironment env = m_clients.Environment();
        if (!strDisplay.isEmpty())
            env.remove(QStringLiteral("ZEPHRA_MESSAGES"));
        m_pClient = std::make_unique<QProcess>();
        m_pClient->setProcessEnvironment(env);
        m_pClient->setProcessChannelMode(QProcess::SeparateChannels);
        m_pClient->start(QStringLiteral(ZEPHRA_CLIENT_PROGRAM), QStringList());
        ASSERT_TRUE(m_pClient->waitForStarted(10000));
        ASSERT_TRUE(m_clients.WaitForClient(*m_pClient)) << Log();
    }

    // What the client printed so far (its boxes too, when they go to standard error).
    std::string Log()
    {
        if (!m_pClient)
            return std::string();
        m_pClient->setReadChannel(QProcess::StandardError);
        while (m_pClient->waitForReadyRead(300))
            m_clients.Log(*m_pClient);
        return m_clients.Log(*m_pClient).toStdString();
    }

    void Play(const QStringList& codes)
    {
        std::vector<std::uint8_t> bytes;
        std::string strError;
        ASSERT_TRUE(m_clients.Bed().MakeBroadcast(codes, bytes, strError)) << strError;
        bytes.insert(bytes.end(), 11025, 128);
        ASSERT_TRUE(m_clients.Bed().Play(bytes));
    }

    // The argument vectors the recording browser was started with, each joined by blanks.
    std::vector<std::string> BrowserStarts() const
    {
        std::vector<std::string> starts;
        for (const QFileInfo& info : QDir(QString::fromStdString(m_strConfig))
                                         .entryInfoList({QStringLiteral("browser-*.args")}))
        {
            QFile file(info.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            lines.removeAll(QString());
            starts.push_back(lines.join(QLatin1Char(' ')).toStdString());
        }
        return starts;
    }

    std::size_t HistorySize() { return m_clients.History(QStringLiteral("Anna")).size(); }

    CClientTestBed m_clients{QStringLiteral("open-test")};
    std::unique_ptr<QProcess> m_pClient;
    std::string m_strConfig;
    std::string m_strOut;
    std::string m_strBrowser;
};

} // namespace

// Unsigned: every entry is stored, the program entries and the other schemes are refused, and
// only the plain web address reaches the browser.
TEST_F(OpenProcess, AnUnsignedDatafileStartsNothingAndOpensOnlyWebAddresses)
{
    const std::string strRan = m_strOut + "/ran";
    WriteDatafile({Entry("12345", "/usr/bin/touch " + strRan, ENTRY_PROGRAM),
                   Entry("23456", "sh -c \"touch " + strRan + "2\"", ENTRY_PROGRAM),
                   Entry("30001", "javascript://x%0Aalert(1)", ENTRY_URL),
                   Entry("30002", "data:text/html,<script>alert(1)</script>:/", ENTRY_URL),
                   Entry("30003", "file:///etc/passwd", ENTRY_URL),
                   Entry("30004", "keyword", ENTRY_AOLURL, "file:///etc/shadow"),
                   Entry("30005", "http://www.example.com/last", ENTRY_URL)},
                  false);
    StartClient();

    Play({Code("12345"), Code("23456"), Code("30001"), Code("30002"), Code("30003"), Code("30004"),
          Code("30005")});
    ASSERT_TRUE(WaitUntil([&] { return HistorySize() >= 7 && !BrowserStarts().empty(); }, 90000))
        << Log();
    QThread::msleep(500);

    EXPECT_EQ(BrowserStarts(),
              std::vector<std::string>{m_strBrowser + " http://www.example.com/last"});
    EXPECT_FALSE(fs::exists(strRan));
    EXPECT_FALSE(fs::exists(strRan + "2"));
    const std::string strLog = Log();
    EXPECT_NE(strLog.find("/usr/bin/touch " + strRan + " could not be launched\r\n\r\n" +
                          kReasonUntrusted),
              std::string::npos)
        << strLog;
    EXPECT_NE(strLog.find(std::string("javascript://x%0Aalert(1) could not be launched\r\n\r\n") +
                          kReasonScheme),
              std::string::npos);
    EXPECT_NE(strLog.find(std::string("file:///etc/shadow could not be launched\r\n\r\n") +
                          kReasonUntrusted),
              std::string::npos);
}

// Signed: the program entry is asked with its exact program and arguments (No, the default, starts
// nothing); a bare program name and a local file outside the offline pages stay refused.
TEST_F(OpenProcess, ASignedDatafileAsksBeforeAProgramAndStillRefusesBareNamesAndOtherFiles)
{
    const std::string strRan = m_strOut + "/ran";
    WriteDatafile({Entry("12345", "/usr/bin/touch " + strRan, ENTRY_PROGRAM),
                   Entry("23456", "sh -c \"touch " + strRan + "2\"", ENTRY_PROGRAM),
                   Entry("30003", "file:///etc/passwd", ENTRY_URL),
                   Entry("30005", "http://www.example.com/last", ENTRY_URL)},
                  true);
    StartClient();

    Play({Code("12345"), Code("23456"), Code("30003"), Code("30005")});
    ASSERT_TRUE(WaitUntil([&] { return HistorySize() >= 4 && !BrowserStarts().empty(); }, 90000))
        << Log();
    QThread::msleep(500);

    EXPECT_EQ(BrowserStarts().size(), 1u);
    EXPECT_FALSE(fs::exists(strRan));
    EXPECT_FALSE(fs::exists(strRan + "2"));
    const std::string strLog = Log();
    EXPECT_NE(strLog.find("The datafile signed by \"Test Broadcaster\" asks to start this "
                          "program:\r\n\r\n\"/usr/bin/touch\"\r\nwith the arguments:\r\n\"" +
                          strRan + "\""),
              std::string::npos)
        << strLog;
    EXPECT_NE(strLog.find("sh -c \"touch " + strRan + "2\" could not be launched\r\n\r\n" +
                          kReasonNotAbsolute),
              std::string::npos);
    EXPECT_NE(strLog.find(std::string("file:///etc/passwd could not be launched\r\n\r\n") +
                          kReasonNotOffline),
              std::string::npos);
    EXPECT_FALSE(fs::exists(m_clients.Home().toStdString() + "/Anna.ALW"));
}

namespace
{

QStringList VisibleZephraWindows(const QString& strDisplay)
{
    return VisibleWindowsNamed(strDisplay, QStringLiteral("^Zephra$"));
}

} // namespace

// On a screen: the question appears and nothing runs until the user presses Yes; then the
// program runs with its arguments as they stand, and the next time without a question.
TEST_F(OpenProcess, AfterYesTheProgramRunsAsAnArgumentVectorAndIsNotAskedAgain)
{
    if (!CPrivateXServer::IsInstalled() || !QFile::exists(QStringLiteral("/usr/bin/xdotool")))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    CPrivateXServer xserver;
    std::string strError;
    ASSERT_TRUE(xserver.Start(strError)) << strError;
    const std::string strWords = m_strOut + "/two words";
    const std::string strSemi = m_strOut + "/semi;colon $(id) `id`";
    WriteDatafile(
        {Entry("12345", "/usr/bin/touch \"" + strWords + "\" \"" + strSemi + "\"", ENTRY_PROGRAM)},
        true);
    StartClient(xserver.Display());
    // The main window, shown at the start.
    WaitUntil([&] { return !VisibleZephraWindows(xserver.Display()).isEmpty(); }, 10000);
    const QStringList before = VisibleZephraWindows(xserver.Display());

    Play({Code("12345")});
    QString strBox;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (const QString& strWindow : VisibleZephraWindows(xserver.Display()))
                if (!before.contains(strWindow))
                    strBox = strWindow;
            return !strBox.isEmpty();
        },
        90000))
        << Log();
    QThread::msleep(500);
    EXPECT_FALSE(fs::exists(strWords)) << "nothing runs before the answer";
    RunXdotool(xserver.Display(),
               {QStringLiteral("windowfocus"), QStringLiteral("--sync"), strBox});
    RunXdotool(xserver.Display(), {QStringLiteral("key"), QStringLiteral("y")});

    ASSERT_TRUE(WaitUntil([&] { return fs::exists(strWords) && fs::exists(strSemi); }, 20000))
        << Log();
    EXPECT_EQ(std::distance(fs::directory_iterator(m_strOut), fs::directory_iterator()), 2)
        << "the two arguments, each one file";
    EXPECT_TRUE(fs::exists(m_clients.Home().toStdString() + "/Anna.ALW"));

    // Remembered: the same code runs it again with no question.
    fs::remove(strWords);
    Play({Code("12345")});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(strWords); }, 90000)) << Log();
    EXPECT_EQ(VisibleZephraWindows(xserver.Display()), before);
    m_clients.StopClient(*m_pClient);
}
