#pragma once

#include <string>

// The tray icons: the normal branding's group icons and the alternate branding's small icons.
enum : int
{
    IDI_TRAY_IDLE = 31236,
    IDI_TRAY_LOCKED = 31237,
    IDI_TRAY_BUSY = 31238,
    IDI_ALT_IDLE = 179,
    IDI_ALT_BUSY = 180,
    IDI_ALT_LOCKED = 181,
};

// The mouse messages the icon reports to its owner's tray callback.
enum : int
{
    WM_LBUTTONDOWN = 0x201,
    WM_LBUTTONDBLCLK = 0x203,
    WM_RBUTTONUP = 0x205,
};

// The notification-area icon. Icons are the IDI_ numbers above; tooltips are cut to 63
// characters by the caller. Every call may fail (no tray on this desktop, or the icon not
// added yet); failures are ignored by the engine.
class ITrayIcon
{
public:
    virtual ~ITrayIcon() = default;
    virtual bool Add(int nIcon, const std::string& strTip) = 0;
    virtual bool Modify(int nIcon, const std::string& strTip) = 0;
    virtual bool Delete() = 0;
};
