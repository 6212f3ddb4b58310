/*
 * Replaces the installed datafile with a newer one that the user names. The constructor fixes the
 * path of the datafile; InitInstance then resolves the source, compares the two files, reads the
 * source once, checks its signature and contents, and swaps it in. Nothing on disk changes until
 * every check has passed. InitInstance returns false on every path, so the outcome is told by
 * message boxes and not by its result.
 */
#include "CUpdaterApp.h"

#include "DatafileFormat.h"
#include "DatafileInstall.h"
#include "FileIo.h"
#include "ProgramDirectory.h"
#include "Text.h"
#include "diagnostics/Diagnostics.h"
#include "messages/MessageService.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

using namespace zephra::platform;

namespace
{

// Empty when it cannot be read (a removed folder): the name then stays relative.
std::string CurrentDirectory()
{
    // The overload with an error code does not throw, so a removed folder ends in an empty string
    // and not in an exception.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

// Seconds decide first, nanoseconds only between equal seconds: 100 s 5 ns is later than 100 s 3
// ns. Equal times are not later, so InitInstance asks about them.
bool IsLater(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Why a source is no datafile, in words a person reads inside the refusal: the loader's own
// message ("ZLib: inflate error: -5") goes to the diagnostics instead.
std::string ReasonInWords(const SDatafileCheck& check, std::size_t nBytes)
{
    int nZlibCode = 0;
    // The star makes sscanf skip the word before "error" without counting it, so a full match
    // returns 1 for the number alone. Any other text leaves the result below 1 and goes on to the
    // comparisons.
    if (std::sscanf(check.strReason.c_str(), "ZLib: %*s error: %d", &nZlibCode) == 1)
    {
        switch (nZlibCode)
        {
        case -5: // Z_BUF_ERROR: the stream ends before its end
            return "the file is incomplete";
        case -4: // Z_MEM_ERROR
            return "there was not enough memory to read it";
        default:
            return "the file is damaged";
        }
    }
    if (check.strReason == kTextDatafileDamaged)
        return "the file is damaged";
    if (check.strReason == kTextDatafileIncompatible)
    {
        // One loader message covers three cases, which the size tells apart: no bytes at all, too
        // few for a version word, or a whole word that is not accepted.
        if (nBytes == 0)
            return "the file is empty";
        return nBytes < kDatafileVersionSize ? "the file is incomplete"
                                             : "the file is of a version this Zephra cannot read";
    }
    // Any other reason stands inside the sentence: without a full stop of its own.
    std::string strReason = check.strReason;
    while (!strReason.empty() && (strReason.back() == '.' || strReason.back() == ' '))
        strReason.pop_back();
    return strReason;
}

} // namespace

// The parameter has been moved from by the time the body runs, so the body reads m_services only.
// The chosen directory is stored back, so the member holds the one in use even when none was
// given.
CUpdaterApp::CUpdaterApp(SServices services) : m_services(std::move(services))
{
    const std::string strDirectory = m_services.strProgramDirectory.empty()
                                         ? ProgramDirectoryPath()
                                         : m_services.strProgramDirectory;
    m_services.strProgramDirectory = strDirectory;
    m_strDatafile = JoinPath(strDirectory, kDatafileName);
}

// An absolute path and an empty one come back unchanged; a relative one such as "new.dat" is taken
// from the working directory passed in, not from that of the process.
std::string CUpdaterApp::ResolveSource(const std::string& strSource,
                                       const std::string& strWorkingDirectory)
{
    if (strSource.empty() || strSource.front() == '/')
        return strSource;
    return JoinPath(strWorkingDirectory, strSource);
}

bool CUpdaterApp::InitInstance(const std::string& strSourceArg)
{
    if (strSourceArg.empty())
        return false;

    // The checks and the copy all use this one file; the boxes name the source as given.
    const std::string strSource = ResolveSource(strSourceArg, m_services.strWorkingDirectory.empty()
                                                                  ? CurrentDirectory()
                                                                  : m_services.strWorkingDirectory);

    // stat follows links, so a link to the current datafile shows the same device and inode and is
    // recognised below as the datafile itself.
    struct stat source;
    if (::stat(strSource.c_str(), &source) != 0)
    {
        AfxMessageBox(FormatText(kFormatCouldNotBeOpened, {strSourceArg}), MB_OK);
        return false;
    }
    // A missing datafile is never created here.
    struct stat datafile;
    if (::stat(m_strDatafile.c_str(), &datafile) != 0)
    {
        AfxMessageBox(FormatText(kFormatCouldNotBeOpened, {m_strDatafile}), MB_OK);
        return false;
    }
    // The current datafile itself: nothing to do.
    if (source.st_dev == datafile.st_dev && source.st_ino == datafile.st_ino)
        return false;

    // The question appears only when the source is not later, and only the answer No goes on with
    // the update; any other result leaves the datafile as it is.
    if (!IsLater(source.st_mtim, datafile.st_mtim) &&
        Messages().MessageBox(kTextNotNewer, kQuestionCaption, MB_YESNO | MB_ICONQUESTION) != IDNO)
        return false;

    // Both checks and the replacement work on these bytes, so what is installed is what was
    // checked, even if the source changes meanwhile.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strSource, bytes))
    {
        AfxMessageBox(kTextErrorSaving, MB_OK);
        return false;
    }
    // Only a failed signature stops here. A source that is neither failed nor valid goes on to the
    // contents check and is installed without a signature.
    const SDatafileSignatureCheck signature = CheckDatafileSignature(strSource, bytes);
    if (signature.eResult == SDatafileSignatureCheck::EResult::kFailed)
    {
        AfxMessageBox(FormatText(kFormatBadSignature, {strSourceArg, signature.strReason}),
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    const SDatafileCheck check = CheckDatafileBytes(bytes);
    if (!check.bLoads)
    {
        // The diagnostics keep the loader's exact reason and the resolved path; the box gets the
        // plain wording and the name as the user gave it.
        qCWarning(lcFiles).noquote() << QString::fromStdString("zprupdate: refused " + strSource +
                                                               " (" + check.strReason + ")");
        AfxMessageBox(
            FormatText(kFormatNotADatafile, {strSourceArg, ReasonInWords(check, bytes.size())}),
            MB_OK);
        return false;
    }
    const bool bSigned = signature.eResult == SDatafileSignatureCheck::EResult::kValid;
    // A null signature tells ReplaceDatafile that there is no valid one to put beside the new
    // datafile.
    if (ReplaceDatafile(m_strDatafile, bytes, bSigned ? &signature.strSignature : nullptr) !=
        EDatafileReplace::kReplaced)
    {
        AfxMessageBox(kTextErrorSaving, MB_OK);
        return false;
    }

    // The callback is optional and runs only after a successful replacement. It comes before the
    // box, which waits for the user, so that the client need not wait as well.
    if (m_services.fnNotifyClient)
        m_services.fnNotifyClient();
    AfxMessageBox(kTextUpdated, MB_OK);
    return false;
}
