#pragma once

#include "ScrambleBytes.h"
#include "UpdateTestSupport.h"

#include <zlib.h>

#include <algorithm>

namespace updatetest
{

// A datafile of the current version whose body inflates to nInflated zero bytes (1 GiB comes
// from about a megabyte), deflated piece by piece so that the test never holds the image.
inline Bytes InflationBomb(std::size_t nInflated)
{
    Bytes file = {0x01, 0x00, 0x02, 0x00};
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    const Bytes zeros(1u << 20);
    std::uint8_t out[1u << 16];
    std::size_t nLeft = nInflated;
    int nFlush = Z_NO_FLUSH;
    while (nFlush != Z_FINISH)
    {
        const std::size_t nPiece = std::min(nLeft, zeros.size());
        nLeft -= nPiece;
        nFlush = nLeft == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(nPiece);
        do
        {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            deflate(&stream, nFlush);
            file.insert(file.end(), out, out + (sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    ScrambleBytes(file.data() + 4, file.size() - 4, ScrambleConstants::kDatafileSeed);
    return file;
}

} // namespace updatetest
