#pragma once

#include "ScrambleBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace datafiletest
{

using Bytes = std::vector<std::uint8_t>;

// A table image written field by field, independently of the producer's writer.
class CImage
{
public:
    CImage& Int(std::int32_t nValue)
    {
        // The shift works on the unsigned value, so negative numbers come out in two's complement,
        // lowest byte first: -2 gives FE FF FF FF.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(nValue) >> (8 * i)));
        return *this;
    }
    // A 4-byte length comes first and no terminator follows: "ab" becomes 02 00 00 00 and the two
    // letters.
    CImage& Text(const std::string& strText)
    {
        Int(static_cast<std::int32_t>(strText.size()));
        return Raw(strText);
    }
    // Adds no length, which lets a test append fragments or a text whose length word is wrong.
    CImage& Raw(const std::string& strBytes)
    {
        m_bytes.insert(m_bytes.end(), strBytes.begin(), strBytes.end());
        return *this;
    }
    // code, target, title, extra, kind, low, high, gender, flag, value
    CImage& Entry(const std::string& strCode, const std::string& strTarget,
                  const std::string& strTitle, const std::string& strExtra, std::int32_t nKind,
                  std::int32_t nLow = -1, std::int32_t nHigh = -1, std::int32_t nGender = 2,
                  std::int32_t nFlag = 0, std::int32_t nValue = 0)
    {
        Text(strCode).Text(strTarget).Text(strTitle).Text(strExtra);
        return Int(nKind).Int(nLow).Int(nHigh).Int(nGender).Int(nFlag).Int(nValue);
    }
    // The reference is valid only as long as the image lives.
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
};

inline Bytes Deflate(const Bytes& image)
{
    // compressBound gives the worst-case size. compress2 then replaces nSize with the real one,
    // and the buffer has to be cut to it, or unused bytes would follow the stream.
    uLongf nSize = compressBound(static_cast<uLong>(image.size()));
    Bytes out(nSize);
    EXPECT_EQ(Z_OK,
              compress2(out.data(), &nSize, image.data(), static_cast<uLong>(image.size()), 6));
    out.resize(nSize);
    return out;
}

// A datafile as the producer lays it out: version word, then the scrambled zlib stream.
inline Bytes MakeDatafile(const Bytes& image, std::uint32_t nVersion = 0x00020001)
{
    Bytes body = Deflate(image);
    // Only the compressed body is scrambled, after compression; the version word stays readable in
    // the first four bytes.
    ScrambleBytes(body.data(), body.size(), ScrambleConstants::kDatafileSeed);
    Bytes file(4 + body.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(nVersion >> (8 * i));
    std::copy(body.begin(), body.end(), file.begin() + 4);
    return file;
}

// A datafile whose body inflates to nMiB mebibytes of zeros: a decompression bomb, a valid zlib
// stream to its Adler-32. Made quickly: one mebibyte deflated after a full flush (which makes it
// independent of what came before) stands for every later one.
inline Bytes MakeZeroBomb(std::size_t nMiB)
{
    const Bytes zeros(std::size_t{1} << 20, 0);
    z_stream stream{};
    EXPECT_EQ(Z_OK, deflateInit(&stream, 9));
    const auto deflatePiece = [&](const Bytes& in, int nFlush)
    {
        Bytes out(in.size() / 64 + 4096);
        stream.next_in = const_cast<Bytef*>(in.data());
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        EXPECT_NE(Z_STREAM_ERROR, deflate(&stream, nFlush));
        EXPECT_EQ(0u, stream.avail_in);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    Bytes body = deflatePiece(zeros, Z_FULL_FLUSH); // the stream header and the first mebibyte
    const Bytes piece = deflatePiece(zeros, Z_FULL_FLUSH);
    Bytes end = deflatePiece({}, Z_FINISH); // the last, empty block and a trailer of 2 MiB
    deflateEnd(&stream);
    for (std::size_t i = 1; i < nMiB; ++i)
        body.insert(body.end(), piece.begin(), piece.end());
    end.resize(end.size() - 4);
    body.insert(body.end(), end.begin(), end.end());
    const uLong nOne =
        adler32(adler32(0, nullptr, 0), zeros.data(), static_cast<uInt>(zeros.size()));
    uLong nAdler = nOne;
    for (std::size_t i = 1; i < nMiB; ++i)
        nAdler = adler32_combine(nAdler, nOne, static_cast<z_off_t>(zeros.size()));
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        body.push_back(static_cast<std::uint8_t>(nAdler >> nShift));

    ScrambleBytes(body.data(), body.size(), ScrambleConstants::kDatafileSeed);
    // The version word, then the body (built in place: g++ -O3 warns on an insert after a
    // four-byte initializer list).
    Bytes file(4 + body.size());
    file[0] = 0x01;
    file[2] = 0x02;
    std::copy(body.begin(), body.end(), file.begin() + 4);
    return file;
}

// A private folder, removed with everything in it.
class CTempDir
{
public:
    CTempDir()
    {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "zephra-df-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string. The path
        // copies the name before that string goes away.
        m_path = mkdtemp(strTemplate.data());
    }
    ~CTempDir()
    {
        std::error_code ec;
        // With the error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    std::string File(const std::string& strName) const { return (m_path / strName).string(); }

    std::string Write(const std::string& strName, const Bytes& bytes) const
    {
        const std::string strPath = File(strName);
        // The temporary stream closes at the end of this statement, so the data has been handed
        // over before the path is returned.
        std::ofstream(strPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return strPath;
    }
    std::string Write(const std::string& strName, const std::string& strText) const
    {
        return Write(strName, Bytes(strText.begin(), strText.end()));
    }

private:
    std::filesystem::path m_path;
};

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace datafiletest
