#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Putting a new datafile in place of the client's, for the datafile update and zprupdate.

// The backup of a datafile: its path with the last character replaced by "$" (URLDAT10.ZP$).
std::string DatafileBackupPath(const std::string& strDatafile);
// The detached signature of a datafile: its path with ".minisig" added.
std::string DatafileSignaturePath(const std::string& strDatafile);
// Largest signature file taken; a real one has some 300 bytes.
inline constexpr std::size_t kMaxDatafileSignatureSize = 4096;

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

// The detached signature beside a datafile to install (PATH.minisig), checked over the bytes
// read of it against the publisher keys this machine trusts. A file without one is unsigned;
// one that is there and is unreadable, malformed, of an unknown key or wrong fails.
struct SDatafileSignatureCheck
{
    enum class EResult
    {
        kUnsigned,
        kValid,
        kFailed,
    };
    EResult eResult = EResult::kUnsigned;
    // The signature file's text (kValid): what to install beside the datafile.
    std::string strSignature;
    std::string strPublisher;
    // Why it failed, in words.
    std::string strReason;
};
SDatafileSignatureCheck CheckDatafileSignature(const std::string& strPath,
                                               const std::vector<std::uint8_t>& bytes);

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
//
// The detached signature beside the datafile goes with it: the current one becomes the backup's
// (or an earlier backup's goes), and the new datafile gets pstrSignature, or none when it is null.
// The old signature is removed before the new datafile goes in and the new one is written after
// it, so a datafile never stands beside a signature of another file: between the steps the
// datafile is merely unsigned. A failure puts the current pair back as it was.
EDatafileReplace ReplaceDatafile(const std::string& strDatafile,
                                 const std::vector<std::uint8_t>& bytes,
                                 const std::string* pstrSignature = nullptr);
