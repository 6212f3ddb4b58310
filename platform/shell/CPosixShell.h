#pragma once

#include "Shell.h"

#include <chrono>

namespace zephra::platform
{

// The Linux backend: documents, folders and URLs go to the desktop's opener (xdg-open),
// programs start with posix_spawn in a session of their own. Every child is reaped by a
// small waiting thread, so nothing is left behind as a zombie.
//
// xdg-open waits for its handler in some desktops; it is waited for at most the open bound,
// after which the handler counts as started. Its exit codes become ShellExecute numbers:
// 0 success, 1 ERROR_BAD_FORMAT, 2 ERROR_FILE_NOT_FOUND, 3 SE_ERR_NOASSOC, 4 SE_ERR_DDEFAIL.
// An opener that cannot be started at all is SE_ERR_NOASSOC.
class CPosixShell : public IShell
{
public:
    explicit CPosixShell(std::string strOpener = "xdg-open",
                         std::chrono::milliseconds openBound = std::chrono::seconds(2));

    int ShellExecute(const std::string& strVerb, const std::string& strFile,
                     const std::string& strParameters, const std::string& strDirectory,
                     int nShowCmd) override;
    unsigned WinExec(const std::vector<std::string>& argv, int nShowCmd) override;
    bool CreateProcess(const std::string& strApplication, const std::vector<std::string>& argv,
                       const std::string& strDirectory) override;

private:
    int OpenWithOpener(const std::string& strTarget);

    std::string m_strOpener;
    std::chrono::milliseconds m_openBound;
};

} // namespace zephra::platform
