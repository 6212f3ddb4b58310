// Installing a datafile: only a file that loads is taken, the previous one becomes the backup,
// and the datafile path never holds anything but a whole datafile.
#include "DatafileInstall.h"
#include "UpdateTestSupport.h"

#include <zlib.h>

using namespace updatetest;

TEST(DatafileInstall, BackupNameEndsInDollar)
{
    EXPECT_EQ(DatafileBackupPath("/home/a/URLDAT10.ZPR"), "/home/a/URLDAT10.ZP$");
    EXPECT_EQ(DatafileBackupPath("OFFLINE.ZPR"), "OFFLINE.ZP$");
}

TEST(DatafileInstall, OnlyFilesThatLoadAsADatafilePass)
{
    const Bytes good = Datafile("Example");
    ASSERT_GT(good.size(), 16u);
    const Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() - 1));
    Bytes scribbled = good;
    for (std::size_t i = 8; i < scribbled.size(); i += 3)
        scribbled[i] ^= 0x5A;
    // A whole zlib stream of a table image that promises two entries and holds one.
    Bytes shortImage = CDatafileWriter::BuildImage({Entry("1", "t", "x")});
    shortImage[4] = 2;
    const Bytes versionOnly(good.begin(), good.begin() + 4);
    const Bytes empty;
    Bytes damagedImage;
    std::string strError;
    ASSERT_TRUE(CDatafileWriter::Compose(shortImage, 0x00020001, damagedImage, strError));

    struct SCase
    {
        const char* pszName;
        Bytes bytes;
        bool bLoads;
        std::string strReason;
    };
    const std::vector<SCase> cases = {
        {"current", good, true, ""},
        {"earlier format", Datafile("Example", 0x00020000), true, ""},
        {"empty file",
         {},
         false,
         "The ZPR-datafile is not compatible with this version of Zephra."},
        {"version only", versionOnly, false, "ZLib: inflate error: -5"},
        {"later version", Datafile("Example", 0x00020002), false,
         "The ZPR-datafile is not compatible with this version of Zephra."},
        {"last byte missing", truncated, false, "ZLib: inflate error: -5"},
        {"scribbled body", scribbled, false, ""},
        {"image cut short", damagedImage, false,
         "The ZPR-datafile is damaged and could not be read."},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const SDatafileCheck check = CheckDatafileBytes(c.bytes);
        EXPECT_EQ(check.bLoads, c.bLoads);
        if (c.bLoads)
        {
            EXPECT_EQ(check.nEntries, 1u);
            EXPECT_TRUE(check.strReason.empty());
        }
        else if (!c.strReason.empty())
            EXPECT_EQ(check.strReason, c.strReason);
        else
            EXPECT_FALSE(check.strReason.empty());
    }
}

TEST(DatafileInstall, TheCurrentFileBecomesTheBackupAndAnEarlierBackupGoes)
{
    CTempDir dir;
    const auto target = dir.Path() / "URLDAT10.ZPR";
    const auto backup = dir.Path() / "URLDAT10.ZP$";
    const Bytes first = Datafile("First"), second = Datafile("Second"), third = Datafile("Third");

    // No datafile yet: it is made, and there is nothing to back up.
    ASSERT_EQ(ReplaceDatafile(target.string(), first), EDatafileReplace::kReplaced);
    EXPECT_EQ(ReadFile(target), first);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"URLDAT10.ZPR"}));

    ASSERT_EQ(ReplaceDatafile(target.string(), second), EDatafileReplace::kReplaced);
    EXPECT_EQ(ReadFile(target), second);
    EXPECT_EQ(ReadFile(backup), first);

    ASSERT_EQ(ReplaceDatafile(target.string(), third), EDatafileReplace::kReplaced);
    EXPECT_EQ(ReadFile(target), third);
    EXPECT_EQ(ReadFile(backup), second);
    // Nothing but the two files: no temporary file stays behind.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"URLDAT10.ZP$", "URLDAT10.ZPR"}));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(DatafileInstall, ABackupThatCannotBeWrittenLeavesTheDatafileAlone)
{
    CTempDir dir;
    const auto target = dir.Path() / "URLDAT10.ZPR";
    const Bytes current = Datafile("Current");
    WriteFile(target, current);
    // A folder in the backup's place cannot be replaced by a file.
    std::filesystem::create_directories(dir.Path() / "URLDAT10.ZP$" / "inside");

    EXPECT_EQ(ReplaceDatafile(target.string(), Datafile("New")), EDatafileReplace::kBackupFailed);
    EXPECT_EQ(ReadFile(target), current);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "URLDAT10.ZP$" / "inside"));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"URLDAT10.ZP$", "URLDAT10.ZPR"}));
}

TEST(DatafileInstall, ADatafileThatCannotBeReplacedStaysWhole)
{
    CTempDir dir;
    // A folder in the datafile's place: there is nothing to back up from, and nothing is written.
    std::filesystem::create_directories(dir.Path() / "URLDAT10.ZPR" / "inside");
    EXPECT_NE(ReplaceDatafile((dir.Path() / "URLDAT10.ZPR").string(), Datafile("New")),
              EDatafileReplace::kReplaced);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "URLDAT10.ZPR" / "inside"));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"URLDAT10.ZPR"}));
}
