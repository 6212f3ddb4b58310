// zpr-datafile: the publisher's tool that makes datafiles from readable tables and back.

#include "CDatafileWriter.h"
#include "CTableText.h"
#include "CUrlTable.h"
#include "DatafileFormat.h"
#include "FileIo.h"
#include "Signature.h"
#include "ToolOptions.h"
#include "messages/MessageService.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using zephra::platform::CRecordingMessageService;
using zephra::platform::CScopedMessageService;

namespace
{

// Scripts can tell a command that ran and failed (1) from a command line that was not understood
// (2).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The text is put together at run time because it shows the two version words, taken from the
// format's constants so that help and output cannot disagree. The same text serves the help option
// and the usage errors.
std::string Usage()
{
    char szUsage[1536];
    std::snprintf(szUsage, sizeof szUsage,
                  "usage: zpr-datafile build [--earlier] TABLE OUT\n"
                  "       zpr-datafile dump FILE\n"
                  "       zpr-datafile check FILE\n"
                  "       zpr-datafile keygen [--comment TEXT] SECRETKEY PUBLICKEY\n"
                  "       zpr-datafile sign SECRETKEY FILE\n"
                  "       zpr-datafile verify [--key PUBLICKEY] FILE\n"
                  "build   makes a datafile from a tab-separated table (version word 0x%08X,\n"
                  "        or 0x%08X with --earlier)\n"
                  "dump    prints a datafile's table in the same form\n"
                  "check   loads a datafile as the client does (its signature FILE.minisig\n"
                  "        included); fails when the client would show a message\n"
                  "keygen  makes a publisher's key pair in minisign's format; the secret key is\n"
                  "        not encrypted and only its owner may read it (mode 0600)\n"
                  "sign    writes the detached signature FILE.minisig, as minisign signs\n"
                  "verify  checks FILE.minisig over FILE against the key, else against the keys\n"
                  "        this machine trusts\n"
                  "options:\n"
                  "  --earlier       (build) write the earlier version of the format\n"
                  "  --comment TEXT  (keygen) the publisher's name in the public key\n"
                  "  --key FILE      (verify) the public key to check against\n"
                  "  -h, --help      show this text\n",
                  kDatafileVersionCurrent, kDatafileVersionEarlier);
    return szUsage;
}

// A command line that is not one of the usage's: the usage goes to standard error.
void PrintUsageError()
{
    std::fputs(Usage().c_str(), stderr);
}

// A message text as one line of output.
std::string OneLine(std::string strText)
{
    // Breaks are taken from the end only, in any mix and number, since the callers add their own
    // line feed.
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

// Parses the table, builds the image, composes the file and only then writes it, so a failure in
// an earlier step leaves the output path untouched.
int Build(const std::vector<std::string>& args)
{
    bool bEarlier = false;
    std::vector<std::string> paths;
    for (const std::string& strArg : args)
    {
        // The option may stand anywhere. Any other argument counts as a path, so a mistyped option
        // beside the two paths makes three and ends in the usage error.
        if (strArg == "--earlier")
            bEarlier = true;
        else
            paths.push_back(strArg);
    }
    if (paths.size() != 2)
    {
        PrintUsageError();
        return kExitUsage;
    }
    const std::string& strTable = paths[0];
    const std::string& strOut = paths[1];

    std::vector<std::uint8_t> table;
    std::string strError;
    if (!ReadWholeFile(strTable, table))
    {
        std::fprintf(stderr, "zpr-datafile: cannot read %s\n", strTable.c_str());
        return kExitFailed;
    }
    const std::string strText(table.begin(), table.end());
    std::vector<CUrlEntry> entries;
    if (!CTableText::Parse(strText, entries, strError))
    {
        std::fprintf(stderr, "zpr-datafile: %s: %s; nothing written\n", strTable.c_str(),
                     strError.c_str());
        return kExitFailed;
    }
    std::vector<std::uint8_t> file;
    const std::uint32_t nVersion = bEarlier ? kDatafileVersionEarlier : kDatafileVersionCurrent;
    // The order matters: when Compose fails, the write is not attempted. Both report through
    // strError, so one message below serves either failure.
    if (!CDatafileWriter::Compose(CDatafileWriter::BuildImage(entries), nVersion, file, strError) ||
        !WriteFileAtomically(strOut, {std::span<const std::uint8_t>(file)}, PublicFileMode(),
                             strError))
    {
        std::fprintf(stderr, "zpr-datafile: %s\n", strError.c_str());
        return kExitFailed;
    }
    std::printf("%s: %zu entries, version 0x%08X\n", strOut.c_str(), entries.size(), nVersion);
    return kExitOk;
}

// Reads the version word itself, lets the client's table class parse the rest, and prints the
// entries through CTableText::Format. The table goes to standard output and each remark to
// standard error, so the output can be redirected into a file that build reads.
int Dump(const std::string& strPath)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strPath, bytes))
    {
        std::fprintf(stderr, "zpr-datafile: %s could not be opened.\n", strPath.c_str());
        return kExitFailed;
    }
    // The word is stored lowest byte first: bytes 01 02 00 00 read as 0x00000201. Each byte is
    // widened before its shift, since a plain byte becomes a signed int and a shift by 24 could
    // reach the sign bit.
    std::uint32_t nVersion = 0;
    if (bytes.size() >= kDatafileVersionSize)
        nVersion =
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    if (nVersion != kDatafileVersionCurrent && nVersion != kDatafileVersionEarlier)
    {
        std::fprintf(stderr, "zpr-datafile: %s: %s\n", strPath.c_str(), kTextDatafileIncompatible);
        return kExitFailed;
    }
    // Parse gives no result that is looked at here; trouble shows as messages. The recorder
    // collects them while the scope lasts, and an empty record afterwards means that the table was
    // read.
    CRecordingMessageService messages;
    CUrlTable table;
    {
        CScopedMessageService scope(&messages);
        // The version word is not part of the stream, so the data starts behind it and the word is
        // passed separately.
        table.Parse(bytes.data() + kDatafileVersionSize, bytes.size() - kDatafileVersionSize,
                    nVersion);
    }
    if (!messages.Entries().empty())
    {
        for (const auto& message : messages.Entries())
            std::fprintf(stderr, "zpr-datafile: %s: %s\n", strPath.c_str(),
                         OneLine(message.strText).c_str());
        return kExitFailed;
    }
    std::vector<CUrlEntry> entries;
    // The entries are copied out because Format takes a vector, and the kinds are counted over the
    // same vector afterwards.
    entries.reserve(table.GetCount());
    for (std::size_t i = 0; i < table.GetCount(); ++i)
        entries.push_back(*table.GetAt(i));
    bool bAltered = false;
    const std::string strOut = CTableText::Format(entries, bAltered);
    // Written by length, because an entry's text may hold a zero byte, at which a string function
    // would stop.
    std::fwrite(strOut.data(), 1, strOut.size(), stdout);
    std::size_t nForeignKinds = 0;
    for (const CUrlEntry& entry : entries)
        nForeignKinds += CTableText::KindName(entry.m_nKind) == nullptr ? 1 : 0;
    if (nForeignKinds > 0)
    {
        // The client loads such entries, but build refuses them, so the dump cannot be rebuilt.
        std::fprintf(stderr,
                     "zpr-datafile: %s: %zu entries have a kind outside 0 to 5, which build "
                     "refuses\n",
                     strPath.c_str(), nForeignKinds);
    }
    if (bAltered)
    {
        std::fprintf(stderr,
                     "zpr-datafile: %s: texts with tabs or line breaks were written with "
                     "blanks in their place\n",
                     strPath.c_str());
    }
    // By now the table has been printed in full. The failing exit code tells a script that it does
    // not stand for the datafile exactly, although it can still be read.
    if (bAltered || nForeignKinds > 0)
        return kExitFailed;
    // The flush forces buffered output out while the exit code can still change, so that a full
    // disk, for instance, does not pass as success.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// Uses the client's own Load, so the verdict is the client's: each message it would show is
