#pragma once

#include "CUrlEntry.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes datafiles as the client reads them: the table image, deflated, scrambled from the
// datafile seed, behind the version word.
class CDatafileWriter
{
public:
    // The header word of the images this producer writes: the layout revision of the image.
    static constexpr std::int32_t kHeaderWord = 1;

    // The inflated table image: header word, entry count, the entries in the given order.
    static std::vector<std::uint8_t> BuildImage(const std::vector<CUrlEntry>& entries,
                                                std::int32_t nHeader = kHeaderWord);

    // The whole file for an image: version word, then the scrambled zlib stream of the image.
    static bool Compose(const std::vector<std::uint8_t>& image, std::uint32_t nVersion,
                        std::vector<std::uint8_t>& file, std::string& strError);
};
