/*
 * Lists, loads, saves and renames the users of one directory, each kept as a scrambled file of
 * fields in a fixed order. LoadUser gets a file through ReadUserFile, asks for the password
 * through PromptLogin when the file has one or cannot be read, and copies the parsed fields into
 * the public members. Save goes the other way: BuildUserFileImage writes those members in the
 * order the readers expect. The user list owns the history objects and m_pCurrentUser points into
 * it, so the two must change together.
 */
#include "CUserProfile.h"

#include "CAllowedTargets.h"
#include "CArchiveReader.h"
#include "CArchiveWriter.h"
#include "CClock.h"
#include "FileIo.h"
#include "IBrowserAccess.h"
#include "ILoginDialog.h"
#include "ProgramDirectory.h"
#include "ScrambleBytes.h"
#include "messages/MessageService.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{

constexpr std::int32_t kBrowserAuto = BROWSER_AUTO;

// The fields after the password, in file order, with the browser choice kept aside.
struct SUserFields
{
    // Holds the fields apart from the profile until the whole read has succeeded, so that LoadUser
    // copies nothing from a file that ends early.
    std::string strFirstName;
    std::string strLastName;
    std::int32_t nGender = 2;
    double dtBirth = 0.0;
    std::int32_t nFollowUrl = 1;
    std::int32_t nHistoryDays = 30;
    std::int32_t nBrowserKind = kBrowserAuto;
    std::string strBrowserPath;
    std::int32_t nUseSameWindow = 1;
    std::int32_t nUpdateWhen = 1;
    std::string strFirewallHost;
    std::int32_t nFirewallPort = 21;
    std::string strFirewallUser;
    std::int32_t nFirewallType = 0;
    std::string strFirewallPassword;
    bool bHasConnection = false;
    std::int32_t nConnectionType = 0;
    std::string strDialEntry;
    std::string strDialUser;
    std::string strDialPassword;
};

// Fields 1 and 2; the cursor then stands after the password.
bool ReadHead(const std::vector<std::uint8_t>& buffer, std::int32_t& nVersion,
              std::string& strPassword, std::size_t& nCursor)
{
    // Failed() is asked once, after both reads, so it has to remember an earlier failure. nCursor
    // is only good for the same buffer.
    CArchiveReader ar(buffer.data(), buffer.size());
    ar.ReadInt32(nVersion);
    ar.ReadCountedString(strPassword);
    nCursor = ar.Position();
    return !ar.Failed();
}

// Fields 3 to 17, and 18 to 21 when the version is above 100.
bool ReadBody(const std::vector<std::uint8_t>& buffer, std::size_t nCursor, std::int32_t nVersion,
              SUserFields& fields)
{
    // Nothing in the file names a field: the order here has to match BuildUserFileImage call for
    // call, or the later fields are taken from the wrong bytes.
    CArchiveReader ar(buffer.data(), buffer.size());
    ar.Seek(nCursor);
    ar.ReadCountedString(fields.strFirstName);
    ar.ReadCountedString(fields.strLastName);
    ar.ReadInt32(fields.nGender);
    ar.ReadDouble(fields.dtBirth);
    ar.ReadInt32(fields.nFollowUrl);
    ar.ReadInt32(fields.nHistoryDays);
    ar.ReadInt32(fields.nBrowserKind);
    ar.ReadCountedString(fields.strBrowserPath);
    ar.ReadInt32(fields.nUseSameWindow);
    ar.ReadInt32(fields.nUpdateWhen);
    ar.ReadCountedString(fields.strFirewallHost);
    ar.ReadInt32(fields.nFirewallPort);
    ar.ReadCountedString(fields.strFirewallUser);
    ar.ReadInt32(fields.nFirewallType);
    ar.ReadCountedString(fields.strFirewallPassword);
    // Version 100 gives false and the reading ends here; 101 gives true and four more fields must
    // follow.
    fields.bHasConnection = nVersion > kUserFileVersionWithoutConnection;
    if (fields.bHasConnection)
    {
        ar.ReadInt32(fields.nConnectionType);
        ar.ReadCountedString(fields.strDialEntry);
        ar.ReadCountedString(fields.strDialUser);
        ar.ReadCountedString(fields.strDialPassword);
    }
    return !ar.Failed();
}

