/*
 * Checks the history list from a bare item array up to the recent list working with a user's saved
 * history. AddOrUpdate puts the newest item first, and ResolvePending later fills in items whose
 * code had no table entry on arrival. CRecentList passes added codes on to the host's current
 * user, if there is one, so both lists must end up in the same order. To check what reached the
 * disk, a second CUserHistory is built on the same name and folder.
 */
#include "CClock.h"
#include "CRecentList.h"
#include "CUrlTable.h"
#include "CUserHistory.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace
{

constexpr std::int64_t kNow = 1700000000;

// Reduces a list to its keys in list order, so one comparison covers order, count and duplicates.
std::vector<std::string> Keys(const CHistoryItemArray& items)
{
    std::vector<std::string> keys;
    for (const auto& pItem : items)
        keys.push_back(pItem->m_strKey);
    return keys;
}

} // namespace

TEST(HistoryListTest, SameCodeThreeTimesIsOneItemFirstWithItsFirstTime)
{
    CHistoryItemArray items;
    AddOrUpdate(items, "1", "one", "t1", "", 0, kNow);
    AddOrUpdate(items, "2", "two", "t2", "", 0, kNow + 1);
    // The pointer is used again further down: the array holds pointers, so reordering it does not
    // move the item itself.
    CHistoryItem* pFirst = AddOrUpdate(items, "1", "one again", "t1b", "x", 3, kNow + 2);
    pFirst->m_bOpened = true;
    AddOrUpdate(items, "3", "three", "t3", "", 0, kNow + 3);
    CHistoryItem* pLast = AddOrUpdate(items, "1", "one thrice", "t1c", "y", 0, kNow + 4);

    // The order runs 1, then 2 1, then 1 2, then 3 1 2, and the third arrival of 1 gives 1 3 2.
    EXPECT_EQ(Keys(items), (std::vector<std::string>{"1", "3", "2"}));
    EXPECT_EQ(pLast, pFirst) << "the same item object moves to the front";
    // The first time and the opened mark survive an update, while title, target, extra and kind
    // come from the latest call.
    EXPECT_EQ(pLast->m_timeAdded, kNow);
    EXPECT_TRUE(pLast->m_bOpened);
    EXPECT_EQ(pLast->m_strTitle, "one thrice");
    EXPECT_EQ(pLast->m_strTarget, "t1c");
    EXPECT_EQ(pLast->m_strExtra, "y");
    EXPECT_EQ(pLast->m_nKind, 0);

    // Keys compare byte for byte.
    AddOrUpdate(items, "A", "", "", "", 0, kNow);
    AddOrUpdate(items, "a", "", "", "", 0, kNow);
    EXPECT_EQ(Keys(items), (std::vector<std::string>{"a", "A", "1", "3", "2"}));
}

TEST(HistoryListTest, AddItemFilesBothListsSavesAndOpensOnlyTheRecentItem)
{
    CTempDir dir;
    CManualClock clock(kNow);
    CUserHistory user("Ann", dir.Path(), 30, clock);
    CLanHost host;
    host.m_pUser = &user;
    CRecentList recent(host, clock);

    recent.AddItem("12345", "News", "http://news.example/", "", 0, false);
    clock.Advance(5);
    recent.AddItem("67", "Sport", "http://sport.example/", "", 0, true);

    EXPECT_EQ(Keys(recent.m_items), (std::vector<std::string>{"67", "12345"}));
    EXPECT_EQ(Keys(user.m_items), (std::vector<std::string>{"67", "12345"}));
    // Each list has its own object for the same code, so a mark set in one does not show in the
    // other.
    EXPECT_NE(recent.m_items[0].get(), user.m_items[0].get());
    EXPECT_EQ(host.m_browsers.m_urls, std::vector<std::string>{"http://sport.example/"});
    EXPECT_TRUE(recent.m_items[0]->m_bOpened);
    EXPECT_FALSE(user.m_items[0]->m_bOpened) << "the history item keeps its mark";
    EXPECT_FALSE(recent.m_items[1]->m_bOpened);
    EXPECT_EQ(recent.m_nScrollPos, 0);
    EXPECT_EQ(recent.m_nScrollRange, 2);

    CUserHistory saved("Ann", dir.Path(), 30, clock);
    EXPECT_EQ(Keys(saved.m_items), (std::vector<std::string>{"67", "12345"}));
    EXPECT_EQ(saved.m_items[0]->m_timeAdded, kNow + 5);

    // Without a loaded user only the recent list takes the code.
    host.m_pUser = nullptr;
    recent.AddItem("8", "", "http://8/", "", 0, false);
    EXPECT_EQ(recent.m_items.size(), 3u);
    EXPECT_EQ(user.m_items.size(), 2u);
}

