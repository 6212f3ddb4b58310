/*
 * Exercises the choice and creation of the program folder, and the file helpers under it, against
 * the real file system. Tests that need files make their own temporary folder and remove it at
 * their end. The folder tests steer the result through environment variables that scoped objects
 * put back. The file tests write, read and limit whole files, then check which leftover temporary
 * files get cleared, using file locks and a forked writer process to play the owner of such a
 * file.
 */
#include "ProgramDirectory.h"
#include "FileIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Sets or clears an environment variable for one test, restoring it afterwards.
class CScopedEnv
{
public:
    // A null value clears the variable while "" sets it to an empty text, which the rows below
    // treat as two separate cases.
    CScopedEnv(const char* pszName, const char* pszValue) : m_strName(pszName)
    {
        // The old value is copied, since the pointer from getenv may stop being valid once setenv
        // or unsetenv runs.
        if (const char* pszOld = std::getenv(pszName))
            m_old = pszOld;
        if (pszValue)
            setenv(pszName, pszValue, 1);
        else
            unsetenv(pszName);
    }
    ~CScopedEnv()
    {
        if (m_old)
            setenv(m_strName.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    // Empty when the variable did not exist, so the destructor can tell "was unset" from "was set
    // to nothing".
    std::optional<std::string> m_old;
};

std::string MakeTempDir()
{
    // mkdtemp replaces the six X in place, so it needs a writable buffer and not a temporary's
    // c_str().
    std::string strTemplate = (fs::temp_directory_path() / "zephra-paths-XXXXXX").string();
    return mkdtemp(strTemplate.data());
}

} // namespace

TEST(ProgramDirectoryTest, FollowsZephraHomeThenXdgDataHomeThenHome)
{
    const std::string strRoot = MakeTempDir();
    struct SRow
    {
        const char* pszName;
        const char* pszZephraHome;
        const char* pszXdgDataHome;
        std::string strExpected;
    };
    // Null stands for an unset variable. A trailing slash is dropped: "/opt/zp/" gives "/opt/zp",
    // and "/x/data/" gives "/x/data/Zephra".
    const SRow rows[] = {
        {"zephra home wins", "/opt/zp/", "/x/data", "/opt/zp"},
        {"empty zephra home is unset", "", "/x/data", "/x/data/Zephra"},
        {"xdg data home", nullptr, "/x/data/", "/x/data/Zephra"},
        {"relative xdg data home is ignored", nullptr, "rel/data",
         strRoot + "/.local/share/Zephra"},
        {"home default", nullptr, nullptr, strRoot + "/.local/share/Zephra"},
    };
    // With HOME at the temporary root, the rows that fall back to it have a known result.
    CScopedEnv home("HOME", strRoot.c_str());
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // Both variables are restored at the end of each round, so no row sees the settings of the
        // one before.
        CScopedEnv zephraHome("ZEPHRA_HOME", row.pszZephraHome);
        CScopedEnv xdg("XDG_DATA_HOME", row.pszXdgDataHome);
        EXPECT_EQ(ProgramDirectoryPath(), row.strExpected);
    }
    fs::remove_all(strRoot);
}

