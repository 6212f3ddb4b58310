#pragma once

#include "CRecentList.h"
#include "CUrlTable.h"
#include "IMainFrameLogic.h"

#include "automation/Automation.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CClientApp;
class CEngineOwnerWatch;
class IMainFrameView;

namespace zephra::platform
{
class CBusWindow;
}

// Window messages of the main window, with the numbers other programs and threads use.
enum : int
{
    WM_COPYDATA = 0x004A,
    WM_CODE_RECEIVED = 0x0400 + 112,    // 1136, posted by the code message to itself
    WM_DATAFILE_UPDATED = 0x0400 + 113, // 1137, posted by the datafile update
};

// The message that zprupdate sends after it installed a datafile.
inline constexpr const char* kUpdaterMessage = "ZPRV 1.0";
inline constexpr const char* kDatafileUpdatedNotice = "The Zephra datafile was succesfully updated";
inline constexpr const char* kDatafileName = "URLDAT10.ZPR";
inline constexpr const char* kOfflineDatafileName = "OFFLINE.ZPR";
// The engine's automation object and the dispatch identifier of RegisterClientApp.
inline constexpr const char* kEngineProgId = "QX7REngine.Application";
inline constexpr int kDispIdRegisterClientApp = 1;

// The recent list of the main window: tells the window when its length changed.
class CMainRecentList : public CRecentList
{
public:
    using CRecentList::CRecentList;
    IMainFrameView* m_pView = nullptr;

protected:
    void ResetScroll() override;
};

// The client's main window as logic: its engine connection, its datafile, the codes it
// receives and what it does with them, its commands and its start-up update choice. The window
// on screen (IMainFrameView, made by the application's IClientUi) draws it and forwards its
// buttons and messages here. User-interface thread only.
class CMainFrame : public QObject, public IMainFrameLogic
{
    Q_OBJECT

public:
    // args: the arguments after the program path, searched for "/showfail" and "/offline".
    CMainFrame(CClientApp& app, const std::vector<std::string>& args);
    ~CMainFrame() override;

    // Construction and creation: the window, the engine object and the registration, the
    // datafile, the browser check and the recent list. False when there is no window after it
    // (the message was shown where one is due; the program then ends).
    bool Create();
    bool OnCreate();

    // The code message from the engine: keeps the text (up to its first 0 byte) and posts the
    // code message to itself; 0.
    int OnCopyData(std::uint32_t hSender, std::uint32_t dwData, const QByteArray& data);
    // Handles the oldest text that has arrived and not been handled, unless a code is still in
    // hand (waiting for the user in a dialog): then it waits until that one is done.
    void OnCodeReceived();
    void OnDatafileUpdated();
    int OnUpdaterNotify();
    void ReloadDatafile();
    void StartupUpdate(std::int32_t nUpdateWhen);
    // Sets the status text and asks for a repaint of the whole window.
    void SetStatus(const std::string& strStatus);
    // "Welcome " + the loaded user's first name + "...".
    void SetWelcome();

    // Shows the main window by an SW_ number.
    void ShowWindow(int nShowCmd);
    // Posts a window message to this window (the codes above), handled by the event loop.
    void PostMessage(int nMessage);

    // The help page's address below the help base, by the language of string 129.
    static std::string HelpPageUrl(const std::string& strHelpBase, const std::string& strPage);

    // IMainFrameLogic
    const std::string& StatusText() const override { return m_strStatus; }
    void OnPaint() override;
    void OnCommand(int nCommand) override;
    void OnActivate() override;
    void OnClose() override;
    CRecentList& RecentList() override { return m_recent; }
    CUserHistory* CurrentUserHistory() override;
    IHistoryHost& HistoryHost() override;
    void OpenHomePage() override;
    void OpenHelpPage(const std::string& strPage) override;

    IMainFrameView* View() const { return m_pView.get(); }
    std::uint32_t WindowHandle() const { return m_hWindow; }
    const CUrlTable& UrlTable() const { return m_urls; }
    std::size_t PendingCodes() const { return m_pending.size(); }
    bool IsRegistered() const { return m_engine != nullptr; }
    // Releases the engine object (which ends the engine when no other client holds it).
    void ReleaseEngine();

    CMainRecentList m_recent;
    std::unique_ptr<zephra::platform::IAutomationObject> m_engine;
    std::string m_strStatus;
    CUrlTable m_urls;
    std::string m_strDatafile;
    bool m_bShowFail = false;
    bool m_bFirstPaint = false;
    bool m_bUpdateAsked = false;

protected:
    bool event(QEvent* pEvent) override;

private:
    std::string DatafilePath() const;
    // RegisterClientApp of the main window on the engine object; true when it answered TRUE.
    bool RegisterWindow(bool bShowSplash);
    // No codes until a registration with the engine again.
    void DropEngine();
    // The engine registered with has left its bus name: dropped, and the status line says so.
    void OnEngineLost();
    // A new engine object and registration; the engine's unique bus name, or empty.
    QString RegisterAgain();
    void HandleCode(const std::string& strText);
    // Posts the code message for the front text unless one is on its way or a code is in hand.
    void PostNextCode();

    CClientApp& m_app;
    std::vector<std::string> m_args;
    std::uint32_t m_hWindow;
    std::unique_ptr<IMainFrameView> m_pView;
    std::unique_ptr<zephra::platform::CBusWindow> m_pBusWindow;
    std::unique_ptr<CEngineOwnerWatch> m_pEngineWatch;
    // Texts received and not yet handled, oldest first: each posted code message handles one.
    std::deque<std::string> m_pending;
    bool m_bCreated = false;
    bool m_bCodePosted = false;
    bool m_bHandlingCode = false;
};