// printed, and a single one makes the command fail. The messages are the result asked for and
// therefore go to standard output.
int Check(const std::string& strPath)
{
    CRecordingMessageService messages;
    CUrlTable table;
    {
        CScopedMessageService scope(&messages);
        table.Load(strPath.c_str());
    }
    for (const auto& message : messages.Entries())
        std::printf("message: %s\n", OneLine(message.strText).c_str());
    // The count is printed after a failure too. The signature line below appears only when there
    // was no message.
    std::printf("%zu entries\n", table.GetCount());
    // Both formats get the publisher's name; the one for unsigned files has no place for it, and
    // printf ignores surplus arguments.
    if (messages.Entries().empty())
        std::printf(table.IsTrusted() ? "signed by %s\n" : "unsigned\n",
                    table.GetPublisher().c_str());
    return messages.Entries().empty() ? kExitOk : kExitFailed;
}

namespace sig = zephra::signature;

// lstat looks at the name itself, not at what a link points to, so a symbolic link with a missing
// target counts as existing too.
bool Exists(const std::string& strPath)
{
    struct stat st;
    return ::lstat(strPath.c_str(), &st) == 0;
}

// Prints the reason for a failure itself, so callers need only return their exit code. The mode is
// the caller's choice because secret keys and public files pass through here alike.
bool WriteText(const std::string& strPath, const std::string& strText, unsigned nMode)
{
    std::string strError;
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(strText.data());
    if (WriteFileAtomically(strPath, {std::span<const std::uint8_t>(pBytes, strText.size())}, nMode,
                            strError))
        return true;
    std::fprintf(stderr, "zpr-datafile: %s\n", strError.c_str());
    return false;
}

