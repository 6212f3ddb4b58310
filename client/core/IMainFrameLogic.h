#pragma once

#include <string>

class CRecentList;
class CUserHistory;
class IHistoryHost;

// What the main window's face and the history window need of the main frame's logic
// (CMainFrame implements it; window tests script it). User-interface thread only.
class IMainFrameLogic
{
public:
    virtual ~IMainFrameLogic() = default;

    // The status line's text.
    virtual const std::string& StatusText() const = 0;
    // Called by the main window's paint handler after the face and status line are drawn.
    virtual void OnPaint() = 0;
    // A main window command (a skin button was clicked): 3, 10, 11, 12, 1002, 1003.
    virtual void OnCommand(int nCommand) = 0;
    // The main window became active (the in-front rule of the history window).
    virtual void OnActivate() = 0;
    // The main window is being closed (by its close message).
    virtual void OnClose() = 0;

    // The codes of this run, drawn by the recent list window.
    virtual CRecentList& RecentList() = 0;
    // The loaded user's history (the history window's list); null when no user is loaded.
    virtual CUserHistory* CurrentUserHistory() = 0;
    // What opening an item needs (CHistoryItem::Open).
    virtual IHistoryHost& HistoryHost() = 0;

    // The maker's home page, and a help page ("default.htm", "history.htm", ...) below the
    // help base, each shown in the current browser.
    virtual void OpenHomePage() = 0;
    virtual void OpenHelpPage(const std::string& strPage) = 0;
};
