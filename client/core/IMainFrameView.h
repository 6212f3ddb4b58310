#pragma once

#include "shell/Shell.h"

#include <string>

// Show commands, with the numbers the window system uses (those of the shell layer).
using zephra::platform::SW_HIDE;
using zephra::platform::SW_MINIMIZE;
using zephra::platform::SW_RESTORE;
using zephra::platform::SW_SHOW;
using zephra::platform::SW_SHOWMINIMIZED;
using zephra::platform::SW_SHOWNORMAL;

// The main window's commands (its buttons and those of the history window).
enum : int
{
    ID_HOMEPAGE = 3,
    ID_HISTORY = 10,
    ID_SETTINGS = 11,
    ID_MINIMIZE = 12,
    ID_HELP_PAGE = 1002,
    ID_CLOSE = 1003,
};

// The main window on screen as the main frame's logic drives it: the skinned window, its
// recent list and the history window that stands in for it. client/ui implements it; logic
// tests record the calls. User-interface thread only.
class IMainFrameView
{
public:
    virtual ~IMainFrameView() = default;

    // A repaint of the whole main window, later (Invalidate) or now (UpdateWindow).
    virtual void Invalidate() = 0;
    virtual void UpdateWindow() = 0;
    virtual void ShowWindow(int nShowCmd) = 0;
    virtual void SetForegroundWindow() = 0;
    virtual bool IsWindowVisible() const = 0;
    // Posts the close message: the main window closes when the event loop reaches it.
    virtual void PostClose() = 0;

    // The recent list window inside the main window; made once, after the first paint.
    virtual void CreateRecentList() = 0;
    // The recent list changed its length: top index 0, scroll bar shown or hidden, repaint.
    virtual void RecentListChanged() = 0;

    // The history window: made hidden with the main window, shown in its place by command 10.
    virtual bool IsHistoryInFront() const = 0;
    virtual void ShowHistoryWindow() = 0;
    // Refills the history window's list from the current user's history.
    virtual void RefreshHistoryWindow() = 0;
    // Hides the main window and shows the history window normally, in front.
    virtual void BringHistoryToFront() = 0;
    virtual void DestroyHistoryWindow() = 0;

    // The notice of a successful datafile update: a tool-tip-like pop-up at the bottom-right
    // corner of the work area, shown without taking the focus, gone after 2000 ms.
    virtual void ShowDatafileNotice(const std::string& strText) = 0;
};
