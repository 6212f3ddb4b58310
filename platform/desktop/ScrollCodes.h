#pragma once

// The requests of a scroll bar or trackbar, with the numbers the window system uses. Classes
// that take them derive from this, so that the names read as their own (CListScroll::SB_TOP).
struct SScrollCodes
{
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
};
