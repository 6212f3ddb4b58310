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
// The largest table image inflated: far above any real catalogue (the shipped ones inflate to
// less than 2 KiB; the benchmark's 100 000 entries with their web addresses to 12.1 MiB). A body
// that inflates further is refused as damaged, without inflating the rest.
inline constexpr std::size_t kMaxInflatedImage = 16u * 1024u * 1024u;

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
// A datafile whose signature (PATH.minisig) is there and fails, around the path and the reason.
inline constexpr const char* kFormatDatafileBadSignature =
    "%s was not loaded: its signature is not valid (%s).";
