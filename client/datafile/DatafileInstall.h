#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Putting a new datafile in place of the client's, for the datafile update and zprupdate.

// The backup of a datafile: its path with the last character replaced by "$" (URLDAT10.ZP$).
std::string DatafileBackupPath(const std::string& strDatafile);

// Whether the bytes load as a datafile exactly as the client loads one (version word, inflate,
// table image). The loader's own message is the reason when they do not. Runs the loader with a
// recording message service in force: call it on the thread that owns the message service.
struct SDatafileCheck
{
    bool bLoads = false;
    std::uint32_t nVersion = 0;
    std::size_t nEntries = 0;
    std::string strReason;
};
SDatafileCheck CheckDatafileBytes(const std::vector<std::uint8_t>& bytes);

// What replacing a datafile came to.
enum class EDatafileReplace
{
    kReplaced,
    // The current datafile could not be kept as the backup; nothing was changed.
    kBackupFailed,
    // The new datafile could not be written; the current one is still in place (and its backup
    // beside it).
    kWriteFailed,
};

// Keeps the current datafile (when there is one) as its backup, replacing an earlier backup, and
// then puts the bytes in its place. Each file is written complete beside its target and renamed
// over it, so that at every moment the datafile path holds either the old or the new file.
EDatafileReplace ReplaceDatafile(const std::string& strDatafile,
                                 const std::vector<std::uint8_t>& bytes);
