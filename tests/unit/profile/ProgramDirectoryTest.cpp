/*
 * Checks where the program directory is placed, how it is created, and the helpers that read and
 * write files in it. The directory tests steer the code through environment variables, which a
 * scope object puts back afterwards. The file tests work in their own temporary folder and count
 * its entries to catch leftovers. Each test that makes a folder also removes it.
 */
#include "ProgramDirectory.h"
#include "FileIo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

// Sets or clears an environment variable for one test, restoring it afterwards.
class CScopedEnv
{
public:
    CScopedEnv(const char* pszName, const char* pszValue) : m_strName(pszName)
    {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* pszOld = std::getenv(pszName))
            m_old = pszOld;
        if (pszValue)
            setenv(pszName, pszValue, 1);
        else
            unsetenv(pszName);
    }
    ~CScopedEnv()
    {
        // An empty optional means the variable was not set at all, which differs from being set to
        // an empty text.
        if (m_old)
            setenv(m_strName.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};

// Makes a new, empty folder with a unique name; the caller has to remove it.
std::string MakeTempDir()
{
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
    // ZEPHRA_HOME is used as the directory itself, while the other two get a subfolder. A trailing
    // slash is dropped: /x/data/ gives /x/data/Zephra.
    const SRow rows[] = {
        {"zephra home wins", "/opt/zp/", "/x/data", "/opt/zp"},
        {"empty zephra home is unset", "", "/x/data", "/x/data/Zephra"},
        {"xdg data home", nullptr, "/x/data/", "/x/data/Zephra"},
        {"relative xdg data home is ignored", nullptr, "rel/data",
         strRoot + "/.local/share/Zephra"},
        {"home default", nullptr, nullptr, strRoot + "/.local/share/Zephra"},
    };
    // HOME stays the same for the whole loop. The other two variables are set anew in each round
    // and restored at its end, so no row sees the values of the one before.
    CScopedEnv home("HOME", strRoot.c_str());
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        CScopedEnv zephraHome("ZEPHRA_HOME", row.pszZephraHome);
        CScopedEnv xdg("XDG_DATA_HOME", row.pszXdgDataHome);
        EXPECT_EQ(ProgramDirectoryPath(), row.strExpected);
    }
    fs::remove_all(strRoot);
}

TEST(ProgramDirectoryTest, CreatesTheFolderOwnerOnlyOnFirstUse)
{
    const std::string strRoot = MakeTempDir();
    // ZEPHRA_HOME has to be absent, or it would win over the folder set below.
    CScopedEnv zephraHome("ZEPHRA_HOME", nullptr);
    // The data folder does not exist yet, so its parent level has to be created as well.
    CScopedEnv xdg("XDG_DATA_HOME", (strRoot + "/data").c_str());

    const std::string strDir = ProgramDirectory();
    EXPECT_EQ(strDir, strRoot + "/data/Zephra");
    struct stat st
    {
    };
    ASSERT_EQ(stat(strDir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask removes the file type bits; what is left must be access for the owner and nobody
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ProgramDirectory(), strDir); // a second call finds it
    fs::remove_all(strRoot);
}

TEST(ProgramDirectoryTest, UnusableFolderGivesEmptyPath)
{
    const std::string strRoot = MakeTempDir();
    const std::string strFile = strRoot + "/file";
    // A regular file stands where a folder is needed, so "file/sub" cannot be created whatever
    // rights the user has.
    ASSERT_TRUE(WriteFileAtomically(strFile, reinterpret_cast<const std::uint8_t*>("x"), 1));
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
    // The explicit length 3 keeps the zero byte inside the name; without it the text would end
    // after "a". The last two rows mark the length limit: 251 characters plus a four-character
    // extension such as .USR make 255, the usual longest file name, and 252 would make 256.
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
    const std::uint8_t second[] = {9};
    ASSERT_TRUE(WriteFileAtomically(strPath, first, sizeof(first), 0600));
    // The second content is shorter on purpose. Writing over the old file in place would leave
    // bytes 2 to 5 behind it.
    ASSERT_TRUE(WriteFileAtomically(strPath, second, sizeof(second), 0600));

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(strPath, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
    // One entry means the target alone; a temporary file left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(strRoot), fs::directory_iterator()), 1);

    // A target that cannot be replaced (a folder) fails and leaves nothing behind.
    fs::create_directory(strRoot + "/dir");
    EXPECT_FALSE(WriteFileAtomically(strRoot + "/dir", first, sizeof(first), 0600));
    // The two entries are f.bin and the folder itself.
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
    // The umask belongs to the whole process, so it is fixed for this write and put back after it.
    // With 022 the usual 0666 becomes 0644.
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
    // The limit includes its own value: five bytes pass with a limit of 5 and are refused with 4
    // below.
    ASSERT_TRUE(ReadWholeFile(strPath, bytes, 5, strError));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'R', 'I', 'F', 'F', '!'}));

    struct SCase
    {
        std::string strPath;
        std::size_t nMax;
        std::string strReason;
    };
    fs::create_directory(strRoot + "/dir");
    // The limit is reported in whole MiB, so 4 bytes are shown as 0.
    const SCase cases[] = {
        {strPath, 4, strPath + ": file too large (more than 0 MiB)"},
        {strRoot + "/missing", 100, "cannot open " + strRoot + "/missing: No such file"},
        {strRoot + "/dir", 100, "cannot read " + strRoot + "/dir: Is a directory"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.strPath);
        // Cleared so that a text from an earlier case cannot satisfy the check.
        strError.clear();
        EXPECT_FALSE(ReadWholeFile(c.strPath, bytes, c.nMax, strError));
        // The buffer may still hold the five bytes read above; a failed read must not leave them
        // there.
        EXPECT_TRUE(bytes.empty());
        // Searching backwards from position 0 tests for a prefix, so the end of the system's own
        // message may vary.
        EXPECT_EQ(strError.rfind(c.strReason, 0), 0u) << strError;
    }

    // This write fails when the finished file should replace the folder. The next one fails
    // earlier, because there is no folder to hold its temporary file.
    EXPECT_FALSE(WriteFileAtomically(strRoot + "/dir", {std::span(head)}, 0600, strError));
    EXPECT_EQ(strError.rfind("cannot replace " + strRoot + "/dir: ", 0), 0u) << strError;
    EXPECT_FALSE(WriteFileAtomically(strRoot + "/none/x.bin", {std::span(head)}, 0600, strError));
    EXPECT_EQ(strError.rfind("cannot create a temporary file for " + strRoot + "/none/x.bin", 0),
              0u)
        << strError;
    fs::remove_all(strRoot);
}