TEST(ProgramDirectoryTest, CreatesTheFolderOwnerOnlyOnFirstUse)
{
    const std::string strRoot = MakeTempDir();
    CScopedEnv zephraHome("ZEPHRA_HOME", nullptr);
    // The "data" folder does not exist yet, so the call has to create two levels.
    CScopedEnv xdg("XDG_DATA_HOME", (strRoot + "/data").c_str());

    const std::string strDir = ProgramDirectory();
    EXPECT_EQ(strDir, strRoot + "/data/Zephra");
    struct stat st
    {
    };
    ASSERT_EQ(stat(strDir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits of st_mode and leaves the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ProgramDirectory(), strDir); // a second call finds it
    fs::remove_all(strRoot);
}

TEST(ProgramDirectoryTest, UnusableFolderGivesEmptyPath)
{
    const std::string strRoot = MakeTempDir();
    const std::string strFile = strRoot + "/file";
    ASSERT_TRUE(WriteFileAtomically(strFile, reinterpret_cast<const std::uint8_t*>("x"), 1));
    // A path below a regular file cannot be created by any user, root included, so this does not
    // depend on permissions.
    CScopedEnv zephraHome("ZEPHRA_HOME", (strFile + "/sub").c_str());
    EXPECT_EQ(ProgramDirectory(), "");
    fs::remove_all(strRoot);
}

TEST(FileIoTest, SafeFileStems)
{
    struct SRow
    {
        std::string strName;
        bool bSafe;
    };
    // The name with a zero byte needs its length of 3, or the string would end after "a". The
    // longest stem is 251 bytes: with a four-byte extension such as ".USR" it makes 255, the usual
    // limit for one file name.
    const SRow rows[] = {
        {"Ann", true},
        {"Jean-Luc O'Neil", true},
        {"Ann.USR", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../Ann", false},
        {"a/b", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {std::string(251, 'x'), true},
        {std::string(252, 'x'), false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.strName);
        EXPECT_EQ(IsSafeFileStem(row.strName), row.bSafe);
    }
}

TEST(FileIoTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile)
{
    const std::string strRoot = MakeTempDir();
    const std::string strPath = strRoot + "/f.bin";
    const std::uint8_t first[] = {1, 2, 3, 4, 5};
    // Shorter than the first content on purpose: writing over the old file in place would leave 9,
    // 2, 3, 4, 5.
    const std::uint8_t second[] = {9};
    ASSERT_TRUE(WriteFileAtomically(strPath, first, sizeof(first), 0600));
    ASSERT_TRUE(WriteFileAtomically(strPath, second, sizeof(second), 0600));

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(strPath, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
    // One entry means that only f.bin is there and the temporary file has gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(strRoot), fs::directory_iterator()), 1);

    // A target that cannot be replaced (a folder) fails and leaves nothing behind.
    fs::create_directory(strRoot + "/dir");
    EXPECT_FALSE(WriteFileAtomically(strRoot + "/dir", first, sizeof(first), 0600));
    EXPECT_EQ(std::distance(fs::directory_iterator(strRoot), fs::directory_iterator()), 2);
    EXPECT_FALSE(ReadWholeFile(strRoot + "/dir", bytes));
    EXPECT_FALSE(ReadWholeFile(strRoot + "/missing", bytes));
    fs::remove_all(strRoot);
}

// The forms that say why (the tools and WAV files report these texts), and a file written in
// pieces with the mode the user's umask allows.
TEST(FileIoTest, ReasonsOfFailuresAndFilesInPieces)
{
    const std::string strRoot = MakeTempDir();
    const std::string strPath = strRoot + "/w.bin";
    const std::uint8_t head[] = {'R', 'I'};
    const std::uint8_t body[] = {'F', 'F', '!'};
    std::string strError;
    // The umask belongs to the whole process, so it is fixed only around the write and then put
    // back. With 022, a public file gets 0666 without the write bits of group and others, which is
    // 0644.
    const mode_t nOldMask = ::umask(022);
    ASSERT_TRUE(WriteFileAtomically(strPath, {std::span(head), std::span(body)}, PublicFileMode(),
                                    strError))
        << strError;
    ::umask(nOldMask);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(strPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    std::vector<std::uint8_t> bytes;
    // The limit is inclusive: five bytes pass a limit of 5, and the first case below fails the
    // same file with 4.
    ASSERT_TRUE(ReadWholeFile(strPath, bytes, 5, strError));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'R', 'I', 'F', 'F', '!'}));

    struct SCase
    {
        std::string strPath;
        std::size_t nMax;
        std::string strReason;
    };
    fs::create_directory(strRoot + "/dir");
    // The limit is reported in whole MiB, so 4 bytes show as 0.
    const SCase cases[] = {
        {strPath, 4, strPath + ": file too large (more than 0 MiB)"},
        {strRoot + "/missing", 100, "cannot open " + strRoot + "/missing: No such file"},
        {strRoot + "/dir", 100, "cannot read " + strRoot + "/dir: Is a directory"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.strPath);
        strError.clear();
        EXPECT_FALSE(ReadWholeFile(c.strPath, bytes, c.nMax, strError));
        // The vector held five bytes from the read above, so a failed read must clear it.
        EXPECT_TRUE(bytes.empty());
        // rfind from position 0 tests for a prefix, which leaves room for the rest of the system's
        // text, as in "No such file or directory".
        EXPECT_EQ(strError.rfind(c.strReason, 0), 0u) << strError;
    }

    EXPECT_FALSE(WriteFileAtomically(strRoot + "/dir", {std::span(head)}, 0600, strError));
    EXPECT_EQ(strError.rfind("cannot replace " + strRoot + "/dir: ", 0), 0u) << strError;
    // This fails a step earlier than the folder case above: the temporary file is made beside its
    // target, and "none" does not exist.
    EXPECT_FALSE(WriteFileAtomically(strRoot + "/none/x.bin", {std::span(head)}, 0600, strError));
    EXPECT_EQ(strError.rfind("cannot create a temporary file for " + strRoot + "/none/x.bin", 0),
              0u)
        << strError;
    fs::remove_all(strRoot);
}

namespace
{

// The file is dated back only after it is closed, since writing would set a new modification time.
// A failed ASSERT leaves this helper but not the calling test.
void PlantFile(const std::string& strPath, std::int64_t nAgeSeconds)
{
    const std::uint8_t bytes[] = {'l', 'e', 'f', 't'};
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << strPath;
    std::fwrite(bytes, 1, sizeof(bytes), pFile);
    std::fclose(pFile);
    const auto tWhen = fs::file_time_type::clock::now() - std::chrono::seconds(nAgeSeconds);
    fs::last_write_time(strPath, tWhen);
}

// Sorted, because a folder lists its entries in no fixed order.
std::vector<std::string> Names(const std::vector<SRemovedFile>& removed)
{
    std::vector<std::string> names;
    for (const SRemovedFile& file : removed)
        names.push_back(file.strName);
    std::sort(names.begin(), names.end());
    return names;
}

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Only our own temporary files that are older than the cut and held by no writer go; nothing
// else in the folder, nothing a link points to.
TEST(FileIoTest, StaleTemporaryFilesGoOnlyWhenOursOldAndUnheld)
{
    const std::string strRoot = MakeTempDir();
    const std::string strOutside = MakeTempDir();
    // One minute ago: files planted with an age of 3600 seconds lie before the cut, the one with
    // age 0 after it.
    const std::int64_t nCut = NowMs() - 60 * 1000;
    PlantFile(strRoot + "/.zephra-Old0aZ", 3600);
    PlantFile(strRoot + "/.zephra-Fresh1", 0);
    PlantFile(strRoot + "/.zephra-Held22", 3600);
    // Each is old enough but misses the name pattern: seven characters after the dash, dots among
    // the six, no leading dot, a user's own file, nothing after the dash, or a capital Z.
    for (const char* pszOther : {".zephra-Seven77", ".zephra-a.b.c1", "zephra-NoDot1", "Ann.HST",
                                 ".zephra-", ".Zephra-Upper1"})
        PlantFile(strRoot + "/" + pszOther, 3600);
    PlantFile(strOutside + "/target", 3600);
    // The link's name fits, and following it would lead to an old regular file.
    fs::create_symlink(strOutside + "/target", strRoot + "/.zephra-Link33");
    // Name and age both fit here, so only being a folder keeps it.
    fs::create_directory(strRoot + "/.zephra-Dir444");
    fs::last_write_time(strRoot + "/.zephra-Dir444",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));

    // A flock lock belongs to one opening of the file, so a second open of it conflicts even
    // inside the same process.
    const int fdHeld = ::open((strRoot + "/.zephra-Held22").c_str(), O_RDONLY);
    ASSERT_GE(fdHeld, 0);
    ASSERT_EQ(::flock(fdHeld, LOCK_EX), 0);

    const std::vector<SRemovedFile> removed = RemoveStaleTemporaryFiles(strRoot, nCut);
    EXPECT_EQ(Names(removed), std::vector<std::string>{".zephra-Old0aZ"});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].nSize, 4u);
    // Three files with fitting names, six others, a link and a folder make 11; one was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(strRoot), fs::directory_iterator()), 10);
    EXPECT_TRUE(fs::exists(strOutside + "/target"));

    // Once its writer lets go it is stale too.
    ::close(fdHeld);
    EXPECT_EQ(Names(RemoveStaleTemporaryFiles(strRoot, nCut)),
              std::vector<std::string>{".zephra-Held22"});
    EXPECT_TRUE(RemoveStaleTemporaryFiles(strRoot + "/missing", nCut).empty());
    fs::remove_all(strRoot);
    fs::remove_all(strOutside);
}

