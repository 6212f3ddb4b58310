/*
 * Follows the Linux desktop's default browser from its id to a started program. The id comes from
 * a query function or from mimeapps.list and names a .desktop file; ParseExec splits that file's
 * Exec line into arguments, and ExpandExec puts the address in place of the field code.
 * CBrowserList makes the result its automatic choice, or leaves pages to the desktop's opener when
 * there is none it can run. Throughout, the address has to stay one whole argument. Tests that
 * change PATH or XDG_DATA_HOME put the old value back, since the whole process shares them.
 */
#include "BrowserFixture.h"

#include "shell/CPosixShell.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace zephra::platform;

// Parsing only splits the line. Field codes and "%%" stay as written, because ExpandExec still has
// to tell a code from a percent sign.
TEST(DesktopExec, ParseHonoursQuotingAndEscapes)
{
    // "\s" turns into a space before the line is split. Inside quotes "/opt/a\sb" is therefore one
    // program, "/opt/a b", while without quotes it falls apart into "/opt/a" and "b".
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"/usr/lib/firefox-esr/firefox-esr %u", {"/usr/lib/firefox-esr/firefox-esr", "%u"}},
        {"chromium --new-window  %U", {"chromium", "--new-window", "%U"}},
        {"\"/opt/My Browser/browse\" --flag %u", {"/opt/My Browser/browse", "--flag", "%u"}},
        {"sh -c \"echo \\\"a\\\" \\$HOME\"", {"sh", "-c", "echo \"a\" $HOME"}},
        // The value's own escape comes first: four backslashes are one inside quotes.
        {"echo \"a\\\\\\\\b\" \"c\\\\$d\"", {"echo", "a\\b", "c$d"}},
        {"\"/opt/a\\sb\" %u", {"/opt/a b", "%u"}},
        {"/opt/a\\sb %u", {"/opt/a", "b", "%u"}},
        // A percent sign may stand inside quotes only as "%%"; it is read with the codes.
        {"sh -c \"printf 100%%\" %u", {"sh", "-c", "printf 100%%", "%u"}},
        {"browser --class=%c %i %k %d --x%n %%u",
         {"browser", "--class=%c", "%i", "%k", "%d", "--x%n", "%%u"}},
    };
    for (const auto& [pszExec, expected] : rows)
    {
        SCOPED_TRACE(pszExec);
        std::string strReason;
        const auto args = CDesktopDefaultBrowser::ParseExec(pszExec, &strReason);
        ASSERT_TRUE(args.has_value()) << strReason;
        EXPECT_EQ(*args, expected);
    }
}

// Lines whose field codes break the rules are not run by us at all: no reading of them could
// keep a URL in an argument of its own.
TEST(DesktopExec, ParseRefusesFieldCodesOutsideAWholeArgument)
{
    // Even a "%u" that is all there is between quotes is refused. Single quotes do not quote here:
    // 'BROWSER %u' splits at the space, and the code is then part of the argument "%u'". "%%u"
    // alone is no code, so in the third row it is the "%U" that causes the refusal.
    const std::pair<const char*, const char*> rows[] = {
        {"sh -c \"BROWSER %u\"", "a field code inside a quoted argument"},
        {"browser \"%u\"", "a field code inside a quoted argument"},
        {"sh -c \"x %%u %U\"", "a field code inside a quoted argument"},
        {"browser \"100%\"", "a field code inside a quoted argument"},
        {"sh -c BROWSER;%u", "a field code inside a larger argument"},
        {"sh -c 'BROWSER %u'", "a field code inside a larger argument"},
        {"browser x%uy", "a field code inside a larger argument"},
        {"browser --url=%u", "a field code inside a larger argument"},
        {"browser \"a\"%U", "a field code inside a larger argument"},
        {"browser %f%F", "a field code inside a larger argument"},
        {"browser --%i", "a field code inside a larger argument"},
        {"browser %z", "an unknown field code"},
        {"browser 100%", "a \"%\" without a field code"},
        {"%u", "a field code in the program"},
        {"/opt/%c/browser %u", "a field code in the program"},
        {"BROWSER=x browser %u", "a \"=\" in the program"},
        {"browser \"%%u", "a quote that is not closed"},
        {"", "no program"},
        {" \\t ", "no program"},
        {"\"\" %u", "no program"},
    };
    for (const auto& [pszExec, pszReason] : rows)
    {
        SCOPED_TRACE(pszExec);
        std::string strReason;
        EXPECT_EQ(CDesktopDefaultBrowser::ParseExec(pszExec, &strReason), std::nullopt);
        EXPECT_EQ(strReason, pszReason);
    }
}

