/*
 * Checks signing, verifying, key files and the trusted key folders, first against signatures made
 * here and at the end against the minisign program itself. NewKeys makes a pair, SignDetached
 * turns kData into a four-line text, and VerifyDetached judges that text against a list of public
 * keys. Tests that need files work in a CTempDir, and the key lookup is pointed at it through
 * CScopedEnv. A refusal is checked by its result code and in places by words in its reason.
 */
#include "Signature.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace zephra::signature;

namespace
{

using Bytes = std::vector<std::uint8_t>;

class CTempDir
{
public:
    CTempDir()
    {
        // mkdtemp writes the chosen name over the six X's in place, so the template has to be a
        // writable string and not a literal.
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "zephra-sig-XXXXXX").string();
        m_path = mkdtemp(strTemplate.data());
    }
    ~CTempDir()
    {
        // With an error code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would hold the same path, and whichever object died first would delete the directory
    // under the other.
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    std::string File(const std::string& strName) const { return (m_path / strName).string(); }
    std::string Write(const std::string& strName, const std::string& strText) const
    {
        const std::string strPath = File(strName);
        std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the caller gets the path.
        std::ofstream(strPath, std::ios::binary) << strText;
        return strPath;
    }

private:
    std::filesystem::path m_path;
};

std::string ReadText(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the test's scope.
class CScopedEnv
{
public:
    CScopedEnv(const char* pszName, const std::string& strValue) : m_strName(pszName)
    {
        // The old value is copied before setenv runs, because getenv's pointer may no longer hold
        // it afterwards.
        if (const char* pszOld = std::getenv(pszName))
            m_old = pszOld;
        setenv(pszName, strValue.c_str(), 1);
    }
    ~CScopedEnv()
    {
        // A variable that was not set before is removed again; setting it to an empty string would
        // leave it defined.
        if (m_old)
            setenv(m_strName.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};

struct SKeyPair
{
    SSecretKey secret;
    SPublicKey pub;
};

SKeyPair NewKeys(const std::string& strName)
{
    SKeyPair keys;
    // An ASSERT returns without a value, so it cannot stand in a function that returns one; hence
    // EXPECT.
    EXPECT_TRUE(GenerateKeyPair(keys.secret, keys.pub));
    keys.pub.strName = strName;
    return keys;
}

// The NUL and the 0xFF would show up any step that treats the data as a C string or as text.
const Bytes kData = {'Z', 'P', 'R', 0, 1, 2, 3, 0xFF};

// The signature text with one line replaced.
std::string WithLine(const std::string& strText, std::size_t nLine, const std::string& strLine)
{
    std::vector<std::string> lines;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = strText.find('\n', nStart)) != std::string::npos;
         nStart = nEnd + 1)
        lines.push_back(strText.substr(nStart, nEnd - nStart));
    // Lines count from 0: untrusted comment, signature, trusted comment, global signature. An
    // index past the end throws out_of_range, which fails the test.
    lines.at(nLine) = strLine;
    std::string strOut;
    for (const auto& line : lines)
        strOut += line + "\n";
    return strOut;
}

} // namespace

TEST(Signature, OwnSignatureVerifiesAndNamesThePublisher)
{
    const SKeyPair keys = NewKeys("Channel Nine");
    const SKeyPair other = NewKeys("Other");
    const std::string strSig =
        SignDetached(kData.data(), kData.size(), keys.secret, "timestamp:1\tfile:URLDAT10.ZPR");
    // The signer's key stands second in the list, so the match has to go by key and not by
    // position.
    const SVerifyResult result =
        VerifyDetached(kData.data(), kData.size(), strSig, {other.pub, keys.pub});
    EXPECT_EQ(result.eResult, EVerify::Valid) << result.strReason;
    EXPECT_EQ(result.strPublisher, "Channel Nine");
    // Also without a final newline and with CRLF lines.
    std::string strCrLf;
    for (char c : strSig)
        strCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The text ends in CR LF by now, so dropping two characters removes the whole last line
    // ending; the three inner ones stay CR LF.
    strCrLf.resize(strCrLf.size() - 2);
    EXPECT_EQ(VerifyDetached(kData.data(), kData.size(), strCrLf, {keys.pub}).eResult,
              EVerify::Valid);
}

TEST(Signature, RefusalsSayWhy)
{
    const SKeyPair keys = NewKeys("A");
    const SKeyPair other = NewKeys("B");
    const std::string strSig = SignDetached(kData.data(), kData.size(), keys.secret, "trusted");
    Bytes changed = kData;
    changed.back() ^= 1;
    // With the trusted comment changed, the data still matches its own signature, so the global
    // signature, which also covers the comment, has to catch it. For three lines, rfind starts
    // before the final newline and finds the end of line three, and the + 1 keeps that newline.
    // The oversized text is a good signature followed by kMaxKeyFileSize newlines, so it exceeds
    // the limit by the signature's own length.
    struct SCase
    {
        const char* pszName;
        Bytes data;
        std::string strSig;
        std::vector<SPublicKey> keys;
        // UnknownKey means that the text is well formed but its key id is not in the list;
        // BadSignature means that the key was found and the check failed.
        EVerify eExpected;
    } cases[] = {
        {"changed data", changed, strSig, {keys.pub}, EVerify::BadSignature},
        {"changed trusted comment",
         kData,
         WithLine(strSig, 2, "trusted comment: trusteD"),
         {keys.pub},
         EVerify::BadSignature},
        {"other key", kData, strSig, {other.pub}, EVerify::UnknownKey},
        {"no keys", kData, strSig, {}, EVerify::UnknownKey},
        {"empty", kData, "", {keys.pub}, EVerify::Malformed},
        {"three lines",
         kData,
         strSig.substr(0, strSig.rfind('\n', strSig.size() - 2) + 1),
         {keys.pub},
         EVerify::Malformed},
        {"five lines", kData, strSig + "extra\n", {keys.pub}, EVerify::Malformed},
        {"no untrusted prefix",
         kData,
         WithLine(strSig, 0, "comment: x"),
         {keys.pub},
         EVerify::Malformed},
        {"no trusted prefix",
         kData,
         WithLine(strSig, 2, "trusted: trusted"),
         {keys.pub},
         EVerify::Malformed},
        {"short base64", kData, WithLine(strSig, 1, "RWQ="), {keys.pub}, EVerify::Malformed},
        {"bad base64",
         kData,
         WithLine(strSig, 1, std::string(100, '!')),
         {keys.pub},
         EVerify::Malformed},
        {"global signature cut",
         kData,
         WithLine(strSig, 3, "AAAA"),
         {keys.pub},
         EVerify::Malformed},
        {"oversized",
         kData,
         strSig + std::string(kMaxKeyFileSize, '\n'),
         {keys.pub},
         EVerify::Malformed},
    };
    for (const SCase& c : cases)
    {
        const SVerifyResult result = VerifyDetached(c.data.data(), c.data.size(), c.strSig, c.keys);
        EXPECT_EQ(result.eResult, c.eExpected) << c.pszName << ": " << result.strReason;
        EXPECT_FALSE(result.strReason.empty()) << c.pszName;
        EXPECT_TRUE(result.strPublisher.empty()) << c.pszName;
    }
}

TEST(Signature, UnknownAlgorithmIsMalformed)
{
    // Base64 "RU..." starts with 'E'; "SU..." with 'I': the algorithm "ID".
    const SKeyPair keys = NewKeys("A");
    const std::string strSig = SignDetached(kData.data(), kData.size(), keys.secret, "t");
    const std::size_t nLine = strSig.find('\n') + 1;
    ASSERT_EQ(strSig.substr(nLine, 2), "RU");
    std::string strBad = strSig;
    // In base64 R is 17 (010001) and S is 18 (010010). With the top bits 01 of the U that follows,
    // the first byte goes from 01000101, 'E', to 01001001, 'I', and all later bytes stay as
    // signed.
    strBad[nLine] = 'S';
    const SVerifyResult result = VerifyDetached(kData.data(), kData.size(), strBad, {keys.pub});
    EXPECT_EQ(result.eResult, EVerify::Malformed);
    // Other faults give Malformed too, so the reason has to show that the algorithm was what
    // failed.
    EXPECT_NE(result.strReason.find("algorithm"), std::string::npos) << result.strReason;
}

TEST(Signature, KeyFilesRoundTripAndNameTheirPublisher)
{
    const SKeyPair keys = NewKeys("");
    SPublicKey read;
    std::string strError;
    ASSERT_TRUE(ParsePublicKey(FormatPublicKey(keys.pub, "Radio Example"), "x.pub", read, strError))
        << strError;
    EXPECT_EQ(read.keyId, keys.pub.keyId);
    EXPECT_EQ(read.key, keys.pub.key);
    EXPECT_EQ(read.strName, "Radio Example");
    // minisign's own comment names no one: the file name does.
    ASSERT_TRUE(ParsePublicKey(FormatPublicKey(keys.pub, ""), "radio-example.pub", read, strError));
    // The fixed prefix is 39 characters long; the 40th is the first character of the key id.
    EXPECT_EQ(FormatPublicKey(keys.pub, "").substr(0, 40),
              "untrusted comment: minisign public key " + KeyIdText(keys.pub.keyId).substr(0, 1));
    EXPECT_EQ(read.strName, "radio-example");

    SSecretKey secret;
    ASSERT_TRUE(ParseSecretKey(FormatSecretKey(keys.secret), secret, strError)) << strError;
    EXPECT_EQ(secret.key, keys.secret.key);
    EXPECT_EQ(secret.keyId, keys.secret.keyId);

    // A damaged secret key fails its checksum; garbage and a public key are refused.
    std::string strDamaged = FormatSecretKey(keys.secret);
    // The base64 line starts one past the newline, so this is its 100th character. The 99 before
    // it carry 594 bits, which puts the damage in byte 74 of the decoded key.
    const std::size_t nAt = strDamaged.find('\n') + 100;
    // The swap stays inside the base64 alphabet and always changes the character, so the text
    // still decodes and only its content is wrong.
    strDamaged[nAt] = strDamaged[nAt] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(ParseSecretKey(strDamaged, secret, strError));
    EXPECT_FALSE(ParseSecretKey(FormatPublicKey(keys.pub, ""), secret, strError));
    EXPECT_FALSE(ParsePublicKey("untrusted comment: x\nnot base64\n", "", read, strError));
    // Cutting 40 characters leaves the rest of the key id and then the intact key line, so the
    // first line without its prefix is what must be refused.
    EXPECT_FALSE(ParsePublicKey("no comment\n" + FormatPublicKey(keys.pub, "").substr(40), "", read,
                                strError));
}

TEST(Signature, TrustedKeysComeFromTheShareFolderAndTheUsersFolder)
{
    CTempDir dir;
    const SKeyPair shipped = NewKeys("");
    const SKeyPair own = NewKeys("");
    dir.Write("share/keys/zephra.pub", FormatPublicKey(shipped.pub, ""));
    // A good key under another extension must not be loaded; the broken .pub after it must be
    // skipped without stopping the rest.
    dir.Write("share/keys/notes.txt", FormatPublicKey(own.pub, "not a key file"));
    dir.Write("share/keys/broken.pub", "untrusted comment: broken\n");
    dir.Write("config/Zephra Inc/keys/mine.pub", FormatPublicKey(own.pub, "My Station"));
    // Declared after dir, so both variables are restored before the directory is deleted.
    CScopedEnv share("ZEPHRA_SHARE", dir.File("share"));
    CScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));

    EXPECT_EQ(
        TrustedKeyDirectories(),
        (std::vector<std::string>{dir.File("share/keys"), dir.File("config/Zephra Inc/keys")}));
    const std::vector<SPublicKey> keys = LoadTrustedKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].strName, "zephra");
    EXPECT_EQ(keys[0].keyId, shipped.pub.keyId);
    EXPECT_EQ(keys[1].strName, "My Station");

    // VerifyFileBytes reads FILE.minisig beside the file and checks it against those keys.
    const std::string strData = dir.Write("URLDAT10.ZPR", "ignored: the bytes given count");
    SVerifyResult result = VerifyFileBytes(strData, kData.data(), kData.size());
    EXPECT_EQ(result.eResult, EVerify::NoSignature);
    dir.Write("URLDAT10.ZPR.minisig", SignDetached(kData.data(), kData.size(), own.secret, "t"));
    result = VerifyFileBytes(strData, kData.data(), kData.size());
    EXPECT_EQ(result.eResult, EVerify::Valid) << result.strReason;
    EXPECT_EQ(result.strPublisher, "My Station");
    // One byte over the limit. A text of x's would be malformed at a smaller size as well, hence
    // the check of the reason.
    dir.Write("URLDAT10.ZPR.minisig", std::string(kMaxKeyFileSize + 1, 'x'));
    result = VerifyFileBytes(strData, kData.data(), kData.size());
    EXPECT_EQ(result.eResult, EVerify::Malformed);
    EXPECT_NE(result.strReason.find("larger than"), std::string::npos) << result.strReason;
    // A pipe in its place is never opened (a read would wait for a writer).
    std::filesystem::remove(strData + ".minisig");
    ASSERT_EQ(0, mkfifo((strData + ".minisig").c_str(), 0600));
    result = VerifyFileBytes(strData, kData.data(), kData.size());
    EXPECT_EQ(result.eResult, EVerify::Malformed);
    EXPECT_NE(result.strReason.find("not a regular file"), std::string::npos) << result.strReason;
}

