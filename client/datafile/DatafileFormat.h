#pragma once

#include <cstddef>
#include <cstdint>

// The outer datafile: a little-endian version word, then the scrambled zlib body.
inline constexpr std::uint32_t kDatafileVersionCurrent = 0x00020001;
inline constexpr std::uint32_t kDatafileVersionEarlier = 0x00020000;
inline constexpr std::size_t kDatafileVersionSize = 4;

// The inflated table image: header word, entry count, then the entries.
inline constexpr std::size_t kImageHeaderSize = 8;
// The smallest entry: four empty texts (their counts) and six integers.
inline constexpr std::size_t kMinEntrySize = 4 * 4 + 6 * 4;

// The names the client reads from its program directory.
inline constexpr const char* kDatafileName = "URLDAT10.ZPR";
inline constexpr const char* kOfflineDatafileName = "OFFLINE.ZPR";

// Messages of the loader.
inline constexpr int IDS_DATAFILE_INCOMPATIBLE = 57639;
inline constexpr const char* kTextDatafileIncompatible =
    "The ZPR-datafile is not compatible with this version of Zephra.";
inline constexpr const char* kTextCouldNotBeOpened = " could not be opened.";
inline constexpr const char* kFormatZlibError = "ZLib: %s error: %d\n";
// A table image whose counts or lengths run past its end (or are negative) is refused whole.
inline constexpr const char* kTextDatafileDamaged =
    "The ZPR-datafile is damaged and could not be read.";