// The first URL code takes the address and a second one disappears, so "firefox %U %u" passes it
// once. A line without such a code gets the address added at the end.
TEST(DesktopExec, ExpandPutsTheUrlInPlaceOfItsFieldCode)
{
    // Contains a space, a semicolon and a command substitution. If a shell or a second split came
    // in between, the argument would no longer equal this text.
    const std::string strUrl = "http://www.zephra.example/a b;$(id)";
    struct SRow
    {
        const char* pszExec;
        const char* pszIcon;
        std::vector<std::string> expected;
    };
    const SRow rows[] = {
        {"firefox %u", "", {"/usr/bin/firefox", strUrl}},
        {"firefox %U %u", "", {"/usr/bin/firefox", strUrl}},
        {"firefox", "", {"/usr/bin/firefox", strUrl}},
        {"flatpak run --file-forwarding org.example.Browser @@u %u @@",
         "",
         {"/usr/bin/flatpak", "run", "--file-forwarding", "org.example.Browser", "@@u", strUrl,
          "@@"}},
        {"viewer %F", "", {"/usr/bin/viewer", strUrl}},
        {"viewer %f --", "", {"/usr/bin/viewer", strUrl, "--"}},
        // %i is two arguments, or none without an icon; %c the name, %k the file; deprecated
        // codes go, and so does an argument that held nothing else.
        {"browser --class=%c %i --file=%k %d --x%n %u",
         "surf-icon",
         {"/usr/bin/browser", "--class=Surf", "--icon", "surf-icon", "--file=/apps/surf.desktop",
          "--x", strUrl}},
        {"browser %i %D %N %v %m %u", "", {"/usr/bin/browser", strUrl}},
        // "%%" is a percent sign and never a code, also where a letter follows it.
        {"browser 100%% %%u", "", {"/usr/bin/browser", "100%", "%u", strUrl}},
        {"sh -c \"printf 100%%\"", "", {"/usr/bin/sh", "-c", "printf 100%", strUrl}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszExec);
        SDesktopBrowser browser;
        browser.strFile = "/apps/surf.desktop";
        browser.strName = "Surf";
        browser.strIcon = row.pszIcon;
        const auto args = CDesktopDefaultBrowser::ParseExec(row.pszExec);
        ASSERT_TRUE(args.has_value());
        browser.execArgs = *args;
        // The first argument of the result is this resolved path and not the name from the Exec
        // line.
        browser.strPath = "/usr/bin/" + browser.execArgs[0];
        EXPECT_EQ(CDesktopDefaultBrowser::ExpandExec(browser, strUrl), row.expected);
    }
}

// The arguments are set directly and not through ParseExec, so ExpandExec has to apply the rules
// about field codes itself. An empty result means that there is nothing to run.
TEST(DesktopExec, ExpandRunsNothingItCannotKeepWhole)
{
    SDesktopBrowser browser;
    browser.strPath = "/bin/sh";
    for (const std::vector<std::string>& exec : {std::vector<std::string>{"sh", "-c", "BROWSER %u"},
                                                 {"sh", "x%uy"},
                                                 {"sh", "--%i"},
                                                 {"sh", "%z"},
                                                 {"sh", "100%"}})
    {
        SCOPED_TRACE(exec[1]);
        browser.execArgs = exec;
        EXPECT_TRUE(CDesktopDefaultBrowser::ExpandExec(browser, "http://x/;touch y").empty());
    }
    // These arguments are in order; it is the missing program path that makes the result empty.
    browser.execArgs = {"sh", "%u"};
    browser.strPath.clear();
    EXPECT_TRUE(CDesktopDefaultBrowser::ExpandExec(browser, "http://x/").empty());
}