// Debian's minisign and ours read each other's keys and signatures.
TEST(Signature, InteroperatesWithMinisign)
{
    CTempDir dir;
    const std::string strPub = dir.File("m.pub"), strSec = dir.File("m.key");
    const auto gen =
        zephra::test::RunProcess({MINISIGN_PROGRAM, "-G", "-W", "-p", strPub, "-s", strSec});
    ASSERT_EQ(gen.nExit, 0) << gen.strErr;
    // The length is given because the literal holds a NUL: 8 + 1 + 5 = 14 bytes. Without it the
    // string would end after "datafile".
    const std::string strFile = dir.Write("URLDAT10.ZPR", std::string("datafile\0bytes", 14));
    const std::string strFileText = ReadText(strFile);
    const Bytes fileBytes(strFileText.begin(), strFileText.end());

    SPublicKey pub;
    SSecretKey secret;
    std::string strError;
    ASSERT_TRUE(ReadPublicKeyFile(strPub, pub, strError)) << strError;
    ASSERT_TRUE(ParseSecretKey(ReadText(strSec), secret, strError)) << strError;

    // minisign signs (prehashed by default, and the legacy form): we verify.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"-l"}})
    {
        // No output name is given, so minisign writes its .minisig beside the file, where
        // VerifyFileBytes looks; the second round replaces the signature of the first.
        std::vector<std::string> argv = {
            MINISIGN_PROGRAM, "-S", "-s", strSec, "-m", strFile, "-t", "a trusted comment"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const auto sign = zephra::test::RunProcess(argv);
        ASSERT_EQ(sign.nExit, 0) << sign.strErr;
        const SVerifyResult result =
            VerifyFileBytes(strFile, fileBytes.data(), fileBytes.size(), {pub});
        EXPECT_EQ(result.eResult, EVerify::Valid) << extra.size() << ": " << result.strReason;
        Bytes changed = fileBytes;
        changed[0] ^= 1;
        EXPECT_EQ(VerifyFileBytes(strFile, changed.data(), changed.size(), {pub}).eResult,
                  EVerify::BadSignature);
    }

    // We sign with minisign's key: minisign verifies; and with our own key pair too.
    const SKeyPair ours = NewKeys("");
    const std::string strOurPub = dir.Write("ours.pub", FormatPublicKey(ours.pub, ""));
    for (const auto& [strKeyFile, key] :
         {std::pair<std::string, SSecretKey>{strPub, secret}, {strOurPub, ours.secret}})
    {
        std::ofstream(strFile + ".minisig", std::ios::binary)
            << SignDetached(fileBytes.data(), fileBytes.size(), key, "timestamp:0\tfile:x");
        const auto verify =
            zephra::test::RunProcess({MINISIGN_PROGRAM, "-V", "-p", strKeyFile, "-m", strFile});
        EXPECT_EQ(verify.nExit, 0) << verify.strErr;
        // -H: minisign insists on the prehashed form, which is what we write.
        EXPECT_EQ(zephra::test::RunProcess(
                      {MINISIGN_PROGRAM, "-V", "-H", "-p", strKeyFile, "-m", strFile})
                      .nExit,
                  0);
    }
    // And minisign signs with our secret key.
    const std::string strOurSec = dir.Write("ours.key", FormatSecretKey(ours.secret));
    const auto sign =
        zephra::test::RunProcess({MINISIGN_PROGRAM, "-S", "-s", strOurSec, "-m", strFile});
    // The last round of the loop left a signature by this same key, which would verify just as
    // well. Only minisign's exit code shows that the file read next is its own work.
    ASSERT_EQ(sign.nExit, 0) << sign.strErr;
    EXPECT_EQ(VerifyFileBytes(strFile, fileBytes.data(), fileBytes.size(), {ours.pub}).eResult,
              EVerify::Valid);
}
