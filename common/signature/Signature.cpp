/*
 * Reads, writes and checks key and signature files in minisign's text form, with libsodium doing
 * the cryptography. A check goes from the signature file beside the data file through the line and
 * base64 parsers to the trusted key with the same id, and then to two signature checks, one over
 * the data and one over the trusted comment. The caller passes the data as a buffer, so the
 * verdict is about those bytes and not about a second read of the file. The public functions ask
 * SodiumReady before their first libsodium call. Outcomes are returned as values with a reason
 * text.
 */
#include "Signature.h"

#include "FileIo.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifndef ZEPHRA_SHARE_FROM_BIN
#define ZEPHRA_SHARE_FROM_BIN "../share/zephra"
#endif

namespace zephra::signature
{

namespace
{

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kDefaultKeyComment = "minisign public key";
// "Ed" marks keys, and signatures made over the data itself; "ED" marks signatures made over a
// hash of the data. SignDetached writes the second kind, VerifyDetached accepts both.
constexpr std::uint8_t kAlgEd[2] = {'E', 'd'};
constexpr std::uint8_t kAlgPrehashed[2] = {'E', 'D'};
constexpr std::uint8_t kKdfNone[2] = {0, 0};
constexpr std::uint8_t kChecksumAlg[2] = {'B', '2'};

// Signatures and public keys both begin with 2 algorithm bytes and 8 key id bytes, hence the
// offsets 2 and 10 further down. A signature has 2 + 8 + 64 = 74 bytes, a public key 2 + 8 + 32 =
// 42.
constexpr std::size_t kSignatureBytes = 2 + 8 + crypto_sign_BYTES;
constexpr std::size_t kPublicKeyBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
// sig alg, kdf alg, checksum alg, kdf salt, opslimit, memlimit, key id, secret key, checksum.
constexpr std::size_t kSaltBytes = 32;
constexpr std::size_t kChecksumBytes = 32;
// Adds up to 158 bytes. The key id starts at 6 + 32 + 16 = 54, the secret key at 62 and the
// checksum at 126; ParseSecretKey and FormatSecretKey both compute these places from pKeyNum and
// must stay in step.
constexpr std::size_t kSecretKeyBytes =
    2 + 2 + 2 + kSaltBytes + 8 + 8 + 8 + crypto_sign_SECRETKEYBYTES + kChecksumBytes;

// sodium_init returns 0 the first time and 1 when the library is already set up, so only a
// negative value is a failure. The static makes it run once, even with several threads, and the
// outcome is kept for the life of the process.
bool SodiumReady()
{
    static const bool bReady = sodium_init() >= 0;
    return bReady;
}

// The text's lines without their "\n" or "\r\n"; false when there are more than nMax lines with
// text (empty lines at the end are allowed).
bool SplitLines(std::string_view text, std::size_t nMax, std::vector<std::string_view>& lines)
{
    // The lines are views into text, so the caller's string must outlive them.
    lines.clear();
    while (!text.empty())
    {
        const std::size_t nEnd = text.find('\n');
        std::string_view line = text.substr(0, nEnd);
        text = nEnd == std::string_view::npos ? std::string_view() : text.substr(nEnd + 1);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    // Empty lines are dropped at the end only. One in the middle stays and counts, so it shifts
    // the lines after it and the callers' checks by position fail.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines.size() <= nMax;
}

// Strict base64 of exactly nBytes bytes.
bool DecodeBase64(std::string_view text, std::uint8_t* pOut, std::size_t nBytes)
{
    // ENCODED_LEN counts a terminating zero, hence the - 1. The 42 bytes of a public key need
    // exactly 56 characters and the 74 of a signature exactly 100; any other length is refused
    // before decoding.
    if (text.size() != sodium_base64_ENCODED_LEN(nBytes, sodium_base64_VARIANT_ORIGINAL) - 1)
        return false;
    std::size_t nLength = 0;
    const char* pEnd = nullptr;
    // The null argument means that no characters are skipped, so a blank inside the text is an
    // error. The end pointer must have reached the end of the text, which rules out leftovers
    // after a valid beginning.
    return sodium_base642bin(pOut, nBytes, text.data(), text.size(), nullptr, &nLength, &pEnd,
                             sodium_base64_VARIANT_ORIGINAL) == 0 &&
           nLength == nBytes && pEnd == text.data() + text.size();
}

std::string EncodeBase64(const std::uint8_t* pBytes, std::size_t nBytes)
{
    std::string strOut(sodium_base64_ENCODED_LEN(nBytes, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(strOut.data(), strOut.size(), pBytes, nBytes, sodium_base64_VARIANT_ORIGINAL);
    strOut.pop_back(); // the terminating zero
    return strOut;
}

// Leaves strPublisher at its default; the successful end of VerifyDetached is where a publisher is
// filled in.
SVerifyResult Result(EVerify eResult, std::string strReason)
{
    SVerifyResult result;
    result.eResult = eResult;
    result.strReason = std::move(strReason);
    return result;
}

// A 32-byte BLAKE2b hash over the algorithm, the key id and the secret key, in that order. The
// order is part of the file format: changing it would make keys already written fail in
// ParseSecretKey. The hash state has taken in the secret key, so it is wiped afterwards.
void SecretKeyChecksum(const SSecretKey& key, std::uint8_t* pOut)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, kChecksumBytes);
    crypto_generichash_update(&state, kAlgEd, sizeof kAlgEd);
    crypto_generichash_update(&state, key.keyId.data(), key.keyId.size());
    crypto_generichash_update(&state, key.key.data(), key.key.size());
    crypto_generichash_final(&state, pOut, kChecksumBytes);
    sodium_memzero(&state, sizeof state);
}

// An unset variable and an empty one look the same to the callers.
std::string EnvValue(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue ? std::string(pszValue) : std::string();
}

// The installed share folder of this program, or the build tree's for a program inside it.
std::string ShareDirectory()
{
    // The variable comes before everything found from the program's own path and is taken as it
    // stands, without a check that the folder exists.
    std::string strShare = EnvValue("ZEPHRA_SHARE");
    if (!strShare.empty())
        return strShare;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty())
        return std::string();
#ifdef ZEPHRA_BUILD_DIR
    // The program's path is a real one: so is the build tree's compared with it.
    const std::string strBuild =
        std::filesystem::weakly_canonical(ZEPHRA_BUILD_DIR, ec).string() + "/";
    if (!ec && program.string().compare(0, strBuild.size(), strBuild) == 0)
        return std::string(ZEPHRA_SHARE_BUILD_DIR);
#endif
    // With the default step, a program /usr/bin/x gets /usr/share/zephra.
    return (program.parent_path() / ZEPHRA_SHARE_FROM_BIN).lexically_normal().string();
}

} // namespace

const char* VerifyResultName(EVerify eResult)
{
    switch (eResult)
    {
    case EVerify::Valid:
        return "Valid";
    case EVerify::NoSignature:
        return "NoSignature";
    case EVerify::Malformed:
        return "Malformed";
    case EVerify::UnknownKey:
        return "UnknownKey";
    case EVerify::BadSignature:
        return "BadSignature";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

std::string KeyIdText(const std::array<std::uint8_t, 8>& keyId)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strText;
    // Goes from the last byte to the first, which shows the id as a little-endian number: the
    // bytes 01 02 03 04 05 06 07 08 become 0807060504030201. Testing before the decrement lets the
    // unsigned index reach 0 without wrapping round.
    for (std::size_t i = keyId.size(); i-- > 0;)
    {
        strText += kHex[keyId[i] >> 4];
        strText += kHex[keyId[i] & 15];
    }
    return strText;
}

bool ParsePublicKey(const std::string& strText, const std::string& strFileName, SPublicKey& key,
                    std::string& strError)
{
    // The key is filled in only after all the checks have passed, so a failure leaves the caller's
    // key as it was.
    std::vector<std::string_view> lines;
    if (strText.size() > kMaxKeyFileSize || !SplitLines(strText, 2, lines) || lines.size() != 2)
    {
        strError = "a public key is two lines: an untrusted comment and the key";
        return false;
    }
    if (lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix)
    {
        strError = "the first line does not start with \"untrusted comment: \"";
        return false;
    }
    std::uint8_t bytes[kPublicKeyBytes];
    if (!SodiumReady() || !DecodeBase64(lines[1], bytes, sizeof bytes) ||
        std::memcmp(bytes, kAlgEd, 2) != 0)
    {
        strError = "the second line is not an Ed25519 public key in base64";
        return false;
    }
    std::memcpy(key.keyId.data(), bytes + 2, key.keyId.size());
    std::memcpy(key.key.data(), bytes + 10, key.key.size());
    const std::string_view comment = lines[0].substr(kUntrustedPrefix.size());
    std::string strStem = strFileName;
    // The comparison is strict, so a file named with nothing but the suffix keeps its name instead
    // of ending up with an empty one.
    if (strStem.size() > std::strlen(kPublicKeySuffix) &&
        strStem.compare(strStem.size() - std::strlen(kPublicKeySuffix), std::string::npos,
                        kPublicKeySuffix) == 0)
        strStem.resize(strStem.size() - std::strlen(kPublicKeySuffix));
    // The name is what a successful check later reports as the publisher. An empty or default
    // comment tells nobody apart, so the file name without its suffix takes its place; when there
    // is no file name either, the comment stays.
    const bool bDefault =
        comment.empty() || comment.substr(0, kDefaultKeyComment.size()) == kDefaultKeyComment;
    key.strName = bDefault && !strStem.empty() ? strStem : std::string(comment);
    return true;
}

bool ReadPublicKeyFile(const std::string& strPath, SPublicKey& key, std::string& strError)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strPath, bytes, kMaxKeyFileSize, strError))
        return false;
    const std::string strText(bytes.begin(), bytes.end());
    if (!ParsePublicKey(strText, std::filesystem::path(strPath).filename().string(), key, strError))
    {
        // Parse errors do not mention the file, so the path is put in front here. Errors from
        // ReadWholeFile already contain it.
        strError = strPath + ": " + strError;
        return false;
    }
    return true;
}

