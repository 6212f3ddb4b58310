/*
 * Drives a list's scroll position with scroll codes and checks the top index that results. A
 * helper builds a list with five visible lines, already scrolled to a chosen top; the case table
 * then sends one code from there and compares both the return value and the new index. The item
 * count is an argument of each call, so the same object can be asked about ten, five or three
 * items.
 */
#include "CListScroll.h"

#include <gtest/gtest.h>

namespace
{

// Ten items, five visible lines.
CListScroll TenItemsFiveLines(int nTop)
{
    CListScroll scroll;
    scroll.SetVisibleLines(5);
    // The thumb value is taken without clamping to the range: tops 8 and 9 lie past RangeMax(10) =
    // 5, and cases below start from them.
    scroll.Scroll(CListScroll::SB_THUMBPOSITION, nTop, 10);
    return scroll;
}

} // namespace

TEST(ListScroll, RangeOfTenItemsInFiveLines)
{
    CListScroll scroll;
    scroll.SetVisibleLines(5);
    EXPECT_TRUE(scroll.BarVisible(10));
    EXPECT_EQ(scroll.RangeMax(10), 5);
    EXPECT_FALSE(scroll.BarVisible(5));
    EXPECT_FALSE(scroll.BarVisible(3));
}

struct SScrollCase
{
    const char* pszName;
    int nTop;
    int nCode;
    int nThumb;
    int nExpectedTop;
};

class ListScrollRules : public testing::TestWithParam<SScrollCase>
{
};

TEST_P(ListScrollRules, MovesTheTopIndex)
{
    const SScrollCase& c = GetParam();
    CListScroll scroll = TenItemsFiveLines(c.nTop);
    ASSERT_EQ(scroll.TopIndex(), c.nTop);
    // Scroll reports whether the top moved, so 3 to 4 expects true and 5 to 5 expects false.
    EXPECT_EQ(scroll.Scroll(c.nCode, c.nThumb, 10), c.nTop != c.nExpectedTop);
    EXPECT_EQ(scroll.TopIndex(), c.nExpectedTop);
}

// Page down moves only while top + 5 stays below 10: 3 gives 8, but 5 would give 10 and stays.
// Page up clamps instead, 3 - 5 becoming 0.
INSTANTIATE_TEST_SUITE_P(
    TenItemsFiveLines, ListScrollRules,
    testing::Values(SScrollCase{"LineUpAtTopStays", 0, CListScroll::SB_LINEUP, 0, 0},
                    SScrollCase{"LineUp", 3, CListScroll::SB_LINEUP, 0, 2},
                    SScrollCase{"LineDown", 3, CListScroll::SB_LINEDOWN, 0, 4},
                    SScrollCase{"LineDownAtRangeEndStays", 5, CListScroll::SB_LINEDOWN, 0, 5},
                    SScrollCase{"LineDownPastRangeEnd", 8, CListScroll::SB_LINEDOWN, 0, 9},
                    SScrollCase{"LineDownAtLastItemStays", 9, CListScroll::SB_LINEDOWN, 0, 9},
                    SScrollCase{"PageUpClampsAtTop", 3, CListScroll::SB_PAGEUP, 0, 0},
                    SScrollCase{"PageUp", 8, CListScroll::SB_PAGEUP, 0, 3},
                    SScrollCase{"PageDownFromThree", 3, CListScroll::SB_PAGEDOWN, 0, 8},
                    SScrollCase{"PageDownToCountStays", 5, CListScroll::SB_PAGEDOWN, 0, 5},
                    SScrollCase{"PageDownBeyondCountStays", 8, CListScroll::SB_PAGEDOWN, 0, 8},
                    SScrollCase{"ThumbPosition", 0, CListScroll::SB_THUMBPOSITION, 4, 4},
                    SScrollCase{"ThumbTrack", 1, CListScroll::SB_THUMBTRACK, 2, 2},
                    SScrollCase{"TopIsIgnored", 4, CListScroll::SB_TOP, 0, 4},
                    SScrollCase{"EndScrollIsIgnored", 4, CListScroll::SB_ENDSCROLL, 0, 4}),
    [](const testing::TestParamInfo<SScrollCase>& info) { return info.param.pszName; });

TEST(ListScroll, ResetGoesBackToTheTop)
{
    CListScroll scroll = TenItemsFiveLines(4);
    scroll.Reset();
    EXPECT_EQ(scroll.TopIndex(), 0);
}
