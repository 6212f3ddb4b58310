#include "CDesktopDefaultBrowser.h"

#include "FileIo.h"
#include "Text.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// Desktop entries and mimeapps.list files are small; a larger one is not one of them.
constexpr std::size_t kMaxDesktopFile = 1024 * 1024;

// A variable that is set but empty counts as unset and gives the default.
std::string Env(const char* pszName, const std::string& strDefault)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue && *pszValue ? std::string(pszValue) : strDefault;
}

// Empty parts are dropped, so "a;;b;" gives a and b, and a closing separator adds nothing.
std::vector<std::string> SplitList(const std::string& strText, char cSeparator)
{
    std::vector<std::string> parts;
    std::string strPart;
    std::istringstream in(strText);
    while (std::getline(in, strPart, cSeparator))
        if (!strPart.empty())
            parts.push_back(strPart);
    return parts;
}

std::string Home()
{
    return Env("HOME", "/");
}

// The user's own directory comes first, so its settings are found before the system-wide ones.
std::vector<std::string> ConfigDirs()
{
    std::vector<std::string> dirs{Env("XDG_CONFIG_HOME", Home() + "/.config")};
    for (const std::string& strDir : SplitList(Env("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        dirs.push_back(strDir);
    return dirs;
}

std::vector<std::string> DataDirs()
{
    std::vector<std::string> dirs{Env("XDG_DATA_HOME", Home() + "/.local/share")};
    for (const std::string& strDir :
         SplitList(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        dirs.push_back(strDir);
    return dirs;
}

// A desktop-entry style file's text; nothing when it is missing or too large to be one.
std::optional<std::string> ReadEntryFile(const std::string& strFile)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strFile, bytes, kMaxDesktopFile))
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

// The value of a key in one group of a desktop-entry style file; nothing when absent.
std::optional<std::string> FindKey(const std::string& strText, const std::string& strGroup,
                                   const std::string& strKey)
{
    return FindIniValue(strText, strGroup, strKey, SIniStyle{'#', false});
}

std::optional<std::string> ReadKey(const std::string& strFile, const std::string& strGroup,
                                   const std::string& strKey)
{
    const std::optional<std::string> text = ReadEntryFile(strFile);
    return text ? FindKey(*text, strGroup, strKey) : std::nullopt;
}

// The field codes of desktop entries: the URL and file ones, and the deprecated ones, which
// are dropped.
bool IsUrlCode(char c)
{
    return c == 'u' || c == 'U' || c == 'f' || c == 'F';
}

bool IsDeprecatedCode(char c)
{
    return std::string_view("dDnNvm").find(c) != std::string_view::npos;
}

bool IsKnownCode(char c)
{
    return IsUrlCode(c) || IsDeprecatedCode(c) || c == '%' || c == 'i' || c == 'c' || c == 'k';
}

bool IsExecutableFile(const std::string& strPath)
{
    // The type check is needed because directories usually carry the execute permission too.
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(strPath.c_str(), X_OK) == 0;
}

// A name with a slash is taken as a path and returned unchecked. A name not found in PATH comes
// back unchanged, so the result is empty only for an empty name.
std::string FindProgram(const std::string& strName)
{
    if (strName.find('/') != std::string::npos)
        return strName;
    for (const std::string& strDir : SplitList(Env("PATH", "/usr/local/bin:/usr/bin:/bin"), ':'))
    {
        std::string strCandidate = strDir;
        strCandidate += '/';
        strCandidate += strName;
        if (IsExecutableFile(strCandidate))
            return strCandidate;
    }
    return strName;
}

// The mimeapps.list files in the order of precedence, desktop-specific ones first.
std::vector<std::string> MimeAppsFiles()
{
    std::vector<std::string> desktops;
    for (const std::string& strDesktop : SplitList(Env("XDG_CURRENT_DESKTOP", ""), ':'))
    {
        desktops.push_back(ToLower(strDesktop));
    }
    std::vector<std::string> files;
    const auto addFrom = [&](const std::string& strDir)
    {
        for (const std::string& strDesktop : desktops)
            files.push_back(strDir + "/" + strDesktop + "-mimeapps.list");
        files.push_back(strDir + "/mimeapps.list");
    };
    // With XDG_CURRENT_DESKTOP set to Foo:Bar, each folder yields foo-mimeapps.list,
    // bar-mimeapps.list and mimeapps.list, in that order. All configuration folders come before
    // the data folders.
    for (const std::string& strDir : ConfigDirs())
        addFrom(strDir);
    for (const std::string& strDir : DataDirs())
        addFrom(strDir + "/applications");
    return files;
}

} // namespace

CDesktopDefaultBrowser::CDesktopDefaultBrowser(std::function<std::string()> queryId)
    : m_queryId(std::move(queryId))
{
}

std::optional<SDesktopBrowser> CDesktopDefaultBrowser::FromDesktopId(const std::string& strId) const
{
    // A desktop id never names a file outside the applications folders.
    if (strId.empty() || strId.find('/') != std::string::npos || strId[0] == '.')
        return std::nullopt;
    for (const std::string& strDir : DataDirs())
    {
        std::string strFile = strDir + "/applications/" + strId;
        std::optional<std::string> text = ReadEntryFile(strFile);
        std::optional<std::string> exec;
        if (text)
            exec = FindKey(*text, "Desktop Entry", "Exec");
        // An id "vendor-name.desktop" may also live as vendor/name.desktop.
        if (!exec)
        {
            const size_t nDash = strId.find('-');
            if (nDash != std::string::npos)
            {
                strFile = strDir + "/applications/" + strId.substr(0, nDash) + "/" +
                          strId.substr(nDash + 1);
                text = ReadEntryFile(strFile);
                if (text)
                    exec = FindKey(*text, "Desktop Entry", "Exec");
            }
        }
        if (!exec)
            continue;
        SDesktopBrowser browser;
        browser.strDesktopId = strId;
        browser.strFile = strFile;
        browser.strName = FindKey(*text, "Desktop Entry", "Name").value_or("");
        browser.strIcon = FindKey(*text, "Desktop Entry", "Icon").value_or("");
        // An Exec line that breaks the rules is the desktop's to run, not ours: the entry is
        // found, without a program.
        if (std::optional<std::vector<std::string>> args = ParseExec(*exec, &browser.strRefusal))
        {
            browser.strPath = FindProgram(args->front());
            browser.execArgs = std::move(*args);
        }
        return browser;
    }
    return std::nullopt;
}

std::optional<SDesktopBrowser> CDesktopDefaultBrowser::Find() const
{
    // A failed query gives an empty id, which FromDesktopId rejects, so the search goes on below.
    const std::string strId = Trim(m_queryId ? m_queryId() : QueryXdgSettings());
    if (auto found = FromDesktopId(strId))
        return found;
    // The http handler is looked for in all files before text/html is tried in any of them.
    for (const char* pszType : {"x-scheme-handler/http", "text/html"})
    {
        for (const std::string& strFile : MimeAppsFiles())
        {
            const std::optional<std::string> value =
                ReadKey(strFile, "Default Applications", pszType);
            if (!value)
                continue;
            // The value may list several ids, as in a.desktop;b.desktop; and the first one that
            // resolves wins. If none does, the next file is read.
            for (const std::string& strCandidate : SplitList(*value, ';'))
                if (auto found = FromDesktopId(Trim(strCandidate)))
                    return found;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>>
CDesktopDefaultBrowser::ParseExec(const std::string& strExec, std::string* pstrReason)
{
    const auto refuse = [pstrReason](const char* pszReason)
    {
        if (pstrReason)
            *pstrReason = pszReason;
        return std::nullopt;
    };

    // The general escapes of a desktop file's string values come first.
    std::string strValue;
    for (size_t i = 0; i < strExec.size(); ++i)
    {
        if (strExec[i] == '\\' && i + 1 < strExec.size())
        {
            const char c = strExec[i + 1];
            const char cMapped = c == 's'    ? ' '
                                 : c == 'n'  ? '\n'
                                 : c == 't'  ? '\t'
                                 : c == 'r'  ? '\r'
                                 : c == '\\' ? '\\'
                                             : '\0';
            if (cMapped != '\0')
            {
                strValue += cMapped;
                ++i;
                continue;
            }
        }
        strValue += strExec[i];
    }

    // Then the quoting. A percent sign inside quotes may only be the escaped "%%", which is
    // kept as it stands, so that the field codes are read below on the unquoted arguments.
    std::vector<std::string> args;
    std::string strArg;
    bool bInArg = false;
    bool bQuoted = false;
    for (size_t i = 0; i < strValue.size(); ++i)
    {
        const char c = strValue[i];
        if (bQuoted)
        {
            if (c == '\\' && i + 1 < strValue.size() &&
                std::string_view("\"`$\\").find(strValue[i + 1]) != std::string_view::npos)
                strArg += strValue[++i];
            else if (c == '"')
                bQuoted = false;
            else if (c == '%')
            {
                if (i + 1 >= strValue.size() || strValue[i + 1] != '%')
                    return refuse("a field code inside a quoted argument");
                strArg += "%%";
                ++i;
            }
            else
                strArg += c;
        }
        else if (c == ' ' || c == '\t' || c == '\n')
        {
            if (bInArg)
                args.push_back(strArg);
            strArg.clear();
            bInArg = false;
        }
        else if (c == '"')
        {
            bQuoted = true;
            bInArg = true;
        }
        else if (c == '\\' && i + 1 < strValue.size())
        {
            strArg += strValue[++i];
            bInArg = true;
        }
        else
        {
            strArg += c;
            bInArg = true;
        }
    }
    if (bQuoted)
        return refuse("a quote that is not closed");
    if (bInArg)
        args.push_back(strArg);
    if (args.empty() || args[0].empty())
        return refuse("no program");
    if (args[0].find('=') != std::string::npos)
        return refuse("a \"=\" in the program");

    // A URL may only ever take a whole argument of its own, so that no part of it can become
    // part of another argument (such as a shell's command text).
    for (size_t n = 0; n < args.size(); ++n)
    {
        const std::string& strCodes = args[n];
        for (size_t i = 0; i < strCodes.size(); ++i)
        {
            if (strCodes[i] != '%')
                continue;
            if (i + 1 >= strCodes.size())
                return refuse("a \"%\" without a field code");
            const char code = strCodes[++i];
            if (code == '%')
                continue;
            if (!IsKnownCode(code))
                return refuse("an unknown field code");
            if (n == 0)
                return refuse("a field code in the program");
            if ((IsUrlCode(code) || code == 'i') && strCodes.size() != 2)
                return refuse("a field code inside a larger argument");
        }
    }
    return args;
}

std::vector<std::string> CDesktopDefaultBrowser::ExpandExec(const SDesktopBrowser& browser,
                                                            const std::string& strUrl)
{
    if (browser.strPath.empty() || browser.execArgs.empty())
        return {};
    std::vector<std::string> argv{browser.strPath};
    bool bUrlPlaced = false;
    for (size_t n = 1; n < browser.execArgs.size(); ++n)
    {
        const std::string& strArg = browser.execArgs[n];
        if (strArg.size() == 2 && strArg[0] == '%' && IsUrlCode(strArg[1]))
        {
            if (!bUrlPlaced)
                argv.push_back(strUrl);
            bUrlPlaced = true;
            continue;
        }
        if (strArg == "%i")
        {
            if (!browser.strIcon.empty())
            {
                argv.emplace_back("--icon");
                argv.push_back(browser.strIcon);
            }
            continue;
        }
        std::string strOut;
        bool bDropped = false;
        for (size_t i = 0; i < strArg.size(); ++i)
        {
            if (strArg[i] != '%')
            {
                strOut += strArg[i];
                continue;
            }
            if (i + 1 >= strArg.size())
                return {};
            const char code = strArg[++i];
            if (code == '%')
                strOut += '%';
            else if (code == 'c')
                strOut += browser.strName;
            else if (code == 'k')
                strOut += browser.strFile;
            else if (IsDeprecatedCode(code))
                bDropped = true;
            else
                return {};
        }
        if (!strOut.empty() || !bDropped)
            argv.push_back(strOut);
    }
    if (!bUrlPlaced)
        argv.push_back(strUrl);
    return argv;
}

std::string CDesktopDefaultBrowser::QueryXdgSettings()
{
    int fds[2];
    // O_CLOEXEC closes both pipe ends in the child at exec. The copy that dup2 makes for its
    // standard output lacks the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char szProgram[] = "xdg-settings";
    char szGet[] = "get";
    char szWhat[] = "default-web-browser";
    char* argv[] = {szProgram, szGet, szWhat, nullptr};
    pid_t pid = 0;
    const int nError = posix_spawnp(&pid, szProgram, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read below would never see the end of the
    // output.
    close(fds[1]);
    if (nError != 0)
    {
        close(fds[0]);
        return {};
    }

    std::string strOut;
    // One limit of three seconds covers the whole exchange, since each poll gets only the time
    // left. The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool bEof = false;
    while (!bEof && strOut.size() < 4096)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd pfd{fds[0], POLLIN, 0};
        const int nReady = poll(&pfd, 1, static_cast<int>(left));
        if (nReady < 0 && errno == EINTR)
            continue;
        // Zero means the time ran out, a negative value that poll failed; bEof stays false in both
        // cases.
        if (nReady <= 0)
            break;
        char szBuffer[512];
        const ssize_t nRead = read(fds[0], szBuffer, sizeof szBuffer);
        if (nRead <= 0)
            bEof = true;
        else
            strOut.append(szBuffer, static_cast<size_t>(nRead));
    }
    close(fds[0]);
    int nStatus = 0;
    // Without the end of output the child may still be running, and waitpid would wait for it. The
    // wait itself is needed to leave no zombie process.
    if (!bEof)
        kill(pid, SIGKILL);
    while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR)
    {
    }
    // Output counts only when it was read to its end and the program exited with 0; a cut-off or
    // failed answer gives an empty id.
    if (!bEof || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return {};
    return Trim(strOut.substr(0, strOut.find('\n')));
}
