/*
 * Checks the history file of a user: its exact bytes, its permissions, what comes back from it,
 * which items expire on reading and what survives damage. Each test has its own temporary
 * directory and a manual clock, so ages are exact to the second. The usual path is to put items
 * straight into m_items, call SaveHistory, then build a second CUserHistory with the same name and
 * directory, whose constructor reads the file.
 */
#include "CClock.h"
#include "CUserHistory.h"
#include "FileIo.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace
{

constexpr std::int64_t kNow = 1700000000;
constexpr std::int64_t kDay = 86400;

// Appends the low byte first, whatever the byte order of the machine: 0x65000001 becomes 01 00 00
// 65.
void AddInt(Bytes& out, std::uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
// Writes a one-byte length, so it is right only for texts of up to 254 bytes; longer ones have a
// longer prefix in the file.
void AddShortText(Bytes& out, const std::string& str)
{
    out.push_back(static_cast<std::uint8_t>(str.size()));
    out.insert(out.end(), str.begin(), str.end());
}

// Derives the title and address from the key, so items with different keys also differ in their
// texts.
std::unique_ptr<CHistoryItem> Item(const std::string& strKey, std::int64_t nTime,
                                   std::int32_t nKind = 0, bool bOpened = false)
{
    auto pItem = std::make_unique<CHistoryItem>(strKey, "Title " + strKey, "http://x/" + strKey, "",
                                                nKind, nTime);
    pItem->m_bOpened = bOpened;
    return pItem;
}

// Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, and the calling
// test goes on, marked as failed.
void WriteFile(const std::string& strPath, const Bytes& bytes)
{
    ASSERT_TRUE(WriteFileAtomically(strPath, bytes.data(), bytes.size()));
}

} // namespace

TEST(HistoryFileTest, BytesOfAKnownHistory)
{
    CTempDir dir;
    CManualClock clock(kNow);
    CUserHistory user("Ann", dir.Path(), 30, clock);
    user.m_items.push_back(std::make_unique<CHistoryItem>("12345", "News", "http://news.example/",
                                                          "More", 0, 0x65000001));
    user.m_items.back()->m_bOpened = true;
    user.m_items.push_back(std::make_unique<CHistoryItem>("9777", "", "9777", "", 4, 0x64FFFFFF));

    ASSERT_TRUE(user.SaveHistory());

    // Built by hand, without StoreHistory, so a change of the format shows up here. After the mark
    // and the item count, each item has four texts and then the opened flag, the time and the kind
    // as four bytes each. The constructor takes the kind before the time; the file has them the
    // other way round.
    Bytes expected;
    AddShortText(expected, "ZPRHIST112");
    AddInt(expected, 2);
    AddShortText(expected, "12345");
    AddShortText(expected, "News");
    AddShortText(expected, "http://news.example/");
    AddShortText(expected, "More");
    AddInt(expected, 1);
    AddInt(expected, 0x65000001);
    AddInt(expected, 0);
    AddShortText(expected, "9777");
    AddShortText(expected, "");
    AddShortText(expected, "9777");
    AddShortText(expected, "");
    AddInt(expected, 0);
    AddInt(expected, 0x64FFFFFF);
    AddInt(expected, 4);
    Bytes bytes;
    ASSERT_TRUE(ReadWholeFile(dir.Path() + "/Ann.HST", bytes));
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 11),
              (Bytes{10, 'Z', 'P', 'R', 'H', 'I', 'S', 'T', '1', '1', '2'}));
    struct stat st
    {
    };
    ASSERT_EQ(stat((dir.Path() + "/Ann.HST").c_str(), &st), 0);
    // The mask leaves out the file type bits. 0600 lets only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Read back: the same items in the same order, the selection mark not stored.
    CUserHistory again("Ann", dir.Path(), 30000, clock);
    // The items are about 63 days older than kNow. They come back because this reader was given
    // 30000 days; with the 30 of the writer they would be dropped on reading. Saving does not drop
    // them.
    ASSERT_EQ(again.m_items.size(), 2u);
    EXPECT_EQ(again.m_items[0]->m_strKey, "12345");
    EXPECT_EQ(again.m_items[0]->m_strExtra, "More");
    EXPECT_TRUE(again.m_items[0]->m_bOpened);
    EXPECT_EQ(again.m_items[0]->m_timeAdded, 0x65000001);
    EXPECT_EQ(again.m_items[1]->m_nKind, 4);
    EXPECT_FALSE(again.m_items[1]->m_bSelected);
}

