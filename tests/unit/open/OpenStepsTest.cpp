/*
 * Checks the separate steps that turn an item's target into a launch: finding the CD-ROM drive,
 * reading the autorun value, keeping a path inside its root and handing the result to the shell.
 * The fixture puts fake drives and a recording shell in place and owns a temporary folder, so
 * launches are inspected as recorded calls. Three of the tests run tables of rows, with fresh
 * output variables for each row and a trace that names the failing one.
 */
#include "OpenSteps.h"
#include "drives/Drives.h"
#include "shell/CRecordingShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zephra::platform;
namespace fs = std::filesystem;

namespace
{

class OpenStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string strTemplate = (fs::temp_directory_path() / "zephra-cd-XXXXXX").string();
        m_strCd = mkdtemp(strTemplate.data());
    }
    void TearDown() override { fs::remove_all(m_strCd); }

    void WriteFile(const std::string& strRelative, const std::string& strText)
    {
        fs::create_directories(fs::path(m_strCd + "/" + strRelative).parent_path());
        // Binary mode keeps \r\n and \n exactly as the test gives them. The temporary stream
        // closes at the end of the statement, so the code under test reads a complete file.
        std::ofstream(m_strCd + "/" + strRelative, std::ios::binary) << strText;
    }

    std::string m_strCd;
    // Declared before the scope that takes its address: members are destroyed in reverse order, so
    // the scope never outlives the object it points to. The shell pair below follows the same
    // rule.
    CFakeDrives m_drives;
    CScopedDrives m_scopeDrives{&m_drives};
    CRecordingShell m_shell;
    CScopedShell m_scopeShell{&m_shell};
};

} // namespace

// The path is changed in place. On success the drive's root goes in front and backslashes become
// slashes; without a usable drive the path stays as it was given.
TEST_F(OpenStepsTest, PrefixCdDriveTakesTheFirstCdRomFromCToY)
{
    struct SRow
    {
        const char* pszName;
        std::vector<std::pair<char, unsigned>> drives;
        std::string strPath;
        bool bOk;
        std::string strResult;
    };
    const std::pair<char, unsigned> d = {'D', DRIVE_CDROM};
    // clang-format off
    const SRow rows[] = {
        {"leading backslash follows the root", {d}, "\\setup\\x.htm", true, "/cdD/setup/x.htm"},
        {"relative path after a separator", {d}, "docs\\a b.htm", true, "/cdD/docs/a b.htm"},
        {"empty path is the root", {d}, "", true, "/cdD/"},
        {"first in letter order", {{'F', DRIVE_CDROM}, {'E', DRIVE_CDROM}}, "/a", true, "/cdE/a"},
        {"other types are skipped", {{'C', DRIVE_FIXED}, {'D', DRIVE_REMOVABLE}, {'G', DRIVE_CDROM}},
         "a", true, "/cdG/a"},
        {"no CD-ROM drive", {{'C', DRIVE_FIXED}}, "a", false, "a"},
        {"Z is not tried", {{'Z', DRIVE_CDROM}}, "a", false, "a"},
    };
    // clang-format on
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // A new drive set for each row keeps letters set by an earlier row from deciding a later
        // one.
        CFakeDrives drives;
        // Only E gets a root with a trailing separator, so "/cdE/" and "/a" must join as "/cdE/a"
        // without a doubled slash. That row registers F before E, which shows that the letter
        // decides and not the order of registration.
        for (const auto& [chLetter, nType] : row.drives)
            drives.SetDrive(chLetter, nType,
                            std::string("/cd") + chLetter + (chLetter == 'E' ? "/" : ""));
        CScopedDrives scope(&drives);
        std::string strPath = row.strPath;
        EXPECT_EQ(PrefixCdDrive(strPath), row.bOk);
        EXPECT_EQ(strPath, row.strResult);
    }
}

TEST_F(OpenStepsTest, AutorunValueAndTheFolderItIsRelativeTo)
{
    // The open line under [Other] comes first and must be passed over. The wanted line has blanks
    // around its key and value; they are dropped, while the backslash and the argument in the
    // value are kept.
    WriteFile("setup/autorun.inf", "; a comment\r\n[Other]\r\nopen=wrong.exe\r\n"
                                   "[AutoRun]\r\n  Open = Bin\\Setup.exe /Auto \r\nicon=x.ico\r\n");
    WriteFile("upper/AUTORUN.INF", "[autorun]\nOPEN=\"start.sh\"\n");
    WriteFile("noopen/autorun.inf", "[autorun]\nicon=x.ico\n");
    WriteFile("long/autorun.inf", "[autorun]\nopen=" + std::string(600, 'p') + "\n");
    struct SRow
    {
        const char* pszName;
        std::string strPath;
        bool bOk;
        std::string strDirectory;
        std::string strValue;
    };
    const std::string& cd = m_strCd;
    const SRow rows[] = {
        {"folder without separator", cd + "/setup", true, cd + "/setup/", "Bin\\Setup.exe /Auto"},
        {"folder with separator", cd + "/setup/", true, cd + "/setup/", "Bin\\Setup.exe /Auto"},
        {"the file itself", cd + "/setup/autorun.inf", true, cd + "/setup/",
         "Bin\\Setup.exe /Auto"},
        {"upper-case file name, quoted value", cd + "/upper", true, cd + "/upper/", "start.sh"},
        {"no OPEN value", cd + "/noopen", false, cd + "/noopen/", ""},
        {"no autorun.inf", cd + "/missing", false, cd + "/missing/", ""},
        {"value cut at 511", cd + "/long", true, cd + "/long/", std::string(511, 'p')},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        std::string strDirectory, strValue;
        // The directory is filled in even when the call returns false, so the failing rows still
        // expect a folder ending in a separator, with an empty value.
        EXPECT_EQ(ReadAutorunValue(row.strPath, strDirectory, strValue), row.bOk);
        EXPECT_EQ(strDirectory, row.strDirectory);
        EXPECT_EQ(strValue, row.strValue);
    }
}