std::string FormatPublicKey(const SPublicKey& key, const std::string& strComment)
{
    std::uint8_t bytes[kPublicKeyBytes];
    std::memcpy(bytes, kAlgEd, 2);
    std::memcpy(bytes + 2, key.keyId.data(), key.keyId.size());
    std::memcpy(bytes + 10, key.key.data(), key.key.size());
    // The default comment begins with the text that ParsePublicKey recognises, so a key written
    // this way is named after its file when it is read back. A comment passed in must be a single
    // line, or the result no longer has the two lines that ParsePublicKey expects.
    const std::string strUntrusted =
        strComment.empty() ? std::string(kDefaultKeyComment) + " " + KeyIdText(key.keyId)
                           : strComment;
    if (!SodiumReady())
        return std::string();
    return std::string(kUntrustedPrefix) + strUntrusted + "\n" + EncodeBase64(bytes, sizeof bytes) +
           "\n";
}

bool ParseSecretKey(const std::string& strText, SSecretKey& key, std::string& strError)
{
    std::vector<std::string_view> lines;
    if (strText.size() > kMaxKeyFileSize || !SplitLines(strText, 2, lines) || lines.size() != 2 ||
        lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix)
    {
        strError = "a secret key is two lines: an untrusted comment and the key";
        return false;
    }
    // From here on the buffer may hold the decoded secret key, so it is wiped on each way out,
    // including the failures.
    std::vector<std::uint8_t> bytes(kSecretKeyBytes);
    if (!SodiumReady() || !DecodeBase64(lines[1], bytes.data(), bytes.size()) ||
        std::memcmp(bytes.data(), kAlgEd, 2) != 0 ||
        std::memcmp(bytes.data() + 4, kChecksumAlg, 2) != 0)
    {
        strError = "the second line is not a minisign Ed25519 secret key";
        sodium_memzero(bytes.data(), bytes.size());
        return false;
    }
    // Tested after the algorithm bytes, so that a well-formed key protected by a password gets its
    // own message instead of being called malformed.
    if (std::memcmp(bytes.data() + 2, kKdfNone, 2) != 0)
    {
        strError = "the secret key is encrypted with a password; only unencrypted keys (minisign "
                   "-W) are read";
        sodium_memzero(bytes.data(), bytes.size());
        return false;
    }
    const std::uint8_t* pKeyNum = bytes.data() + 6 + kSaltBytes + 16;
    std::memcpy(key.keyId.data(), pKeyNum, key.keyId.size());
    std::memcpy(key.key.data(), pKeyNum + 8, key.key.size());
    // minisign -W leaves the checksum zero; we write it, so that a damaged key is seen.
    std::uint8_t checksum[kChecksumBytes];
    const std::uint8_t* pChecksum = pKeyNum + 8 + key.key.size();
    SecretKeyChecksum(key, checksum);
    const bool bOk = sodium_memcmp(checksum, pChecksum, kChecksumBytes) == 0 ||
                     sodium_is_zero(pChecksum, kChecksumBytes);
    sodium_memzero(bytes.data(), bytes.size());
    if (!bOk)
    {
        strError = "the secret key's checksum does not match (damaged key)";
        // The key was already copied out for the checksum, so it is wiped again and the caller
        // does not go on with a damaged one. The key id stays filled in.
        sodium_memzero(key.key.data(), key.key.size());
    }
    return bOk;
}

