// Damaged history files: what survives each damage, that no item is ever made of bytes that
// are no item, and the copy and the one message before the first overwrite.
#include "CClock.h"
#include "CUserHistory.h"
#include "FileIo.h"
#include "HistoryTestSupport.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace zephra::platform;

namespace
{

constexpr std::int64_t kNow = 1700000000;
constexpr int kItems = 60;

// Item i (1-based) of the 60-item history: texts of a few lengths, both opened marks and every
// kind, so that damage meets each field.
std::unique_ptr<CHistoryItem> NumberedItem(int i)
{
    const std::string strNumber = std::to_string(i);
    // The number is part of the key, title and target, so no two items are equal. Item 12 has key
    // "9112", title "Page 12", an extra text (12 % 3 == 0), kind 0, and a time 12 minutes before
    // kNow.
    auto pItem = std::make_unique<CHistoryItem>(
        "91" + strNumber, "Page " + strNumber, "https://example.com/page/" + strNumber,
        i % 3 == 0 ? "More about " + strNumber : "", i % 6, kNow - i * 60);
    pItem->m_bOpened = i % 2 == 0;
    return pItem;
}

// A stored history together with the offsets at which its items begin, so that a damage can aim at
// one field of one item.
struct SImage
{
    Bytes bytes;
    std::vector<std::size_t> starts; // where item i (1-based) begins: starts[i - 1]
};

// Finds the offsets without knowing the layout of an item: each item is stored alone, and the size
// of an empty history is taken off to leave the item's own bytes. This holds as long as an item
// takes the same bytes whatever its neighbours are.
SImage SixtyItems()
{
    CHistoryItemArray items;
    for (int i = 1; i <= kItems; ++i)
        items.push_back(NumberedItem(i));
    SImage image;
    StoreHistory(items, image.bytes);
    Bytes empty;
    StoreHistory({}, empty);
    // An empty history is the header alone, so its size is where item 1 begins.
    std::size_t nAt = empty.size();
    for (const auto& pItem : items)
    {
        image.starts.push_back(nAt);
        CHistoryItemArray one;
        one.push_back(std::make_unique<CHistoryItem>(*pItem));
        Bytes single;
        StoreHistory(one, single);
        nAt += single.size() - empty.size();
    }
    return image;
}

// Compares all seven fields, so that a change in just one of them makes an item count as none of
// the originals.
bool SameItem(const CHistoryItem& a, const CHistoryItem& b)
{
    return a.m_strKey == b.m_strKey && a.m_strTitle == b.m_strTitle &&
           a.m_strTarget == b.m_strTarget && a.m_strExtra == b.m_strExtra &&
           a.m_bOpened == b.m_bOpened && a.m_timeAdded == b.m_timeAdded && a.m_nKind == b.m_nKind;
}

// The numbers of the items read, each checked to be the original item whole; 0 for an item
// that is none of the originals.
std::vector<int> Survivors(const CHistoryItemArray& items)
{
    std::vector<int> numbers;
    for (const auto& pItem : items)
    {
        int nFound = 0;
        for (int i = 1; i <= kItems && nFound == 0; ++i)
        {
            if (SameItem(*pItem, *NumberedItem(i)))
                nFound = i;
        }
        numbers.push_back(nFound);
    }
    return numbers;
}

std::vector<int> Range(int nFirst, int nLast)
{
    std::vector<int> numbers;
    for (int i = nFirst; i <= nLast; ++i)
        numbers.push_back(i);
    return numbers;
}

// Both ends of a gap are part of it: {25, 27} leaves out 25, 26 and 27, and 57 numbers remain.
std::vector<int> AllBut(std::initializer_list<std::pair<int, int>> gaps)
{
    std::vector<int> numbers;
    for (int i = 1; i <= kItems; ++i)
    {
        bool bInGap = false;
        for (const auto& [nFirst, nLast] : gaps)
            bInGap = bInGap || (i >= nFirst && i <= nLast);
        if (!bInGap)
            numbers.push_back(i);
    }
    return numbers;
}

// Offsets within item i: its key's length byte, and its title's.
std::size_t KeyLengthAt(const SImage& image, int i)
{
    return image.starts[static_cast<std::size_t>(i - 1)];
}
std::size_t TitleLengthAt(const SImage& image, int i)
{
    // Steps over the key's single length byte and the key. Item 31 has the four-character key
    // "9131", so its title length is 5 bytes after its start.
    return KeyLengthAt(image, i) + 1 + NumberedItem(i)->m_strKey.size();
}
std::size_t TargetLengthAt(const SImage& image, int i)
{
    return TitleLengthAt(image, i) + 1 + NumberedItem(i)->m_strTitle.size();
}
std::size_t TailAt(const SImage& image, int i)
{
    // An item ends with 12 bytes that begin with its opened mark. They are counted back from the
    // start of the next item, so this works for items 1 to 59 but not for the last one.
    return image.starts[static_cast<std::size_t>(i)] - 12;
}

// One row of the table: a change made to a copy of the image, and the numbers of the items that
// must still be read, in file order.
struct SDamage
{
    const char* pszName;
    std::function<void(const SImage&, Bytes&)> damage;
    std::vector<int> survivors;
};

} // namespace

