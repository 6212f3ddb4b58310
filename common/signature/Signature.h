#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Detached signatures of datafiles in minisign's format (Ed25519 through libsodium), and the
// publisher keys this machine trusts.
//
// A signature file (FILE.minisig) is four lines:
//   untrusted comment: TEXT
//   base64("Ed" | key id (8) | signature of the file (64))      or "ED": of BLAKE2b-512(file)
//   trusted comment: TEXT
//   base64(signature of (the 64 signature bytes | the trusted comment's TEXT))
// A public key file is "untrusted comment: TEXT" and base64("Ed" | key id (8) | key (32)).
// Everything read is bounded: a file over kMaxKeyFileSize is refused unread.
namespace zephra::signature
{

inline constexpr const char* kSignatureSuffix = ".minisig";
inline constexpr const char* kPublicKeySuffix = ".pub";
// Far above a minisign file with comments of a line each; a larger one is not read.
inline constexpr std::size_t kMaxKeyFileSize = 4096;

enum class EVerify
{
    Valid,
    NoSignature,
    Malformed,
    UnknownKey,
    BadSignature
};

struct SPublicKey
{
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
    // The publisher: the key file's untrusted comment, or its file name without ".pub" when the
    // comment is minisign's default ("minisign public key ID").
    std::string strName;
};

struct SVerifyResult
{
    EVerify eResult = EVerify::NoSignature;
    std::string strPublisher; // the signing key's name when Valid
    std::string strReason;    // why it is not Valid, in words
};

// An unencrypted minisign secret key (kdf "\0\0", as minisign -W writes it).
struct SSecretKey
{
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> key{}; // libsodium's secret key: seed and public key
};

// The publisher keys trusted on this machine: those installed with the package and the user's own.
// Unreadable or malformed key files are skipped.
std::vector<SPublicKey> LoadTrustedKeys();

// The folders LoadTrustedKeys reads *.pub from, in order: the installed share folder's "keys"
// ($ZEPHRA_SHARE/keys when ZEPHRA_SHARE is set; for a program of the build tree the build
// tree's share/zephra/keys; else share/zephra/keys of the tree the program is installed in),
// then $XDG_CONFIG_HOME/Zephra Inc/keys (~/.config when XDG_CONFIG_HOME is unset or relative).
std::vector<std::string> TrustedKeyDirectories();

SVerifyResult VerifyDetached(const std::uint8_t* pData, std::size_t nSize,
                             const std::string& strSignatureText,
                             const std::vector<SPublicKey>& keys);

// Reads strDataPath + kSignatureSuffix (bounded) and checks it over the given bytes (the bytes
// the caller already read of the file, so that what is checked is what is loaded), against
// LoadTrustedKeys(). No such file: NoSignature.
SVerifyResult VerifyFileBytes(const std::string& strDataPath, const std::uint8_t* pData,
                              std::size_t nSize);
// The same against the given keys.
SVerifyResult VerifyFileBytes(const std::string& strDataPath, const std::uint8_t* pData,
                              std::size_t nSize, const std::vector<SPublicKey>& keys);

// "Valid", "NoSignature", ...: for logs and tools.
const char* VerifyResultName(EVerify eResult);

// A key id as minisign prints it: the 8 bytes as a little-endian number, 16 upper-case hex digits.
std::string KeyIdText(const std::array<std::uint8_t, 8>& keyId);

// Key files. strFileName (may be empty) names the key when its comment is minisign's default.
bool ParsePublicKey(const std::string& strText, const std::string& strFileName, SPublicKey& key,
                    std::string& strError);
bool ReadPublicKeyFile(const std::string& strPath, SPublicKey& key, std::string& strError);
// "untrusted comment: COMMENT\nBASE64\n"; an empty comment writes minisign's default.
std::string FormatPublicKey(const SPublicKey& key, const std::string& strComment);

// Refuses an encrypted key (kdf other than "\0\0") and one whose checksum is neither right nor
// zero (minisign -W writes none).
bool ParseSecretKey(const std::string& strText, SSecretKey& key, std::string& strError);
std::string FormatSecretKey(const SSecretKey& key);

// A new key pair with a random key id; false only when libsodium cannot start.
bool GenerateKeyPair(SSecretKey& secret, SPublicKey& pub);

// A prehashed ("ED") signature file of the data, as minisign -S makes it.
std::string SignDetached(const std::uint8_t* pData, std::size_t nSize, const SSecretKey& key,
                         const std::string& strTrustedComment);

} // namespace zephra::signature