// A default browser whose Exec line we do not run is still the desktop's default: its pages
// go to the desktop's opener, as one argument, and not to the next browser in the lists.
TEST_F(BrowserFixture, DesktopDefaultWithAFieldCodeInsideAnArgumentIsLeftToTheOpener)
{
    // A browser that could be run, listed right after the refused one. If the search went on past
    // a refused Exec line, this one would be started.
    WriteDesktopFile("second.desktop", "/usr/bin/second %u");
    std::filesystem::create_directories(m_dir / "config");
    std::ofstream(m_dir / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=recorder.desktop;second.desktop\n";
    const std::string strUrl = "http://x/;touch /tmp/zephra-owned $(id) `id`";
    for (const char* pszExec : {"sh -c \"RECORDER %u\"", "sh -c RECORDER;%u",
                                "/usr/bin/browser --url=%u", "/usr/bin/browser \"%u\""})
    {
        SCOPED_TRACE(pszExec);
        WriteDesktopFile("recorder.desktop", pszExec);
        // The same file is reached in two ways: by the id from the query, and through
        // mimeapps.list when the query gives nothing.
        for (const char* pszId : {"recorder.desktop", ""})
        {
            m_strDefaultId = pszId;
            m_shell.Clear();
            CBrowserList list(m_env);
            EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_DEFAULT);
            EXPECT_EQ(list.GetDefaultBrowserCommand(), "");
            EXPECT_TRUE(list.OpenUrl(strUrl, true));
            ASSERT_EQ(m_shell.Calls().size(), 1u);
            EXPECT_EQ(m_shell.Calls()[0].nCall, CRecordingShell::CALL_SHELLEXECUTE);
            // The opener receives the address unchanged, shell characters included, as its file
            // and not as part of a command.
            EXPECT_EQ(m_shell.Calls()[0].strFile, strUrl);
        }
    }
}

TEST_F(BrowserFixture, LinuxDesktopDefaultIsTheAutomaticChoice)
{
    WriteDesktopFile("firefox-esr.desktop", "/usr/lib/firefox-esr/firefox-esr %u");
    // The id ends in a newline, as the output of a command does, and the file must still be found.
    m_strDefaultId = "firefox-esr.desktop\n";
    CBrowserList list(m_env);
    ASSERT_NE(list.m_pCurrent, nullptr);
    EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_OTHER);
    EXPECT_EQ(list.m_pCurrent->m_strPath, "/usr/lib/firefox-esr/firefox-esr");

    EXPECT_TRUE(list.OpenUrl("www.zephra.example", true));
    ASSERT_EQ(m_shell.Calls().size(), 1u);
    EXPECT_EQ(m_shell.Calls()[0].nCall, CRecordingShell::CALL_CREATEPROCESS);
    EXPECT_EQ(m_shell.Calls()[0].argv, (std::vector<std::string>{"/usr/lib/firefox-esr/firefox-esr",
                                                                 "http://www.zephra.example"}));

    // In the place of %u an option-like text is an address, or nothing is started.
    m_shell.Clear();
    EXPECT_TRUE(list.OpenUrl("-new-instance", true));
    ASSERT_EQ(m_shell.Calls().size(), 1u);
    EXPECT_EQ(m_shell.Calls()[0].argv, (std::vector<std::string>{"/usr/lib/firefox-esr/firefox-esr",
                                                                 "http://-new-instance"}));
    m_shell.Clear();
    // Here the ":/" keeps completion away, so the text would still be read as an option, and
    // nothing is started.
    EXPECT_FALSE(list.OpenUrl("--remote-debugging-port=9222:/", true));
    EXPECT_TRUE(m_shell.Calls().empty());
}

TEST_F(BrowserFixture, DesktopDefaultFromMimeAppsListsInOrderOfPrecedence)
{
    WriteDesktopFile("org.example.Surf.desktop",
                     "flatpak run --branch=stable org.example.Surf @@u %U @@");
    WriteDesktopFile("second.desktop", "/usr/bin/second %u");
    // The system list names another browser; the user's own list wins; a handler that does
    // not exist is passed over.
    std::filesystem::create_directories(m_dir / "etc-xdg");
    std::ofstream(m_dir / "etc-xdg/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=second.desktop\n";
    std::filesystem::create_directories(m_dir / "config");
    // second.desktop also stands under another section and another type in the user's own list.
    // Only the http line under Default Applications counts, and its ids are tried from left to
    // right.
    std::ofstream(m_dir / "config/mimeapps.list")
        << "[Added Associations]\nx-scheme-handler/http=second.desktop\n"
        << "[Default Applications]\ntext/html=second.desktop\n"
        << "x-scheme-handler/http=missing.desktop;org.example.Surf.desktop;\n";
    CBrowserList list(m_env);
    EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_OTHER);
    EXPECT_TRUE(list.OpenUrl("http://www.zephra.example/", false));
    ASSERT_EQ(m_shell.Calls().size(), 1u);
    // The Exec line names flatpak without a folder, so the expected program is taken from the
    // entry. The "@@u" and "@@" around the address are ordinary arguments and pass through as they
    // are.
    const std::vector<std::string> expected{
        list.m_pCurrent->m_strPath,   "run", "--branch=stable", "org.example.Surf", "@@u",
        "http://www.zephra.example/", "@@"};
    EXPECT_EQ(m_shell.Calls()[0].argv, expected);
}