TEST(HistoryListTest, CodeResolvedByAReloadKeepsItsPlaceAndTime)
{
    CTempDir dir;
    CManualClock clock(kNow);
    CUserHistory user("Ann", dir.Path(), 30, clock);
    CLanHost host;
    host.m_nGender = 1;
    host.m_pUser = &user;
    CRecentList recent(host, clock);

    recent.AddItem("111", "Old", "http://old/", "", 0, false);
    clock.Advance(10);
    // Table key 12345 sits between a leading 9 and a trailing digit here. Until it is resolved,
    // the item carries the whole string as both key and target, with kind 4.
    recent.AddItem("9123454", "", "9123454", "", 4, false); // unknown when it arrived
    recent.m_items[0]->m_bOpened = true;
    clock.Advance(10);
    recent.AddItem("222", "Newer", "http://newer/", "", 0, false);

    CUrlTable table;
    table.AddEntry("12345", "For men", "http://men/", 0, "", -1, -1, 0, false, 0);
    // Both entries share one key and differ in the gender argument, 0 and 1. The host's gender is
    // 1, so this one has to be chosen.
    table.AddEntry("12345", "For women", "http://women/", 5, "aol extra", -1, -1, 1, false, 0);
    recent.ResolveAfterReload(table);

    // The reload must rewrite both lists in place: the resolved item stays in the middle and takes
    // the table key, but is not treated as a new arrival.
    for (const CHistoryItemArray* pItems : {&recent.m_items, &user.m_items})
    {
        ASSERT_EQ(Keys(*pItems), (std::vector<std::string>{"222", "12345", "111"}));
        const CHistoryItem& item = *(*pItems)[1];
        EXPECT_EQ(item.m_strTitle, "For women");
        EXPECT_EQ(item.m_strTarget, "http://women/");
        EXPECT_EQ(item.m_strExtra, "aol extra");
        EXPECT_EQ(item.m_nKind, 5);
        EXPECT_EQ(item.m_timeAdded, kNow + 10);
    }
    EXPECT_TRUE(recent.m_items[1]->m_bOpened);
    CUserHistory saved("Ann", dir.Path(), 30, clock);
    EXPECT_EQ(Keys(saved.m_items), (std::vector<std::string>{"222", "12345", "111"}));

    // A later arrival of the code finds the item under the table key.
    recent.AddItem("12345", "For women", "http://women/", "aol extra", 5, false);
    // An ordinary arrival does move the item to the front, still with the time of its first
    // arrival.
    EXPECT_EQ(Keys(recent.m_items), (std::vector<std::string>{"12345", "222", "111"}));
    EXPECT_EQ(recent.m_items[0]->m_timeAdded, kNow + 10);
}

TEST(HistoryListTest, ResolvePendingLeavesWhatTheTableDoesNotKnow)
{
    CUrlTable table;
    table.AddEntry("5", "Five", "http://5/", 0, "", 0, -1, 2, false, 0); // a lower bound: never
    table.AddEntry("6", "Six", "http://6/", 0, "", -1, -1, 2, false, 0);
    CHistoryItemArray items;
    AddOrUpdate(items, "959", "", "959", "", 4, kNow);   // bounded entry only
    AddOrUpdate(items, "8000", "", "8000", "", 4, kNow); // unknown key
    AddOrUpdate(items, "x", "t", "969", "", 0, kNow);    // resolved already: not looked up

    ResolvePending(items, table, 2);

    EXPECT_EQ(Keys(items), (std::vector<std::string>{"x", "8000", "959"}));
    // The table holds key 6, so the untouched target 969 shows that an item of kind 0 is passed
    // over.
    EXPECT_EQ(items[0]->m_strTarget, "969");
    EXPECT_EQ(items[1]->m_nKind, 4);
    EXPECT_EQ(items[2]->m_nKind, 4);
}