std::string WithExtension(const std::string& strName)
{
    if (strName.find(kUserFileExtension) != std::string::npos)
        return strName;
    return strName + kUserFileExtension;
}

} // namespace

CUserProfile::CUserProfile(const std::string& strDirectory, IBrowserAccess* pBrowsers,
                           ILoginDialog* pLogin, IClock* pClock)
    : m_strDirectory(strDirectory), m_pBrowsers(pBrowsers), m_pLogin(pLogin),
      m_pClock(pClock ? pClock : &SystemClock())
{
}

CUserProfile::~CUserProfile() = default;

// The value is text, or a byte array for a name that is not UTF-8, so the type is tested first to
// give back the exact bytes. With nothing stored the result is empty.
std::string CUserProfile::ReadLastUser()
{
    QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"));
    settings.beginGroup(QStringLiteral("Settings"));
    const QVariant value = settings.value(QStringLiteral("LastUser"));
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return value.toString().toUtf8().toStdString();
}

void CUserProfile::WriteLastUser(const std::string& strName)
{
    QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"));
    settings.beginGroup(QStringLiteral("Settings"));
    const QByteArray bytes = QByteArray::fromStdString(strName);
    // fromUtf8 puts U+FFFD in place of bytes it cannot decode, so converting back shows whether
    // anything was lost. The single byte E9 comes back as EF BF BD, differs, and is stored as a
    // byte array.
    const QString strText = QString::fromUtf8(bytes);
    // A name that is not UTF-8 is kept as its bytes.
    if (strText.toUtf8() == bytes)
        settings.setValue(QStringLiteral("LastUser"), strText);
    else
        settings.setValue(QStringLiteral("LastUser"), bytes);
    settings.endGroup();
    settings.sync();
}

std::string CUserProfile::UserFilePath(const std::string& strName) const
{
    return JoinPath(m_strDirectory, WithExtension(strName));
}

// The list has to be filled first: LoadUser uses it to decide whether to offer a login and to find
// the current user. The browser check comes last, as a completed load already selects the user's
// own browser.
void CUserProfile::LoadAtStartup()
{
    EnumerateUsers();
    LoadUser(ReadLastUser());
    std::int32_t nKind = 0;
    std::string strPath;
    if (m_pBrowsers && !m_pBrowsers->GetCurrentBrowser(nKind, strPath))
        m_pBrowsers->SelectBrowser("", kBrowserAuto);
}

void CUserProfile::EnumerateUsers()
{
    // m_pCurrentUser points into m_users, so it is reset before the objects are destroyed.
    // Pointers obtained from FindUser end here too.
    m_pCurrentUser = nullptr;
    m_users.clear();

    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    const std::string strExtension = kUserFileExtension;
    for (fs::directory_iterator it(m_strDirectory.empty() ? "." : m_strDirectory, ec), end;
         !ec && it != end; it.increment(ec))
    {
        const std::string strFile = it->path().filename().string();
        // "ANNA.USR" has 8 characters and gives "ANNA"; a file named just ".USR" has 4, no more
        // than the extension, and is skipped. The length test also keeps the subtraction from
        // wrapping around.
        if (strFile.size() <= strExtension.size() ||
            strFile.compare(strFile.size() - strExtension.size(), strExtension.size(),
                            strExtension) != 0)
            continue;
        // An error code of its own: a failed type query skips this entry, while an error in ec
        // would end the whole walk.
        std::error_code ecType;
        if (!it->is_regular_file(ecType))
            continue;
        const std::string strName = strFile.substr(0, strFile.size() - strExtension.size());
        if (IsSafeFileStem(strName))
            names.push_back(strName);
    }
    // The directory's own order is arbitrary on Linux; the list is kept in byte order.
    std::sort(names.begin(), names.end());
    for (const std::string& strName : names)
        m_users.push_back(
            std::make_unique<CUserHistory>(strName, m_strDirectory, m_nHistoryDays, *m_pClock));
}

