/*
 * Starts programs and hands documents to the desktop opener, turning errno values and exit codes
 * into the Windows-style result numbers. ShellExecute sorts its target into URL, executable file
 * or anything else; URLs and the rest go through OpenWithOpener, which polls the child for a
 * verdict. Executables, WinExec and CreateProcess report success as soon as the spawn succeeds and
 * leave the child to ReapLater. All of these paths meet in Spawn, whose errno result ErrnoToResult
 * translates where the caller needs a number.
 */
#include "CPosixShell.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zephra::platform
{

namespace
{

// Waits for a child in the background so that it never stays a zombie.
void ReapLater(pid_t pid)
{
    // The thread is detached because it lasts as long as the child does; it captures pid by value
    // since this function returns at once.
    std::thread(
        [pid]
        {
            int nStatus = 0;
            // A signal can interrupt the wait, so EINTR retries; any other error, such as ECHILD,
            // ends the thread.
            while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
}

// Starts strProgram with argv in its own session, with default signal handling and no
// inherited descriptors beyond the standard three. Returns 0 or the errno of the failure.
int Spawn(const std::string& strProgram, bool bSearchPath, const std::vector<std::string>& argv,
          const std::string& strDirectory, pid_t* pPid)
{
    // The copy provides the writable char pointers that posix_spawn expects. An empty argv becomes
    // the program name alone, so argv[0] always exists.
    std::vector<std::string> args = argv.empty() ? std::vector<std::string>{strProgram} : argv;
    std::vector<char*> pointers;
    pointers.reserve(args.size() + 1);
    // The pointers refer to the buffers inside args, so args must not change until the spawn call
    // has returned.
    for (std::string& strArg : args)
        pointers.push_back(strArg.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!strDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, strDirectory.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    // Blocked and ignored signals survive an exec, so both the mask and the dispositions are
    // reset; otherwise the program could start deaf to SIGTERM, for example.
    posix_spawnattr_setsigmask(&attr, &noSignals);
    posix_spawnattr_setsigdefault(&attr, &allSignals);
    // Without these flags the mask and default set stored above would have no effect.
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int nError =
        bSearchPath
            ? posix_spawnp(&pid, strProgram.c_str(), &actions, &attr, pointers.data(), environ)
            : posix_spawn(&pid, strProgram.c_str(), &actions, &attr, pointers.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error instead of setting errno; *pPid is written only on success.
    if (nError == 0)
        *pPid = pid;
    return nError;
}

int ErrnoToResult(int nError)
{
    switch (nError)
    {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    // Everything else, such as EAGAIN or ENOMEM, ends up here.
    default:
        return SE_ERR_OUTOFRESOURCES;
    }
}

bool IsDirectory(const std::string& strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "scheme:" with a scheme of two or more characters: a URL rather than a path.
bool HasUrlScheme(const std::string& strText)
{
    size_t i = 0;
    while (i < strText.size())
    {
        const char c = strText[i];
        const bool bAlpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool bOther = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!(bAlpha || (i > 0 && bOther)))
            break;
        ++i;
    }
    // At least two characters must precede the colon: "http:" stops at i = 4 and is a URL, while
    // "C:\x" stops at i = 1 and is a path.
    return i >= 2 && i < strText.size() && strText[i] == ':';
}

std::string FindInPath(const std::string& strName)
{
    const char* pszPath = std::getenv("PATH");
    const std::string strPath = pszPath ? pszPath : "/usr/local/bin:/usr/bin:/bin";
    size_t nStart = 0;
    // The <= lets a trailing empty element count as the current directory: for "/bin:" the last
    // round starts at 5, equal to the size, and tries "./name".
    while (nStart <= strPath.size())
    {
        size_t nEnd = strPath.find(':', nStart);
        if (nEnd == std::string::npos)
            nEnd = strPath.size();
        std::string strCandidate =
            nEnd > nStart ? strPath.substr(nStart, nEnd - nStart) : std::string(1, '.');
        strCandidate += '/';
        strCandidate += strName;
        struct stat st;
        // Directories usually carry the execute bit too, hence the test for a regular file.
        if (stat(strCandidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(strCandidate.c_str(), X_OK) == 0)
            return strCandidate;
        nStart = nEnd + 1;
    }
    return {};
}

std::string CurrentDirectory()
{
    char szBuffer[4096];
    return getcwd(szBuffer, sizeof szBuffer) ? std::string(szBuffer) : std::string(".");
}

} // namespace

CPosixShell::CPosixShell(std::string strOpener, std::chrono::milliseconds openBound)
    : m_strOpener(std::move(strOpener)), m_openBound(openBound)
{
}

// Blocks the caller while polling every 10 ms, until the opener exits or m_openBound has passed.
// The target is a single argument, so blanks in it need no quoting.
int CPosixShell::OpenWithOpener(const std::string& strTarget)
{
    pid_t pid = 0;
    const bool bSearch = m_strOpener.find('/') == std::string::npos;
    if (Spawn(m_strOpener, bSearch, {m_strOpener, strTarget}, {}, &pid) != 0)
        return SE_ERR_NOASSOC;

    const auto deadline = std::chrono::steady_clock::now() + m_openBound;
    for (;;)
    {
        int nStatus = 0;
        const pid_t done = waitpid(pid, &nStatus, WNOHANG);
        if (done == pid)
        {
            // The opener was ended by a signal, so there is no exit code to translate.
            if (!WIFEXITED(nStatus))
                return SE_ERR_DDEFAIL;
            switch (WEXITSTATUS(nStatus))
            {
            case 0:
                return SHELL_SUCCESS;
            case 1:
                return ERROR_BAD_FORMAT;
            case 2:
                return ERROR_FILE_NOT_FOUND;
            case 3:
                return SE_ERR_NOASSOC;
            default:
                return SE_ERR_DDEFAIL;
            }
        }
        // The child can no longer be waited for, for instance because SIGCHLD is ignored and the
        // system reaped it; its exit code is lost and the start counts as success.
        if (done < 0 && errno != EINTR)
            return SHELL_SUCCESS;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            // Still running: the handler took the document and keeps the opener waiting.
            ReapLater(pid);
            return SHELL_SUCCESS;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int CPosixShell::ShellExecute(const std::string& strVerb, const std::string& strFile,
                              const std::string& strParameters, const std::string& strDirectory,
                              int /*nShowCmd*/)
{
    // Other verbs, such as "print", are refused before the file is looked at.
    if (!strVerb.empty() && strcasecmp(strVerb.c_str(), "open") != 0)
        return SE_ERR_NOASSOC;
    if (strFile.empty())
        return ERROR_FILE_NOT_FOUND;
    if (strFile[0] != '/' && HasUrlScheme(strFile))
        return OpenWithOpener(strFile);

    std::string strPath = strFile;
    if (strPath[0] != '/')
    {
        const std::string strBase = strDirectory.empty() ? CurrentDirectory() : strDirectory;
        strPath = strBase;
        if (strPath.back() != '/')
            strPath += '/';
        strPath += strFile;
        struct stat st;
        // A file in the base directory wins over one in PATH. If neither exists, strPath keeps the
        // base directory form, and the error below refers to that.
        if (stat(strPath.c_str(), &st) != 0 && strFile.find('/') == std::string::npos)
        {
            const std::string strFound = FindInPath(strFile);
            if (!strFound.empty())
                strPath = strFound;
        }
    }

    struct stat st;
    if (stat(strPath.c_str(), &st) != 0)
    {
        if (errno != ENOENT)
            return ErrnoToResult(errno);
        // strPath holds a slash by now. "/a/b.txt" gives the parent "/a"; "/b.txt" has its slash
        // at 0 and needs the explicit "/".
        const size_t nSlash = strPath.find_last_of('/');
        const std::string strParent = nSlash == 0 ? "/" : strPath.substr(0, nSlash);
        return IsDirectory(strParent) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }

    // The execute permission alone decides between running and opening, so a script without it
    // goes to the opener like a document.
    if (S_ISREG(st.st_mode) && access(strPath.c_str(), X_OK) == 0)
    {
        // Checked first because a failed directory change in the child would come back as ENOENT
        // and be reported as a missing file.
        if (!strDirectory.empty() && !IsDirectory(strDirectory))
            return ERROR_PATH_NOT_FOUND;
        std::vector<std::string> argv{strPath};
        for (std::string& strArg : SplitCommandLine(strParameters))
            argv.push_back(std::move(strArg));
        pid_t pid = 0;
        const int nError = Spawn(strPath, false, argv, strDirectory, &pid);
        if (nError != 0)
            return ErrnoToResult(nError);
        ReapLater(pid);
        return SHELL_SUCCESS;
    }
    return OpenWithOpener(strPath);
}

unsigned CPosixShell::WinExec(const std::vector<std::string>& argv, int /*nShowCmd*/)
{
    if (argv.empty() || argv[0].empty())
        return ERROR_FILE_NOT_FOUND;
    pid_t pid = 0;
    // A name with a slash is taken as a path, relative to the current directory if it does not
    // start with one.
    const bool bSearch = argv[0].find('/') == std::string::npos;
    const int nError = Spawn(argv[0], bSearch, argv, {}, &pid);
    if (nError != 0)
        return static_cast<unsigned>(ErrnoToResult(nError));
    ReapLater(pid);
    return WINEXEC_SUCCESS;
}

bool CPosixShell::CreateProcess(const std::string& strApplication,
                                const std::vector<std::string>& argv,
                                const std::string& strDirectory)
{
    if (strApplication.empty())
        return false;
    if (!strDirectory.empty() && !IsDirectory(strDirectory))
        return false;
    pid_t pid = 0;
    // The reason for a failure is dropped; callers learn only that no process was created.
    if (Spawn(strApplication, false, argv, strDirectory, &pid) != 0)
        return false;
    ReapLater(pid);
    return true;
}

} // namespace zephra::platform
