#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a regular file whole. False when it does not exist, is not a regular file, is larger
// than nMaxSize or cannot be read; the buffer is then empty.
bool ReadWholeFile(const std::string& strPath, std::vector<std::uint8_t>& bytes,
                   std::size_t nMaxSize = 64u * 1024u * 1024u);

// Replaces the file atomically: the bytes go to a temporary file beside it (created with
// nMode), which is flushed and renamed over the target. On failure the target is untouched
// and no temporary file is left behind.
bool WriteFileAtomically(const std::string& strPath, const std::uint8_t* pBytes,
                         std::size_t nLength, unsigned nMode = 0600);

// A name that may become a file-name stem in the program directory: not empty, not "." or
// "..", no "/" or "\" and no NUL, and short enough for an extension of four characters.
bool IsSafeFileStem(const std::string& strName);
