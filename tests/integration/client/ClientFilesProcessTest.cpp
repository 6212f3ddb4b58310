// The client's own files with the real ZPR: a damaged history is read as far as it can be,
// kept as a copy before the first overwrite and reported once; what a crashed save left is
// cleared at the next start.
#include "CClientTestBed.h"
#include "CUserHistory.h"
#include "FileIo.h"
#include "TestApplication.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>

#include <sys/time.h>

namespace
{

// Two tests run the real client in a private home directory, prepare files there before it starts,
// and judge it by what it leaves on disk and in its log. The fixture starts the test bed; a test
// then makes its user, puts its files in place and starts the client, in that order, since the
// files have to be there at start-up. One test spoils a single byte of a stored history, the other
// plants temporary files of different ages and names.
QCoreApplication& App()
{
    return TestApplication("test_client_files_process");
}

class ClientFilesProcess : public ::testing::Test
{
public:
    // A skip or a failed ASSERT in here keeps the test body from running, so the tests can rely on
    // a started bed.
    void SetUp() override
    {
        App();
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;
    }

    // Pages would go to /bin/true, which ends at once with success, so no real browser is needed.
    void MakeUser(const QString& strName)
    {
        std::string strError;
        ASSERT_TRUE(m_clients.MakeUser(
            strName,
            {QStringLiteral("--connection"), QStringLiteral("2"), QStringLiteral("--update"),
             QStringLiteral("2"), QStringLiteral("--browser"), QStringLiteral("5"),
             QStringLiteral("--browser-path"), QStringLiteral("/bin/true")},
            strError))
            << strError;
    }

    // What zprupdate sends after an install: the client reloads and saves the history.
    void Reload()
    {
        QDBusMessage reload = QDBusMessage::createMethodCall(
            CClientTestBed::WindowName(), m_clients.WindowPath(), QStringLiteral("QX7R.Window"),
            QStringLiteral("SendRegisteredMessage"));
        // The C++ types fix the D-Bus signature: a string, an unsigned and a signed integer.
        // Writing 0 for 0u would change it.
        reload << QStringLiteral("ZPRV 1.0") << 0u << 0;
        // The call blocks until the reply, so a second Reload() is sent only after the first was
        // answered.
        const QDBusMessage reply = m_clients.Bus().call(reload);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    QString Path(const QString& strName) const { return m_clients.Home() + "/" + strName; }

    CClientTestBed m_clients{QStringLiteral("client-files-test")};
};

// A higher number is an older item: item 31 has key 9131, title "Page 31" and a time 1860 seconds
// before nNow.
std::unique_ptr<CHistoryItem> NumberedItem(int i, std::int64_t nNow)
{
    const std::string strNumber = std::to_string(i);
    return std::make_unique<CHistoryItem>("91" + strNumber, "Page " + strNumber,
                                          "https://example.com/page/" + strNumber, "", 0,
                                          nNow - i * 60);
}

// nSeconds is an offset from now, so a negative value lies in the past. Access and modification
// time are both set.
void SetAge(const QString& strPath, int nSeconds)
{
    const struct timeval when[2] = {{time(nullptr) + nSeconds, 0}, {time(nullptr) + nSeconds, 0}};
    ASSERT_EQ(::utimes(strPath.toLocal8Bit().constData(), when), 0);
}

// The age is set after the file is closed, as a later write would renew the modification time. A
// negative age puts the file in the future.
void Plant(const QString& strPath, int nAgeSeconds)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'z'));
    file.close();
    SetAge(strPath, -nAgeSeconds);
}

} // namespace

