// zprupdate as a process on a temporary program directory, its boxes on standard error and
// answered from ZEPHRA_MESSAGE_ANSWERS. No client runs (the session bus is unreachable).
#include "InflationBomb.h"
#include "TestPublisher.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <sys/resource.h>

using namespace updatetest;

namespace
{

// Starts the real updater on a temporary program folder and judges it by the files it leaves and
// the text on its standard error. SetUp installs a datafile dated one hour back, a test places a
// download in a second folder, and Run starts the process and hands back its output. File times
// steer the runs as much as contents do, because an older download raises a question before
// anything is installed. Signature tests also write a publisher key into a third folder, which Run
// passes to the process as its configuration home.
const std::string kQuestion =
    "Zephra datafile: This datafile is not newer than the one currently used by Zephra, it is not "
    "recommended to continue the update.\r\rAbort datafile update?\n";
// Each expected text ends with its own newline, so a run that shows two boxes is expected as a
// plain concatenation, as in kQuestion + kUpdated.
const std::string kUpdated = "Zephra datafile: The Zephra datafile was successfully updated.\n";
const std::string kErrorSaving = "Zephra datafile: Error saving file!\n";

// GoogleTest builds a new fixture object for each test, so the folders and the starting datafile
// are not shared between tests.
class UpdaterProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_datafile = m_home.Path() / "URLDAT10.ZPR";
        m_backup = m_home.Path() / "URLDAT10.ZP$";
        m_current = Datafile("Current");
        m_new = Datafile("New");
        // The offset is in seconds from now. At -3600 a download written without an offset counts
        // as newer, while one at -7200 is an hour older and brings up the question.
        WriteFile(m_datafile, m_current, -3600);
    }

    // Runs zprupdate with the arguments in the folder; its standard error.
    std::string Run(const QStringList& args, const QString& strAnswers = QString(),
                    const std::filesystem::path& cwd = std::filesystem::path())
    {
        QProcess process;
        // The inherited environment is the base, so that the process keeps what it needs to start;
        // the entries below replace what could tie it to the user's own installation.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEPHRA_HOME"), QString::fromStdString(m_home.Path().string()));
        // The publisher keys it trusts: the user's, in this folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(m_config.Path()));
        env.insert(QStringLiteral("ZEPHRA_MESSAGES"), QStringLiteral("console"));
        // Replaces an inherited session address, so that a client running in the developer's
        // session is not reached by the test.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/zephra-test-bus"));
        // Without answers the variable is not set here, and a question then takes its default
        // button.
        if (!strAnswers.isEmpty())
            env.insert(QStringLiteral("ZEPHRA_MESSAGE_ANSWERS"), strAnswers);
        process.setProcessEnvironment(env);
        // A bare file name as argument is therefore looked up in the downloads folder unless the
        // caller gives another one.
        process.setWorkingDirectory(
            QString::fromStdString((cwd.empty() ? m_downloads.Path() : cwd).string()));
        process.start(QStringLiteral(ZEPHRA_UPDATER_PROGRAM), args);
        // These are EXPECT checks because the ASSERT macros return without a value and cannot
        // stand in a function that returns a string. The exit code is 0 even when a download is
        // refused, so a caller learns the outcome from the text and the files.
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        return process.readAllStandardError().toStdString();
    }

    static QString Q(const std::filesystem::path& path)
    {
        return QString::fromStdString(path.string());
    }

    // With separate folders, m_home.Names() shows just what the updater left beside the datafile,
    // without downloads or keys in the list.
    CTempDir m_home, m_downloads, m_config;
    std::filesystem::path m_datafile, m_backup;
    Bytes m_current, m_new;
};

} // namespace