bool CUserProfile::ReadUserFile(const std::string& strName, std::vector<std::uint8_t>& buffer) const
{
    buffer.clear();
    if (strName.empty())
        return false;
    const std::string strFile = WithExtension(strName);
    if (!IsSafeFileStem(strName) || !IsSafeFileName(strFile))
        return false;
    if (!ReadWholeFile(JoinPath(m_strDirectory, strFile), buffer, 1024 * 1024))
        return false;
    UnscrambleBytes(buffer.data(), buffer.size(), ScrambleConstants::kUserFileSeed);

    // A file that ends before the fields of its version counts as unreadable.
    std::int32_t nVersion = 0;
    std::string strPassword;
    std::size_t nCursor = 0;
    SUserFields fields;
    // A version above 101 is checked only as far as the password, since its later layout is not
    // known here. For 101 and below the body is parsed once and thrown away, to prove that
    // LoadUser can parse it again.
    if (!ReadHead(buffer, nVersion, strPassword, nCursor) ||
        (nVersion <= kUserFileVersion && !ReadBody(buffer, nCursor, nVersion, fields)))
    {
        buffer.clear();
        return false;
    }
    return true;
}

// Loops until a password fits or the dialog is cancelled; having no dialog counts as cancelled. On
// true, buffer and nCursor belong to the chosen user, who need not be strName, so the caller must
// go on with these.
bool CUserProfile::PromptLogin(const std::string& strName, std::vector<std::uint8_t>& buffer,
                               std::size_t& nCursor)
{
    for (;;)
    {
        std::string strChosen;
        std::string strTyped;
        if (!m_pLogin || !m_pLogin->Run(m_users, strName, strChosen, strTyped))
        {
            m_bLoginCancelled = true;
            return false;
        }

        buffer.clear();
        if (!ReadUserFile(strChosen, buffer))
        {
            zephra::platform::AfxMessageBox(kTextCouldNotLoadUser, zephra::platform::MB_OK);
            continue;
        }

        std::int32_t nVersion = 0;
        std::string strStored;
        ReadHead(buffer, nVersion, strStored, nCursor);
        if (strStored == strTyped)
        {
            // A file of a later version is refused by the caller before anything is taken.
            if (nVersion <= kUserFileVersion)
            {
                m_strFirstName = strChosen;
                m_strPassword = strTyped;
            }
            m_nLoginDelay = kLoginDelayStart;
            return true;
        }

        zephra::platform::AfxMessageBox(kTextIncorrectPassword, zephra::platform::MB_OK);
        // Waits first, then doubles: wrong passwords in a row cost 1000, 2000, 4000, 8000, 16000,
        // 32000 and then 60000 ms, where 64000 is cut to the cap. As a member, the delay outlasts
        // a cancelled login; a right password resets it.
        m_pClock->Sleep(m_nLoginDelay);
        m_nLoginDelay = std::min(m_nLoginDelay * 2, kLoginDelayCap);
    }
}

