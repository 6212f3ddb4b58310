#pragma once

#include <QWidget>

class CRecentListWnd;

// What a screen reader reads of the skinned windows, which Qt's own accessibility does not
// know: the frames are windows named by their titles, a painted text line is a status line,
// the recent list is a list with an item per recent code, and the datafile notice a tool tip.
void InstallSkinAccessibility();

// The recent list's items changed (count and names).
void RecentListAccessibleChanged(CRecentListWnd* pList);
// The keyboard's caret moved to item i of a focused recent list.
void RecentListAccessibleCaret(CRecentListWnd* pList, int i);

// A text that the frame paints on its face: no look of its own, only its place and, as its
// accessible name, the text. Screen readers see it as a status line.
class CSkinStatusText : public QWidget
{
    Q_OBJECT

public:
    CSkinStatusText(QWidget* pParent, const QRect& rect);
    // Sets the text; a change is announced.
    void SetText(const QString& strText);
};
