#pragma once

// The scrolling of the recent list window: its top index over a list of items of which a
// number of lines is visible. Plain C++, driven by the window's scroll bar.
class CListScroll
{
public:
    // The scroll bar's requests, with the numbers the window system uses.
    enum : int
    {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_TOP = 6,
        SB_BOTTOM = 7,
        SB_ENDSCROLL = 8,
    };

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

private:
    int m_nTopIndex = 0;
    int m_nVisibleLines = 0;
};