std::string FormatSecretKey(const SSecretKey& key)
{
    if (!SodiumReady())
        return std::string();
    // Starting from zeros leaves the salt and the two limits empty, which fits a key stored
    // without password derivation.
    std::vector<std::uint8_t> bytes(kSecretKeyBytes, 0);
    std::memcpy(bytes.data(), kAlgEd, 2);
    std::memcpy(bytes.data() + 2, kKdfNone, 2);
    std::memcpy(bytes.data() + 4, kChecksumAlg, 2);
    std::uint8_t* pKeyNum = bytes.data() + 6 + kSaltBytes + 16;
    std::memcpy(pKeyNum, key.keyId.data(), key.keyId.size());
    std::memcpy(pKeyNum + 8, key.key.data(), key.key.size());
    SecretKeyChecksum(key, pKeyNum + 8 + key.key.size());
    std::string strText = std::string(kUntrustedPrefix) + "minisign secret key\n" +
                          EncodeBase64(bytes.data(), bytes.size()) + "\n";
    // Wipes the binary copy only. The returned text still contains the key in plain base64, so the
    // caller has to look after it.
    sodium_memzero(bytes.data(), bytes.size());
    return strText;
}

bool GenerateKeyPair(SSecretKey& secret, SPublicKey& pub)
{
    if (!SodiumReady())
        return false;
    // The id is random and not derived from the key. Both halves must carry the same one, because
    // VerifyDetached picks the public key by its id alone.
    randombytes_buf(secret.keyId.data(), secret.keyId.size());
    crypto_sign_keypair(pub.key.data(), secret.key.data());
    pub.keyId = secret.keyId;
    return true;
}

