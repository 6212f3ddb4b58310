/*
 * Each call is appended to one shared log in call order, then answered from the result queue of
 * its own method. Nothing is opened or started. Because the queues are separate, a scripted
 * WinExec result waits until WinExec is called, whatever other calls come between.
 */
#include "CRecordingShell.h"

namespace zephra::platform
{

namespace
{
template <typename T> T Next(std::deque<T>& script, T fallback)
{
    // Results are used up first in, first out; once the queue is empty the fallback answers.
    if (script.empty())
        return fallback;
    T value = script.front();
    script.pop_front();
    return value;
}
} // namespace

int CRecordingShell::ShellExecute(const std::string& strVerb, const std::string& strFile,
                                  const std::string& strParameters, const std::string& strDirectory,
                                  int nShowCmd)
{
    SCall call{CALL_SHELLEXECUTE, strVerb, strFile, strParameters, strDirectory, {}, nShowCmd};
    m_calls.push_back(call);
    // The cast is needed: T must deduce to int from both arguments, and SHELL_SUCCESS has an enum
    // type.
    return Next(m_shellResults, static_cast<int>(SHELL_SUCCESS));
}

unsigned CRecordingShell::WinExec(const std::vector<std::string>& argv, int nShowCmd)
{
    SCall call{CALL_WINEXEC, {}, {}, {}, {}, argv, nShowCmd};
    m_calls.push_back(call);
    return Next(m_winExecResults, static_cast<unsigned>(WINEXEC_SUCCESS));
}

bool CRecordingShell::CreateProcess(const std::string& strApplication,
                                    const std::vector<std::string>& argv,
                                    const std::string& strDirectory)
{
    SCall call{CALL_CREATEPROCESS, {}, strApplication, {}, strDirectory, argv, 0};
    m_calls.push_back(call);
    return Next(m_createResults, true);
}

void CRecordingShell::Clear()
{
    m_calls.clear();
    m_shellResults.clear();
    m_winExecResults.clear();
    m_createResults.clear();
}

} // namespace zephra::platform