// Reads at most a file of nMax bytes, so that a wrong path to something huge is refused instead of
// loaded. Like WriteText, it has already printed the reason when it returns false.
bool ReadText(const std::string& strPath, std::string& strText, std::size_t nMax)
{
    std::vector<std::uint8_t> bytes;
    std::string strError;
    if (!ReadWholeFile(strPath, bytes, nMax, strError))
    {
        std::fprintf(stderr, "zpr-datafile: %s\n", strError.c_str());
        return false;
    }
    strText.assign(bytes.begin(), bytes.end());
    return true;
}

// All arguments and both paths are checked before a key is made, so a refused call leaves nothing
// behind.
int KeyGen(const std::vector<std::string>& args)
{
    CToolOptions options(args);
    std::string strComment;
    std::vector<std::string> paths;
    while (options.Next())
    {
        // TakeValue runs only for the known option, and takes the argument that follows as its
        // value. An unknown option and a missing value therefore share one message.
        if (!options.IsOption())
            paths.push_back(options.Arg());
        else if (!options.Is("--comment") || !options.TakeValue(strComment))
            return UsageError("zpr-datafile",
                              "keygen: unknown option or missing value " + options.Arg(),
                              Usage().c_str());
    }
    if (paths.size() != 2)
        return UsageError("zpr-datafile", "keygen takes SECRETKEY PUBLICKEY", Usage().c_str());
    // The comment takes up one line of the public key file; a break in it would push the key out
    // of its place.
    if (strComment.find_first_of("\r\n") != std::string::npos)
        return UsageError("zpr-datafile", "the comment is one line", Usage().c_str());
    // Keys are not replaced: a lost secret key cannot be made again from its public half. Both
    // names are looked at first, so that a clash on the second does not leave a new secret key
    // under the first.
    for (const std::string& strPath : paths)
    {
        if (Exists(strPath))
        {
            std::fprintf(stderr, "zpr-datafile: %s exists; no key was made\n", strPath.c_str());
            return kExitFailed;
        }
    }
    sig::SSecretKey secret;
    sig::SPublicKey pub;
    if (!sig::GenerateKeyPair(secret, pub))
    {
        std::fprintf(stderr, "zpr-datafile: the signature library could not start\n");
        return kExitFailed;
    }
    const std::string strSecret = sig::FormatSecretKey(secret);
    // The secret key goes first, readable by its owner only. If that write fails, no public key is
    // written whose secret half was lost.
    if (!WriteText(paths[0], strSecret, 0600) ||
        !WriteText(paths[1], sig::FormatPublicKey(pub, strComment), PublicFileMode()))
        return kExitFailed;
    std::printf("key %s: secret key %s, public key %s\n", sig::KeyIdText(pub.keyId).c_str(),
                paths[0].c_str(), paths[1].c_str());
    return kExitOk;
}

