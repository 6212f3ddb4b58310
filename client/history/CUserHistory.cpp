/*
 * Loads one user's history from its file and writes it back whole. Loading a damaged image leaves
 * the file's path in m_strDamagedFile, and that path makes the next SaveHistory copy the old file
 * aside first. Until that is settled a save returns false, so the damaged bytes are not replaced
 * by the shorter recovered list.
 */
#include "CUserHistory.h"

#include "CClock.h"
#include "FileIo.h"
#include "ProgramDirectory.h"
#include "Text.h"
#include "messages/MessageService.h"

#include <ctime>

CUserHistory::CUserHistory(const std::string& strName, const std::string& strDirectory,
                           std::int32_t nHistoryDays, const IClock& clock)
    : m_strName(strName), m_strDirectory(strDirectory)
{
    LoadHistory(nHistoryDays, clock.Now());
}

std::string CUserHistory::FilePath() const
{
    return JoinPath(m_strDirectory, m_strName + kHistoryExtension);
}

std::string DamagedCopyName(const std::string& strFileName, std::int64_t nNow, int nTry)
{
    const std::time_t tNow = static_cast<std::time_t>(nNow);
    std::tm tmNow{};
    localtime_r(&tNow, &tmNow);
    // The suffix takes 24 characters: 9 for ".damaged-", 8 for the date and 7 for the dash and
    // time. With the end byte it fits the buffer.
    char szSuffix[32];
    std::strftime(szSuffix, sizeof(szSuffix), ".damaged-%Y%m%d-%H%M%S", &tmNow);
    std::string strSuffix = szSuffix;
    if (nTry > 1)
    {
        strSuffix += '-';
        strSuffix += std::to_string(nTry);
    }
    // Only the name gives way when the whole is too long, so the time and the try number survive.
    const std::size_t nRoom = kMaxFileName - strSuffix.size();
    return strFileName.substr(0, Utf8CutLength(strFileName, nRoom)) + strSuffix;
}

namespace
{
constexpr std::size_t kMaxHistoryFile = std::size_t(1) << 30;
} // namespace

bool CUserHistory::LoadHistory(std::int32_t nHistoryDays, std::int64_t nNow)
{
    m_items.clear();
    m_strDamagedFile.clear();
    m_nRecovered = 0;
    if (!IsSafeFileStem(m_strName))
        return false;
    std::vector<std::uint8_t> bytes;
    // No small cap: the file is the user's own, and one we could not read would be replaced by
    // an empty list at the next save.
    if (!ReadWholeFile(FilePath(), bytes, kMaxHistoryFile))
        return false;
    const SHistoryImageRead read =
        ReadHistoryImage(bytes.data(), bytes.size(), m_items, nHistoryDays, nNow);
    if (read.bDamaged)
    {
        m_strDamagedFile = FilePath();
        // Counted after expired items were dropped, so it matches the list the user sees.
        m_nRecovered = m_items.size();
    }
    return true;
}

bool CUserHistory::KeepDamagedFile()
{
    const std::int64_t nNow = SystemClock().Now();
    const std::size_t nSlash = m_strDamagedFile.rfind('/');
    const std::string strFolder =
        nSlash == std::string::npos ? std::string() : m_strDamagedFile.substr(0, nSlash);
    // Without a slash, npos + 1 wraps to 0 and the whole string is the name.
    const std::string strName = m_strDamagedFile.substr(nSlash + 1);
    // Two copies within one second (another start of the same user): a number tells them
    // apart.
    std::string strCopy;
    EKeepCopy eKept = EKeepCopy::kNameTaken;
    // Only a taken name is tried again, up to 99 names; another result ends the loop.
    for (int nTry = 1; eKept == EKeepCopy::kNameTaken && nTry < 100; ++nTry)
    {
        strCopy = JoinPath(strFolder, DamagedCopyName(strName, nNow, nTry));
        eKept = KeepFileCopy(m_strDamagedFile, strCopy);
    }
    if (eKept == EKeepCopy::kFailed || eKept == EKeepCopy::kNameTaken)
        return false;
    if (eKept == EKeepCopy::kKept)
    {
        zephra::platform::AfxMessageBox(
            FormatText(kFormatHistoryDamaged, {strName, std::to_string(m_nRecovered), strCopy}),
            zephra::platform::MB_OK | zephra::platform::MB_ICONEXCLAMATION);
    }
    // Clearing the path ends the damaged state, so later saves neither copy nor tell the user
    // again.
    m_strDamagedFile.clear();
    return true;
}

bool CUserHistory::SaveHistory()
{
    if (!IsSafeFileStem(m_strName))
        return false;
    if (!m_strDamagedFile.empty() && !KeepDamagedFile())
        return false;
    std::vector<std::uint8_t> bytes;
    StoreHistory(m_items, bytes);
    return WriteFileAtomically(FilePath(), bytes.data(), bytes.size(), 0600);
}
