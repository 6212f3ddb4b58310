#pragma once

#include <string>

// The notification-area icon. Icons are the resource numbers (31236 ... 31238, 179 ... 181);
// tooltips are cut to 63 characters by the caller. Every call may fail (no tray on this
// desktop, or the icon not added yet); failures are ignored by the engine.
class ITrayIcon
{
public:
    virtual ~ITrayIcon() = default;
    virtual bool Add(int nIcon, const std::string& strTip) = 0;
    virtual bool Modify(int nIcon, const std::string& strTip) = 0;
    virtual bool Delete() = 0;
};