TEST_F(UpdaterProcess, ANewerDownloadIsInstalledAndASecondOneReplacesTheBackup)
{
    const auto source = m_downloads.Path() / "URLDAT10.ZPR";
    WriteFile(source, m_new);
    EXPECT_EQ(Run({Q(source)}), kUpdated);
    EXPECT_EQ(ReadFile(m_datafile), m_new);
    EXPECT_EQ(ReadFile(m_backup), m_current);

    const Bytes third = Datafile("Third");
    // The installed file is now the first download, written moments ago. The offset of 120 seconds
    // makes the third file clearly newer, so no question appears.
    WriteFile(source, third, 120);
    EXPECT_EQ(Run({Q(source)}), kUpdated);
    EXPECT_EQ(ReadFile(m_datafile), third);
    EXPECT_EQ(ReadFile(m_backup), m_new);
    // The complete listing also proves that no temporary file stays behind and that the oldest
    // version is gone, not kept as a second backup.
    EXPECT_EQ(m_home.Names(), (std::vector<std::string>{"URLDAT10.ZP$", "URLDAT10.ZPR"}));
}

TEST_F(UpdaterProcess, TheDatafileItselfAndNoArgumentChangeNothing)
{
    EXPECT_EQ(Run({}), "");
    // Source and target are the same file here. Going on would move the source away as its own
    // backup, so the run has to end before it touches the folder.
    EXPECT_EQ(Run({Q(m_datafile)}), "");
    EXPECT_EQ(ReadFile(m_datafile), m_current);
    EXPECT_EQ(m_home.Names(), std::vector<std::string>{"URLDAT10.ZPR"});
}

TEST_F(UpdaterProcess, AnOlderDownloadIsInstalledOnlyOnNo)
{
    const auto source = m_downloads.Path() / "old.zpr";
    WriteFile(source, m_new, -7200);
    // The default button, and Yes, abort.
    EXPECT_EQ(Run({Q(source)}), kQuestion);
    // 6 and 7 are the Windows values for the Yes and No buttons. The box asks whether to abort, so
    // Yes keeps the datafile and No goes on with the installation.
    EXPECT_EQ(Run({Q(source)}, QStringLiteral("6")), kQuestion);
    EXPECT_EQ(ReadFile(m_datafile), m_current);
    EXPECT_FALSE(std::filesystem::exists(m_backup));

    EXPECT_EQ(Run({Q(source)}, QStringLiteral("7")), kQuestion + kUpdated);
    EXPECT_EQ(ReadFile(m_datafile), m_new);
    EXPECT_EQ(ReadFile(m_backup), m_current);
}

// As a file manager or a shell starts it: a bare name in the folder the caller is in, with
// blanks and letters beyond ASCII; also the datafile's own name.
TEST_F(UpdaterProcess, ARelativeSourceIsTakenFromTheCallersFolder)
{
    // The last name is spelled in UTF-8 bytes, so it does not depend on the encoding the compiler
    // assumes for the source.
    const char* const names[] = {"URLDAT10.ZPR", "Zephra update.zpr",
                                 "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m caf\xC3\xA9.ZPR"};
    for (const char* pszName : names)
    {
        SCOPED_TRACE(pszName);
        // The contents differ by name, so a datafile left from the round before cannot pass for
        // this round's download.
        const Bytes download = Datafile((std::string("Download ") + pszName).c_str());
        // Puts the hour-old datafile back. Otherwise the previous round's fresh download would be
        // the installed file, and the backup check against m_current would fail.
        WriteFile(m_datafile, m_current, -3600);
        WriteFile(m_downloads.Path() / pszName, download);
        EXPECT_EQ(Run({QString::fromUtf8(pszName)}), kUpdated);
        EXPECT_EQ(ReadFile(m_datafile), download);
        EXPECT_EQ(ReadFile(m_backup), m_current);
    }

    // A name that only the program directory has is not found there.
    WriteFile(m_home.Path() / "download.zpr", Datafile("Home"));
    // The message gives the name as it was typed, without a folder.
    EXPECT_EQ(Run({QStringLiteral("download.zpr")}),
              "Zephra datafile: download.zpr could not be opened.\n");
}

