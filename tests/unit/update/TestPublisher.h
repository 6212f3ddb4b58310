#pragma once

#include "ScrambleBytes.h"
#include "Signature.h"
#include "UpdateTestSupport.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace updatetest
{

// A datafile publisher of the tests: a fresh key pair, its public key trusted when it is put
// into a configuration folder's "Zephra Inc/keys" (the user's own keys).
class CTestPublisher
{
public:
    explicit CTestPublisher(std::string strName) : m_strName(std::move(strName))
    {
        EXPECT_TRUE(zephra::signature::GenerateKeyPair(m_secret, m_public));
    }

    // Trusted by every program whose XDG_CONFIG_HOME is configHome.
    void TrustIn(const std::filesystem::path& configHome) const
    {
        const auto keys = configHome / "Zephra Inc" / "keys";
        std::filesystem::create_directories(keys);
        std::ofstream(keys / (m_strName + ".pub"))
            << zephra::signature::FormatPublicKey(m_public, m_strName);
    }

    // A signature file of the bytes, as minisign makes one.
    std::string Sign(const Bytes& bytes) const
    {
        return zephra::signature::SignDetached(bytes.data(), bytes.size(), m_secret,
                                               "timestamp:1767225600\tfile:URLDAT10.ZPR");
    }

    const std::string& Name() const { return m_strName; }

private:
    std::string m_strName;
    zephra::signature::SSecretKey m_secret;
    zephra::signature::SPublicKey m_public;
};

inline void WriteText(const std::filesystem::path& path, const std::string& strText)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << strText;
}

inline std::string ReadText(const std::filesystem::path& path)
{
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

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
