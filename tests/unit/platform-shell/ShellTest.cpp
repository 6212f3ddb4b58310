/*
 * Runs the shell layer against real processes and checks both the returned number and what the
 * started program received. The fixture writes small scripts into a temporary folder, a test hands
 * one to CPosixShell as the opener or the program, and the script's log is read back. Programs run
 * on after the shell call returns, so a log has to be waited for before it is compared. The last
 * test swaps in a recorder behind Shell() and starts no process.
 */
#include "shell/CPosixShell.h"
#include "shell/CRecordingShell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace zephra::platform;
namespace fs = std::filesystem;

namespace
{

// A temporary folder with small scripts that stand for programs and for the desktop opener.
// Each script writes its working directory and its arguments, one a line, to a log file.
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a writable buffer and the final name is
        // read from the same string.
        std::string strTemplate = (fs::temp_directory_path() / "zephra-shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_dir = strTemplate;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path WriteScript(const std::string& strName, const std::string& strBody)
    {
        const fs::path path = m_dir / strName;
        // The stream is a temporary and closes at the end of this statement. A script still open
        // for writing could not be executed on Linux ("text file busy").
        std::ofstream(path) << "#!/bin/sh\n" << strBody << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // A program that logs where it ran and what it got, then exits with nExit.
    fs::path WriteLogger(const std::string& strName, const fs::path& log, int nExit = 0)
    {
        // The log is written under a .tmp name and then renamed, so it appears complete or not at
        // all. WaitForLog tests for existence alone and would otherwise read half a log. The
        // script exits after the rename, so a caller that has seen the exit code can also find the
        // log.
        return WriteScript(strName, "{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"" +
                                        log.string() + ".tmp\"; mv \"" + log.string() +
                                        ".tmp\" \"" + log.string() + "\"; exit " +
                                        std::to_string(nExit));
    }

    // The lines of a log, once its writer has finished (a generous bound, not a timing check).
    static std::vector<std::string> WaitForLog(const fs::path& log)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // If the log does not appear in time, the stream below fails to open and the result is
        // empty, so the caller's comparison fails and the test does not hang.
        while (!fs::exists(log) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string strLine; std::getline(in, strLine);)
            lines.push_back(strLine);
        return lines;
    }

    fs::path m_dir;
};

} // namespace

TEST(SplitCommandLine, SplitsAtBlanksAndKeepsQuotedRuns)
{
    struct SRow
    {
        const char* pszText;
        std::vector<std::string> expected;
    };
    // Quotes group text but are not kept: a"b c"d joins to the single argument ab cd. Inside a
    // quoted run a doubled quote gives one literal quote, and a bare pair gives one empty
    // argument. An open quote runs to the end of the text. Shell signs such as ; and | are
    // ordinary characters here.
    const SRow rows[] = {
        {"", {}},
        {"   ", {}},
        {"/show intro", {"/show", "intro"}},
        {"  a\t b  ", {"a", "b"}},
        {"\"c:\\program files\\x\" -y", {"c:\\program files\\x", "-y"}},
        {"say \"he said \"\"hi\"\"\"", {"say", "he said \"hi\""}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"; rm -rf / | cat", {";", "rm", "-rf", "/", "|", "cat"}},
        {"\"unterminated run", {"unterminated run"}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszText);
        EXPECT_EQ(SplitCommandLine(row.pszText), row.expected);
    }
}

TEST_F(ShellFixture, OpenerExitCodesBecomeShellResults)
{
    struct SRow
    {
        int nExit;
        int nExpected;
    };
    const SRow rows[] = {{0, SHELL_SUCCESS},
                         {1, ERROR_BAD_FORMAT},
                         {2, ERROR_FILE_NOT_FOUND},
                         {3, SE_ERR_NOASSOC},
                         {4, SE_ERR_DDEFAIL}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.nExit);
        const fs::path log = m_dir / ("open" + std::to_string(row.nExit) + ".log");
        const fs::path opener = WriteLogger("opener" + std::to_string(row.nExit), log, row.nExit);
        // The bound is far longer than the script needs, so the result comes from its exit code
        // and not from the bound running out, which would count as success.
        CPosixShell shell(opener.string(), std::chrono::seconds(60));
        const std::string strUrl = "http://example.invalid/a b;$(touch x)&c=`id`";
        EXPECT_EQ(shell.ShellExecute("open", strUrl, "--ignored", "", SW_SHOWNORMAL),
                  row.nExpected);
        const std::vector<std::string> lines = WaitForLog(log);
        // One line for the working directory and one for the address: the parameters "--ignored"
        // are not passed on to the opener.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], strUrl); // one argument, untouched: no shell in between
    }
    EXPECT_FALSE(fs::exists(m_dir / "x"));
}