std::string SignDetached(const std::uint8_t* pData, std::size_t nSize, const SSecretKey& key,
                         const std::string& strTrustedComment)
{
    // The trusted comment takes up one line of a four-line file. A line break in it would shift
    // the lines that follow, so it is refused with an empty result.
    if (!SodiumReady() || strTrustedComment.find_first_of("\r\n") != std::string::npos)
        return std::string();
    // The signature is made over this 64-byte hash instead of the data. VerifyDetached has to
    // compute it with the same function and length.
    std::uint8_t hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, pData, nSize, nullptr, 0);
    std::uint8_t sig[kSignatureBytes];
    std::memcpy(sig, kAlgPrehashed, 2);
    std::memcpy(sig + 2, key.keyId.data(), key.keyId.size());
    crypto_sign_detached(sig + 10, nullptr, hash, sizeof hash, key.key.data());
    // The second signature covers the 64 bytes of the first one followed by the trusted comment,
    // which ties the comment to this signature: moved to another file's signature, it would no
    // longer verify. The first line of the result is covered by neither signature.
    std::vector<std::uint8_t> global(sig + 10, sig + 10 + crypto_sign_BYTES);
    global.insert(global.end(), strTrustedComment.begin(), strTrustedComment.end());
    std::uint8_t globalSig[crypto_sign_BYTES];
    crypto_sign_detached(globalSig, nullptr, global.data(), global.size(), key.key.data());
    return std::string(kUntrustedPrefix) + "signature from zpr-datafile secret key\n" +
           EncodeBase64(sig, sizeof sig) + "\n" + std::string(kTrustedPrefix) + strTrustedComment +
           "\n" + EncodeBase64(globalSig, sizeof globalSig) + "\n";
}

