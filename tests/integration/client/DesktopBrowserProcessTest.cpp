// The desktop's default browser with the real ZPR: a desktop file whose Exec line puts the URL
// into a shell's command text is not run by the client; the page goes to the desktop's opener
// as one argument, and a broadcast text code carrying shell commands runs none of them.
#include "CClientTestBed.h"
#include "TestApplication.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace
{

bool WriteScript(const QString& strPath, const QByteArray& body)
{
    QFile script(strPath);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body) < 0)
        return false;
    script.close();
    return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner);
}

// A broadcast text code: "546" and three digits per character.
QString TextCode(const QString& strText)
{
    QString strCode = QStringLiteral("546");
    for (const QChar c : strText)
        strCode += QStringLiteral("%1").arg(c.unicode(), 3, 10, QLatin1Char('0'));
    return strCode;
}

class DesktopBrowserProcess : public ::testing::Test
{
public:
    void SetUp() override
    {
        TestApplication("test_desktop_browser_process");
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;
        ASSERT_TRUE(m_target.isValid());
        m_strConfigDir = m_clients.Bed().ConfigDir();
        m_strBin = m_strConfigDir + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(m_strBin));

        // The desktop's records: xdg-settings names the recorder's desktop file, and the
        // desktop's opener and the recording browser leave their arguments, one per line.
        ASSERT_TRUE(WriteScript(m_strBin + QStringLiteral("/xdg-settings"),
                                "[ \"$1 $2\" = \"get default-web-browser\" ] || exit 1\n"
                                "echo recorder.desktop\n"));
        const QByteArray record =
            "printf '%s\\n' \"$@\" >\"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
        ASSERT_TRUE(WriteScript(m_strBin + QStringLiteral("/xdg-open"), record));
        ASSERT_TRUE(WriteScript(m_strConfigDir + QStringLiteral("/recorder"), record));

        QFile fixture(QStringLiteral(ZEPHRA_FIXTURE_DESKTOP_DIR "/recorder-shell.desktop"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QByteArray entry = fixture.readAll().replace(
            "RECORDER", (m_strConfigDir + QStringLiteral("/recorder")).toUtf8());
        m_env = m_clients.Environment();
        m_env.insert(QStringLiteral("PATH"),
                     m_strBin + QLatin1Char(':') + m_env.value(QStringLiteral("PATH")));
        const QString strApplications =
            m_env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(strApplications));
        QFile desktop(strApplications + QStringLiteral("/recorder.desktop"));
        ASSERT_TRUE(desktop.open(QIODevice::WriteOnly) && desktop.write(entry) == entry.size());
    }

    void TearDown() override
    {
        if (m_pClient)
            m_clients.StopClient(*m_pClient);
    }

    // The arguments a recording program was last started with; empty while it was not.
    static QStringList Recorded(const QString& strProgram)
    {
        QFile file(strProgram + QStringLiteral(".args"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    CClientTestBed m_clients{QStringLiteral("desktop-browser-test")};
    QTemporaryDir m_target{QStringLiteral("/tmp/zd-XXXXXX")};
    QString m_strConfigDir;
    QString m_strBin;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_pClient;
};

} // namespace

TEST_F(DesktopBrowserProcess, AUrlInsideAShellCommandGoesToTheOpenerAndRunsNothing)
{
    // The user leaves the browser to the automatic choice: the desktop's default.
    std::string strError;
    ASSERT_TRUE(m_clients.MakeUser(QStringLiteral("Dora"),
                                   {QStringLiteral("--connection"), QStringLiteral("2"),
                                    QStringLiteral("--update"), QStringLiteral("2"),
                                    QStringLiteral("--browser"), QStringLiteral("8")},
                                   strError))
        << strError;
    m_pClient = std::make_unique<QProcess>();
    m_pClient->setProcessEnvironment(m_env);
    m_pClient->start(QStringLiteral(ZEPHRA_CLIENT_PROGRAM), QStringList{});
    ASSERT_TRUE(m_clients.WaitForClient(*m_pClient)) << m_clients.Log(*m_pClient).toStdString();

    const QString strOwned = m_target.path() + QStringLiteral("/owned");
    const QString strUrl = QStringLiteral("http://x/;touch ") + strOwned;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(m_clients.Bed().MakeBroadcast({TextCode(strUrl)}, bytes, strError)) << strError;
    bytes.insert(bytes.end(), 11025, 128);
    ASSERT_TRUE(m_clients.Bed().Play(bytes));

    const QString strOpener = m_strBin + QStringLiteral("/xdg-open");
    const QString strRecorder = m_strConfigDir + QStringLiteral("/recorder");
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return !Recorded(strOpener).isEmpty() || !Recorded(strRecorder).isEmpty() ||
                   QFile::exists(strOwned);
        },
        60000))
        << m_clients.Log(*m_pClient).toStdString();
    // A shell that was started would have had its moment to run the command.
    QThread::msleep(500);
    EXPECT_FALSE(QFile::exists(strOwned));
    EXPECT_EQ(Recorded(strRecorder), QStringList());
    EXPECT_EQ(Recorded(strOpener), QStringList{strUrl});
    EXPECT_TRUE(m_clients.Log(*m_pClient)
                    .contains(QStringLiteral("recorder.desktop is left to the desktop's opener")))
        << m_clients.Log(*m_pClient).toStdString();
}