TEST_F(OpenStepsTest, PathsStayInsideTheirRoot)
{
    fs::create_directories(m_strCd + "/disc/docs");
    // By its text, up/x lies below the root, but the link leads to the root's parent, so comparing
    // text alone would let it through.
    fs::create_directory_symlink(m_strCd, m_strCd + "/disc/up");
    // This link stays within the root and is accepted. The result keeps the name inside rather
    // than the docs folder it leads to.
    fs::create_directory_symlink(m_strCd + "/disc/docs", m_strCd + "/disc/inside");
    const std::string root = m_strCd + "/disc";
    struct SRow
    {
        std::string strPath;
        bool bInside;
        std::string strResolved;
    };
    // The last row, disc2/x, starts with the same characters as the root but is its sibling, so
    // the match has to end at a separator. The files need not exist: docs/a.htm is accepted though
    // it is never created.
    const SRow rows[] = {
        {"docs\\a.htm", true, root + "/docs/a.htm"},
        {root + "/./docs//b/../a.htm", true, root + "/docs/a.htm"},
        {root + "/docs/../../x", false, ""},
        {"..\\..\\etc\\passwd", false, ""},
        {"/etc/passwd", false, ""},
        {root + "/up/x", false, ""},
        {root + "/inside/a.htm", true, root + "/inside/a.htm"},
        {root + "/", true, root + "/"},
        {root + "2/x", false, ""},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.strPath);
        std::string strResolved;
        EXPECT_EQ(ResolveInsideRoot(root, row.strPath, strResolved), row.bInside);
        EXPECT_EQ(strResolved, row.strResolved);
    }
}

TEST_F(OpenStepsTest, ShellOpenStartsProgramsAsArgumentVectorsAndHandsDocumentsOn)
{
    // The file becomes argv[0] and the arguments follow it, so Intro;id has to arrive as one
    // element.
    SLaunch program{true, "/opt/tools/viewer", {"/show", "Intro;id"}, "/opt/tools"};
    EXPECT_TRUE(ShellOpen(program));
    SLaunch document{false, "/Data/Report.PDF", {}, "/Data"};
    EXPECT_TRUE(ShellOpen(document));
    ASSERT_EQ(m_shell.Calls().size(), 2u);
    EXPECT_EQ(m_shell.Calls()[0].nCall, CRecordingShell::CALL_CREATEPROCESS);
    EXPECT_EQ(m_shell.Calls()[0].strFile, "/opt/tools/viewer");
    EXPECT_EQ(m_shell.Calls()[0].argv,
              (std::vector<std::string>{"/opt/tools/viewer", "/show", "Intro;id"}));
    EXPECT_EQ(m_shell.Calls()[0].strDirectory, "/opt/tools");
    EXPECT_EQ(m_shell.Calls()[1].nCall, CRecordingShell::CALL_SHELLEXECUTE);
    EXPECT_EQ(m_shell.Calls()[1].strVerb, "open");
    EXPECT_EQ(m_shell.Calls()[1].strFile, "/Data/Report.PDF");
    EXPECT_EQ(m_shell.Calls()[1].strParameters, "");
    EXPECT_EQ(m_shell.Calls()[1].strDirectory, "/Data");
    EXPECT_EQ(m_shell.Calls()[1].nShowCmd, SW_SHOWNORMAL);

    m_shell.SetNextCreateProcessResult(false);
    EXPECT_FALSE(ShellOpen(program));
    // ShellExecute signals success with a value above 32, so 32 is the last failing result and 33,
    // tried below, the first good one.
    for (const int nResult : {0, 2, 31, 32})
    {
        SCOPED_TRACE(nResult);
        m_shell.SetNextShellExecuteResult(nResult);
        EXPECT_FALSE(ShellOpen(document));
    }
    m_shell.SetNextShellExecuteResult(33);
    EXPECT_TRUE(ShellOpen(document));
}

TEST(IniValueTest, SectionsAndKeysWithoutRegardToCase)
{
    // A key before the first section belongs to none and is skipped, the first of two equal keys
    // wins, and the last line counts even without a line end.
    const std::string strText = "open=outside\n[autorun]\nOPEN=first\nopen=second\n[x]\nopen=y";
    EXPECT_EQ(ReadIniValue(strText, "AUTORUN", "open", 511), "first");
    EXPECT_EQ(ReadIniValue(strText, "x", "Open", 511), "y");
    EXPECT_EQ(ReadIniValue(strText, "none", "open", 511), "");
    EXPECT_EQ(ReadIniValue("[a]\nk = \"v w\" \n", "a", "k", 511), "v w");
    EXPECT_EQ(ReadIniValue("[a]\nk=abcdef\n", "a", "k", 3), "abc");
}