TEST(HistoryDamageTest, EachDamageKeepsWhatCanBeReadAndInventsNothing)
{
    const SImage image = SixtyItems();
    // A wrong length makes the reader take bytes of one field for another. Item 20's key grows
    // from 4 to 5 and swallows the title's length byte; item 12's title length goes from 7 to 135,
    // far past the item's end. In both cases just that item may be lost, so the reader has to find
    // the start of the next one again. A wrong count costs nothing, because the items that follow
    // are what matters.
    const SDamage damages[] = {
        {"count FF FF FF FF",
         [](const SImage&, Bytes& b) { std::fill(b.begin() + 11, b.begin() + 15, 0xFF); },
         Range(1, 60)},
        {"count 28 where 60 items follow", [](const SImage&, Bytes& b) { b[11] = 28; },
         Range(1, 60)},
        {"first byte changed", [](const SImage&, Bytes& b) { b[0] = 0x0B; }, Range(1, 60)},
        {"item 31's title length 0xFE",
         [](const SImage& i, Bytes& b) { b[TitleLengthAt(i, 31)] = 0xFE; }, AllBut({{31, 31}})},
        {"item 20's key length one longer",
         [](const SImage& i, Bytes& b) { ++b[KeyLengthAt(i, 20)]; }, AllBut({{20, 20}})},
        {"item 40's target length one shorter",
         [](const SImage& i, Bytes& b) { --b[TargetLengthAt(i, 40)]; }, AllBut({{40, 40}})},
        {"item 12's title length with its high bit flipped",
         [](const SImage& i, Bytes& b) { b[TitleLengthAt(i, 12)] ^= 0x80; }, AllBut({{12, 12}})},
        {"item 10's opened mark 7", [](const SImage& i, Bytes& b) { b[TailAt(i, 10)] = 7; },
         AllBut({{10, 10}})},
        {"a control byte in item 5's key",
         [](const SImage& i, Bytes& b) { b[KeyLengthAt(i, 5) + 2] = 0x08; }, AllBut({{5, 5}})},
        {"items 25 to 27 zeroed up to the middle of 27",
         [](const SImage& i, Bytes& b)
         {
             // The end is exclusive, so item 27 keeps its target length byte and all that follows.
             // That intact rest must not be taken for an item.
             std::fill(b.begin() + static_cast<long>(KeyLengthAt(i, 25)),
                       b.begin() + static_cast<long>(TargetLengthAt(i, 27)), 0);
         },
         AllBut({{25, 27}})},
        {"garbage between items 30 and 31",
         [](const SImage& i, Bytes& b)
         {
             // Begins like an item, with a key length of 2 and a digit, but the second key
             // character is a control byte.
             const Bytes garbage = {0x02, '9', 0x08, 0xFF, 0x10, 0x00, 0x01, 'P', 0x00, 0x7F};
             // Moves item 31 and those after it by ten bytes, so the offsets in the image no
             // longer fit them in the changed copy.
             b.insert(b.begin() + static_cast<long>(KeyLengthAt(i, 31)), garbage.begin(),
                      garbage.end());
         },
         Range(1, 60)},
        {"two damages, in items 10 and 50",
         [](const SImage& i, Bytes& b)
         {
             b[TitleLengthAt(i, 10)] = 0xFE;
             b[TitleLengthAt(i, 50)] = 0xFE;
         },
         AllBut({{10, 10}, {50, 50}})},
        {"truncated inside item 45",
         [](const SImage& i, Bytes& b) { b.resize(TargetLengthAt(i, 45) + 3); }, Range(1, 44)},
        {"truncated after item 50", [](const SImage& i, Bytes& b) { b.resize(i.starts[50]); },
         Range(1, 50)},
        {"truncated inside the count", [](const SImage&, Bytes& b) { b.resize(13); }, {}},
        {"truncated inside the magic", [](const SImage&, Bytes& b) { b.resize(6); }, {}},
    };
    for (const SDamage& row : damages)
    {
        SCOPED_TRACE(row.pszName);
        // Each row starts from a fresh copy, so damages do not add up from row to row.
        Bytes bytes = image.bytes;
        row.damage(image, bytes);
        CHistoryItemArray items;
        const SHistoryImageRead read =
            ReadHistoryImage(bytes.data(), bytes.size(), items, 30, kNow);
        // Holds for every row, even the file cut to 6 bytes: a beginning of the magic still counts
        // as a history, though a damaged one.
        EXPECT_TRUE(read.bIsHistory);
        EXPECT_TRUE(read.bDamaged);
        EXPECT_EQ(Survivors(items), row.survivors);
    }

    // The counter-check: without it, a reader that reports damage for every file would pass the
    // table above.
    CHistoryItemArray items;
    const SHistoryImageRead read =
        ReadHistoryImage(image.bytes.data(), image.bytes.size(), items, 30, kNow);
    EXPECT_FALSE(read.bDamaged) << "the undamaged file";
    EXPECT_EQ(Survivors(items), Range(1, 60));
}

