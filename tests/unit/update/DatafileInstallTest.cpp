// Installing a datafile: only a file that loads is taken, the previous one becomes the backup,
// and the datafile path never holds anything but a whole datafile.
#include "DatafileInstall.h"
#include "TestPublisher.h"
#include "UpdateTestSupport.h"

#include <zlib.h>

using namespace updatetest;

TEST(DatafileInstall, BackupNameEndsInDollar)
{
    // Only the last character is replaced; a path without a folder works the same way.
    EXPECT_EQ(DatafileBackupPath("/home/a/URLDAT10.ZPR"), "/home/a/URLDAT10.ZP$");
    EXPECT_EQ(DatafileBackupPath("OFFLINE.ZPR"), "OFFLINE.ZP$");
}

TEST(DatafileInstall, OnlyFilesThatLoadAsADatafilePass)
{
    const Bytes good = Datafile("Example");
    // The slices and the damage below reach into the file at bytes 4 and 8, so a shorter file
    // would make them invalid or leave it unchanged.
    ASSERT_GT(good.size(), 16u);
    // With its last byte gone the zlib stream never reaches its end, which inflate reports as -5,
    // Z_BUF_ERROR; the table below expects that number in the reason.
    const Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() - 1));
    Bytes scribbled = good;
    // The first eight bytes, and with them the version, stay as they were. After that every third
    // byte is changed, so the refusal has to come from the compressed body and not from the
    // version check.
    for (std::size_t i = 8; i < scribbled.size(); i += 3)
        scribbled[i] ^= 0x5A;
    // A whole zlib stream of a table image that promises two entries and holds one.
    Bytes shortImage = CDatafileWriter::BuildImage({Entry("1", "t", "x")});
    // The entry count sits at byte 4 of the image. It is raised before Compose compresses the
    // image, so the stream inflates without error and only reading the table can find the missing
    // entry.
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
        // The exact text expected for a refused file. A case that leaves it empty still needs some
        // reason, but its wording is not fixed, as zlib's message depends on where the damage is
        // noticed.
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
    // Only one generation is kept: after the second install the backup is the first file, after
    // the third it is the second, and the first is gone.
    EXPECT_EQ(ReadFile(backup), first);

    ASSERT_EQ(ReplaceDatafile(target.string(), third), EDatafileReplace::kReplaced);
    EXPECT_EQ(ReadFile(target), third);
    EXPECT_EQ(ReadFile(backup), second);
    // Nothing but the two files: no temporary file stays behind.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"URLDAT10.ZP$", "URLDAT10.ZPR"}));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. The owner may write the
    // installed file and everyone may read it.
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

    // The backup has to succeed before the datafile is touched. Were the order reversed, this
    // failure would leave the new file in place and no copy of the current one.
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
    // Which failure is reported is left open; what counts is that it is not success and that the
    // folder and its contents survive.
    EXPECT_NE(ReplaceDatafile((dir.Path() / "URLDAT10.ZPR").string(), Datafile("New")),
              EDatafileReplace::kReplaced);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "URLDAT10.ZPR" / "inside"));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"URLDAT10.ZPR"}));
}

TEST(DatafileInstall, TheSignatureGoesWithItsDatafileAndNeverStaysBesideAnother)
{
    CTempDir dir;
    const auto target = dir.Path() / "URLDAT10.ZPR";
    const auto signature = dir.Path() / "URLDAT10.ZPR.minisig";
    const auto backup = dir.Path() / "URLDAT10.ZP$";
    const auto backupSignature = dir.Path() / "URLDAT10.ZP$.minisig";
    const Bytes first = Datafile("First"), second = Datafile("Second"), third = Datafile("Third");
    const std::string strFirst = "signature of the first", strThird = "signature of the third";

    // The signature is stored as given and not verified here, so plain words will do. A call
    // without this argument installs the file as unsigned.
    ASSERT_EQ(ReplaceDatafile(target.string(), first, &strFirst), EDatafileReplace::kReplaced);
    EXPECT_EQ(ReadText(signature), strFirst);

    // An unsigned file: the signed pair becomes the backup pair, the new file stands alone.
    ASSERT_EQ(ReplaceDatafile(target.string(), second), EDatafileReplace::kReplaced);
    EXPECT_EQ(ReadFile(target), second);
    // A signature left here would belong to the first file and fail against the second, so an
    // unsigned install has to take it away.
    EXPECT_FALSE(std::filesystem::exists(signature));
    EXPECT_EQ(ReadFile(backup), first);
    EXPECT_EQ(ReadText(backupSignature), strFirst);

    // A signed one over it: the unsigned file's backup has no signature either.
    ASSERT_EQ(ReplaceDatafile(target.string(), third, &strThird), EDatafileReplace::kReplaced);
    EXPECT_EQ(ReadFile(target), third);
    EXPECT_EQ(ReadText(signature), strThird);
    EXPECT_EQ(ReadFile(backup), second);
    // The missing URLDAT10.ZP$.minisig is the point: the signature of the first file was beside
    // the old backup and had to go when the unsigned second file took that place.
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"URLDAT10.ZP$", "URLDAT10.ZPR", "URLDAT10.ZPR.minisig"}));
    struct stat st;
    ASSERT_EQ(::stat(signature.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(DatafileInstall, ASignatureThatCannotBeRemovedKeepsTheCurrentPair)
{
    CTempDir dir;
    const auto target = dir.Path() / "URLDAT10.ZPR";
    const Bytes current = Datafile("Current");
    WriteFile(target, current);
    // No new signature is passed below, so whatever stands at this path has to be removed. The
    // folder has contents, so a plain remove fails, and the install must then give up with the
    // current datafile still there.
    std::filesystem::create_directories(dir.Path() / "URLDAT10.ZPR.minisig" / "inside");
    EXPECT_EQ(ReplaceDatafile(target.string(), Datafile("New")), EDatafileReplace::kWriteFailed);
    EXPECT_EQ(ReadFile(target), current);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "URLDAT10.ZPR.minisig" / "inside"));
}