TEST_F(ShellFixture, MissingOpenerIsNoAssociation)
{
    // The folder is fresh, so this path cannot exist. An opener that cannot be started gives the
    // same result as one that exits with 3.
    CPosixShell shell((m_dir / "no-such-opener").string());
    EXPECT_EQ(shell.ShellExecute("", "http://example.invalid/", "", "", SW_SHOWNORMAL),
              SE_ERR_NOASSOC);
}

TEST_F(ShellFixture, OpenerThatKeepsRunningCountsAsSuccessAfterTheBound)
{
    const fs::path release = m_dir / "release";
    const fs::path done = m_dir / "done";
    const fs::path opener = WriteScript(
        "waiting-opener", "while [ ! -e \"" + release.string() +
                              "\" ]; do sleep 0.05; done; echo > \"" + done.string() + "\"");
    // The script loops until the release file exists, and that file is made after ShellExecute has
    // returned. The call can therefore end by its 200 ms bound alone.
    CPosixShell shell(opener.string(), std::chrono::milliseconds(200));
    EXPECT_EQ(shell.ShellExecute("", "https://example.invalid/", "", "", SW_SHOWNORMAL),
              SHELL_SUCCESS);
    // Lets the script leave its loop and waits for its last step. Without this TearDown would
    // delete the folder and the script would poll for ever.
    std::ofstream(release) << "";
    WaitForLog(done);
}

TEST_F(ShellFixture, ProgramStartsWithItsParametersAsArgumentsInTheDirectory)
{
    const fs::path log = m_dir / "prog.log";
    const fs::path prog = WriteLogger("viewer", log);
    fs::create_directory(m_dir / "work dir");
    // With no usable opener, success can come from starting the program directly and from nothing
    // else.
    CPosixShell shell("/nonexistent-opener");
    EXPECT_EQ(shell.ShellExecute("open", prog.string(), "/show \"two words\" ;id `id`",
                                 (m_dir / "work dir").string(), SW_SHOWNORMAL),
              SHELL_SUCCESS);
    // The working directory comes first, its blank intact. The quoted words arrive as one argument
    // without their quotes, and ;id and `id` arrive as plain text instead of being run.
    const std::vector<std::string> expected{(m_dir / "work dir").string(), "/show", "two words",
                                            ";id", "`id`"};
    EXPECT_EQ(WaitForLog(log), expected);
}

TEST_F(ShellFixture, RelativeProgramIsFoundInTheDirectory)
{
    const fs::path log = m_dir / "rel.log";
    WriteLogger("setup", log);
    CPosixShell shell("/nonexistent-opener");
    // The bare name is resolved against the directory argument, which also becomes the working
    // directory. Empty parameters add no argument, so the log has a single line.
    EXPECT_EQ(shell.ShellExecute("", "setup", "", m_dir.string(), SW_SHOWNORMAL), SHELL_SUCCESS);
    EXPECT_EQ(WaitForLog(log), std::vector<std::string>{m_dir.string()});
}

TEST_F(ShellFixture, DocumentGoesToTheOpenerAsAnAbsolutePath)
{
    const fs::path log = m_dir / "doc.log";
    const fs::path opener = WriteLogger("opener", log);
    // A name with a leading dash could be taken for an option by the opener; the absolute path
    // avoids that. The file is a plain document without execute permission.
    std::ofstream(m_dir / "-intro.html") << "<html></html>";
    CPosixShell shell(opener.string(), std::chrono::seconds(60));
    EXPECT_EQ(shell.ShellExecute("", "-intro.html", "/p", m_dir.string(), SW_SHOWNORMAL),
              SHELL_SUCCESS);
    const std::vector<std::string> lines = WaitForLog(log);
    // Again two lines: "/p" does not reach the opener.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], (m_dir / "-intro.html").string());
}

