#pragma once

#include "CGfxFrameWnd.h"

class CHistoryItem;
class CSkinButtonWnd;
class IMainFrameLogic;
class QListWidget;
class QListWidgetItem;

// The user's history in a skinned pop-up owned by the main window, which it stands in for
// while m_bInFront is set: a list of the titles, and buttons to delete the selected items, to
// open the help and home pages, and to go back to the main window. From the keyboard: Tab
// through the buttons and the list, Enter in the list opens the selected items, Escape and the
// window's close go back.
class CHistoryWnd : public CGfxFrameWnd
{
    Q_OBJECT

public:
    enum : int
    {
        IDB_HISTORY_FACE = 167,
        IDC_HISTORY_LIST = 101,
        ID_DELETE = 10,
        kMaxSelection = 500,
    };

    // Made hidden at (0, 0), owned by the main window.
    CHistoryWnd(QWidget& mainWnd, IMainFrameLogic& logic);

    // In front in the main window's place: refreshed, on the main window's rectangle, shown,
    // and the main window hidden.
    void Show();
    // Refills the list from the current user's history, newest first.
    void Refresh();

    QListWidget* List() const { return m_pList; }
    const std::vector<CSkinButtonWnd*>& ButtonWnds() const { return m_buttonWnds; }
    // The command of a button (also what a click on it does).
    void OnButton(int nCommand) override;

    bool m_bInFront = false;

protected:
    void RepaintSkin() override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnDelete();
    void OnBack();
    void OnDoubleClick();
    // Enter in the list: each selected line's item, or the caret's when none is selected.
    void OnOpenSelected();
    // The line's item, when it still belongs to the current user's history.
    CHistoryItem* ItemOfLine(const QListWidgetItem* pLine) const;

    QWidget& m_mainWnd;
    IMainFrameLogic& m_logic;
    QListWidget* m_pList;
    std::vector<CSkinButtonWnd*> m_buttonWnds;
};