// The program's path makes this entry Opera and not Other, so a DDE conversation is tried first.
// When nobody answers, the start uses the Exec line's arguments, which is why "--new-window" is
// kept.
TEST_F(BrowserFixture, DesktopOperaIsDrivenAsOperaAndStartedWithItsCommand)
{
    WriteDesktopFile("opera.desktop", "/usr/bin/opera --new-window %U");
    m_strDefaultId = "opera.desktop";
    CBrowserList list(m_env);
    EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_OPERA);
    EXPECT_TRUE(list.OpenUrl("www.zephra.example", true));
    ASSERT_EQ(m_dde.Conversations().size(), 1u);
    EXPECT_EQ(m_dde.Conversations()[0].strService, "OPERA");
    ASSERT_EQ(m_shell.Calls().size(), 1u);
    EXPECT_EQ(m_shell.Calls()[0].nCall, CRecordingShell::CALL_WINEXEC);
    EXPECT_EQ(m_shell.Calls()[0].argv, (std::vector<std::string>{"/usr/bin/opera", "--new-window",
                                                                 "http://www.zephra.example"}));
}

TEST_F(BrowserFixture, DesktopIdsNeverLeaveTheApplicationsFolders)
{
    std::filesystem::create_directories(m_dir / "data");
    // A real file with a complete Exec line, placed outside an applications folder, so that the
    // first id has something to point at.
    std::ofstream(m_dir / "data/evil.desktop") << "[Desktop Entry]\nExec=/tmp/evil %u\n";
    const char* ids[] = {"../evil.desktop", "/etc/evil.desktop", ".hidden.desktop", ""};
    for (const char* pszId : ids)
    {
        SCOPED_TRACE(pszId);
        m_strDefaultId = pszId;
        CBrowserList list(m_env);
        // Nothing found: pages go to the desktop's opener.
        EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_DEFAULT);
        EXPECT_EQ(list.GetDefaultBrowserCommand(), "");
    }
}

TEST_F(BrowserFixture, ProgramNamedWithoutPathIsLookedUpInPath)
{
    const std::filesystem::path bin = m_dir / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "surfer") << "#!/bin/sh\n";
    // The search through PATH is for a program that can be run, so the file needs its execute
    // permission.
    chmod((bin / "surfer").c_str(), 0700);
    const char* pszPath = std::getenv("PATH");
    const std::string strOldPath = pszPath ? pszPath : "";
    setenv("PATH", (bin.string() + ":" + strOldPath).c_str(), 1);
    WriteDesktopFile("vendor-surfer.desktop", "surfer %u");
    m_strDefaultId = "vendor-surfer.desktop";
    CBrowserList list(m_env);
    // The name was resolved while the list was being built, so PATH can go back before the check,
    // and a failing check leaves nothing changed.
    setenv("PATH", strOldPath.c_str(), 1);
    EXPECT_EQ(list.m_pCurrent->m_strPath, (bin / "surfer").string());
}

