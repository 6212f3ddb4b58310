/*
 * Checks how mounted file systems become Windows-style drive letters. Text in the format of a
 * Linux mount table goes through ParseMountTable, and AssignDriveLetters maps the result to a type
 * and a root path per letter. The last test asks the same questions of CMountTableDrives, which
 * reads such a table from a file.
 */
#include "drives/Drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zephra::platform;

TEST(DrivesTest, ParsesTheMountTableWithItsEscapes)
{
    // Blanks and backslashes stand in a mount table as octal escapes: \040 is a space and \134 a
    // backslash. The empty line and the one without fields are skipped, so five lines give three
    // mounts.
    const auto mounts = ParseMountTable("/dev/sda1 / ext4 rw,relatime 0 0\n"
                                        "\n"
                                        "broken-line\n"
                                        "/dev/sr0 /media/user/My\\040Disc iso9660 ro 0 0\n"
                                        "/dev/sr1 /mnt/back\\134slash udf ro 0 0\n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].strMountPoint, "/");
    EXPECT_EQ(mounts[1].strDevice, "/dev/sr0");
    EXPECT_EQ(mounts[1].strMountPoint, "/media/user/My Disc");
    EXPECT_EQ(mounts[1].strType, "iso9660");
    EXPECT_EQ(mounts[2].strMountPoint, "/mnt/back\\slash");
}

TEST(DrivesTest, CdRomFileSystemsTakeLettersFromDInMountOrder)
{
    const auto drives = AssignDriveLetters(ParseMountTable("/dev/sda1 / ext4 rw 0 0\n"
                                                           "/dev/sr1 /media/second/ udf ro 0 0\n"
                                                           "tmpfs /tmp tmpfs rw 0 0\n"
                                                           "/dev/sr0 /media/first iso9660 ro 0 0\n"
                                                           "/dev/sdb1 /media/stick vfat rw 0 0\n"));
    struct SRow
    {
        char chLetter;
        unsigned nType;
        std::string strRoot;
    };
    // sr1 is mounted before sr0 and so gets D; the device number plays no part. The slash at the
    // end of /media/second/ is dropped, and the tmpfs and vfat mounts get no letter.
    const SRow rows[] = {
        {'C', DRIVE_FIXED, "/"},
        {'D', DRIVE_CDROM, "/media/second"},
        {'E', DRIVE_CDROM, "/media/first"},
    };
    EXPECT_EQ(drives.size(), std::size(rows));
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.chLetter);
        // Stops here when the letter is absent, because at() below would throw.
        ASSERT_TRUE(drives.count(row.chLetter));
        EXPECT_EQ(drives.at(row.chLetter).first, row.nType);
        EXPECT_EQ(drives.at(row.chLetter).second, row.strRoot);
    }
}

TEST(DrivesTest, MountTableBackendReadsTheFileAtEveryCall)
{
    std::string strTemplate =
        (std::filesystem::temp_directory_path() / "zephra-mounts-XXXXXX").string();
    const int fd = mkstemp(strTemplate.data());
    ASSERT_GE(fd, 0);
    close(fd);
    CMountTableDrives drives(strTemplate);
    EXPECT_EQ(drives.GetDriveType('d'), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(drives.GetRootPath('D'), "");

    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the next query. The existing drives object must see it without being rebuilt.
    std::ofstream(strTemplate) << "/dev/sr0 /media/cd iso9660 ro 0 0\n";
    EXPECT_EQ(drives.GetDriveType('d'), DRIVE_CDROM);
    EXPECT_EQ(drives.GetRootPath('D'), "/media/cd");
    EXPECT_EQ(drives.GetDriveType('C'), DRIVE_FIXED);
    std::filesystem::remove(strTemplate);
}