TEST_F(ClientFilesProcess, DamagedHistoryKeepsItsItemsACopyAndOneMessage)
{
    MakeUser(QStringLiteral("Dora"));
    const std::int64_t nNow = QDateTime::currentSecsSinceEpoch();
    CHistoryItemArray items;
    for (int i = 1; i <= 60; ++i)
        items.push_back(NumberedItem(i, nNow));
    std::vector<std::uint8_t> bytes;
    StoreHistory(items, bytes);
    // Item 31's title length says 254 bytes.
    const std::string strNeedle = "\x07Page 31";
    // The needle begins with the length byte, 7 for "Page 31", so the iterator lands on that byte
    // and not on the text.
    const auto itTitle =
        std::search(bytes.begin(), bytes.end(), strNeedle.begin(), strNeedle.end());
    ASSERT_NE(itTitle, bytes.end());
    *itTitle = 0xFE;
    ASSERT_TRUE(WriteFileAtomically(Path("Dora.HST").toStdString(), bytes.data(), bytes.size()));

    QProcess* pClient = m_clients.StartClient();
    ASSERT_TRUE(m_clients.WaitForClient(*pClient)) << m_clients.Log(*pClient).toStdString();
    // Two saves: the second must add neither another copy nor another message.
    Reload();
    Reload();

    const auto history = m_clients.History(QStringLiteral("Dora"));
    std::vector<std::string> keys;
    for (const auto& pItem : history)
        keys.push_back(pItem->m_strKey);
    std::vector<std::string> expected;
    for (int i = 1; i <= 60; ++i)
    {
        // Only the damaged item may be missing; those after it must survive too, which leaves 59
        // in their stored order.
        if (i != 31)
            expected.push_back("91" + std::to_string(i));
    }
    EXPECT_EQ(keys, expected);

    const QStringList copies =
        QDir(m_clients.Home()).entryList({QStringLiteral("Dora.HST.damaged-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(ReadWholeFile(Path(copies[0]).toStdString(), kept));
    EXPECT_EQ(kept, bytes);

    const QString strMessage = QStringLiteral("Your history file Dora.HST was damaged");
    EXPECT_TRUE(WaitUntil([&] { return m_clients.Log(*pClient).contains(strMessage); }, 10000));
    // Time for a wrongly repeated message to reach the log before the count.
    QThread::msleep(300);
    const QString strLog = m_clients.Log(*pClient);
    EXPECT_EQ(strLog.count(strMessage), 1) << strLog.toStdString();
    EXPECT_TRUE(strLog.contains(QStringLiteral("kept in your history: 59.")));
    EXPECT_TRUE(strLog.contains(Path(copies[0])));
}

TEST_F(ClientFilesProcess, StartClearsTheLitterOfCrashedSavesOnly)
{
    MakeUser(QStringLiteral("Ella"));
    Plant(Path(QStringLiteral(".zephra-Old0aZ")), 3600);
    Plant(Path(QStringLiteral(".zephra-Old1bY")), 7200);
    // Newer than the client's start: a save that began after it.
    Plant(Path(QStringLiteral(".zephra-Fresh1")), -3600);
    // Old, but held by a writer that is still at work (as zprupdate is in a long install).
    Plant(Path(QStringLiteral(".zephra-Held22")), 3600);
    QProcess holder;
    // flock keeps its lock on the file while sleep runs, well past the client's start.
    holder.start(QStringLiteral("flock"), {Path(QStringLiteral(".zephra-Held22")),
                                           QStringLiteral("sleep"), QStringLiteral("120")});
    ASSERT_TRUE(holder.waitForStarted());
    // waitForStarted() tells only that the process runs, not that it has the lock yet.
    QThread::msleep(300);
    // Old enough and with the same ending, but the name does not begin with ".zephra-", so it must
    // stay.
    Plant(Path(QStringLiteral("notes.zephra-Old0aZ")), 3600);

    QProcess* pClient = m_clients.StartClient();
    ASSERT_TRUE(m_clients.WaitForClient(*pClient)) << m_clients.Log(*pClient).toStdString();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral(".zephra-Old0aZ"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral(".zephra-Old1bY"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral(".zephra-Fresh1"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral(".zephra-Held22"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("notes.zephra-Old0aZ"))));
    const QString strLog = m_clients.Log(*pClient);
    // The 1000 bytes are the size that Plant() writes.
    EXPECT_TRUE(
        strLog.contains(QStringLiteral("zephra.files: removed .zephra-Old0aZ (1000 bytes)")))
        << strLog.toStdString();
    holder.kill();
    holder.waitForFinished();
}
