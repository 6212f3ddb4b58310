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
// and no temporary file is left behind.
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

// A name that may become a file-name stem in the program directory: not empty, not "." or
// "..", no "/" or "\" and no NUL, and short enough for an extension of four characters.
bool IsSafeFileStem(const std::string& strName);
