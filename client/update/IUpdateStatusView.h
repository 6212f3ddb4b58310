#pragma once

#include <string>

// The status window of a datafile update (dialog 269) as the update's logic drives it. Made
// modeless and centred over the main window; destroying the object destroys the window (later,
// so that it may happen inside the window's own button handler). User-interface thread only.
class IUpdateStatusView
{
public:
    virtual ~IUpdateStatusView() = default;

    // The latest status text (control 1086).
    virtual void SetStatusText(const std::string& strText) = 0;
    virtual std::string StatusText() const = 0;
    virtual void ShowStatus(bool bShow) = 0;
    virtual bool IsStatusVisible() const = 0;
};