TEST(DesktopDefaultBrowser, VendorPrefixedIdsAreFoundInSubfolders)
{
    // mkdtemp writes the final name over the X characters, so it needs a string that can be
    // changed.
    std::string strTemplate =
        (std::filesystem::temp_directory_path() / "zephra-desktop-XXXXXX").string();
    ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
    const std::filesystem::path dir = strTemplate;
    std::filesystem::create_directories(dir / "applications/kde4");
    // In an id the dash stands for a folder: "kde4-konqbrowser.desktop" is found as
    // kde4/konqbrowser.desktop.
    std::ofstream(dir / "applications/kde4/konqbrowser.desktop")
        << "[Desktop Entry]\nExec=/usr/bin/konqueror %u\n";
    const char* pszOld = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the text that getenv returned. After that the old
    // pointer only tells whether the variable was set at all, so that it can be removed again if
    // it was not.
    const std::string strOld = pszOld ? pszOld : "";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    const auto found = CDesktopDefaultBrowser([] { return "kde4-konqbrowser.desktop"; }).Find();
    if (pszOld)
        setenv("XDG_DATA_HOME", strOld.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // Variable and folder are put right before the assertion, because a failing ASSERT leaves the
    // test at once.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->strPath, "/usr/bin/konqueror");
}

namespace
{
// PATH with a folder in front, for the length of a scope.
class CScopedPathPrefix
{
public:
    // The folder goes in front, so a script in it is found before an installed program of the same
    // name. The old value is copied because setenv may invalidate what getenv returned.
    explicit CScopedPathPrefix(const std::filesystem::path& dir)
    {
        const char* pszPath = std::getenv("PATH");
        m_strOld = pszPath ? pszPath : "";
        setenv("PATH", (dir.string() + ":" + m_strOld).c_str(), 1);
    }
    // Runs on every way out of the scope, also when an ASSERT ends the test early.
    ~CScopedPathPrefix() { setenv("PATH", m_strOld.c_str(), 1); }

private:
    std::string m_strOld;
};

// Creates the folder if needed and replaces an existing script, so a test can write the same
// program again for each row.
void WriteProgram(const std::filesystem::path& path, const std::string& strBody)
{
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the script is complete
    // before it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << strBody << "\n";
    chmod(path.c_str(), 0700);
}
} // namespace

TEST_F(BrowserFixture, XdgSettingsIsAskedForTheDefaultBrowser)
{
    const std::filesystem::path bin = m_dir / "bin";
    CScopedPathPrefix path(bin);
    // Only the first line of the output is the id. An exit status other than zero discards the
    // output even if it looks like an id, and no output gives an empty id.
    const std::pair<const char*, const char*> rows[] = {
        {"echo 'surf.desktop'; echo second line", "surf.desktop"},
        {"echo broken.desktop; exit 1", ""},
        {"exit 0", ""},
    };
    for (const auto& [pszBody, pszExpected] : rows)
    {
        SCOPED_TRACE(pszBody);
        // The script leaves with status 2 unless it is called with exactly "get
        // default-web-browser", so the first row also checks the arguments of the query.
        WriteProgram(bin / "xdg-settings",
                     std::string("[ \"$1 $2\" = \"get default-web-browser\" ] || exit 2\n") +
                         pszBody);
        EXPECT_EQ(CDesktopDefaultBrowser::QueryXdgSettings(), pszExpected);
    }
    std::filesystem::remove(bin / "xdg-settings");
    EXPECT_EQ(CDesktopDefaultBrowser::QueryXdgSettings(), "");
}

TEST_F(BrowserFixture, AHangingXdgSettingsIsGivenUpOn)
{
    const std::filesystem::path bin = m_dir / "bin";
    CScopedPathPrefix path(bin);
    // With exec the sleep takes the place of the shell, so the process that the query started is
    // itself the one that hangs, and no child of it keeps the output open.
    WriteProgram(bin / "xdg-settings", "exec sleep 60");
    EXPECT_EQ(CDesktopDefaultBrowser::QueryXdgSettings(), "");
}

// The whole Linux route with the real process starter: the desktop's default browser is a
// small program that logs its arguments.
TEST_F(BrowserFixture, PagesOpenInTheDesktopsBrowserProcess)
{
    const std::filesystem::path log = m_dir / "browser.log";
    const std::filesystem::path browser = m_dir / "bin/surf";
    // The arguments go to a temporary file that is then renamed. The log therefore appears
    // complete, and the waiting loop below cannot read half of it.
    WriteProgram(browser, "for a in \"$@\"; do echo \"$a\"; done > \"" + log.string() +
                              ".tmp\"; mv \"" + log.string() + ".tmp\" \"" + log.string() + "\"");
    // The program is quoted because the path of the temporary folder might contain a space, which
    // would split it.
    WriteDesktopFile("surf.desktop", "\"" + browser.string() + "\" --new-tab %u");
    m_strDefaultId = "surf.desktop";
    CPosixShell shell;
    // Replaces the recording shell before the list is built, so OpenUrl starts a real process.
    m_env.pShell = &shell;
    CBrowserList list(m_env);
    ASSERT_EQ(list.m_pCurrent->m_strPath, browser.string());
    EXPECT_TRUE(list.OpenUrl("www.zephra.example/a b;$(id)", true));

    // The browser runs on its own after OpenUrl returns, so its log has to be waited for. If it
    // does not appear within 30 seconds the loop ends, no lines are read and the comparison fails
    // instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(log) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string strLine; std::getline(in, strLine);)
        lines.push_back(strLine);
    // One line per argument: the address came through as a single one, with its space kept and
    // "$(id)" not carried out.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"--new-tab", "http://www.zephra.example/a b;$(id)"}));
}