// A flipped bit anywhere: every item read is an original item whole, or the one item that
// holds the flipped bit (whose texts, time or kind may have changed without a trace); every item
// before that one is kept.
TEST(HistoryDamageTest, NoFlippedBitMakesAnItem)
{
    const SImage image = SixtyItems();
    const std::size_t nEnd = image.starts[8]; // the header and the first eight items
    for (std::size_t nAt = 0; nAt < nEnd; ++nAt)
    {
        // The masks hit different checks: 0x20 turns "P" into "p", which is still readable text,
        // while 0x80 takes a plain character out of ASCII.
        for (const std::uint8_t byMask : {0x01, 0x04, 0x20, 0x80})
        {
            Bytes bytes = image.bytes;
            bytes[nAt] ^= byMask;
            CHistoryItemArray items;
            const SHistoryImageRead read =
                ReadHistoryImage(bytes.data(), bytes.size(), items, 30, kNow);
            // Counts the items that start at or before the byte, which gives the number of the
            // item holding it. A byte in the header comes before every start and leaves 0.
            int nHit = 0; // the damaged item's number; 0 in the header
            while (nHit < kItems && image.starts[static_cast<std::size_t>(nHit)] <= nAt)
                ++nHit;
            const std::vector<int> survivors = Survivors(items);
            SCOPED_TRACE(testing::Message() << "byte " << nAt << " ^ " << int(byMask));
            // The other header bytes, the first one and the count, go on to the checks below,
            // since the file can still be read with them changed.
            if (nHit == 0 && nAt >= 1 && nAt < 11)
            {
                EXPECT_FALSE(read.bIsHistory) << "the magic's text";
                continue;
            }
            std::size_t nNext = 0;
            // The items before the hit must lie at the front, in order and without a gap. The size
            // is asserted first, so a short result ends the test instead of being read past its
            // end.
            for (int i = 1; i < nHit; ++i, ++nNext)
            {
                ASSERT_LT(nNext, survivors.size());
                EXPECT_EQ(survivors[nNext], i);
            }
            if (nNext < survivors.size() && survivors[nNext] == 0)
                ++nNext; // the damaged item, read with its change
            // What is left must be originals from after the hit, in rising order; gaps are
            // allowed, because a damaged length may cost neighbours too. For a hit in item 3, {1,
            // 2, 0, 4, 5} passes, but {1, 2, 4, 0, 5} fails at the 0.
            int nLast = nHit;
            for (; nNext < survivors.size(); ++nNext)
            {
                EXPECT_GT(survivors[nNext], nLast) << "an item made of other bytes";
                nLast = survivors[nNext];
            }
        }
    }
}

