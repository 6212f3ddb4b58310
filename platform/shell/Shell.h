#pragma once

#include <string>
#include <vector>

namespace zephra::platform
{

// Show commands, passed through for the callers' sake; Linux programs choose their own windows.
enum : int
{
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_NORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9,
};

// Result numbers of ShellExecute and WinExec. ShellExecute succeeds above 32, WinExec above 31;
// everything at or below is one of these failures.
enum : int
{
    SE_ERR_OUTOFRESOURCES = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    SE_ERR_ACCESSDENIED = 5,
    SE_ERR_OOM = 8,
    ERROR_BAD_FORMAT = 11,
    SE_ERR_ASSOCINCOMPLETE = 27,
    SE_ERR_DDEFAIL = 29,
    SE_ERR_NOASSOC = 31,
    // What a successful call returns (any value above 32 is success).
    SHELL_SUCCESS = 42,
    WINEXEC_SUCCESS = 33,
};

// Opening documents, folders and URLs, and starting programs. Programs always start from an
// argument vector and never through a shell, so no text that reaches these calls can change
// what is run. Calls come from the user-interface thread and never block without a bound.
class IShell
{
public:
    virtual ~IShell() = default;

    // Opens strFile with the verb (empty or "open": the default verb). A program file is
    // started with strParameters split into arguments (SplitCommandLine) in strDirectory;
    // a document, folder or URL is handed to the desktop's opener, and the parameters are
    // ignored. A relative strFile is looked for in strDirectory, then, for a bare name, in PATH.
    // Returns a number above 32 on success, else one of the failures above.
    virtual int ShellExecute(const std::string& strVerb, const std::string& strFile,
                             const std::string& strParameters, const std::string& strDirectory,
                             int nShowCmd) = 0;

    // Starts argv[0] (looked up in PATH when it holds no "/") with argv. Returns a number above
    // 31 on success, else ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, SE_ERR_ACCESSDENIED,
    // ERROR_BAD_FORMAT or SE_ERR_OUTOFRESOURCES.
    virtual unsigned WinExec(const std::vector<std::string>& argv, int nShowCmd) = 0;

    // Starts the program file strApplication (not looked up) with argv, in strDirectory
    // (empty: ours). True when the process was created.
    virtual bool CreateProcess(const std::string& strApplication,
                               const std::vector<std::string>& argv,
                               const std::string& strDirectory) = 0;
};

// The shell in force for this program; never null (the xdg-open and posix_spawn backend until
// one is set).
IShell& Shell();
// Installs a shell (not owned); null restores the real one.
void SetShell(IShell* pShell);

class CScopedShell
{
public:
    explicit CScopedShell(IShell* pShell);
    ~CScopedShell();
    CScopedShell(const CScopedShell&) = delete;
    CScopedShell& operator=(const CScopedShell&) = delete;

private:
    IShell* m_pPrevious;
};

// Splits a parameter text into arguments: blanks and tabs separate them, a double-quoted run
// keeps its blanks (the quotes themselves are dropped), "" inside quotes is one quote.
std::vector<std::string> SplitCommandLine(const std::string& strText);

} // namespace zephra::platform