TEST(HistoryFileTest, TitleOf300BytesHasTheThreeByteLength)
{
    CTempDir dir;
    CManualClock clock(kNow);
    CUserHistory user("Ann", dir.Path(), 30, clock);
    const std::string strTitle(300, 'T');
    user.m_items.push_back(std::make_unique<CHistoryItem>("1", strTitle, "t", "", 0, kNow));
    ASSERT_TRUE(user.SaveHistory());

    Bytes bytes;
    ASSERT_TRUE(ReadWholeFile(dir.Path() + "/Ann.HST", bytes));
    const std::size_t nTitleAt = 11 + 4 + 2; // magic, count, key "1"
    ASSERT_GT(bytes.size(), nTitleAt + 3);
    // 300 is 0x012C, stored low byte first after the 0xFF mark.
    EXPECT_EQ(Bytes(bytes.begin() + nTitleAt, bytes.begin() + nTitleAt + 3),
              (Bytes{0xFF, 0x2C, 0x01}));

    CUserHistory again("Ann", dir.Path(), 30, clock);
    ASSERT_EQ(again.m_items.size(), 1u);
    EXPECT_EQ(again.m_items[0]->m_strTitle, strTitle);
}

// Whatever the client wrote it reads back, also a very large file, and the longest first name
// that may become a file name: otherwise the next save would replace the history with nothing.
TEST(HistoryFileTest, LargeFilesAndLongNamesComeBack)
{
    CTempDir dir;
    CManualClock clock(kNow);
    // With ".HST" the name has 255 bytes, the usual limit for a file name on Linux.
    const std::string strLongName(251, 'a');
    struct
    {
        std::string strName;
        std::size_t nExtra;
    } const cases[] = {{"Ann", 65u << 20}, {strLongName, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strName.size());
        CUserHistory user(c.strName, dir.Path(), 30, clock);
        user.m_items.push_back(
            std::make_unique<CHistoryItem>("1", "T", "t", std::string(c.nExtra, 'x'), 0, kNow));
        ASSERT_TRUE(user.SaveHistory());

        CUserHistory again(c.strName, dir.Path(), 30, clock);
        ASSERT_EQ(again.m_items.size(), 1u);
        EXPECT_EQ(again.m_items[0]->m_strExtra.size(), c.nExtra);
    }
}

TEST(HistoryFileTest, ExpiredItemsAreDroppedWhenTheFileIsRead)
{
    struct SRow
    {
        const char* pszName;
        std::int32_t nDays;
        std::int64_t nAge;
        bool bKept;
    };
    // An item expires once its age exceeds the length in days times 86400 seconds. For 30 days
    // that is 2592000: at exactly this age it is kept, at 2592001 it is dropped. Length 0 keeps
    // only items of the current second.
    const SRow rows[] = {
        {"29 days of 30", 30, 29 * kDay, true},
        {"31 days of 30", 30, 31 * kDay, false},
        {"exactly 30 days", 30, 30 * kDay, true},
        {"a second past 30 days", 30, 30 * kDay + 1, false},
        {"length 0, this second", 0, 0, true},
        {"length 0, a second ago", 0, 1, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        CTempDir dir;
        CManualClock clock(kNow);
        {
            CUserHistory user("Ann", dir.Path(), row.nDays, clock);
            user.m_items.push_back(Item("new", kNow));
            // Stands between two fresh items, so the test also sees that dropping it keeps its
            // neighbours and their order.
            user.m_items.push_back(Item("aged", kNow - row.nAge));
            user.m_items.push_back(Item("newer", kNow));
            ASSERT_TRUE(user.SaveHistory());
        }
        CUserHistory again("Ann", dir.Path(), row.nDays, clock);
        std::vector<std::string> keys;
        for (const auto& pItem : again.m_items)
            keys.push_back(pItem->m_strKey);
        EXPECT_EQ(keys, row.bKept ? (std::vector<std::string>{"new", "aged", "newer"})
                                  : (std::vector<std::string>{"new", "newer"}));
        // In memory an item stays however old it gets.
        clock.Advance(400 * kDay);
        // 400 days exceed every length in the table, so the item now counts as expired and yet
        // stays in the list.
        EXPECT_TRUE(again.m_items.front()->IsExpired(row.nDays, clock.Now()));
        EXPECT_EQ(again.m_items.size(), keys.size());
    }
}

TEST(HistoryFileTest, MissingWrongMagicAndUnwritableFiles)
{
    CTempDir dir;
    CManualClock clock(kNow);
    CUserHistory nobody("Nobody", dir.Path(), 30, clock);
    EXPECT_TRUE(nobody.m_items.empty());
    // The result tells whether the file could be opened, not whether it held items: a missing file
    // gives false, while the file with the wrong mark below gives true and an empty history.
    EXPECT_FALSE(nobody.LoadHistory(30, kNow)) << "no file: no history";

    Bytes wrong;
    AddShortText(wrong, "ZPRHIST111");
    AddInt(wrong, 1);
    WriteFile(dir.Path() + "/Old.HST", wrong);
    CUserHistory old("Old", dir.Path(), 30, clock);
    EXPECT_TRUE(old.m_items.empty());
    EXPECT_TRUE(old.LoadHistory(30, kNow)) << "the file opened";

    Bytes none;
    AddShortText(none, "ZPRHIST112");
    // As a signed count this is -1.
    AddInt(none, 0xFFFFFFFF);
    WriteFile(dir.Path() + "/Neg.HST", none);
    CUserHistory negative("Neg", dir.Path(), 30, clock);
    EXPECT_TRUE(negative.m_items.empty());

    // A directory in the place of the file keeps SaveHistory from writing it, and the failure must
    // reach the caller.
    fs::create_directory(dir.Path() + "/Dir.HST");
    CUserHistory blocked("Dir", dir.Path(), 30, clock);
    blocked.m_items.push_back(Item("1", kNow));
    EXPECT_FALSE(blocked.SaveHistory());

    // Joined to the directory, this name would lead to the parent directory. Saving must fail and
    // leave nothing there.
    CUserHistory unsafe("../Ann", dir.Path(), 30, clock);
    unsafe.m_items.push_back(Item("1", kNow));
    EXPECT_FALSE(unsafe.SaveHistory());
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()).parent_path() / "Ann.HST"));
}

