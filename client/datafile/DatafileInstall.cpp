/*
 * Checks a new datafile's bytes and its detached signature, and swaps it in for the current one.
 * The two checks are independent and write no files; ReplaceDatafile calls neither, so a caller
 * has to run them first and pass on the signature text it got. The replacement works in a fixed
 * order: back up the current pair, remove the old signature, write the datafile, write the new
 * signature. The bytes read for the backup stay in memory and serve to undo a later step that
 * fails.
 */
#include "DatafileInstall.h"

#include "CUrlTable.h"
#include "DatafileFormat.h"
#include "FileIo.h"
#include "Signature.h"
#include "messages/MessageService.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace zephra::platform;

namespace
{
// The mode of a datafile the client opens for update: the user's own, readable by others.
constexpr unsigned kDatafileMode = 0644;

bool RemoveIfPresent(const std::string& strPath)
{
    // A file that was not there counts as removed, since callers only need the path to be free.
    // errno is looked at only after unlink has failed.
    return ::unlink(strPath.c_str()) == 0 || errno == ENOENT;
}

bool WriteDatafilePiece(const std::string& strPath, const std::uint8_t* pBytes, std::size_t nSize)
{
    return WriteFileAtomically(strPath, pBytes, nSize, kDatafileMode);
}
} // namespace

std::string DatafileBackupPath(const std::string& strDatafile)
{
    // back() on an empty string is undefined, so an empty path is returned as it is.
    if (strDatafile.empty())
        return strDatafile;
    std::string strBackup = strDatafile;
    strBackup.back() = '$';
    return strBackup;
}

std::string DatafileSignaturePath(const std::string& strDatafile)
{
    return strDatafile + zephra::signature::kSignatureSuffix;
}

