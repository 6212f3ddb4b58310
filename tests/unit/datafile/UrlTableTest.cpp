/*
 * Builds datafiles in memory, writes them to a private folder and loads them by path into a
 * CUrlTable, then checks the entries left in the table and the message boxes recorded on the way.
 * The fixture installs a recording message service for the length of a test, so a box becomes data
 * to compare. Many tests load a good two-entry table first, because only then does a count of 0
 * prove that a refusal emptied the table, and a count of 2 that a failure kept it. A derived
 * fixture adds key folders and detached signatures. Messages pile up until cleared, so a loop that
 * expects one has to clear it before its next round.
 */
#include "CUrlTable.h"
#include "DatafileFormat.h"
#include "DatafileInstall.h"
#include "DatafileTestSupport.h"
#include "Signature.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace datafiletest;
using zephra::platform::CRecordingMessageService;
using zephra::platform::CScopedMessageService;
using zephra::platform::MB_ICONWARNING;
using zephra::platform::MB_OK;
namespace sig = zephra::signature;

namespace
{

// These texts are compared whole, so a change of wording in the loader has to be made here too.
const std::string kIncompatible = "The ZPR-datafile is not compatible with this version of Zephra.";
const std::string kDamaged = "The ZPR-datafile is damaged and could not be read.";

// A good table of two entries, for the tests that look at what a failure leaves behind.
Bytes TwoEntryImage()
{
    // The image opens with two integers, of which the second is the entry count. The first entry
    // takes the default numbers of Entry (-1, -1, 2, 0, 0), while the second sets every field away
    // from them, so that a field skipped or read out of order shows up.
    return CImage()
        .Int(1)
        .Int(2)
        .Entry("12345", "http://example.com/a", "First", "", 0)
        .Entry("777", "\\setup", "Second", "Insert the CD-ROM.", 2, 3, 9, 1, 1, 42)
        .Get();
}

// Each test gets a fresh fixture. The order of the members matters: the scope holds the address of
// the message service, so it is declared after it and destroyed before it.
class UrlTableTest : public ::testing::Test
{
protected:
    // Exactly one box was shown: this text, an OK button and no icon.
    void ExpectOneMessage(const std::string& strText) const
    {
        // A fatal assertion leaves this helper but not the calling test. It has to come first,
        // since Entries()[0] does not exist when no box was shown.
        ASSERT_EQ(1u, m_messages.Entries().size());
        EXPECT_EQ(strText, m_messages.Entries()[0].strText);
        // Equality, not a bit test: an added icon flag fails here. Refusals for a bad signature
        // carry a warning icon and are therefore checked by hand in their own test.
        EXPECT_EQ(MB_OK, m_messages.Entries()[0].nType);
    }

    // Loads a good table, then forgets its messages.
    void LoadGoodTable()
    {
        // The path returned by Write is a temporary that lives to the end of the full expression,
        // so its c_str() stays valid during Load.
        m_table.Load(m_dir.Write("good.zpr", MakeDatafile(TwoEntryImage())).c_str());
        ASSERT_EQ(2u, m_table.GetCount());
        // Fails on any message still recorded from before the call, so callers must have cleared
        // theirs.
        ASSERT_TRUE(m_messages.Entries().empty());
        m_messages.Clear();
    }