TEST_F(UpdaterProcess, AFailedCopyKeepsTheDatafileInPlace)
{
    // A download that cannot be read as a file.
    const auto folder = m_downloads.Path() / "folder.zpr";
    // A folder exists under the given path but has no bytes to copy, so the failure shows up as a
    // saving error and not as a file that could not be opened.
    std::filesystem::create_directories(folder);
    EXPECT_EQ(Run({Q(folder)}), kErrorSaving);
    EXPECT_EQ(ReadFile(m_datafile), m_current);

    // A backup that cannot be written: the datafile was never moved away.
    const auto source = m_downloads.Path() / "new.zpr";
    WriteFile(source, m_new);
    // The entry inside keeps this folder from being empty, so neither a rename onto it nor a plain
    // removal can clear the way for the backup.
    std::filesystem::create_directories(m_backup / "inside");
    EXPECT_EQ(Run({Q(source)}), kErrorSaving);
    EXPECT_EQ(ReadFile(m_datafile), m_current);
    // The obstacle has to go before the next case, which must fail because of its contents and not
    // because of the backup.
    std::filesystem::remove_all(m_backup);

    // A download that is no datafile (cut short) is refused with the loader's reason.
    const Bytes cut(m_new.begin(), m_new.begin() + static_cast<long>(m_new.size() - 3));
    WriteFile(source, cut);
    EXPECT_EQ(Run({Q(source)}), "Zephra datafile: " + source.string() +
                                    " is not a usable Zephra datafile (the file is incomplete). "
                                    "The current datafile is kept.\n");
    EXPECT_EQ(ReadFile(m_datafile), m_current);
    EXPECT_EQ(m_home.Names(), std::vector<std::string>{"URLDAT10.ZPR"});
}

TEST_F(UpdaterProcess, WithoutADatafileNothingIsMade)
{
    std::filesystem::remove(m_datafile);
    const auto source = m_downloads.Path() / "new.zpr";
    WriteFile(source, m_new);
    // The message names the missing datafile and not the download: the updater replaces an
    // installed file and does not create a first one.
    EXPECT_EQ(Run({Q(source)}),
              "Zephra datafile: " + m_datafile.string() + " could not be opened.\n");
    EXPECT_TRUE(m_home.Names().empty());
}

TEST_F(UpdaterProcess, ASignedDownloadIsInstalledWithItsSignature)
{
    const CTestPublisher publisher("Zephra Test Publisher");
    publisher.TrustIn(m_config.Path());
    const auto source = m_downloads.Path() / "URLDAT10.ZPR";
    WriteFile(source, m_new);
    // The signature covers exactly these bytes and is found by name: the download's file name with
    // ".minisig" appended.
    const std::string strSignature = publisher.Sign(m_new);
    WriteText(m_downloads.Path() / "URLDAT10.ZPR.minisig", strSignature);
    EXPECT_EQ(Run({Q(source)}), kUpdated);
    EXPECT_EQ(ReadFile(m_datafile), m_new);
    EXPECT_EQ(ReadText(m_home.Path() / "URLDAT10.ZPR.minisig"), strSignature);
    EXPECT_EQ(ReadFile(m_backup), m_current);
    // The old datafile had no signature, so the backup has none either and three names are the
    // full list.
    EXPECT_EQ(m_home.Names(),
              (std::vector<std::string>{"URLDAT10.ZP$", "URLDAT10.ZPR", "URLDAT10.ZPR.minisig"}));
}