// An empty name is the way to ask for a login: ReadUserFile refuses it, and the dialog runs
// without a preset, provided that there are known users.
void CUserProfile::LoadUser(const std::string& strName)
{
    std::vector<std::uint8_t> buffer;
    std::size_t nCursor = 0;
    std::int32_t nVersion = 0;
    std::string strStored;

    if (!ReadUserFile(strName, buffer))
    {
        if (m_users.empty())
            return;
        if (!PromptLogin("", buffer, nCursor))
            return;
    }
    else
    {
        ReadHead(buffer, nVersion, strStored, nCursor);
        if (nVersion > kUserFileVersion)
        {
            zephra::platform::AfxMessageBox(kTextUserFileIncompatible, zephra::platform::MB_OK);
            return;
        }
        m_strPassword = strStored;
        if (!m_strPassword.empty() && !PromptLogin(strName, buffer, nCursor))
            return;
    }

    // The buffer in hand is parsed by its own version, also when the login loaded another file.
    ReadHead(buffer, nVersion, strStored, nCursor);
    // Needed again for the login path, where PromptLogin accepts a newer file with a matching
    // password but takes nothing from it.
    if (nVersion > kUserFileVersion)
    {
        zephra::platform::AfxMessageBox(kTextUserFileIncompatible, zephra::platform::MB_OK);
        return;
    }
    SUserFields fields;
    if (!ReadBody(buffer, nCursor, nVersion, fields))
        return;

    m_strFirstName = fields.strFirstName;
    m_strLastName = fields.strLastName;
    m_nGender = fields.nGender;
    m_dtBirth = fields.dtBirth;
    m_bFollowUrl = fields.nFollowUrl != 0;
    m_nHistoryDays = fields.nHistoryDays;
    m_bUseSameWindow = fields.nUseSameWindow != 0;
    m_nUpdateWhen = fields.nUpdateWhen;
    m_strFirewallHost = fields.strFirewallHost;
    m_nFirewallPort = fields.nFirewallPort;
    m_strFirewallUser = fields.strFirewallUser;
    m_nFirewallType = fields.nFirewallType;
    m_strFirewallPassword = fields.strFirewallPassword;
    if (fields.bHasConnection)
    {
        m_nConnectionType = fields.nConnectionType;
        m_strDialEntry = fields.strDialEntry;
        m_strDialUser = fields.strDialUser;
        m_strDialPassword = fields.strDialPassword;
    }

    // Must come before Save, which takes a difference between these two names as a rename. With
    // the previous user still in m_strSavedName, changing from "ANNA" to "BEN" would end in the
    // deletion of ANNA's files.
    m_strSavedName = m_strFirstName;
    if (m_pBrowsers)
        m_pBrowsers->SelectBrowser(fields.strBrowserPath, fields.nBrowserKind);
    if (CUserHistory* pUser = FindUser(m_strFirstName))
        m_pCurrentUser = pUser;
    // The names differ after a login without a preset, after another user was chosen, or when the
    // file holds a different first name. Save then records the user in LastUser and rewrites the
    // file, which also brings version 100 up to 101.
    if (m_strFirstName != strName)
        Save();
}

std::vector<std::uint8_t> CUserProfile::BuildUserFileImage(std::int32_t nBrowserKind,
                                                           const std::string& strBrowserPath) const
{
    // Order and types mirror ReadHead and ReadBody, and the flags go out as int32 because they are
    // read as such. A new field needs its place in both directions and a new version number, or
    // existing files would count as ending early.
    CArchiveWriter ar;
    ar.WriteInt32(kUserFileVersion);
    ar.WriteCountedString(m_strPassword);
    ar.WriteCountedString(m_strFirstName);
    ar.WriteCountedString(m_strLastName);
    ar.WriteInt32(m_nGender);
    ar.WriteDouble(m_dtBirth);
    ar.WriteInt32(m_bFollowUrl ? 1 : 0);
    ar.WriteInt32(m_nHistoryDays);
    ar.WriteInt32(nBrowserKind);
    ar.WriteCountedString(strBrowserPath);
    ar.WriteInt32(m_bUseSameWindow ? 1 : 0);
    ar.WriteInt32(m_nUpdateWhen);
    ar.WriteCountedString(m_strFirewallHost);
    ar.WriteInt32(m_nFirewallPort);
    ar.WriteCountedString(m_strFirewallUser);
    ar.WriteInt32(m_nFirewallType);
    ar.WriteCountedString(m_strFirewallPassword);
    ar.WriteInt32(m_nConnectionType);
    ar.WriteCountedString(m_strDialEntry);
    ar.WriteCountedString(m_strDialUser);
    ar.WriteCountedString(m_strDialPassword);
    return std::move(ar.Bytes());
}