SDatafileSignatureCheck CheckDatafileSignature(const std::string& strPath,
                                               const std::vector<std::uint8_t>& bytes)
{
    using EResult = SDatafileSignatureCheck::EResult;
    SDatafileSignatureCheck check;
    const std::string strSignaturePath = DatafileSignaturePath(strPath);
    struct stat st;
    // Only a signature file that does not exist makes the datafile unsigned, the default result.
    // Another stat error, such as a directory that may not be searched, goes on and ends as a
    // failure.
    if (::stat(strSignaturePath.c_str(), &st) != 0 && errno == ENOENT)
        return check;
    // From here the result is a failure unless the verification below says Valid, so an early
    // return cannot pass for unsigned.
    check.eResult = EResult::kFailed;
    // Only a small regular file is read (never a device or a pipe).
    std::vector<std::uint8_t> text;
    std::string strError;
    // Asked again because the first stat may have failed and left st unset; the mode and size are
    // read only once this call has succeeded.
    if (::stat(strSignaturePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        check.strReason = "the signature file " + strSignaturePath + " is not a regular file";
    else if (static_cast<unsigned long long>(st.st_size) > kMaxDatafileSignatureSize)
        check.strReason = "the signature file " + strSignaturePath + " is larger than " +
                          std::to_string(kMaxDatafileSignatureSize) + " bytes";
    else if (!ReadWholeFile(strSignaturePath, text, kMaxDatafileSignatureSize, strError))
        check.strReason = strError;
    if (!check.strReason.empty())
        return check;

    // Kept as read, so that the same text can be handed to ReplaceDatafile and written beside the
    // datafile.
    check.strSignature.assign(text.begin(), text.end());
    const zephra::signature::SVerifyResult result = zephra::signature::VerifyDetached(
        bytes.data(), bytes.size(), check.strSignature, zephra::signature::LoadTrustedKeys());
    if (result.eResult == zephra::signature::EVerify::Valid)
    {
        check.eResult = EResult::kValid;
        check.strPublisher = result.strPublisher;
        return check;
    }
    // A caller gets signature text only together with kValid.
    check.strSignature.clear();
    // The verifier's own words come first; without them the name of its result keeps the reason
    // from being left out.
    check.strReason = result.strReason.empty()
                          ? std::string(zephra::signature::VerifyResultName(result.eResult))
                          : result.strReason;
    return check;
}

SDatafileCheck CheckDatafileBytes(const std::vector<std::uint8_t>& bytes)
{
    SDatafileCheck check;
    if (bytes.size() < kDatafileVersionSize)
    {
        check.strReason = kTextDatafileIncompatible;
        return check;
    }
    // Built byte by byte, so the host's byte order does not matter: 01 00 02 00 gives 0x00020001.
    check.nVersion =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    if (check.nVersion != kDatafileVersionCurrent && check.nVersion != kDatafileVersionEarlier)
    {
        check.strReason = kTextDatafileIncompatible;
        return check;
    }
    // The loader speaks through the message service; its words become the reason.
    CRecordingMessageService recorder;
    // Declared after the recorder and so destroyed before it: the service in force never points to
    // a dead object.
    CScopedMessageService scoped(&recorder);
    // Parse unscrambles its input in place, so it works on a copy and the caller's bytes stay fit
    // for signing checks and installation.
    std::vector<std::uint8_t> body(bytes.begin() + kDatafileVersionSize, bytes.end());
    CUrlTable table;
    check.bLoads = table.Parse(body.data(), body.size(), check.nVersion);
    check.nEntries = table.GetCount();
    if (!check.bLoads)
    {
        // The first message is taken as the cause; a failure without any message is reported as
        // damage.
        check.strReason = recorder.Entries().empty() ? std::string(kTextDatafileDamaged)
                                                     : recorder.Entries().front().strText;
        // The zlib message format ends in a line break, which a reason shown inside other text
        // must not carry.
        while (!check.strReason.empty() && check.strReason.back() == '\n')
            check.strReason.pop_back();
    }
    return check;
}

EDatafileReplace ReplaceDatafile(const std::string& strDatafile,
                                 const std::vector<std::uint8_t>& bytes,
                                 const std::string* pstrSignature)
{
    const std::string strSignature = DatafileSignaturePath(strDatafile);
    const std::string strBackup = DatafileBackupPath(strDatafile);

    // The current pair becomes the backup pair. Without a current datafile an earlier backup
    // pair stays as it is.
    std::vector<std::uint8_t> current, currentSignature;
    bool bHadDatafile = false, bHadSignature = false;
    struct stat st;
    if (::stat(strDatafile.c_str(), &st) == 0)
    {
        // The whole file is kept in memory, not just copied on disk, because the undo step below
        // writes it back from here.
        if (!ReadWholeFile(strDatafile, current) ||
            !WriteDatafilePiece(strBackup, current.data(), current.size()))
            return EDatafileReplace::kBackupFailed;
        bHadDatafile = true;
        // A signature that cannot be read is no signature to keep.
        bHadSignature = ReadWholeFile(strSignature, currentSignature, kMaxDatafileSignatureSize);
        // The backup's signature has to match the backup just written. Without a current signature
        // an older one is removed, or it would stand beside a datafile it was not made for.
        const std::string strBackupSignature = DatafileSignaturePath(strBackup);
        if (bHadSignature ? !WriteDatafilePiece(strBackupSignature, currentSignature.data(),
                                                currentSignature.size())
                          : !RemoveIfPresent(strBackupSignature))
            return EDatafileReplace::kBackupFailed;
    }
    else if (errno != ENOENT)
        return EDatafileReplace::kBackupFailed;

    // Does nothing when there was no signature before, so an unsigned datafile stays unsigned
    // after an undo.
    const auto restoreSignature = [&]
    {
        if (bHadSignature)
            WriteDatafilePiece(strSignature, currentSignature.data(), currentSignature.size());
    };
    if (!RemoveIfPresent(strSignature))
        return EDatafileReplace::kWriteFailed;
    if (!WriteDatafilePiece(strDatafile, bytes.data(), bytes.size()))
    {
        restoreSignature();
        return EDatafileReplace::kWriteFailed;
    }
    // With a null pstrSignature the new datafile simply stays unsigned. In the undo, the old
    // signature returns only after the old datafile is back, since otherwise it would stand beside
    // the new one.
    if (pstrSignature &&
        !WriteDatafilePiece(strSignature,
                            reinterpret_cast<const std::uint8_t*>(pstrSignature->data()),
                            pstrSignature->size()))
    {
        // Back to the pair as it was: the new datafile must not stay without its signature.
        if (!bHadDatafile)
            RemoveIfPresent(strDatafile);
        else if (WriteDatafilePiece(strDatafile, current.data(), current.size()))
            restoreSignature();
        return EDatafileReplace::kWriteFailed;
    }
    return EDatafileReplace::kReplaced;
}
