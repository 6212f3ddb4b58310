#pragma once

#include "CGfxFrameWnd.h"
#include "IMainFrameView.h"

#include <QFont>
#include <QPointer>

#include <memory>

class CDatafileNotice;
class CHistoryWnd;
class CRecentListWnd;
class CSkinButtonWnd;
class CSkinStatusText;
class IMainFrameLogic;

// The client's main window on screen: face 145 with its seven buttons, the status line and
// the recent list, the history window that stands in for it, and the datafile notice. Every
// command goes to the main frame's logic, which drives the window back through IMainFrameView.
// Tab goes down the left column, through the recent list, to the home page and the small
// buttons; Space or Enter presses the button with the focus.
class CMainFrameWnd : public CGfxFrameWnd, public IMainFrameView
{
    Q_OBJECT

public:
    enum : int
    {
        IDB_MAIN_FACE = 145,
    };
    static constexpr QRect kStatusRect{137, 92, 190, 12};
    static constexpr QRgb kStatusColour = 0xFF0050D0;

    // Made hidden, with its bottom-right corner at the work area's, and its history window.
    explicit CMainFrameWnd(IMainFrameLogic& logic);
    ~CMainFrameWnd() override;

    const QFont& StatusFont() const { return m_fontStatus; }
    CRecentListWnd* RecentListWnd() const { return m_pRecentList; }
    CHistoryWnd* HistoryWnd() const { return m_pHistoryWnd.get(); }
    CDatafileNotice* DatafileNotice() const { return m_pNotice; }
    // The buttons' keyboard side, in the buttons' (and the Tab) order.
    const std::vector<CSkinButtonWnd*>& ButtonWnds() const { return m_buttonWnds; }
    CSkinStatusText* StatusText() const { return m_pStatusText; }

    // IMainFrameView
    void Invalidate() override;
    void UpdateWindow() override;
    void ShowWindow(int nShowCmd) override;
    void SetForegroundWindow() override;
    bool IsWindowVisible() const override;
    void PostClose() override;
    void CreateRecentList() override;
    void RecentListChanged() override;
    bool IsHistoryInFront() const override;
    void ShowHistoryWindow() override;
    void RefreshHistoryWindow() override;
    void BringHistoryToFront() override;
    void DestroyHistoryWindow() override;
    void ShowDatafileNotice(const std::string& strText) override;

protected:
    void OnButton(int nCommand) override;
    void RepaintSkin() override;
    void PaintFace(QPainter& painter) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void SyncStatusText();

    IMainFrameLogic& m_logic;
    std::vector<CSkinButtonWnd*> m_buttonWnds;
    CSkinStatusText* m_pStatusText = nullptr;
    QFont m_fontStatus;
    CRecentListWnd* m_pRecentList = nullptr;
    std::unique_ptr<CHistoryWnd> m_pHistoryWnd;
    QPointer<CDatafileNotice> m_pNotice;
    bool m_bPaintPending = false;
};