// A writer stopped in the middle of a save holds its temporary file, however old; killed, it
// leaves the file, which then goes.
TEST(FileIoTest, WriterHoldsItsTemporaryFileUntilItDies)
{
    const std::string strRoot = MakeTempDir();
    // 32 MiB makes each save last long enough for a stop signal to land in the middle of one.
    const std::vector<std::uint8_t> big(32u << 20, 0x5A);
    const auto TempFiles = [&]
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(strRoot))
        {
            const std::string strName = entry.path().filename().string();
            if (strName.rfind(".zephra-", 0) == 0)
                names.push_back(strName);
        }
        return names;
    };

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // The child never returns into the test framework; it saves over and over until it is
        // killed.
        for (;;)
            WriteFileAtomically(strRoot + "/big.bin", big.data(), big.size(), 0600);
    }
    // Stop the writer at a moment when its temporary file exists.
    bool bCaught = false;
    for (int i = 0; i < 2000 && !bCaught; ++i)
    {
        ::usleep(5000);
        ::kill(pid, SIGSTOP);
        ::usleep(20000); // the stop takes effect
        // A stop between two saves finds no temporary file, so the child runs on for another try.
        // Once caught, it stays stopped with its lock held.
        bCaught = !TempFiles().empty();
        if (!bCaught)
            ::kill(pid, SIGCONT);
    }
    ASSERT_TRUE(bCaught);
    // A cut one hour ahead makes every file old enough, which leaves the lock as the only
    // protection.
    const std::int64_t nFuture = NowMs() + 3600 * 1000;
    EXPECT_TRUE(RemoveStaleTemporaryFiles(strRoot, nFuture).empty()) << "held by a live writer";
    EXPECT_EQ(TempFiles().size(), 1u);

    ::kill(pid, SIGKILL);
    // Waiting for the child ensures that the system has closed its files, and so dropped the lock,
    // before the next check.
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    const std::vector<std::string> left = TempFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Names(RemoveStaleTemporaryFiles(strRoot, nFuture)), left);
    EXPECT_TRUE(TempFiles().empty());
    fs::remove_all(strRoot);
}

TEST(FileIoTest, ProcessStartedBeforeNow)
{
    const std::int64_t nStart = ProcessStartTimeMs();
    EXPECT_LE(nStart, NowMs());
    // The lower bound also catches a wrong unit: a time in seconds would be a thousand times too
    // small.
    EXPECT_GT(nStart, NowMs() - 24LL * 3600 * 1000) << "a test runs for less than a day";
}
