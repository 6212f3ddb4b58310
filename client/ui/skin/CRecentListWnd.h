#pragma once

#include "CListScroll.h"

#include <QFont>
#include <QWidget>

class CRecentList;
class IMainFrameLogic;
class QScrollBar;

// The recent codes inside the main window: one line per item from the top index on, green
// while not opened and dull red once opened; a click opens the item under the pointer. From the
// keyboard a caret moves over the items (arrows, Page Up/Down, Home, End), marked while the list
// has the focus, and Enter or Space opens the item under it.
class CRecentListWnd : public QWidget
{
    Q_OBJECT

public:
    enum : int
    {
        IDC_RECENT_LIST = 51,
        IDC_RECENT_SCROLL = 50,
    };

    // Child of pParent at (137, 14) to (327, 88), drawn in the main window's status font.
    CRecentListWnd(QWidget* pParent, IMainFrameLogic& logic, const QFont& font);

    // The list changed its length: top index 0, scroll bar shown or hidden, repaint.
    void ListChanged();
    // A scroll bar request (CListScroll's codes); moves the thumb and repaints on a change.
    void OnVScroll(int nCode, int nThumb);

    // Opens item i (a click's and a key's way) and repaints.
    void OpenItem(int i);

    int LineHeight() const { return m_nLineHeight; }
    int ItemCount() const;
    // The item under the keyboard's caret; -1 when none.
    int CurrentIndex() const { return m_nCurrent; }
    // Item i's line inside the list; empty while it is scrolled out of view.
    QRect LineRect(int i) const;
    QString ItemTitle(int i) const;
    const CListScroll& Scroll() const { return m_scroll; }
    QScrollBar* ScrollBar() const { return m_pScrollBar; }

    static constexpr QRgb kUnopenedColour = 0xFF00FF00;
    static constexpr QRgb kOpenedColour = 0xFFA05050;
    static constexpr QRgb kCaretColour = 0xFF00503A;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    void MeasureFont();
    void OnScrollAction(int nAction);
    void SetCurrent(int i);
    void SyncScrollBar();

    IMainFrameLogic& m_logic;
    QScrollBar* m_pScrollBar;
    CListScroll m_scroll;
    int m_nLineHeight = 1;
    int m_nCurrent = -1;
    bool m_bMeasureFont = true;
};
