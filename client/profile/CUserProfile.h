#pragma once

#include "CUserHistory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IBrowserAccess;
class IClock;
class ILoginDialog;

// The user file's format; files up to this version are read, and lower ones lack the
// connection and dial-up fields.
inline constexpr std::int32_t kUserFileVersion = 101;
inline constexpr std::int32_t kUserFileVersionWithoutConnection = 100;
inline constexpr const char* kUserFileExtension = ".USR";

// The login delay: 1 s after the first wrong password, doubled after each further one, and
// never above one minute.
inline constexpr int kLoginDelayStart = 1000;
inline constexpr int kLoginDelayCap = 60000;

inline constexpr const char* kTextUserFileIncompatible =
    "User-file is not compatible with this version of Zephra!";
inline constexpr const char* kTextCouldNotLoadUser = "Could not load user data!";
inline constexpr const char* kTextIncorrectPassword = "Incorrect password";
inline constexpr const char* kTextUserFileNotWritten = " could not be written.";

// The loaded user's profile and settings with the list of all known users. Its files live in
// the program directory: first name + ".USR" (scrambled) and first name + ".HST". Belongs to
// the user-interface thread.
class CUserProfile
{
public:
    // pBrowsers holds the current browser choice; pLogin is the login dialog; pClock (null:
    // the system clock) times the login delay and the age of history items. Not owned.
    CUserProfile(const std::string& strDirectory, IBrowserAccess* pBrowsers, ILoginDialog* pLogin,
                 IClock* pClock = nullptr);
    virtual ~CUserProfile();
    CUserProfile(const CUserProfile&) = delete;
    CUserProfile& operator=(const CUserProfile&) = delete;

    void LoadAtStartup();
    void EnumerateUsers();
    void LoadUser(const std::string& strName);
    // Reads one user file whole and unscrambles it. False when the name cannot be a file name,
    // the file is missing or unreadable, or it ends before the fields of its version (a version
    // above the current one is returned as it is, for the caller to refuse).
    bool ReadUserFile(const std::string& strName, std::vector<std::uint8_t>& buffer) const;
    bool PromptLogin(const std::string& strName, std::vector<std::uint8_t>& buffer,
                     std::size_t& nCursor);
    // Whether a first name can name each of the user's files (".USR", ".HST", ".ALW"): a safe
    // file-name stem, and each whole file name a safe file name. kNotAName: empty, "." or "..",
    // or with "/", "\" or NUL; kTooLong: a name, but one of the files' names would not fit.
    enum class EFirstName
    {
        kUsable,
        kNotAName,
        kTooLong,
    };
    static EFirstName CheckFirstName(const std::string& strName);
    static bool IsUsableFirstName(const std::string& strName);
    // Persists the profile; false (nothing written or deleted) when the first name is not
    // usable or the user file cannot be written.
    bool Save();
    bool WriteUserFile(const std::string& strName);
    CUserHistory* FindUser(const std::string& strName, int* pIndex = nullptr) const;
    bool UserExists(const std::string& strName) const;

    // The file image of the profile with the given browser choice (version 101, unscrambled).
    std::vector<std::uint8_t> BuildUserFileImage(std::int32_t nBrowserKind,
                                                 const std::string& strBrowserPath) const;

    // "LastUser" in section "Settings" of the client's settings ("Zephra Inc", "Zephra").
    static std::string ReadLastUser();
    static void WriteLastUser(const std::string& strName);

    const std::string& Directory() const { return m_strDirectory; }

    int m_nLoginDelay = kLoginDelayStart;
    std::vector<std::unique_ptr<CUserHistory>> m_users;
    CUserHistory* m_pCurrentUser = nullptr;
    bool m_bLoginCancelled = false;
    bool m_bFollowUrl = true;
    std::int32_t m_nHistoryDays = 30;
    bool m_bUseSameWindow = true;
    std::int32_t m_nUpdateWhen = 1;
    std::string m_strFirewallHost;
    std::int32_t m_nFirewallPort = 21;
    std::string m_strFirewallUser;
    std::string m_strFirewallPassword;
    std::int32_t m_nFirewallType = 0;
    std::string m_strSavedName;
    std::string m_strPassword;
    std::string m_strFirstName;
    std::string m_strLastName;
    std::int32_t m_nGender = 2;
    double m_dtBirth = 0.0;
    std::int32_t m_nConnectionType = 0;
    std::string m_strDialEntry;
    std::string m_strDialUser;
    std::string m_strDialPassword;
    bool m_bLocalOnly = false;

private:
    std::string UserFilePath(const std::string& strName) const;
    void DeleteUserFiles(const std::string& strName) const;

    std::string m_strDirectory;
    IBrowserAccess* m_pBrowsers;
    ILoginDialog* m_pLogin;
    IClock* m_pClock;
};