SVerifyResult VerifyDetached(const std::uint8_t* pData, std::size_t nSize,
                             const std::string& strSignatureText,
                             const std::vector<SPublicKey>& keys)
{
    // The order of the checks decides what is reported: first the form of all four lines, then the
    // key, then the signatures. A file that is both misshapen and made with an unknown key is
    // therefore Malformed.
    if (!SodiumReady())
        return Result(EVerify::Malformed, "the signature library could not start");
    if (strSignatureText.size() > kMaxKeyFileSize)
        return Result(EVerify::Malformed, "the signature file is larger than " +
                                              std::to_string(kMaxKeyFileSize) + " bytes");
    std::vector<std::string_view> lines;
    if (!SplitLines(strSignatureText, 4, lines) || lines.size() != 4)
        return Result(EVerify::Malformed, "a signature file is four lines");
    if (lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix)
        return Result(EVerify::Malformed,
                      "the first line does not start with \"untrusted comment: \"");
    if (lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix)
        return Result(EVerify::Malformed,
                      "the third line does not start with \"trusted comment: \"");
    std::uint8_t sig[kSignatureBytes];
    std::uint8_t globalSig[crypto_sign_BYTES];
    if (!DecodeBase64(lines[1], sig, sizeof sig))
        return Result(EVerify::Malformed, "the second line is not a signature in base64");
    if (!DecodeBase64(lines[3], globalSig, sizeof globalSig))
        return Result(EVerify::Malformed,
                      "the fourth line is not the trusted comment's signature in base64");
    const bool bPrehashed = std::memcmp(sig, kAlgPrehashed, 2) == 0;
    if (!bPrehashed && std::memcmp(sig, kAlgEd, 2) != 0)
        return Result(EVerify::Malformed, "the signature's algorithm is neither Ed nor ED");

    std::array<std::uint8_t, 8> keyId;
    std::memcpy(keyId.data(), sig + 2, keyId.size());
    // The first key with this id is the one used, and no later key is tried when it fails. With
    // duplicate ids the order of the list matters, and LoadTrustedKeys keeps that order stable.
    const auto itKey = std::find_if(keys.begin(), keys.end(),
                                    [&](const SPublicKey& key) { return key.keyId == keyId; });
    if (itKey == keys.end())
        return Result(EVerify::UnknownKey, "the signature's key " + KeyIdText(keyId) +
                                               " is not among the trusted publisher keys");

    bool bValid = false;
    if (bPrehashed)
    {
        std::uint8_t hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, pData, nSize, nullptr, 0);
        bValid = crypto_sign_verify_detached(sig + 10, hash, sizeof hash, itKey->key.data()) == 0;
    }
    else
    {
        // Stands in for a null pointer, which an empty data file may come with, so that libsodium
        // is given a valid address.
        static const std::uint8_t kNothing = 0;
        bValid = crypto_sign_verify_detached(sig + 10, pData ? pData : &kNothing, nSize,
                                             itKey->key.data()) == 0;
    }
    if (!bValid)
        return Result(EVerify::BadSignature,
                      "the signature does not match the file (key " + KeyIdText(keyId) + ")");
    const std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
    // Rebuilt exactly as SignDetached lays it out: the signature without its algorithm and key id,
    // then the comment without its prefix. Both signatures have to match before the result is
    // Valid.
    std::vector<std::uint8_t> global(sig + 10, sig + 10 + crypto_sign_BYTES);
    global.insert(global.end(), trusted.begin(), trusted.end());
    if (crypto_sign_verify_detached(globalSig, global.data(), global.size(), itKey->key.data()) !=
        0)
        return Result(EVerify::BadSignature, "the trusted comment's signature does not match");
    SVerifyResult result;
    result.eResult = EVerify::Valid;
    // The publisher comes from the trusted key and not from the signature file, whose comments
    // play no part in it.
    result.strPublisher = itKey->strName;
    return result;
}