bool CUserProfile::WriteUserFile(const std::string& strName)
{
    const std::string strFile = WithExtension(strName);
    if (!IsUsableFirstName(strName) || !IsSafeFileName(strFile))
        return false;

    // No current browser: the next load chooses one automatically.
    std::int32_t nKind = kBrowserAuto;
    std::string strPath;
    if (!m_pBrowsers || !m_pBrowsers->GetCurrentBrowser(nKind, strPath))
    {
        nKind = kBrowserAuto;
        strPath.clear();
    }

    std::vector<std::uint8_t> buffer = BuildUserFileImage(nKind, strPath);
    // The seed has to be the one ReadUserFile uses, or the file cannot be read back.
    ScrambleBytes(buffer.data(), buffer.size(), ScrambleConstants::kUserFileSeed);
    if (WriteFileAtomically(JoinPath(m_strDirectory, strFile), buffer.data(), buffer.size(), 0600))
        return true;
    zephra::platform::AfxMessageBox(strFile + kTextUserFileNotWritten,
                                    zephra::platform::MB_OK | zephra::platform::MB_ICONEXCLAMATION);
    return false;
}

void CUserProfile::DeleteUserFiles(const std::string& strName) const
{
    if (!IsSafeFileStem(strName))
        return;
    std::remove(JoinPath(m_strDirectory, strName + kUserFileExtension).c_str());
    std::remove(JoinPath(m_strDirectory, strName + kHistoryExtension).c_str());
    std::remove(JoinPath(m_strDirectory, strName + kAllowedExtension).c_str());
}

CUserProfile::EFirstName CUserProfile::CheckFirstName(const std::string& strName)
{
    // The explicit length 3 keeps the NUL in the set; built from the bare literal, the string
    // would end before it and a name with an embedded NUL would pass this test.
    if (strName.empty() || strName == "." || strName == ".." ||
        strName.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return EFirstName::kNotAName;
    if (!IsSafeFileStem(strName))
        return EFirstName::kTooLong;
    // Each extension adds to the length, so a stem that fits alone can still fail as a whole file
    // name.
    for (const char* pszExtension : {kUserFileExtension, kHistoryExtension, kAllowedExtension})
    {
        if (!IsSafeFileName(strName + pszExtension))
            return EFirstName::kTooLong;
    }
    return EFirstName::kUsable;
}

bool CUserProfile::IsUsableFirstName(const std::string& strName)
{
    return CheckFirstName(strName) == EFirstName::kUsable;
}

bool CUserProfile::Save()
{
    // A first name that cannot name every file of the user never reaches the file system:
    // nothing is written for it, not the history, not LastUser.
    if (!IsUsableFirstName(m_strFirstName))
        return false;

    std::string strRenamedFrom;
    // A rename, say from "ANNA" to "ANNE". The current entry takes the new name first, so that
    // FindUser below finds it and no second entry is added. An empty saved name means there are no
    // old files to remove.
    if (m_strSavedName != m_strFirstName && !m_strSavedName.empty())
    {
        strRenamedFrom = m_strSavedName;
        if (m_pCurrentUser)
            m_pCurrentUser->m_strName = m_strFirstName;
    }

    if (!FindUser(m_strFirstName))
    {
        m_users.push_back(std::make_unique<CUserHistory>(m_strFirstName, m_strDirectory,
                                                         m_nHistoryDays, *m_pClock));
        m_pCurrentUser = m_users.back().get();
    }

    if (m_pCurrentUser)
        m_pCurrentUser->SaveHistory();
    m_strSavedName = m_strFirstName;
    WriteLastUser(m_strFirstName);
    if (!WriteUserFile(m_strFirstName))
        return false;

    // The old name's files go only once the new ones are written.
    if (!strRenamedFrom.empty())
        DeleteUserFiles(strRenamedFrom);
    return true;
}

// Compares byte for byte, so case counts. The object stays owned by m_users; pIndex may be null,
// and otherwise gets the position or -1.
CUserHistory* CUserProfile::FindUser(const std::string& strName, int* pIndex) const
{
    for (std::size_t i = 0; i < m_users.size(); ++i)
    {
        if (m_users[i]->m_strName == strName)
        {
            if (pIndex)
                *pIndex = static_cast<int>(i);
            return m_users[i].get();
        }
    }
    if (pIndex)
        *pIndex = -1;
    return nullptr;
}

bool CUserProfile::UserExists(const std::string& strName) const
{
    return FindUser(strName) != nullptr;
}