TEST(DatafileInstall, OnlyASignatureOfATrustedPublisherOverTheseBytesIsValid)
{
    // The first directory stands in for the user's configuration and holds the trusted keys; the
    // second holds the download and its signature.
    CTempDir config, dir;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    const CTestPublisher publisher("Zephra Test Publisher"), stranger("Stranger");
    // Only this publisher becomes trusted. The stranger's signature over the same bytes is a real
    // one and fails for its key alone.
    publisher.TrustIn(config.Path());
    const Bytes bytes = Datafile("Signed"), other = Datafile("Other");
    const auto source = dir.Path() / "download.zpr";
    const auto signature = dir.Path() / "download.zpr.minisig";
    WriteFile(source, bytes);

    using EResult = SDatafileSignatureCheck::EResult;
    struct SCase
    {
        const char* pszName;
        std::string strSignature; // written as the signature file unless "-" (none, or a folder)
        EResult eResult;
        // A part of the reason, looked up with find. An empty part is found at position 0 in any
        // text, so such a case leaves the reason unchecked.
        std::string strReasonPart;
    };
    // The too large text begins with a valid signature and gets 4096 newlines added, so it passes
    // the limit of 4096 bytes by the signature's length and must be refused for its size.
    const std::vector<SCase> cases = {
        {"no signature", "-", EResult::kUnsigned, ""},
        {"valid", publisher.Sign(bytes), EResult::kValid, ""},
        {"of other bytes", publisher.Sign(other), EResult::kFailed, "does not match the file"},
        {"unknown key", stranger.Sign(bytes), EResult::kFailed, "not among the trusted"},
        {"not a signature", "hello\n", EResult::kFailed, "four lines"},
        {"empty", "", EResult::kFailed, "four lines"},
        {"too large", publisher.Sign(bytes) + std::string(4096, '\n'), EResult::kFailed,
         "larger than 4096 bytes"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Clears what the case before left behind; otherwise a case without a signature would be
        // judged by the previous one. Removing a file that does not exist is no error.
        std::filesystem::remove(signature);
        if (c.strSignature != "-")
            WriteText(signature, c.strSignature);
        const SDatafileSignatureCheck check = CheckDatafileSignature(source.string(), bytes);
        EXPECT_EQ(check.eResult, c.eResult) << check.strReason;
        EXPECT_NE(check.strReason.find(c.strReasonPart), std::string::npos) << check.strReason;
        if (c.eResult == EResult::kValid)
        {
            EXPECT_EQ(check.strPublisher, "Zephra Test Publisher");
            // An accepted signature is handed back unchanged, as text in the form that
            // ReplaceDatafile takes; after any other result there is none to install.
            EXPECT_EQ(check.strSignature, c.strSignature);
        }
        else
            EXPECT_TRUE(check.strSignature.empty());
    }

    // Something in the signature's place that is no file fails as well.
    std::filesystem::remove(signature);
    // A folder must count as a failed signature and not as a missing one, or the file would pass
    // for merely unsigned.
    std::filesystem::create_directories(signature);
    const SDatafileSignatureCheck folder = CheckDatafileSignature(source.string(), bytes);
    EXPECT_EQ(folder.eResult, EResult::kFailed);
    EXPECT_NE(folder.strReason.find("not a regular file"), std::string::npos);
    ::unsetenv("XDG_CONFIG_HOME");
}
