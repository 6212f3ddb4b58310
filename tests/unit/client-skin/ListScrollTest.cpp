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

struct SCaretCase
{
    const char* pszName;
    int nTop;
    int nCurrent;
    CListScroll::ECaretMove eMove;
    int nCaret;   // where the caret goes
    int nShowTop; // the top index that shows it
};

class ListScrollCaret : public testing::TestWithParam<SCaretCase>
{
};

TEST_P(ListScrollCaret, MovesWithinTheItemsAndScrollsItIntoView)
{
    const SCaretCase& c = GetParam();
    CListScroll scroll = TenItemsFiveLines(c.nTop);
    const int nCaret = scroll.MoveCaret(c.nCurrent, c.eMove, 10);
    EXPECT_EQ(nCaret, c.nCaret);
    EXPECT_EQ(scroll.ScrollIntoView(nCaret, 10), c.nShowTop != c.nTop);
    EXPECT_EQ(scroll.TopIndex(), c.nShowTop);
}

using Move = CListScroll::ECaretMove;
INSTANTIATE_TEST_SUITE_P(
    TenItemsFiveLines, ListScrollCaret,
    testing::Values(SCaretCase{"NoneYetTakesTheFirstVisible", 3, -1, Move::Down, 3, 3},
                    SCaretCase{"DownInView", 0, 2, Move::Down, 3, 0},
                    SCaretCase{"DownPastTheLastLineScrollsOne", 0, 4, Move::Down, 5, 1},
                    SCaretCase{"DownAtTheLastItemStays", 5, 9, Move::Down, 9, 5},
                    SCaretCase{"UpAboveTheTopScrollsOne", 4, 4, Move::Up, 3, 3},
                    SCaretCase{"UpAtTheFirstItemStays", 0, 0, Move::Up, 0, 0},
                    SCaretCase{"PageDownClampsAtTheLast", 0, 7, Move::PageDown, 9, 5},
                    SCaretCase{"PageDown", 0, 1, Move::PageDown, 6, 2},
                    SCaretCase{"PageUpClampsAtTheFirst", 2, 3, Move::PageUp, 0, 0},
                    SCaretCase{"End", 0, 1, Move::End, 9, 5},
                    SCaretCase{"Home", 5, 8, Move::Home, 0, 0},
                    SCaretCase{"StaleCaretRestarts", 2, 12, Move::Up, 2, 2}),
    [](const testing::TestParamInfo<SCaretCase>& info) { return info.param.pszName; });

TEST(ListScroll, CaretOverNoItems)
{
    CListScroll scroll = TenItemsFiveLines(0);
    EXPECT_EQ(scroll.MoveCaret(-1, CListScroll::ECaretMove::Down, 0), -1);
    EXPECT_FALSE(scroll.ScrollIntoView(-1, 0));
    EXPECT_FALSE(scroll.ScrollIntoView(3, 2));
    EXPECT_EQ(scroll.TopIndex(), 0);
}
