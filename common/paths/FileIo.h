#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// The one place that reads whole files and replaces files atomically; the programs' and the
// tools' files all go through it.

inline constexpr std::size_t kDefaultMaxFileSize = 64u * 1024u * 1024u;

// Reads a regular file whole. False when it does not exist, is not a regular file, is larger
// than nMaxSize or cannot be read; the buffer is then empty.
bool ReadWholeFile(const std::string& strPath, std::vector<std::uint8_t>& bytes,
                   std::size_t nMaxSize = kDefaultMaxFileSize);
// The same, with the reason of a failure in strError: "cannot open PATH: REASON",
// "PATH: file too large (more than N MiB)" or "cannot read PATH: REASON".
bool ReadWholeFile(const std::string& strPath, std::vector<std::uint8_t>& bytes,
                   std::size_t nMaxSize, std::string& strError);

// Replaces the file atomically: the bytes go to a temporary file beside it (created with
// nMode), which is flushed and renamed over the target. On failure the target is untouched
// and no temporary file is left behind. The temporary file is ".zephra-" and six characters;
// its writer holds an exclusive flock on it until it is renamed or removed, so a file of that
// name that nobody holds was left by a writer that died (RemoveStaleTemporaryFiles).
bool WriteFileAtomically(const std::string& strPath, const std::uint8_t* pBytes,
                         std::size_t nLength, unsigned nMode = 0600);
// The same for a file written in pieces (a header and a body, say), with the reason of a
// failure in strError: "cannot create a temporary file for PATH: REASON", "cannot write PATH:
// REASON" or "cannot replace PATH: REASON".
bool WriteFileAtomically(const std::string& strPath,
                         std::initializer_list<std::span<const std::uint8_t>> pieces,
                         unsigned nMode, std::string& strError);

// The mode of a file that is as readable as any file the user creates (0666 less the umask),
// for files that hold nothing private (WAV files, datafiles).
unsigned PublicFileMode();

// Keeps the file as it is now under a second name as well, never replacing a file there: a
// second hard link where the file system has them, else a copy (mode 0600) written beside the
// second name and linked to it.
enum class EKeepCopy
{
    kKept,
    kNameTaken, // strCopyPath exists already
    kNoSource,  // strPath does not exist
    kFailed,
};
EKeepCopy KeepFileCopy(const std::string& strPath, const std::string& strCopyPath);

// What a writer that died mid-write left in strDirectory: WriteFileAtomically's temporary files
// (".zephra-" and six letters or digits, regular files of this user) that were last written
// before nBeforeMs (milliseconds since 1970) and that no writer holds. Removes them and returns
// their names and sizes. Nothing else in the folder is touched, nothing outside it.
struct SRemovedFile
{
    std::string strName;
    std::uint64_t nSize = 0;
};
std::vector<SRemovedFile> RemoveStaleTemporaryFiles(const std::string& strDirectory,
                                                    std::int64_t nBeforeMs);

// When the running process started, in milliseconds since 1970 (now, when it cannot be read).
std::int64_t ProcessStartTimeMs();

// The longest file name the programs' folders take (NAME_MAX).
inline constexpr std::size_t kMaxFileName = 255;

// A name that may be a file name in the program directory: not empty, not "." or "..", no "/"
// or "\" and no NUL, at most kMaxFileName bytes.
bool IsSafeFileName(const std::string& strName);

// A name that may become a file-name stem in the program directory: not empty, not "." or
// "..", no "/" or "\" and no NUL, and short enough for an extension of four characters.
bool IsSafeFileStem(const std::string& strName);
