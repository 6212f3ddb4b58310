/*
 * Keeps one process-wide pointer to the desktop in use and implements a window tree in memory that
 * answers searches and logs input. Desktop() hands out the installed object, or a fallback that
 * finds nothing and drops input. The scripted tree is a flat list linked by parent handles, which
 * Find and Collect scan. Foreground, keyboard and character calls append to one event log in call
 * order and leave the tree as it is.
 */
#include "Desktop.h"

#include <algorithm>

namespace zephra::platform
{

namespace
{
class CNoForeignWindows : public IDesktop
{
public:
    HWND FindTopLevelWindow(const std::string&) override { return 0; }
    std::vector<HWND> Descendants(HWND) override { return {}; }
    std::string WindowText(HWND) override { return {}; }
    std::string ClassName(HWND) override { return {}; }
    bool SetForegroundWindow(HWND) override { return false; }
    void KeyboardEvent(unsigned, unsigned, bool) override {}
    void SendChar(HWND, unsigned char) override {}
};

IDesktop* g_pDesktop = nullptr;
} // namespace

IDesktop& Desktop()
{
    // The object set with SetDesktop is not owned, so it must outlive its use here or be replaced
    // by null first.
    static CNoForeignWindows s_none;
    return g_pDesktop ? *g_pDesktop : s_none;
}

void SetDesktop(IDesktop* pDesktop)
{
    g_pDesktop = pDesktop;
}

HWND CScriptedDesktop::AddWindow(HWND hParent, const std::string& strTitle,
                                 const std::string& strClass)
{
    // Handles count up from 0x100 and are not reused after RemoveWindow, so a stale handle cannot
    // come to mean a newer window.
    const HWND hWnd = m_hNext++;
    m_windows.push_back({hWnd, hParent, strTitle, strClass});
    return hWnd;
}

void CScriptedDesktop::RemoveWindow(HWND hWnd)
{
    // The subtree is gathered before anything is erased, because Collect finds children through
    // the entries about to go.
    std::vector<HWND> gone{hWnd};
    Collect(hWnd, gone);
    std::erase_if(m_windows, [&](const SWindow& w)
                  { return std::find(gone.begin(), gone.end(), w.hWnd) != gone.end(); });
}

// The pointer leads into m_windows, so adding or removing a window can invalidate it.
const CScriptedDesktop::SWindow* CScriptedDesktop::Find(HWND hWnd) const
{
    for (const SWindow& w : m_windows)
        if (w.hWnd == hWnd)
            return &w;
    return nullptr;
}

HWND CScriptedDesktop::FindTopLevelWindow(const std::string& strTitle)
{
    for (const SWindow& w : m_windows)
        if (w.hParent == 0 && w.strTitle == strTitle)
            return w.hWnd;
    return 0;
}

void CScriptedDesktop::Collect(HWND hParent, std::vector<HWND>& out) const
{
    for (const SWindow& w : m_windows)
    {
        if (w.hParent == hParent)
        {
            out.push_back(w.hWnd);
            // Recursing right after the push gives depth-first order: with A holding B and C, and
            // B holding D, the result is B, D, C.
            Collect(w.hWnd, out);
        }
    }
}

std::vector<HWND> CScriptedDesktop::Descendants(HWND hParent)
{
    std::vector<HWND> out;
    // Top-level windows have parent 0, so without this test handle 0 would list the whole tree.
    if (hParent != 0 && Find(hParent))
        Collect(hParent, out);
    return out;
}

std::string CScriptedDesktop::WindowText(HWND hWnd)
{
    const SWindow* pWindow = Find(hWnd);
    return pWindow ? pWindow->strTitle : std::string();
}

std::string CScriptedDesktop::ClassName(HWND hWnd)
{
    const SWindow* pWindow = Find(hWnd);
    return pWindow ? pWindow->strClass : std::string();
}

bool CScriptedDesktop::SetForegroundWindow(HWND hWnd)
{
    // Logged before the lookup, so a request for an unknown window shows in the events although it
    // returns false.
    m_events.push_back({SEvent::FOREGROUND, hWnd, 0, 0});
    return Find(hWnd) != nullptr;
}

void CScriptedDesktop::KeyboardEvent(unsigned nVirtualKey, unsigned nScanCode, bool bKeyUp)
{
    m_events.push_back({bKeyUp ? SEvent::KEY_UP : SEvent::KEY_DOWN, 0, nVirtualKey, nScanCode});
}

void CScriptedDesktop::SendChar(HWND hWnd, unsigned char c)
{
    m_events.push_back({SEvent::CHAR, hWnd, c, 0});
}

std::string CScriptedDesktop::CharsSentTo(HWND hWnd) const
{
    std::string strChars;
    for (const SEvent& e : m_events)
        if (e.nType == SEvent::CHAR && e.hWnd == hWnd)
            strChars += static_cast<char>(e.nValue);
    return strChars;
}

} // namespace zephra::platform
