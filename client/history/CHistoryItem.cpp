/*
 * Stores, loads, ages and opens one entry of a user's history. Open picks the way by the item's
 * kind: web addresses are checked, then connected if need be, then given to the browser; programs
 * and disc files are checked for trust, resolved to a file with arguments, confirmed by the user
 * and only then started. m_strRefusal carries the reason of a refusal between these steps, and
 * m_bOpened is set only once the browser or the shell has reported success.
 */
#include "CHistoryItem.h"

#include "CAllowedTargets.h"
#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "CUrlEntry.h"
#include "CUrlTable.h"
#include "CUserHistory.h"
#include "IBrowserAccess.h"
#include "IHistoryHost.h"
#include "OpenRules.h"
#include "OpenSteps.h"
#include "messages/MessageService.h"
#include "shell/Shell.h"

#include <optional>

namespace
{

constexpr std::int32_t kConnectionNotChosen = 0;
constexpr std::int32_t kConnectionNone = 1;
constexpr std::int32_t kConnectionDialUp = 3;

constexpr std::int64_t kSecondsPerDay = 86400;

// String 61446 and string 57675.
constexpr const char* kTextCouldNotBeLaunched = " could not be launched";
constexpr const char* kTextCheckBrowser =
    "\r\n\r\nMake sure that your browser is correctly installed and configured.";

// Shows the wait cursor for the length of one opening.
class CWaitCursor
{
public:
    // Tied to a scope, so the cursor is reset however the opening ends.
    explicit CWaitCursor(IHistoryHost& host) : m_host(host) { m_host.SetWaitCursor(true); }
    ~CWaitCursor() { m_host.SetWaitCursor(false); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    IHistoryHost& m_host;
};

} // namespace

CHistoryItem::CHistoryItem(const std::string& strKey, const std::string& strTitle,
                           const std::string& strTarget, const std::string& strExtra,
                           std::int32_t nKind, std::int64_t timeAdded)
    : m_strTitle(strTitle), m_strTarget(strTarget), m_strExtra(strExtra), m_strKey(strKey),
      m_nKind(nKind), m_timeAdded(timeAdded)
{
}

// The order and widths of the fields are the file format and must match Load. The selection is not
// stored.
void CHistoryItem::Store(CArchiveWriter& ar) const
{
    ar.WriteString(m_strKey);
    ar.WriteString(m_strTitle);
    ar.WriteString(m_strTarget);
    ar.WriteString(m_strExtra);
    ar.WriteInt32(m_bOpened ? 1 : 0);
    // The time is kept as 32 unsigned bits, which reach into the year 2106.
    ar.WriteUInt32(static_cast<std::uint32_t>(m_timeAdded));
    ar.WriteInt32(m_nKind);
}

bool CHistoryItem::Load(CArchiveReader& ar)
{
    // The reads are not checked one by one; Failed() at the end answers for all of them. After
    // false the item may be only partly filled.
    std::int32_t nOpened = 0;
    std::uint32_t nTime = 0;
    ar.ReadString(m_strKey);
    ar.ReadString(m_strTitle);
    ar.ReadString(m_strTarget);
    ar.ReadString(m_strExtra);
    ar.ReadInt32(nOpened);
    ar.ReadUInt32(nTime);
    ar.ReadInt32(m_nKind);
    m_bOpened = nOpened != 0;
    m_bSelected = false;
    m_timeAdded = nTime;
    return !ar.Failed();
}

bool CHistoryItem::IsExpired(std::int32_t nHistoryDays, std::int64_t nNow) const
{
    // Widened before multiplying, since 30000 days are 2592000000 seconds, more than 32 signed
    // bits hold. An item added at 1700000000 and kept 1 day is still good at 1700086400 and
    // expired one second later.
    return m_timeAdded + static_cast<std::int64_t>(nHistoryDays) * kSecondsPerDay < nNow;
}

bool CHistoryItem::IsAolBrowser(IHistoryHost& host) const
{
    std::int32_t nKind = 0;
    std::string strPath;
    if (!host.Browsers().GetCurrentBrowser(nKind, strPath))
        return false;
    // A browser set up as "other" may still be AOL's, so its path is classified too.
    return nKind == BROWSER_AOL ||
           (nKind == BROWSER_OTHER && host.Browsers().ClassifyBrowserPath(strPath) == BROWSER_AOL);
}

bool CHistoryItem::ConnectIfNeeded(IHistoryHost& host, const std::string& strUrl) const
{
    // Local addresses need no connection: they skip the dial-up question and pass the local-only
    // test below.
    const bool bLocal = ContainsNoCase(strUrl, "file:");

    std::int32_t nType = host.GetConnectionType();
    if (nType == kConnectionNotChosen || (nType == kConnectionDialUp && !host.IsDialUpAvailable()))
    {
        host.BringMainWindowToForeground();
        host.RunConnectionDialog();
        // Read again because the dialog may have changed the choice.
        nType = host.GetConnectionType();
    }

    // Once the user chose local data only, no further dial-up question is asked this run.
    if (nType == kConnectionDialUp && !host.GetDialEntry().empty() && !host.IsLocalOnly() &&
        !host.HasActiveDialUpConnection() && !bLocal)
    {
        // A cancelled dial-up ends the opening, unless the user switched to local data only in the
        // meantime; the next test then decides.
        if (!host.RunDialUpDialog() && !host.IsLocalOnly())
            return false;
    }

    // Without a connection only local addresses go on. The caller shows no message for this, and
    // the item stays unopened.
    if ((nType == kConnectionNone || host.IsLocalOnly()) && !bLocal)
        return false;
    return true;
}

// False has two meanings: with m_strRefusal set the launch is refused for that reason, and with it
// empty nothing could be resolved and the caller shows its general message.
bool CHistoryItem::ResolveLaunch(SLaunch& launch)
{
    std::vector<std::string> tokens;
    std::string strRoot;
    switch (m_nKind)
    {
    case ENTRY_PROGRAM:
        tokens = zephra::platform::SplitCommandLine(m_strTarget);
        break;
    case ENTRY_CDFILE:
        if (!FindCdRoot(strRoot))
            return false;
        tokens = zephra::platform::SplitCommandLine(m_strTarget);
        // Makes tokens[0] exist for the check below even when the target is empty.
        if (tokens.empty())
            tokens.emplace_back();
        // tokens[0] goes in as a path on the disc and comes back resolved, so the path that was
        // checked is the one launched.
        if (!ResolveInsideRoot(strRoot, strRoot + "/" + tokens[0], tokens[0]))
        {
            m_strRefusal = kReasonOutsideDisc;
            return false;
        }
        break;
    case ENTRY_CDAUTORUN:
    {
        if (!FindCdRoot(strRoot))
            return false;
        std::string strFolder, strDirectory, strValue;
        if (!ResolveInsideRoot(strRoot, strRoot + "/" + m_strTarget, strFolder))
        {
            m_strRefusal = kReasonOutsideDisc;
            return false;
        }
        if (!ReadAutorunValue(strFolder, strDirectory, strValue))
            return false;
        tokens = zephra::platform::SplitCommandLine(strValue);
        if (tokens.empty())
            return false;
        // Checked a second time because the value comes from the disc's autorun file and may lead
        // out of the folder just checked.
        if (!ResolveInsideRoot(strRoot, strDirectory + tokens[0], tokens[0]))
        {
            m_strRefusal = kReasonOutsideDisc;
            return false;
        }
        break;
    }
    default:
        return false;
    }
    if (tokens.empty())
        return false;
    // Copied before the erase, which would otherwise destroy the file name; the remaining tokens
    // are the arguments.
    const std::string strFile = tokens.front();
    tokens.erase(tokens.begin());
    return MakeLaunch(strFile, std::move(tokens), launch, m_strRefusal);
}

bool CHistoryItem::IsLaunchAllowed(IHistoryHost& host, const SLaunch& launch,
                                   const std::string& strPublisher)
{
    // Stays empty without a current user; the question is then asked every time and the answer is
    // not kept.
    std::optional<CAllowedTargets> allowed;
    if (CUserHistory* pUser = host.GetCurrentUser())
        allowed.emplace(pUser->Directory(), pUser->m_strName);
    if (allowed && allowed->IsAllowed(launch))
        return true;
    // No is the default: a box answered without anyone at the screen starts nothing.
    if (zephra::platform::AfxMessageBox(
            LaunchQuestion(launch, strPublisher),
            zephra::platform::MB_YESNO | zephra::platform::MB_ICONQUESTION |
                zephra::platform::MB_DEFBUTTON2) != zephra::platform::IDYES)
        return false;
    // The result does not matter here: if the file cannot be written, this launch still goes on
    // and the next one asks again.
    if (allowed)
        allowed->Allow(launch);
    return true;
}

void CHistoryItem::Refuse(const std::string& strShown, std::string strReason)
{
    m_strRefusal = std::move(strReason);
    zephra::platform::AfxMessageBox(strShown + kTextCouldNotBeLaunched + "\r\n\r\n" + m_strRefusal,
                                    zephra::platform::MB_OK);
}

void CHistoryItem::OpenShellItem(IHistoryHost& host)
{
    const CUrlTable* pTable = host.GetUrlTable();
    // Comes before resolving, so an untrusted item does not even lead to a search for the disc.
    if (!IsItemTrusted(*this, pTable))
    {
        Refuse(m_strTarget, kReasonUntrusted);
        return;
    }
    SLaunch launch;
    bool bOk = ResolveLaunch(launch);
    if (!bOk && !m_strRefusal.empty())
    {
        Refuse(m_strTarget, m_strRefusal);
        return;
    }
    if (bOk && !IsLaunchAllowed(host, launch, pTable->GetPublisher()))
    {
        // Recorded without a message box, since the user has just answered no.
        m_strRefusal = kReasonDeclined;
        return;
    }
    if (bOk)
        bOk = ShellOpen(launch);

    if (bOk)
    {
        m_bOpened = true;
        return;
    }
    // Reached when nothing could be resolved or the shell failed; the item's extra text is added
    // as a hint if there is one.
    std::string strText = m_strTarget + kTextCouldNotBeLaunched;
    if (!m_strExtra.empty())
        strText += "\r\n\r\n" + m_strExtra;
    zephra::platform::AfxMessageBox(strText, zephra::platform::MB_OK);
}

void CHistoryItem::OpenUrl(IHistoryHost& host, const std::string& strUrl, bool bComplete, bool bAol)
{
    std::string strOpen, strReason;
    const EAddress eAddress = CheckItemAddress(strUrl, IsItemTrusted(*this, host.GetUrlTable()),
                                               host.GetOfflinePageFolders(), strOpen, strReason);
    if (eAddress == EAddress::Refused)
    {
        Refuse(strUrl, strReason);
        return;
    }
    // With AOL's browser the connection questions are skipped. What is opened is strOpen, the
    // address the check gave back, not the text passed in.
    if (bAol || ConnectIfNeeded(host, strOpen))
        LaunchUrl(host, strOpen, bComplete);
}

void CHistoryItem::LaunchUrl(IHistoryHost& host, const std::string& strUrl, bool bComplete)
{
    if (host.Browsers().OpenUrl(strUrl, bComplete))
    {
        m_bOpened = true;
        return;
    }
    zephra::platform::AfxMessageBox(strUrl + kTextCouldNotBeLaunched + kTextCheckBrowser,
                                    zephra::platform::MB_OK);
}

void CHistoryItem::Open(IHistoryHost& host)
{
    CWaitCursor wait(host);
    // OpenShellItem takes a non-empty reason as a refusal, so one left from an earlier attempt
    // would show the wrong message.
    m_strRefusal.clear();
    const bool bAol = IsAolBrowser(host);

    switch (m_nKind)
    {
    case ENTRY_URL:
        OpenUrl(host, m_strTarget, true, bAol);
        break;
    case ENTRY_AOLURL:
        // America Online users get the target without completion; everyone else the extra text.
        if (bAol)
            OpenUrl(host, m_strTarget, false, true);
        else
            OpenUrl(host, m_strExtra, true, false);
        break;
    case ENTRY_CDFILE:
    case ENTRY_CDAUTORUN:
    case ENTRY_PROGRAM:
        OpenShellItem(host);
        break;
    case ENTRY_UNRESOLVED:
        host.BringMainWindowToForeground();
        // Only OK starts the update; the item itself stays unopened either way.
        if (host.RunUnknownSignalDialog() == zephra::platform::IDOK)
            host.StartDatafileUpdate();
        break;
    // Load accepts any number as the kind, so an unknown one has to do nothing here.
    default:
        break;
    }
}
