#pragma once

#include "Signature.h"
#include "UpdateTestSupport.h"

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

} // namespace updatetest
