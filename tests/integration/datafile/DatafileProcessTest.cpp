// The real ZPR and the datafile in its program directory: the shipped one seeded with its
// signature and trusted, one whose signature fails refused, and a decompression bomb refused as
// damaged with the client's peak resident size (VmHWM) rising by less than 64 MB over a start
// with the shipped datafile.
#include "CClientTestBed.h"
#include "DatafileTestSupport.h"
#include "TestApplication.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <fstream>
#include <string>

namespace
{

QCoreApplication& App()
{
    return TestApplication("test_datafile_process");
}

const QString kDamaged = QStringLiteral("The ZPR-datafile is damaged and could not be read.");
// The client's diagnostic line once its datafile is loaded.
const QString kLoaded = QStringLiteral("entries loaded in");

// The process's peak resident size in kB, from /proc; -1 when it cannot be read.
long PeakResidentKb(qint64 nPid)
{
    std::ifstream status("/proc/" + std::to_string(nPid) + "/status");
    std::string strLine;
    while (std::getline(status, strLine))
        if (strLine.rfind("VmHWM:", 0) == 0)
            return std::stol(strLine.substr(6));
    return -1;
}

class DatafileProcess : public ::testing::Test
{
public:
    void SetUp() override
    {
        App();
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
        std::string strError;
        ASSERT_TRUE(m_clients.Start(strError)) << strError;
        // On a LAN and never asked to update: nothing but the datafile differs between starts.
        ASSERT_TRUE(m_clients.MakeUser(QStringLiteral("Anna"),
                                       {QStringLiteral("--connection"), QStringLiteral("2"),
                                        QStringLiteral("--update"), QStringLiteral("2")},
                                       strError))
            << strError;
    }

    // Starts the client, waits until it is up and has loaded its datafile, and returns its peak
    // resident size in kB; the client is stopped again.
    long PeakOfAStart()
    {
        QProcess* pClient = m_clients.StartClient();
        EXPECT_TRUE(m_clients.WaitForClient(*pClient)) << m_clients.Log(*pClient).toStdString();
        EXPECT_TRUE(WaitUntil([&] { return m_clients.Log(*pClient).contains(kLoaded); }, 20000))
            << m_clients.Log(*pClient).toStdString();
        const long nPeak = PeakResidentKb(pClient->processId());
        m_strLog = m_clients.Log(*pClient);
        m_clients.StopClient(*pClient);
        return nPeak;
    }

    std::string Datafile() const
    {
        return (m_clients.Home() + QStringLiteral("/URLDAT10.ZPR")).toStdString();
    }

    CClientTestBed m_clients{QStringLiteral("datafile-test")};
    QString m_strLog;
};

} // namespace

TEST_F(DatafileProcess, SeededDatafileIsTrustedAndOneWhoseSignatureFailsIsRefused)
{
    PeakOfAStart();
    EXPECT_TRUE(m_strLog.contains(QStringLiteral("7 entries loaded in")) &&
                m_strLog.contains(QStringLiteral("ms, signed by Zephra")))
        << m_strLog.toStdString();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(Datafile() + ".minisig")));

    // One byte changed after signing: the client says why and loads nothing.
    std::fstream file(Datafile(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(-1, std::ios::end);
    file.put('\x55');
    file.close();
    PeakOfAStart();
    EXPECT_TRUE(m_strLog.contains(QString::fromStdString(Datafile()) +
                                  QStringLiteral(" was not loaded: its signature is not valid (the "
                                                 "signature does not match the file")))
        << m_strLog.toStdString();
    EXPECT_TRUE(m_strLog.contains(QStringLiteral("0 entries loaded in")) &&
                m_strLog.contains(QStringLiteral("ms, unsigned")))
        << m_strLog.toStdString();
}

TEST_F(DatafileProcess, BombIsRefusedAndTheResidentSizeRisesUnder64MB)
{
    // The shipped datafile, seeded into the program directory on the first start.
    const long nBaseline = PeakOfAStart();
    ASSERT_GT(nBaseline, 0);
    EXPECT_FALSE(m_strLog.contains(kDamaged)) << m_strLog.toStdString();

    // 1 GiB of zeros in about 1 MB, in the datafile's place.
    const std::string strDatafile = Datafile();
    QFile::remove(QString::fromStdString(strDatafile + ".minisig"));
    const datafiletest::Bytes bomb = datafiletest::MakeZeroBomb(1024);
    std::ofstream(strDatafile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bomb.data()),
               static_cast<std::streamsize>(bomb.size()));

    const long nBomb = PeakOfAStart();
    ASSERT_GT(nBomb, 0);
    EXPECT_TRUE(m_strLog.contains(kDamaged)) << m_strLog.toStdString();
    EXPECT_LT(nBomb - nBaseline, 64 * 1000)
        << "baseline " << nBaseline << " kB, with the bomb " << nBomb << " kB";
    RecordProperty("baseline_vmhwm_kb", std::to_string(nBaseline));
    RecordProperty("bomb_vmhwm_kb", std::to_string(nBomb));
}
