#pragma once

#include "desktop/ScrollCodes.h"

// The scrolling of the recent list window: its top index over a list of items of which a
// number of lines is visible. Plain C++, driven by the window's scroll bar.
class CListScroll : public SScrollCodes
{
public:
    void SetVisibleLines(int nLines) { m_nVisibleLines = nLines > 0 ? nLines : 0; }
    int VisibleLines() const { return m_nVisibleLines; }
    int TopIndex() const { return m_nTopIndex; }

    // After an item was added: back to the top.
    void Reset() { m_nTopIndex = 0; }
    // Whether the scroll bar is shown for nCount items, and its range 0..RangeMax.
    bool BarVisible(int nCount) const { return RangeMax(nCount) > 0; }
    int RangeMax(int nCount) const { return nCount - m_nVisibleLines; }

    // Applies a scroll request; true when the top index changed.
    bool Scroll(int nCode, int nThumb, int nCount);

    // The keyboard's caret over the items: where a key moves it from nCurrent (-1: none yet,
    // which any move puts on the first visible item), and the top index that shows it.
    enum class ECaretMove
    {
        Up,
        Down,
        PageUp,
        PageDown,
        Home,
        End,
    };
    int MoveCaret(int nCurrent, ECaretMove eMove, int nCount) const;
    // Scrolls the least that brings item nIndex into view; true when the top index changed.
    bool ScrollIntoView(int nIndex, int nCount);

private:
    int m_nTopIndex = 0;
    int m_nVisibleLines = 0;
};