TEST(HistoryDamageTest, DamagedFileIsKeptOnceAndTheUserToldOnce)
{
    CTempDir dir;
    CManualClock clock(kNow);
    const SImage image = SixtyItems();
    Bytes damaged = image.bytes;
    damaged[TitleLengthAt(image, 31)] = 0xFE;
    const std::string strFile = dir.Path() + "/Ann.HST";
    ASSERT_TRUE(WriteFileAtomically(strFile, damaged.data(), damaged.size()));

    CRecordingMessageService messages;
    // In place before the history is loaded, so a message given during loading would be recorded
    // as well.
    CScopedMessageService scoped(&messages);
    CUserHistory user("Ann", dir.Path(), 30, clock);
    ASSERT_EQ(user.m_items.size(), 59u);
    EXPECT_TRUE(messages.Entries().empty()) << "nothing said before the file is replaced";

    // The first save replaces the damaged file and makes the copy; the second must add neither a
    // copy nor a message.
    ASSERT_TRUE(user.SaveHistory());
    ASSERT_TRUE(user.SaveHistory());
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
    {
        const std::string strName = entry.path().filename().string();
        if (strName.rfind("Ann.HST.damaged-", 0) == 0)
            copies.push_back(strName);
    }
    ASSERT_EQ(copies.size(), 1u);
    // Only the length is compared, so the digits of the date and time are not checked here.
    EXPECT_EQ(copies[0].size(), std::string("Ann.HST.damaged-20231114-221320").size());
    Bytes kept;
    ASSERT_TRUE(ReadWholeFile(dir.Path() + "/" + copies[0], kept));
    // The copy holds the damaged bytes as they were on disk, not the 59 items written back.
    EXPECT_EQ(kept, damaged);

    ASSERT_EQ(messages.Entries().size(), 1u);
    const std::string& strText = messages.Entries()[0].strText;
    EXPECT_NE(strText.find("Ann.HST"), std::string::npos) << strText;
    EXPECT_NE(strText.find("history: 59."), std::string::npos) << strText;
    EXPECT_NE(strText.find(dir.Path() + "/" + copies[0]), std::string::npos) << strText;

    // The file now holds what was read, and reads clean: no second copy at the next start.
    CUserHistory again("Ann", dir.Path(), 30, clock);
    EXPECT_EQ(Survivors(again.m_items), AllBut({{31, 31}}));
    ASSERT_TRUE(again.SaveHistory());
    EXPECT_EQ(messages.Entries().size(), 1u);
    std::size_t nFiles = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++nFiles;
    EXPECT_EQ(nFiles, 2u) << "the history and one copy";
}

// A name near the limit still gets its copy's name, cut on a character boundary to fit.
TEST(HistoryDamageTest, CopyNameFitsInAFileName)
{
    std::string strLong;
    // Grows by two bytes a turn and stops at exactly 250, which is 125 whole characters. With the
    // "a" and ".HST" the name has 255 bytes before any suffix.
    while (strLong.size() < 250)
        strLong += "\xC3\xA9"; // é
    strLong += "a";
    const std::string strSuffix = ".damaged-YYYYMMDD-HHMMSS";
    // The number "-12" lengthens the suffix by three bytes, so the room left for the name changes
    // between even and odd. One of the two cuts would therefore fall in the middle of an é.
    for (const int nTry : {1, 12})
    {
        SCOPED_TRACE(nTry);
        const std::string strCopy = DamagedCopyName(strLong + ".HST", kNow, nTry);
        EXPECT_LE(strCopy.size(), kMaxFileName);
        EXPECT_GE(strCopy.size(), kMaxFileName - 1) << "at most a part of an é left out";
        const std::size_t nSuffix = strCopy.rfind(".damaged-");
        ASSERT_NE(nSuffix, std::string::npos);
        EXPECT_EQ(strCopy.substr(0, nSuffix), strLong.substr(0, nSuffix));
        // Up to the cut the name consists of two-byte characters only, so an even length means
        // that none was split.
        EXPECT_EQ(nSuffix % 2, 0u) << "ends with a whole é";
    }
    const std::string strShort = DamagedCopyName("Ann.HST", kNow);
    EXPECT_EQ(strShort.size(), std::string("Ann.HST").size() + strSuffix.size());
    EXPECT_EQ(strShort.rfind("Ann.HST.damaged-", 0), 0u);
    EXPECT_EQ(DamagedCopyName("Ann.HST", kNow, 3), strShort + "-3");
}
