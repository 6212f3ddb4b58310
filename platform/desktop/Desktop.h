#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zephra::platform
{

// A window of another program; 0 is no window.
using HWND = std::uintptr_t;

// Virtual keys and their scan codes, as synthesised keyboard events carry them.
enum : unsigned
{
    VK_RETURN = 0x0D,
    VK_CONTROL = 0x11,
    VK_K = 0x4B,
    SCAN_RETURN = 0x1C,
    SCAN_CONTROL = 0x1D,
    SCAN_K = 0x25,
};

// The top-level windows of other programs, their descendants, the foreground, and input sent
// to them the way a user would type it. The Linux backend sees no foreign windows (a later X11
// backend may), so every search finds nothing and input goes nowhere. Tests use
// CScriptedDesktop. User-interface thread only.
class IDesktop
{
public:
    virtual ~IDesktop() = default;
    // The first top-level window whose title is exactly strTitle.
    virtual HWND FindTopLevelWindow(const std::string& strTitle) = 0;
    // Every descendant of hParent, depth first, each parent before its children.
    virtual std::vector<HWND> Descendants(HWND hParent) = 0;
    virtual std::string WindowText(HWND hWnd) = 0;
    virtual std::string ClassName(HWND hWnd) = 0;
    virtual bool SetForegroundWindow(HWND hWnd) = 0;
    // A synthesised keyboard event, delivered to the foreground window.
    virtual void KeyboardEvent(unsigned nVirtualKey, unsigned nScanCode, bool bKeyUp) = 0;
    // A character message sent to a window.
    virtual void SendChar(HWND hWnd, unsigned char c) = 0;
};

IDesktop& Desktop();
void SetDesktop(IDesktop* pDesktop);

// A window tree built by a test, with a log of what was done to it.
class CScriptedDesktop : public IDesktop
{
public:
    struct SEvent
    {
        enum EType
        {
            FOREGROUND,
            KEY_DOWN,
            KEY_UP,
            CHAR,
        };
        EType nType;
        HWND hWnd;       // FOREGROUND, CHAR
        unsigned nValue; // the virtual key, or the character
        unsigned nScan;  // KEY_DOWN, KEY_UP
    };

    // A new window; hParent 0 makes it top-level. Returns its handle.
    HWND AddWindow(HWND hParent, const std::string& strTitle, const std::string& strClass);
    void RemoveWindow(HWND hWnd);

    HWND FindTopLevelWindow(const std::string& strTitle) override;
    std::vector<HWND> Descendants(HWND hParent) override;
    std::string WindowText(HWND hWnd) override;
    std::string ClassName(HWND hWnd) override;
    bool SetForegroundWindow(HWND hWnd) override;
    void KeyboardEvent(unsigned nVirtualKey, unsigned nScanCode, bool bKeyUp) override;
    void SendChar(HWND hWnd, unsigned char c) override;

    const std::vector<SEvent>& Events() const { return m_events; }
    // The characters sent to one window, in order.
    std::string CharsSentTo(HWND hWnd) const;

private:
    struct SWindow
    {
        HWND hWnd;
        HWND hParent;
        std::string strTitle;
        std::string strClass;
    };
    void Collect(HWND hParent, std::vector<HWND>& out) const;
    const SWindow* Find(HWND hWnd) const;

    std::vector<SWindow> m_windows;
    std::vector<SEvent> m_events;
    HWND m_hNext = 0x100;
};

} // namespace zephra::platform
