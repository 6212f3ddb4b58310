/*
 * Judges the bytes of a datafile and puts new ones in place of the installed file, keeping the old
 * content as a backup. CheckDatafileBytes runs the table's own parser on a copy and turns its
 * message into a reason. ReplaceDatafile does not look at the bytes, so a caller that wants only
 * loadable files runs the check first.
 */
#include "DatafileInstall.h"

#include "CUrlTable.h"
#include "DatafileFormat.h"
#include "FileIo.h"
#include "messages/MessageService.h"

#include <cerrno>
#include <sys/stat.h>

using namespace zephra::platform;

namespace
{
// The mode of a datafile the client opens for update: the user's own, readable by others.
constexpr unsigned kDatafileMode = 0644;
} // namespace

// "URLDAT10.ZPR" becomes "URLDAT10.ZP$" in the same directory.
std::string DatafileBackupPath(const std::string& strDatafile)
{
    if (strDatafile.empty())
        return strDatafile;
    std::string strBackup = strDatafile;
    strBackup.back() = '$';
    return strBackup;
}

SDatafileCheck CheckDatafileBytes(const std::vector<std::uint8_t>& bytes)
{
    SDatafileCheck check;
    if (bytes.size() < kDatafileVersionSize)
    {
        check.strReason = kTextDatafileIncompatible;
        return check;
    }
    check.nVersion =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    if (check.nVersion != kDatafileVersionCurrent && check.nVersion != kDatafileVersionEarlier)
    {
        check.strReason = kTextDatafileIncompatible;
        return check;
    }
    // The loader speaks through the message service; its words become the reason.
    CRecordingMessageService recorder;
    // Declared after the recorder it points to, so that it is destroyed first.
    CScopedMessageService scoped(&recorder);
    std::vector<std::uint8_t> body(bytes.begin() + kDatafileVersionSize, bytes.end());
    CUrlTable table;
    check.bLoads = table.Parse(body.data(), body.size(), check.nVersion);
    check.nEntries = table.GetCount();
    if (!check.bLoads)
    {
        check.strReason = recorder.Entries().empty() ? std::string(kTextDatafileDamaged)
                                                     : recorder.Entries().front().strText;
        // The zlib error format ends in a line break, which a reason should not carry.
        while (!check.strReason.empty() && check.strReason.back() == '\n')
            check.strReason.pop_back();
    }
    return check;
}

EDatafileReplace ReplaceDatafile(const std::string& strDatafile,
                                 const std::vector<std::uint8_t>& bytes)
{
    struct stat st;
    // Only ENOENT means that there is nothing to back up; another stat error stops before anything
    // is written.
    if (::stat(strDatafile.c_str(), &st) == 0)
    {
        std::vector<std::uint8_t> current;
        if (!ReadWholeFile(strDatafile, current) ||
            !WriteFileAtomically(DatafileBackupPath(strDatafile), current.data(), current.size(),
                                 kDatafileMode))
            return EDatafileReplace::kBackupFailed;
    }
    else if (errno != ENOENT)
        return EDatafileReplace::kBackupFailed;
    // Reached only with the backup written or no old file to keep, so the old content is not lost
    // if this fails.
    if (!WriteFileAtomically(strDatafile, bytes.data(), bytes.size(), kDatafileMode))
        return EDatafileReplace::kWriteFailed;
    return EDatafileReplace::kReplaced;
}
