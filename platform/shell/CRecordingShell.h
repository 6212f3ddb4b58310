#pragma once

#include "Shell.h"

#include <deque>

namespace zephra::platform
{

// Records what would be opened or started, and answers from a script, for tests. With an
// empty script every call succeeds (SHELL_SUCCESS, WINEXEC_SUCCESS, true).
class CRecordingShell : public IShell
{
public:
    enum ECall
    {
        CALL_SHELLEXECUTE,
        CALL_WINEXEC,
        CALL_CREATEPROCESS,
    };

    struct SCall
    {
        ECall nCall;
        std::string strVerb;           // ShellExecute
        std::string strFile;           // ShellExecute: the file; CreateProcess: the application
        std::string strParameters;     // ShellExecute
        std::string strDirectory;      // ShellExecute, CreateProcess
        std::vector<std::string> argv; // WinExec, CreateProcess
        int nShowCmd = 0;
    };

    int ShellExecute(const std::string& strVerb, const std::string& strFile,
                     const std::string& strParameters, const std::string& strDirectory,
                     int nShowCmd) override;
    unsigned WinExec(const std::vector<std::string>& argv, int nShowCmd) override;
    bool CreateProcess(const std::string& strApplication, const std::vector<std::string>& argv,
                       const std::string& strDirectory) override;

    void SetNextShellExecuteResult(int nResult) { m_shellResults.push_back(nResult); }
    void SetNextWinExecResult(unsigned nResult) { m_winExecResults.push_back(nResult); }
    void SetNextCreateProcessResult(bool bResult) { m_createResults.push_back(bResult); }

    const std::vector<SCall>& Calls() const { return m_calls; }
    void Clear();

private:
    std::vector<SCall> m_calls;
    std::deque<int> m_shellResults;
    std::deque<unsigned> m_winExecResults;
    std::deque<bool> m_createResults;
};

} // namespace zephra::platform