TEST_F(UpdaterProcess, ASignatureThatFailsKeepsTheSignedDatafile)
{
    const CTestPublisher publisher("Zephra Test Publisher"), stranger("Stranger");
    publisher.TrustIn(m_config.Path());
    const std::string strCurrentSignature = publisher.Sign(m_current);
    WriteText(m_home.Path() / "URLDAT10.ZPR.minisig", strCurrentSignature);
    const auto source = m_downloads.Path() / "new.zpr";
    WriteFile(source, m_new);

    struct SCase
    {
        const char* pszName;
        std::string strSignature;
        std::string strReason;
    };
    // The cases fail at different points: a trusted key over other contents, the right contents
    // under a key that is not trusted, and a text that is not in the signature format.
    const std::vector<SCase> cases = {
        {"of another file", publisher.Sign(Datafile("Other")), "the signature does not match"},
        {"of an unknown key", stranger.Sign(m_new), "is not among the trusted publisher keys"},
        {"no signature at all", "<b>not</b> a signature\n", "a signature file is four lines"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        WriteText(m_downloads.Path() / "new.zpr.minisig", c.strSignature);
        const std::string strError = Run({Q(source)});
        // The text stops at the open bracket because the reason that follows differs by case; it
        // is searched for separately below.
        const std::string strStart = "Zephra datafile: " + source.string() +
                                     " was not installed: its signature is not "
                                     "valid (";
        EXPECT_EQ(strError.substr(0, strStart.size()), strStart) << strError;
        EXPECT_NE(strError.find(c.strReason), std::string::npos) << strError;
        EXPECT_NE(strError.find("The current datafile is kept.\n"), std::string::npos);
        // A refused run leaves the signed pair as it was, which is also why the next case can
        // start without setting it up again.
        EXPECT_EQ(ReadFile(m_datafile), m_current);
        EXPECT_EQ(ReadText(m_home.Path() / "URLDAT10.ZPR.minisig"), strCurrentSignature);
        EXPECT_EQ(m_home.Names(),
                  (std::vector<std::string>{"URLDAT10.ZPR", "URLDAT10.ZPR.minisig"}));
    }
}

TEST_F(UpdaterProcess, AnUnsignedDownloadTakesTheOldSignatureAwayWithTheOldFile)
{
    const CTestPublisher publisher("Zephra Test Publisher");
    publisher.TrustIn(m_config.Path());
    const std::string strCurrentSignature = publisher.Sign(m_current);
    WriteText(m_home.Path() / "URLDAT10.ZPR.minisig", strCurrentSignature);
    const auto source = m_downloads.Path() / "new.zpr";
    WriteFile(source, m_new);
    EXPECT_EQ(Run({Q(source)}), kUpdated);
    EXPECT_EQ(ReadFile(m_datafile), m_new);
    // A signature left here would belong to the previous contents and could not match the new
    // file.
    EXPECT_FALSE(std::filesystem::exists(m_home.Path() / "URLDAT10.ZPR.minisig"));
    // The signed pair is the backup pair.
    EXPECT_EQ(ReadFile(m_backup), m_current);
    EXPECT_EQ(ReadText(m_home.Path() / "URLDAT10.ZP$.minisig"), strCurrentSignature);
}

TEST_F(UpdaterProcess, AnInflationBombIsRefusedWithoutInflatingIt)
{
    const auto source = m_downloads.Path() / "bomb.zpr";
    const Bytes bomb = InflationBomb(std::size_t{1} << 30);
    // Deflate shrinks data by at most about 1032 to 1, so 1 GiB still needs roughly 1 MiB. The
    // limit of 1,126,400 bytes confirms that the download itself is small and cannot account for a
    // high memory peak.
    ASSERT_LT(bomb.size(), 1100u * 1024u);
    WriteFile(source, bomb);
    EXPECT_EQ(Run({Q(source)}), "Zephra datafile: " + source.string() +
                                    " is not a usable Zephra datafile (the file is damaged). "
                                    "The current datafile is kept.\n");
    EXPECT_EQ(ReadFile(m_datafile), m_current);
    // The largest child of this test (every one a zprupdate) stayed small.
    struct rusage usage;
    // RUSAGE_CHILDREN covers children that have ended and been waited for, which Run sees to. On
    // Linux ru_maxrss is the peak of the largest one in KiB, not a sum. The limit is 65,536 KiB,
    // while the inflated data alone would take 1,048,576 KiB.
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    RecordProperty("largest_child_peak_kib", static_cast<int>(usage.ru_maxrss));
    EXPECT_LT(usage.ru_maxrss, 64L * 1024L) << "KiB";
}