    CRecordingMessageService m_messages;
    CScopedMessageService m_scope{&m_messages};
    CTempDir m_dir;
    CUrlTable m_table;
};

// The first entry is compared member by member, which names the field at fault; the second goes
// through the equality of CUrlEntry as a whole.
TEST_F(UrlTableTest, LoadsEveryFieldInFileOrder)
{
    m_table.Load(m_dir.Write("URLDAT10.ZPR", MakeDatafile(TwoEntryImage())).c_str());
    EXPECT_TRUE(m_messages.Entries().empty());
    ASSERT_EQ(2u, m_table.GetCount());

    const CUrlEntry* pFirst = m_table.GetAt(0);
    EXPECT_EQ("12345", pFirst->m_strCode);
    EXPECT_EQ("http://example.com/a", pFirst->m_strTarget);
    EXPECT_EQ("First", pFirst->m_strTitle);
    EXPECT_EQ("", pFirst->m_strExtra);
    EXPECT_EQ(ENTRY_URL, pFirst->m_nKind);
    EXPECT_EQ(-1, pFirst->m_nLow);
    EXPECT_EQ(-1, pFirst->m_nHigh);
    EXPECT_EQ(2, pFirst->m_nGender);
    EXPECT_FALSE(pFirst->m_bFlag);
    EXPECT_EQ(0, pFirst->m_nValue);

    CUrlEntry second;
    second.m_strCode = "777";
    second.m_strTarget = "\\setup";
    second.m_strTitle = "Second";
    second.m_strExtra = "Insert the CD-ROM.";
    second.m_nKind = ENTRY_CDAUTORUN;
    second.m_nLow = 3;
    second.m_nHigh = 9;
    second.m_nGender = 1;
    second.m_bFlag = true;
    second.m_nValue = 42;
    EXPECT_EQ(second, *m_table.GetAt(1));
}

// Both version words load alike; any other word empties the table, also one loaded before.
TEST_F(UrlTableTest, VersionWord)
{
    struct SCase
    {
        std::uint32_t nVersion;
        bool bLoads;
    };
    // 0x01000200 is what the current word's bytes 01 00 02 00 give when read big-endian, and
    // 0x00010002 is that word with its halves swapped, so a reader with the wrong byte order fails
    // here.
    const SCase cases[] = {
        {0x00020001, true},  {0x00020000, true},  {0x00020002, false},
        {0x00010002, false}, {0x01000200, false}, {0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.nVersion);
        // Starting from two entries makes both outcomes telling: a refusal must bring the count to
        // 0, and a successful Load must end at 2 and not 4, because Load replaces the table where
        // Parse appends to it.
        LoadGoodTable();
        Bytes file = MakeDatafile(TwoEntryImage(), c.nVersion);
        m_table.Load(m_dir.Write("v.zpr", file).c_str());
        if (c.bLoads)
        {
            EXPECT_TRUE(m_messages.Entries().empty());
            EXPECT_EQ(2u, m_table.GetCount());
        }
        else
        {
            ExpectOneMessage(kIncompatible);
            EXPECT_EQ(0u, m_table.GetCount());
        }
        m_messages.Clear();
    }
}

// Writes the four bytes literally over the word from MakeDatafile, so the expected order does not
// rest on the shifts of that helper. The body can stay as it is, since the version plays no part
// in scrambling it.
TEST_F(UrlTableTest, VersionBytesAreLittleEndian)
{
    // 01 00 02 00 is the current word, 00 00 02 00 the earlier one.
    for (const Bytes& version : {Bytes{0x01, 0x00, 0x02, 0x00}, Bytes{0x00, 0x00, 0x02, 0x00}})
    {
        Bytes file = MakeDatafile(TwoEntryImage());
        std::copy(version.begin(), version.end(), file.begin());
        m_table.Load(m_dir.Write("le.zpr", file).c_str());
        EXPECT_EQ(2u, m_table.GetCount());
    }
    // Checked once after the loop, which is enough: messages accumulate, so a refusal in either
    // round would still be recorded here.
    EXPECT_TRUE(m_messages.Entries().empty());
}

// Failing to open is the case that keeps the old entries. A file that opens but is refused for its
// contents empties the table instead.
TEST_F(UrlTableTest, FileThatCannotBeOpenedKeepsThePreviousTable)
{
    LoadGoodTable();
    const std::string strMissing = m_dir.File("missing.zpr");
    m_table.Load(strMissing.c_str());
    ExpectOneMessage(strMissing + " could not be opened.");
    EXPECT_EQ(2u, m_table.GetCount());

    // A folder cannot be opened for update either.
    m_messages.Clear();
    // Joining an empty name to the folder gives the folder's own path with a trailing slash. Just
    // the number of boxes is checked here, not the text.
    m_table.Load(m_dir.File("").c_str());
    EXPECT_EQ(1u, m_messages.Entries().size());
    EXPECT_EQ(2u, m_table.GetCount());
}

// The file is readable and its contents are good, so the refusal shows that Load also needs write
// permission.
TEST_F(UrlTableTest, WriteProtectedFileCannotBeOpened)
{
    // File permissions are checked against the effective user, hence geteuid and not getuid.
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens write-protected files for writing";
    LoadGoodTable();
    const std::string strPath = m_dir.Write("ro.zpr", MakeDatafile(TwoEntryImage()));
    // Without the changed mode the file would simply load. The folder stays writable, so CTempDir
    // can still delete the protected file.
    ASSERT_EQ(0, chmod(strPath.c_str(), 0444));
    m_table.Load(strPath.c_str());
    ExpectOneMessage(strPath + " could not be opened.");
    EXPECT_EQ(2u, m_table.GetCount());
}

TEST_F(UrlTableTest, QuotedPathIsLoadedWithoutItsQuotes)
{
    const std::string strPath = m_dir.Write("with blank.zpr", MakeDatafile(TwoEntryImage()));
    m_table.Load(("\"" + strPath + "\"").c_str());
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_EQ(2u, m_table.GetCount());

    // Only the first and last character go; a lone quote leaves an empty path.
    m_table.Load("\"");
    // The message is the path followed by this text, so with an empty path it begins with the
    // blank.
    ExpectOneMessage(" could not be opened.");
}

TEST_F(UrlTableTest, TruncatedOrDamagedBodyGivesTheInflateMessageAndAnEmptyTable)
{
    const Bytes good = MakeDatafile(TwoEntryImage());
    struct SCase
    {
        const char* pszName;
        Bytes file;
        std::string strMessage; // empty: any inflate error code
    };
    // The byte cut off is the last of the Adler-32 trailer. All table data is still there, yet the
    // file is refused because the stream never reaches its end.
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes damaged = good;
    // Offset 8 is the fifth byte of the zlib stream: four bytes of version word and two of zlib
    // header come before the compressed data. Which error code inflate reports for it is left
    // open.
    damaged[8] ^= 0x55;
    // Exactly four bytes pass the version check and leave a body of no bytes, which gives -5
    // (Z_BUF_ERROR) like the other short streams.
    Bytes versionOnly(good.begin(), good.begin() + 4);
    const SCase cases[] = {
        {"last byte missing", truncated, "ZLib: inflate error: -5\n"},
        {"body cut in half", Bytes(good.begin(), good.begin() + good.size() / 2),
         "ZLib: inflate error: -5\n"},
        {"no body", versionOnly, "ZLib: inflate error: -5\n"},
        {"damaged byte", damaged, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        LoadGoodTable();
        m_table.Load(m_dir.Write("bad.zpr", c.file).c_str());
        ASSERT_EQ(1u, m_messages.Entries().size());
        const std::string& strText = m_messages.Entries()[0].strText;
        // With no fixed text to expect, the recorded text is compared with itself, so that the
        // call still checks the number of boxes and their type. The prefix check below then covers
        // the wording.
        ExpectOneMessage(c.strMessage.empty() ? strText : c.strMessage);
        // rfind with start position 0 can match at the very beginning only, which makes it a
        // prefix test.
        EXPECT_EQ(0u, strText.rfind("ZLib: inflate error: ", 0)) << strText;
        EXPECT_EQ(0u, m_table.GetCount());
        m_messages.Clear();
    }
}

// The longest of these, three bytes, is one short of a version word and gets the version message.
// At four bytes the loader goes on to the body and reports an inflate error instead, as the "no
// body" case above shows.
TEST_F(UrlTableTest, FileShorterThanAVersionWordIsIncompatible)
{
    for (std::size_t nSize : {0u, 1u, 3u})
    {
        SCOPED_TRACE(nSize);
        LoadGoodTable();
        m_table.Load(m_dir.Write("short.zpr", Bytes(nSize, 0x01)).c_str());
        ExpectOneMessage(kIncompatible);
        EXPECT_EQ(0u, m_table.GetCount());
        m_messages.Clear();
    }
}

// The count is taken as signed: -1 means no entries, not 4294967295. The file counts as loaded, so
// the two earlier entries are gone although no box appears.
TEST_F(UrlTableTest, CountOfZeroOrLessIsAnEmptyTableWithoutMessage)
{
    for (std::int32_t nCount : {0, -1, INT32_MIN})
    {
        SCOPED_TRACE(nCount);
        LoadGoodTable();
        // Whatever follows the count is not read.
        const Bytes image = CImage().Int(1).Int(nCount).Raw("trailing").Get();
        m_table.Load(m_dir.Write("empty.zpr", MakeDatafile(image)).c_str());
        EXPECT_TRUE(m_messages.Entries().empty());
        EXPECT_EQ(0u, m_table.GetCount());
    }
}

TEST_F(UrlTableTest, FourEmptyTextsAndDuplicateCodesInFileOrder)
{
    const Bytes image = CImage()
                            .Int(0)
                            .Int(3)
                            .Entry("", "", "", "", 0)
                            .Entry("55", "http://a.example/", "A", "", 0)
                            .Entry("55", "http://b.example/", "B", "", 0)
                            .Get();
    m_table.Load(m_dir.Write("dup.zpr", MakeDatafile(image)).c_str());
    EXPECT_TRUE(m_messages.Entries().empty());
    ASSERT_EQ(3u, m_table.GetCount());
    // An entry of four empty texts and the default numbers equals a default-constructed CUrlEntry,
    // so the defaults of Entry and those of CUrlEntry have to stay in step.
    EXPECT_EQ(CUrlEntry{}, *m_table.GetAt(0));
    EXPECT_EQ("A", m_table.GetAt(1)->m_strTitle);
    EXPECT_EQ("B", m_table.GetAt(2)->m_strTitle);
    // The code 55 lies inside 9551. The answer is A, the earlier of the two duplicates, and not
    // the entry with the empty code that stands before both.
    EXPECT_EQ("A", m_table.Lookup("9551", -1, 2)->m_strTitle);
}

TEST_F(UrlTableTest, TextIsCutAtZeroByteButReadByItsFullCount)
{
    // The explicit lengths carry the zero bytes into the strings; without them construction would
    // stop at the first zero. The code is written with length 5 and stored as "12", but the reader
    // must still step over all five bytes. Moving on by two would take the target's length from
    // the wrong place and upset every field after it.
    const Bytes image = CImage()
                            .Int(0)
                            .Int(1)
                            .Text(std::string("12\0"
                                              "99",
                                              5))
                            .Text(std::string("\0hidden", 7))
                            .Text("Title")
                            .Text(std::string("x\0", 2))
                            .Int(3)
                            .Int(-1)
                            .Int(-1)
                            .Int(2)
                            .Int(7)
                            .Int(-9)
                            .Get();
    m_table.Load(m_dir.Write("zero.zpr", MakeDatafile(image)).c_str());
    EXPECT_TRUE(m_messages.Entries().empty());
    ASSERT_EQ(1u, m_table.GetCount());
    const CUrlEntry& entry = *m_table.GetAt(0);
    EXPECT_EQ("12", entry.m_strCode);
    EXPECT_EQ("", entry.m_strTarget);
    EXPECT_EQ("Title", entry.m_strTitle);
    EXPECT_EQ("x", entry.m_strExtra);
    EXPECT_EQ(ENTRY_PROGRAM, entry.m_nKind);
    EXPECT_TRUE(entry.m_bFlag); // any non-zero flag is true
    EXPECT_EQ(-9, entry.m_nValue);
}

// Images whose counts or lengths do not fit are refused whole: no entry of them is kept.
TEST_F(UrlTableTest, ImageThatRunsPastItsEndIsRefusedWhole)
{
    // Differs from the refused images just in its counts, lengths or missing bytes, and serves as
    // the control at the end of the test.
    const CImage good = CImage().Int(1).Int(1).Entry("1", "t", "T", "", 0);
    struct SCase
    {
        const char* pszName;
        Bytes image;
    };
    Bytes lastByteMissing =
        CImage().Int(1).Int(2).Entry("1", "t", "T", "", 0).Entry("2", "u", "U", "", 0).Get();
    // Drops the top byte of the second entry's value. The first entry is complete, yet it must not
    // be kept either.
    lastByteMissing.pop_back();
    // The sample entry takes 43 bytes: four length words, three characters and six integers.
    // "count one past" therefore promises a second entry where no byte is left, and "huge count"
    // promises 2147483647 of them in an image of 51 bytes. In "text length past end by one" the
    // last text claims 37 bytes where 36 follow. Each image is deflated whole, so inflating
    // succeeds and the refusal comes from reading the image.
    const SCase cases[] = {
        {"empty image", {}},
        {"header only", CImage().Int(1).Get()},
        {"count short", CImage().Int(1).Raw("\x01\x00").Get()},
        {"count one past", CImage().Int(1).Int(2).Entry("1", "t", "T", "", 0).Get()},
        {"huge count", CImage().Int(1).Int(INT32_MAX).Entry("1", "t", "T", "", 0).Get()},
        {"text runs past end", CImage().Int(1).Int(1).Int(1000).Raw("abc").Get()},
        {"text length past end by one", CImage()
                                            .Int(1)
                                            .Int(1)
                                            .Text("1")
                                            .Text("t")
                                            .Text("T")
                                            .Int(37)
                                            .Raw(std::string(36, 'x'))
                                            .Get()},
        {"negative text length", CImage().Int(1).Int(1).Int(-1).Raw(std::string(64, 'x')).Get()},
        {"most negative text length",
         CImage().Int(1).Int(1).Int(INT32_MIN).Raw(std::string(64, 'x')).Get()},
        {"integers cut short", lastByteMissing},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        LoadGoodTable();
        m_table.Load(m_dir.Write("cut.zpr", MakeDatafile(c.image)).c_str());
        ExpectOneMessage(kDamaged);
        EXPECT_EQ(0u, m_table.GetCount());

        // Parse itself leaves a table it appends to as it was.
        m_messages.Clear();
        LoadGoodTable();
        // Parse takes the body without its version word, hence the four bytes skipped in the
        // pointer and in the size.
        Bytes body = MakeDatafile(c.image);
        EXPECT_FALSE(m_table.Parse(body.data() + 4, body.size() - 4, 0x00020001));
        EXPECT_EQ(2u, m_table.GetCount());
        m_messages.Clear();
    }
    // The good variant of the same image loads, so the cases above fail for their own reason.
    m_table.Load(m_dir.Write("ok.zpr", MakeDatafile(good.Get())).c_str());
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_EQ(1u, m_table.GetCount());
}

// A version that Load would refuse passes here, as does 99 in the image's first integer, so a
// caller of Parse has to check the version itself. The new entry goes behind the two already
// loaded.
TEST_F(UrlTableTest, ParseAppendsAndIgnoresTheVersionAndTrailingBytes)
{
    LoadGoodTable();
    Bytes file = MakeDatafile(CImage().Int(99).Int(1).Entry("3", "t", "Third", "", 0).Get());
    file.push_back(0x00); // bytes after the end of the stream are not read
    EXPECT_TRUE(m_table.Parse(file.data() + 4, file.size() - 4, 0xDEADBEEF));
    EXPECT_TRUE(m_messages.Entries().empty());
    ASSERT_EQ(3u, m_table.GetCount());
    EXPECT_EQ("Third", m_table.GetAt(2)->m_strTitle);
}

// A table whose inflated image is many times its compressed size takes many chunks.
TEST_F(UrlTableTest, LargeCompressibleTableInflatesAcrossManyChunks)
{
    // An entry takes 113 bytes plus the digits of its code, which makes an image of about 2.3 MB.
    // Code and value both follow the index, so bytes lost or repeated between chunks would show in
    // the last entry.
    constexpr int kCount = 20000;
    CImage image;
    image.Int(1).Int(kCount);
    for (int i = 0; i < kCount; ++i)
        image.Entry(std::to_string(i), "http://www.example.com/page/" + std::string(40, 'a'),
                    "Title", "", 0, -1, -1, 2, 0, i);
    const Bytes file = MakeDatafile(image.Get());
    // Guards the premise of the test: if the image compressed less well, the load would no longer
    // show a large expansion.
    ASSERT_GT(image.Get().size(), 20 * file.size());
    m_table.Load(m_dir.Write("large.zpr", file).c_str());
    EXPECT_TRUE(m_messages.Entries().empty());
    ASSERT_EQ(static_cast<std::size_t>(kCount), m_table.GetCount());
    EXPECT_EQ("0", m_table.GetAt(0)->m_strCode);
    EXPECT_EQ("19999", m_table.GetAt(kCount - 1)->m_strCode);
    EXPECT_EQ(kCount - 1, m_table.GetAt(kCount - 1)->m_nValue);
}

// The bound on the inflated image: an image of exactly kMaxInflatedImage bytes loads, one byte
// more is refused as damaged, and so is a bomb of 1 GiB of zeros in about 1 MB.
TEST_F(UrlTableTest, BodyInflatingPastTheBoundIsRefusedAsDamaged)
{
    // The size of an image with one entry whose four texts are empty: 8 bytes of header, 16 of
    // text lengths and 24 of integers, 48 in all. The code "1" adds one more, so the target is
    // padded with nImage - 49 characters to reach the wanted size.
    constexpr std::size_t kEntryBytes = kImageHeaderSize + kMinEntrySize;
    for (const std::size_t nImage : {kMaxInflatedImage, kMaxInflatedImage + 1})
    {
        SCOPED_TRACE(nImage);
        LoadGoodTable();
        const Bytes image = CImage()
                                .Int(1)
                                .Int(1)
                                .Text("1")
                                .Text(std::string(nImage - kEntryBytes - 1, 'x'))
                                .Text("")
                                .Text("")
                                .Int(0)
                                .Int(-1)
                                .Int(-1)
                                .Int(2)
                                .Int(0)
                                .Int(0)
                                .Get();
        // Ties the loader's size constants to the layout CImage writes; if they drift apart, the
        // edge is no longer hit exactly.
        ASSERT_EQ(nImage, image.size());
        m_table.Load(m_dir.Write("edge.zpr", MakeDatafile(image)).c_str());
        if (nImage == kMaxInflatedImage)
        {
            EXPECT_TRUE(m_messages.Entries().empty());
            EXPECT_EQ(1u, m_table.GetCount());
        }
        else
        {
            ExpectOneMessage(kDamaged);
            EXPECT_EQ(0u, m_table.GetCount());
        }
        m_messages.Clear();
    }

    const Bytes bomb = MakeZeroBomb(1024);
    // Confirms that the file itself is small, so a limit on file size alone could not explain the
    // refusal.
    ASSERT_LT(bomb.size(), std::size_t{1100000});
    LoadGoodTable();
    m_table.Load(m_dir.Write("bomb.zpr", bomb).c_str());
    // The text matters: the stream is valid, so the box must be the one for a damaged table and
    // not an inflate error.
    ExpectOneMessage(kDamaged);
    EXPECT_EQ(0u, m_table.GetCount());
    // The update's and zprupdate's check of a file to install: the same refusal.
    const SDatafileCheck check = CheckDatafileBytes(bomb);
    EXPECT_FALSE(check.bLoads);
    EXPECT_EQ(kDamaged, check.strReason);
    // The same bomb within the bound is a whole stream of an empty table (all counts zero).
    m_messages.Clear();
    m_table.Load(m_dir.Write("small-bomb.zpr", MakeZeroBomb(2)).c_str());
    // Also vouches for the way MakeZeroBomb joins its pieces and combines the checksum: a faulty
    // stream would bring an inflate error here, so the large one is refused for its size.
    EXPECT_TRUE(m_messages.Entries().empty());
}

// A datafile's detached signature beside it: valid makes the table trusted and names the
// publisher; none loads it untrusted without a word; one that fails refuses the file with its
// reason and leaves the table empty.
class SignedUrlTableTest : public UrlTableTest
{
protected:
    // Points both key locations into the private folder, so keys installed on the machine cannot
    // change a result. If an assertion here fails, the test body is skipped but TearDown still
    // runs.
    void SetUp() override
    {
        // The values are copied into strings before setenv runs, because the pointer from getenv
        // need not survive a change of the variable. A variable that was not set is not recorded.
        for (const char* pszName : {"ZEPHRA_SHARE", "XDG_CONFIG_HOME"})
            if (const char* pszOld = std::getenv(pszName))
                m_old.emplace_back(pszName, pszOld);
        setenv("ZEPHRA_SHARE", m_dir.File("share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        // Write does not create folders, so this one has to exist before the key is written.
        std::filesystem::create_directories(m_dir.File("share/keys"));
        ASSERT_TRUE(sig::GenerateKeyPair(m_secret, m_pub));
        m_dir.Write("share/keys/channel.pub", sig::FormatPublicKey(m_pub, "Channel Nine"));
        // The stranger's public key is deliberately not written to a key folder, so its signatures
        // are well formed but come from an unknown key.
        ASSERT_TRUE(sig::GenerateKeyPair(m_strangerSecret, m_strangerPub));
    }
    void TearDown() override
    {
        // Both are removed first and the recorded ones set again, so a variable that did not exist
        // before the test does not exist after it.
        unsetenv("ZEPHRA_SHARE");
        unsetenv("XDG_CONFIG_HOME");
        for (const auto& [strName, strValue] : m_old)
            setenv(strName.c_str(), strValue.c_str(), 1);
    }

    // Signs the file as it lies on disk, version word and scrambled body included, so a change to
    // any byte of it breaks the signature.
    std::string Signature(const Bytes& file, const sig::SSecretKey& key) const
    {
        return sig::SignDetached(file.data(), file.size(), key, "timestamp:0\tfile:x");
    }

    sig::SSecretKey m_secret, m_strangerSecret;
    sig::SPublicKey m_pub, m_strangerPub;
    std::vector<std::pair<std::string, std::string>> m_old;
};

TEST_F(SignedUrlTableTest, ValidSignatureTrustsTheTableAndNoneLoadsItUntrusted)
{
    const Bytes file = MakeDatafile(TwoEntryImage());
    const std::string strPath = m_dir.Write("URLDAT10.ZPR", file);
    // The signature is found by name: the datafile's full path with .minisig added.
    m_dir.Write("URLDAT10.ZPR.minisig", Signature(file, m_secret));
    m_table.Load(strPath.c_str());
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_EQ(2u, m_table.GetCount());
    EXPECT_TRUE(m_table.IsTrusted());
    EXPECT_EQ("Channel Nine", m_table.GetPublisher());

    // The same file without its signature: the same entries, untrusted, and nothing said.
    std::filesystem::remove(strPath + ".minisig");
    m_table.Load(strPath.c_str());
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_EQ(2u, m_table.GetCount());
    EXPECT_FALSE(m_table.IsTrusted());
    // The publisher of the earlier load must not linger once the same table is loaded again
    // without a signature.
    EXPECT_EQ("", m_table.GetPublisher());

    // A key the user added is trusted as well.
    std::filesystem::create_directories(m_dir.File("config/Zephra Inc/keys"));
    // This key carries no name, so the publisher shown is the key file's name without its
    // extension, "own". With a name given, as for the channel key, that name is used.
    m_dir.Write("config/Zephra Inc/keys/own.pub", sig::FormatPublicKey(m_strangerPub, ""));
    m_dir.Write("URLDAT10.ZPR.minisig", Signature(file, m_strangerSecret));
    m_table.Load(strPath.c_str());
    EXPECT_TRUE(m_table.IsTrusted());
    EXPECT_EQ("own", m_table.GetPublisher());
}

TEST_F(SignedUrlTableTest, SignatureThatFailsRefusesTheFile)
{
    const Bytes file = MakeDatafile(TwoEntryImage());
    Bytes changed = file;
    changed.back() ^= 1; // also a damaged stream: the signature is checked first
    const std::string strGood = Signature(file, m_secret);
    // Each case breaks one thing. In "oversized" the valid signature is followed by 5000 line
    // ends, so it is the limit of 4096 bytes that refuses it, and in "unknown key" the signature
    // matches the file but its key is not installed.
    struct SCase
    {
        const char* pszName;
        Bytes file;
        std::string strSignature;
        std::string strReason; // a piece of the message
    } cases[] = {
        {"file changed", changed, strGood, "does not match the file"},
        {"unknown key", file, Signature(file, m_strangerSecret),
         "is not among the trusted publisher keys"},
        {"malformed", file, "untrusted comment: x\nnot a signature\n", "four lines"},
        {"oversized", file, strGood + std::string(5000, '\n'), "larger than 4096 bytes"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // good.zpr has no signature beside it and so loads without a message. The signature
        // written below belongs to bad.zpr and is replaced in each round.
        LoadGoodTable();
        const std::string strPath = m_dir.Write("bad.zpr", c.file);
        m_dir.Write("bad.zpr.minisig", c.strSignature);
        m_table.Load(strPath.c_str());
        ASSERT_EQ(1u, m_messages.Entries().size());
        const std::string& strText = m_messages.Entries()[0].strText;
        EXPECT_EQ(0u, strText.rfind(strPath + " was not loaded: its signature is not valid (", 0))
            << strText;
        EXPECT_NE(std::string::npos, strText.find(c.strReason)) << strText;
        EXPECT_EQ(MB_OK | MB_ICONWARNING, m_messages.Entries()[0].nType);
        // Emptied even where the datafile itself is sound, as in every case but the first.
        EXPECT_EQ(0u, m_table.GetCount());
        EXPECT_FALSE(m_table.IsTrusted());
        m_messages.Clear();
    }
}

// AddEntry takes the title before the target and the kind before the extra text, while the file
// stores code, target, title, extra, kind. The values differ from one another so that a swapped
// pair is noticed.
TEST_F(UrlTableTest, ClearAndAddEntryWithItsOwnArgumentOrder)
{
    LoadGoodTable();
    m_table.Clear();
    EXPECT_EQ(0u, m_table.GetCount());

    CUrlEntry* pEntry = m_table.AddEntry("42", "The title", "http://t.example/", 5,
                                         "http://x.example/", 1, 2, 0, true, 9);
    ASSERT_EQ(1u, m_table.GetCount());
    // The returned pointer is the table's own entry, not a copy.
    EXPECT_EQ(pEntry, m_table.GetAt(0));
    EXPECT_EQ("42", pEntry->m_strCode);
    EXPECT_EQ("The title", pEntry->m_strTitle);
    EXPECT_EQ("http://t.example/", pEntry->m_strTarget);
    EXPECT_EQ(ENTRY_AOLURL, pEntry->m_nKind);
    EXPECT_EQ("http://x.example/", pEntry->m_strExtra);
    EXPECT_EQ(1, pEntry->m_nLow);
    EXPECT_EQ(2, pEntry->m_nHigh);
    EXPECT_EQ(0, pEntry->m_nGender);
    EXPECT_TRUE(pEntry->m_bFlag);
    EXPECT_EQ(9, pEntry->m_nValue);

    // Null texts are accepted and stored as empty strings.
    m_table.AddEntry(nullptr, nullptr, nullptr, 0, nullptr, -1, -1, 2, false, 0);
    EXPECT_EQ(CUrlEntry{}, *m_table.GetAt(1));
}

TEST_F(UrlTableTest, ReadDatafileVersion)
{
    EXPECT_EQ(0x00020001u,
              ReadDatafileVersion(m_dir.Write("a.zpr", MakeDatafile(TwoEntryImage())).c_str()));
    EXPECT_EQ(0x00020000u,
              ReadDatafileVersion(m_dir.Write("b.zpr", Bytes{0x00, 0x00, 0x02, 0x00}).c_str()));
    // Any word is returned as it stands, without a check that the version is known: bytes 1, 2, 3,
    // 4 give 0x04030201 and the fifth is ignored.
    EXPECT_EQ(0x04030201u, ReadDatafileVersion(m_dir.Write("c.zpr", Bytes{1, 2, 3, 4, 5}).c_str()));
    EXPECT_EQ(0u, ReadDatafileVersion(m_dir.File("missing.zpr").c_str()));
    // Three bytes are too few for a word, and the result is the same 0 as for a file that does not
    // exist.
    EXPECT_EQ(0u, ReadDatafileVersion(m_dir.Write("d.zpr", Bytes{1, 2, 3}).c_str()));
    // No quote stripping here.
    EXPECT_EQ(0u, ReadDatafileVersion(("\"" + m_dir.File("a.zpr") + "\"").c_str()));
    // Failures are told by the return value alone, where Load would show a box.
    EXPECT_TRUE(m_messages.Entries().empty());
}

} // namespace
