#pragma once

#include "BrowserEnvironment.h"

#include "desktop/Desktop.h"

#include <cstdint>
#include <string>

// Shows an address in America Online's own browser the way a user would: brings its window
// to the front, opens the keyword window with Ctrl+K, waits for the window and its edit field
// (polled every 300 ms), types the address and presses Enter. Also finds out at construction
// whether America Online is installed. User-interface thread only.
class CAolRoute
{
public:
    static constexpr unsigned kTickIntervalMs = 300;
    static constexpr std::uint32_t kKeywordWindowTimeoutMs = 10001;
    static constexpr std::uint32_t kEditFieldTimeoutMs = 5001;

    explicit CAolRoute(const SBrowserEnvironment& env);
    ~CAolRoute();
    CAolRoute(const CAolRoute&) = delete;
    CAolRoute& operator=(const CAolRoute&) = delete;

    // False only while a request is running; otherwise the address is on its way, or the
    // user was asked to log in to America Online first.
    bool OpenKeyword(const std::string& strAddress, const std::string& strProgramPath);
    void OnTimerTick();

    bool IsRunning() const { return m_nTimer != 0; }

    bool m_bInstalled = false;
    std::string m_strProgram;

private:
    void Detect();
    void StopTimer();
    std::uint32_t Now() const;
    zephra::platform::HWND FindDescendant(zephra::platform::HWND hParent, bool bByClass,
                                          const std::string& strLowerText);

    SBrowserEnvironment m_env;
    std::string m_strAddress;
    zephra::platform::HWND m_hMain = 0;
    zephra::platform::HWND m_hKeyword = 0;
    int m_nPhase = 0;
    std::uint32_t m_dwPhaseStart = 0;
    unsigned m_nTimer = 0;
    // The child-window search: the text looked for, whether it is a class name, what was found.
    std::string m_strSearch;
    bool m_bSearchClass = false;
    zephra::platform::HWND m_hFound = 0;
};