TEST_F(ShellFixture, FailuresHaveTheirNumbers)
{
    const fs::path prog = WriteScript("prog", "exit 0");
    CPosixShell shell("/nonexistent-opener");
    struct SRow
    {
        const char* pszName;
        std::string strVerb, strFile, strDirectory;
        int nExpected;
    };
    // A missing file in an existing folder and a missing folder have different numbers. The last
    // two rows use a script that can run, so their failures come from the directory and from the
    // verb.
    const SRow rows[] = {
        {"missing file", "", (m_dir / "nothing.exe").string(), "", ERROR_FILE_NOT_FOUND},
        {"missing folder", "", (m_dir / "no/where.exe").string(), "", ERROR_PATH_NOT_FOUND},
        {"empty file", "", "", "", ERROR_FILE_NOT_FOUND},
        {"program in a missing directory", "", prog.string(), (m_dir / "gone").string(),
         ERROR_PATH_NOT_FOUND},
        {"unknown verb", "print", prog.string(), "", SE_ERR_NOASSOC},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        EXPECT_EQ(shell.ShellExecute(row.strVerb, row.strFile, "", row.strDirectory, SW_SHOW),
                  row.nExpected);
    }
}

TEST_F(ShellFixture, WinExecAndCreateProcessStartArgumentVectors)
{
    CPosixShell shell;
    const fs::path log = m_dir / "winexec.log";
    const fs::path prog = WriteLogger("browser", log);
    EXPECT_EQ(shell.WinExec({prog.string(), "http://a b/"}, SW_SHOW),
              static_cast<unsigned>(WINEXEC_SUCCESS));
    // WinExec takes no directory, so the program inherits the working directory of the test
    // process.
    EXPECT_EQ(WaitForLog(log),
              (std::vector<std::string>{fs::current_path().string(), "http://a b/"}));

    // A name without a slash is looked up along PATH.
    EXPECT_EQ(shell.WinExec({"true"}, SW_SHOW), static_cast<unsigned>(WINEXEC_SUCCESS));
    EXPECT_EQ(shell.WinExec({(m_dir / "missing").string()}, SW_SHOW),
              static_cast<unsigned>(ERROR_FILE_NOT_FOUND));
    // An empty vector names no program and is answered like a missing file.
    EXPECT_EQ(shell.WinExec({}, SW_SHOW), static_cast<unsigned>(ERROR_FILE_NOT_FOUND));
    std::ofstream(m_dir / "plain") << "not a program";
    // Without an execute bit the file exists but cannot be started, which is told apart from a
    // missing one.
    fs::permissions(m_dir / "plain", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(shell.WinExec({(m_dir / "plain").string()}, SW_SHOW),
              static_cast<unsigned>(SE_ERR_ACCESSDENIED));

    const fs::path log2 = m_dir / "create.log";
    const fs::path prog2 = WriteLogger("other", log2);
    EXPECT_TRUE(shell.CreateProcess(prog2.string(), {prog2.string(), "x y"}, m_dir.string()));
    // The vector starts with the program's own name, which the script sees as $0 and does not log;
    // "x y" is its first real argument.
    EXPECT_EQ(WaitForLog(log2), (std::vector<std::string>{m_dir.string(), "x y"}));
    EXPECT_FALSE(shell.CreateProcess((m_dir / "missing").string(), {"missing"}, ""));
    EXPECT_FALSE(shell.CreateProcess("", {}, ""));
}

TEST(RecordingShell, RecordsCallsAndAnswersFromItsScript)
{
    CRecordingShell shell;
    // Shell() answers with the recorder as long as this scope object lives.
    CScopedShell scope(&shell);
    // A scripted result serves one call: the first ShellExecute returns it and the second is back
    // to success.
    shell.SetNextShellExecuteResult(SE_ERR_NOASSOC);
    EXPECT_EQ(Shell().ShellExecute("open", "f", "p", "d", SW_SHOWNORMAL), SE_ERR_NOASSOC);
    EXPECT_EQ(Shell().ShellExecute("", "g", "", "", SW_SHOW), SHELL_SUCCESS);
    shell.SetNextCreateProcessResult(false);
    EXPECT_FALSE(Shell().CreateProcess("app", {"app", "u"}, ""));
    EXPECT_EQ(Shell().WinExec({"w"}, SW_SHOW), static_cast<unsigned>(WINEXEC_SUCCESS));
    // Calls are kept in the order made, failed ones included: two ShellExecute at 0 and 1,
    // CreateProcess at 2, WinExec at 3.
    ASSERT_EQ(shell.Calls().size(), 4u);
    EXPECT_EQ(shell.Calls()[0].strParameters, "p");
    EXPECT_EQ(shell.Calls()[2].nCall, CRecordingShell::CALL_CREATEPROCESS);
    EXPECT_EQ(shell.Calls()[2].argv, (std::vector<std::string>{"app", "u"}));
    EXPECT_EQ(shell.Calls()[3].argv, std::vector<std::string>{"w"});
}
