/*
 * Drives another program's windows from a repeating timer, as a two-phase state machine.
 * OpenKeyword sends the shortcut and starts the timer; OnTimerTick then looks for the keyword
 * window in phase 0 and for its edit field in phase 1, where it types the address. A nonzero
 * m_nTimer marks a running request, and StopTimer ends it on success, timeout or destruction.
 */
#include "CAolRoute.h"

#include "BrowserRegistry.h"
#include "BrowserStrings.h"
#include "CQtTickTimer.h"
#include "Text.h"

#include "messages/MessageService.h"
#include "registry/Registry.h"
#include "shell/Shell.h"

#include <chrono>
#include <filesystem>

using namespace zephra::platform;

namespace
{
} // namespace

CAolRoute::CAolRoute(const SBrowserEnvironment& env) : m_env(env)
{
    // CBrowserList reads m_bInstalled and m_strProgram in its own constructor, so detection has to
    // be finished here.
    Detect();
}

CAolRoute::~CAolRoute()
{
    // The timer's callback captures this, so it must not outlive the object.
    StopTimer();
}

std::uint32_t CAolRoute::Now() const
{
    if (m_env.tickCount)
        return m_env.tickCount();
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The first source that answers wins. The last one, the WAOL profile entry, sets m_bInstalled even
// when neither program file exists, and m_strProgram then stays empty.
void CAolRoute::Detect()
{
    IRegistry& registry = m_env.pRegistry ? *m_env.pRegistry : Registry();
    std::string strValue;
    if (ReadRegString(registry, HKEY_CLASSES_ROOT, "aol\\shell\\open\\command", nullptr, strValue))
    {
        m_strProgram = NormalizeExePath(strValue);
        m_bInstalled = true;
        return;
    }
    if (ReadRegString(registry, HKEY_CURRENT_USER, "Software\\America Online\\AOL\\CurrentVersion",
                      "AppPath", strValue))
    {
        m_strProgram = strValue + "\\AOL.EXE";
        m_bInstalled = true;
        return;
    }
    std::string strDir = registry.GetProfileString("WAOL", "AppPath", "");
    if (strDir.size() > 255)
        strDir.resize(255);
    if (strDir.empty())
        return;
    m_bInstalled = true;
    const auto exists = [this](const std::string& strPath)
    {
        if (m_env.fileExists)
            return m_env.fileExists(strPath);
        std::error_code ec;
        return std::filesystem::is_regular_file(strPath, ec);
    };
    if (exists(strDir + "\\WAOL.EXE"))
        m_strProgram = strDir + "\\WAOL.EXE";
    else if (exists(strDir + "\\AOL.EXE"))
        m_strProgram = strDir + "\\AOL.EXE";
}

bool CAolRoute::OpenKeyword(const std::string& strAddress, const std::string& strProgramPath)
{
    if (m_nTimer != 0)
        return false;
    m_strAddress = strAddress;

    IDesktop& desktop = m_env.pDesktop ? *m_env.pDesktop : Desktop();
    m_hMain = desktop.FindTopLevelWindow("America  Online");
    if (!m_hMain)
        m_hMain = desktop.FindTopLevelWindow("AOL");
    if (!m_hMain)
        m_hMain = desktop.FindTopLevelWindow("America Online");

    if (m_hMain)
    {
        desktop.SetForegroundWindow(m_hMain);
        // K goes down and up while Control is held, which makes it a shortcut; releasing Control
        // last leaves no key pressed.
        desktop.KeyboardEvent(VK_CONTROL, SCAN_CONTROL, false);
        desktop.KeyboardEvent(VK_K, SCAN_K, false);
        desktop.KeyboardEvent(VK_K, SCAN_K, true);
        desktop.KeyboardEvent(VK_CONTROL, SCAN_CONTROL, true);
        // An earlier request may have ended in phase 1, so the phase and its clock are reset
        // before the timer starts.
        m_nPhase = 0;
        m_dwPhaseStart = Now();
        ITickTimer& timer = m_env.pTimer ? *m_env.pTimer : CQtTickTimer::Instance();
        m_nTimer = timer.Start(kTickIntervalMs, [this] { OnTimerTick(); });
        return true;
    }

    // No timer starts on this path, so IsRunning() stays false and the next call is accepted.
    AfxMessageBox(kTextAolNotFound, MB_OK);
    const std::string& strRun = !strProgramPath.empty() ? strProgramPath : m_strProgram;
    if (!strRun.empty())
    {
        IShell& shell = m_env.pShell ? *m_env.pShell : Shell();
        shell.WinExec({strRun}, SW_SHOW);
    }
    return true;
}

// Returns the first descendant whose whole text or class name matches, or 0. Just the window's
// side is lowered here, so strLowerText must already be in lower case.
HWND CAolRoute::FindDescendant(HWND hParent, bool bByClass, const std::string& strLowerText)
{
    IDesktop& desktop = m_env.pDesktop ? *m_env.pDesktop : Desktop();
    m_strSearch = strLowerText;
    m_bSearchClass = bByClass;
    m_hFound = 0;
    for (HWND hWnd : desktop.Descendants(hParent))
    {
        const std::string strText = bByClass ? desktop.ClassName(hWnd) : desktop.WindowText(hWnd);
        if (ToLower(strText) == m_strSearch)
        {
            m_hFound = hWnd;
            break;
        }
    }
    return m_hFound;
}

void CAolRoute::OnTimerTick()
{
    if (m_nTimer == 0)
        return;
    IDesktop& desktop = m_env.pDesktop ? *m_env.pDesktop : Desktop();
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const std::uint32_t dwElapsed = Now() - m_dwPhaseStart;

    if (m_nPhase == 0)
    {
        const HWND hKeyword = FindDescendant(m_hMain, false, "keyword");
        if (hKeyword)
        {
            m_hKeyword = hKeyword;
            desktop.SetForegroundWindow(m_hKeyword);
            m_nPhase = 1;
            m_dwPhaseStart = Now();
            return;
        }
        // Tested after the search, so a window found on a late tick still counts. With ticks
        // exactly 300 ms apart, the 34th (10200 ms) is the first to reach 10001.
        if (dwElapsed >= kKeywordWindowTimeoutMs)
        {
            // Stopped before the message, so that ticks arriving while the box is open cannot
            // raise a second one.
            StopTimer();
            AfxMessageBox(kTextAolKeywordNotFound, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
        }
        return;
    }

    const HWND hEdit = FindDescendant(m_hKeyword, true, "_aol_edit");
    if (hEdit)
    {
        // Stopped before typing, so that no later tick enters the address again.
        StopTimer();
        desktop.SetForegroundWindow(m_hKeyword);
        // The cast keeps bytes above 0x7F positive: 0xE9 is sent as 233, not as a negative number.
        for (char c : m_strAddress)
            desktop.SendChar(hEdit, static_cast<unsigned char>(c));
        // SendChar names its target window but KeyboardEvent does not, so the edit field is
        // brought forward before Enter.
        desktop.SetForegroundWindow(hEdit);
        desktop.KeyboardEvent(VK_RETURN, SCAN_RETURN, false);
        desktop.KeyboardEvent(VK_RETURN, SCAN_RETURN, true);
        return;
    }
    if (dwElapsed >= kEditFieldTimeoutMs)
    {
        StopTimer();
        AfxMessageBox(kTextAolEditNotFound, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
    }
}

void CAolRoute::StopTimer()
{
    if (m_nTimer == 0)
        return;
    ITickTimer& timer = m_env.pTimer ? *m_env.pTimer : CQtTickTimer::Instance();
    timer.Stop(m_nTimer);
    m_nTimer = 0;
}