namespace
{

// The signature file beside the data file, read with its bound. NoSignature when there is none;
// Malformed when it is not a small regular file; Valid when strText holds it.
SVerifyResult ReadSignatureFile(const std::string& strDataPath, std::string& strText)
{
    const std::string strPath = strDataPath + kSignatureSuffix;
    struct stat st
    {
    };
    if (::stat(strPath.c_str(), &st) != 0)
    {
        // Only a missing file counts as unsigned; ENOTDIR means that a part of the path is not a
        // folder. Other errors, such as a refused permission, are Malformed, so a signature that
        // exists but cannot be reached is not mistaken for none.
        if (errno == ENOENT || errno == ENOTDIR)
            return Result(EVerify::NoSignature, "there is no signature file " + strPath);
        return Result(EVerify::Malformed, "cannot read " + strPath + ": " + std::strerror(errno));
    }
    // Never a pipe or a device, which could block or never end.
    if (!S_ISREG(st.st_mode))
        return Result(EVerify::Malformed, strPath + " is not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > kMaxKeyFileSize)
        return Result(EVerify::Malformed,
                      strPath + " is larger than " + std::to_string(kMaxKeyFileSize) + " bytes");
    std::vector<std::uint8_t> bytes;
    std::string strError;
    // Applies the type and size limits again to the file it opens, which may have changed since
    // the stat above.
    if (!ReadWholeFile(strPath, bytes, kMaxKeyFileSize, strError))
        return Result(EVerify::Malformed, strError);
    strText.assign(bytes.begin(), bytes.end());
    return Result(EVerify::Valid, std::string());
}

} // namespace

SVerifyResult VerifyFileBytes(const std::string& strDataPath, const std::uint8_t* pData,
                              std::size_t nSize, const std::vector<SPublicKey>& keys)
{
    std::string strText;
    const SVerifyResult read = ReadSignatureFile(strDataPath, strText);
    // Valid from ReadSignatureFile says only that the text was read; the verdict on the data comes
    // from VerifyDetached.
    return read.eResult == EVerify::Valid ? VerifyDetached(pData, nSize, strText, keys) : read;
}

SVerifyResult VerifyFileBytes(const std::string& strDataPath, const std::uint8_t* pData,
                              std::size_t nSize)
{
    // The key folders are read only for a file that has a signature.
    std::string strText;
    const SVerifyResult read = ReadSignatureFile(strDataPath, strText);
    return read.eResult == EVerify::Valid ? VerifyDetached(pData, nSize, strText, LoadTrustedKeys())
                                          : read;
}

std::vector<std::string> TrustedKeyDirectories()
{
    std::vector<std::string> dirs;
    // The share folder comes first, so its keys win over the user's when two have the same id. The
    // folders are only named here and need not exist.
    const std::string strShare = ShareDirectory();
    if (!strShare.empty())
        dirs.push_back(strShare + "/keys");
    std::string strConfig = EnvValue("XDG_CONFIG_HOME");
    // A relative path counts as unset, as the XDG rules ask, and $HOME/.config takes its place.
    // Without HOME the user's folder is left out.
    if (strConfig.empty() || strConfig.front() != '/')
    {
        const std::string strHome = EnvValue("HOME");
        strConfig = strHome.empty() ? std::string() : strHome + "/.config";
    }
    if (!strConfig.empty())
        dirs.push_back(strConfig + "/Zephra Inc/keys");
    return dirs;
}

std::vector<SPublicKey> LoadTrustedKeys()
{
    std::vector<SPublicKey> keys;
    for (const std::string& strDirectory : TrustedKeyDirectories())
    {
        std::error_code ec;
        std::vector<std::string> paths;
        // A folder that is missing or cannot be opened sets ec, and the loop does not run. An
        // error halfway ends this folder but keeps the paths found so far, and the next folder
        // starts with a fresh ec.
        for (std::filesystem::directory_iterator it(strDirectory, ec), end; !ec && it != end;
             it.increment(ec))
        {
            const std::string strPath = it->path().string();
            if (it->path().extension() == kPublicKeySuffix)
                paths.push_back(strPath);
        }
        // Folder iteration has no defined order; sorting makes the choice between duplicate ids
        // the same on every run.
        std::sort(paths.begin(), paths.end());
        for (const std::string& strPath : paths)
        {
            SPublicKey key;
            std::string strError;
            // A file that cannot be read or parsed is passed over and its reason dropped, so one
            // damaged key does not take the others with it.
            if (ReadPublicKeyFile(strPath, key, strError))
                keys.push_back(std::move(key));
        }
    }
    return keys;
}

} // namespace zephra::signature