// Reads the key, then the file, and writes the signature beside the file: signing "out/a.dat" puts
// the suffix behind that same path, while the trusted comment names just "a.dat".
int Sign(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return UsageError("zpr-datafile", "sign takes SECRETKEY FILE", Usage().c_str());
    const std::string& strKeyPath = args[0];
    const std::string& strFile = args[1];
    std::string strKeyText, strError;
    sig::SSecretKey secret;
    if (!ReadText(strKeyPath, strKeyText, sig::kMaxKeyFileSize))
        return kExitFailed;
    if (!sig::ParseSecretKey(strKeyText, secret, strError))
    {
        std::fprintf(stderr, "zpr-datafile: %s: %s\n", strKeyPath.c_str(), strError.c_str());
        return kExitFailed;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strFile, bytes, kDefaultMaxFileSize, strError))
    {
        std::fprintf(stderr, "zpr-datafile: %s\n", strError.c_str());
        return kExitFailed;
    }
    // minisign's own trusted comment; a file name with a line break is left out of it.
    std::string strName = std::filesystem::path(strFile).filename().string();
    // The trusted comment is one line of the signature file, with tabs between its fields. A break
    // in the name would split that line, so the field stays but is empty.
    if (strName.find_first_of("\r\n") != std::string::npos)
        strName.clear();
    const std::string strTrusted =
        "timestamp:" + std::to_string(std::time(nullptr)) + "\tfile:" + strName + "\thashed";
    const std::string strSignature =
        sig::SignDetached(bytes.data(), bytes.size(), secret, strTrusted);
    const std::string strOut = strFile + sig::kSignatureSuffix;
    // An empty signature text means that signing failed; the test comes first so that no empty
    // signature file is written.
    if (strSignature.empty() || !WriteText(strOut, strSignature, PublicFileMode()))
        return kExitFailed;
    std::printf("%s: signed with key %s\n", strOut.c_str(), sig::KeyIdText(secret.keyId).c_str());
    return kExitOk;
}

// Checks one file against either a single given key or the machine's trusted keys. The two are not
// mixed: with a key given, a signature by another trusted publisher does not pass.
int Verify(const std::vector<std::string>& args)
{
    CToolOptions options(args);
    std::string strKeyPath;
    std::vector<std::string> paths;
    while (options.Next())
    {
        if (!options.IsOption())
            paths.push_back(options.Arg());
        else if (!options.Is("--key") || !options.TakeValue(strKeyPath))
            return UsageError("zpr-datafile",
                              "verify: unknown option or missing value " + options.Arg(),
                              Usage().c_str());
    }
    if (paths.size() != 1)
        return UsageError("zpr-datafile", "verify takes FILE", Usage().c_str());
    const std::string& strFile = paths[0];
    std::vector<sig::SPublicKey> keys;
    std::string strError;
    if (strKeyPath.empty())
        keys = sig::LoadTrustedKeys();
    else
    {
        sig::SPublicKey key;
        if (!sig::ReadPublicKeyFile(strKeyPath, key, strError))
        {
            std::fprintf(stderr, "zpr-datafile: %s\n", strError.c_str());
            return kExitFailed;
        }
        keys.push_back(key);
    }
    // The file is read once and its bytes are handed to the verification together with the path.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strFile, bytes, kDefaultMaxFileSize, strError))
    {
        std::fprintf(stderr, "zpr-datafile: %s\n", strError.c_str());
        return kExitFailed;
    }
    const sig::SVerifyResult result =
        sig::VerifyFileBytes(strFile, bytes.data(), bytes.size(), keys);
    if (result.eResult != sig::EVerify::Valid)
    {
        std::fprintf(stderr, "zpr-datafile: %s: %s\n", strFile.c_str(), result.strReason.c_str());
        return kExitFailed;
    }
    std::printf("%s: signed by %s\n", strFile.c_str(), result.strPublisher.c_str());
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    // argc may be 0, and then argv + 1 would lie past the end of the range; the condition makes
    // the range empty instead.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty())
    {
        PrintUsageError();
        return kExitUsage;
    }
    // Help is recognised as the first argument only; later arguments belong to the command.
    if (IsHelpArgument(args[0].c_str()))
        return PrintUsage(Usage());
    const std::string& strCommand = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (strCommand == "build")
        return Build(rest);
    // dump and check take exactly one path and no options, so their count is tested here. With
    // another count they fall through to the usage error at the end, while the other commands
    // count their own arguments.
    if (strCommand == "dump" && rest.size() == 1)
        return Dump(rest[0]);
    if (strCommand == "check" && rest.size() == 1)
        return Check(rest[0]);
    if (strCommand == "keygen")
        return KeyGen(rest);
    if (strCommand == "sign")
        return Sign(rest);
    if (strCommand == "verify")
        return Verify(rest);
    PrintUsageError();
    return kExitUsage;
}