TEST(HistoryFileTest, TruncatedFileKeepsTheItemsReadWholeAtEveryLength)
{
    CTempDir dir;
    CManualClock clock(kNow);
    Bytes whole;
    // For each item the offset just behind its last byte, so item i is whole in a file of n bytes
    // if itemEnds[i] <= n.
    std::vector<std::size_t> itemEnds;
    {
        CUserHistory user("Ann", dir.Path(), 30, clock);
        for (int i = 0; i < 3; ++i)
            user.m_items.push_back(Item(std::to_string(i), kNow, i, i == 1));
        // Gives the last item a title with a three-byte length, so some cuts fall inside that
        // length.
        user.m_items[2]->m_strTitle = std::string(300, 'x');
        ASSERT_TRUE(user.SaveHistory());
        ASSERT_TRUE(ReadWholeFile(user.FilePath(), whole));
        Bytes prefix;
        // An empty history is just the mark and the count, 11 + 4 = 15 bytes. Storing each item
        // alone and subtracting these gives the item's own size.
        StoreHistory({}, prefix);
        std::size_t nEnd = prefix.size();
        for (const auto& pItem : user.m_items)
        {
            CHistoryItemArray one;
            // A copy, since the array owns its items and user must keep its own.
            one.push_back(std::make_unique<CHistoryItem>(*pItem));
            Bytes image;
            StoreHistory(one, image);
            nEnd += image.size() - prefix.size();
            itemEnds.push_back(nEnd);
        }
        // The sizes measured one by one must add up to the real file, or the expected numbers
        // below would be wrong.
        ASSERT_EQ(nEnd, whole.size());
    }

    // Tries every length short of the whole file, from the empty file on.
    for (std::size_t n = 0; n < whole.size(); ++n)
    {
        SCOPED_TRACE(n);
        WriteFile(dir.Path() + "/Ann.HST",
                  Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
        CUserHistory cut("Ann", dir.Path(), 30, clock);
        std::size_t nWhole = 0;
        // At n equal to itemEnds[0] the first item counts; one byte less and no item does.
        while (nWhole < itemEnds.size() && itemEnds[nWhole] <= n)
            ++nWhole;
        ASSERT_EQ(cut.m_items.size(), nWhole);
        for (std::size_t i = 0; i < nWhole; ++i)
            EXPECT_EQ(cut.m_items[i]->m_strKey, std::to_string(i));
    }

    // A count far beyond what the file holds, and a length that runs past the end.
    Bytes lying(whole.begin(), whole.begin() + static_cast<long>(itemEnds[0]));
    // Bytes 11 to 14 are the count, right after the mark. Low byte first they now read 0x7FFFFFFF,
    // about two thousand million items, though one whole item follows.
    lying[11] = 0xFF;
    lying[12] = 0xFF;
    lying[13] = 0xFF;
    lying[14] = 0x7F;
    // The key of a second item: three 0xFF bytes announce a 32-bit length, here 0x7FFFFFFF, with a
    // single byte of text behind it. Reading must stop there and keep the first item.
    lying.insert(lying.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'k'});
    WriteFile(dir.Path() + "/Ann.HST", lying);
    CUserHistory damaged("Ann", dir.Path(), 30, clock);
    EXPECT_EQ(damaged.m_items.size(), 1u);
}
