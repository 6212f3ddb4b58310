/*
 * Checks how user profiles are saved, loaded, renamed and protected by a password, using real
 * files in a temporary folder. Expected files are built byte by byte, scrambled and planted for
 * the profile to load, or compared with what it saved after unscrambling. The fixture gives the
 * profile a fake browser access, a scripted login dialog and a manual clock, and records messages,
 * so choices, waits and dialogs can be checked without a user. The name of the last user is a
 * setting shared by the whole process, so it is cleared before each test; most tests plant files
 * and that setting first and only then load.
 */
#include "CClock.h"
#include "CUserProfile.h"
#include "FileIo.h"
#include "IBrowserAccess.h"
#include "ILoginDialog.h"
#include "ScrambleBytes.h"
#include "TestConfigHome.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using zephra::platform::CRecordingMessageService;
using zephra::platform::CScopedMessageService;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Little-endian pieces of a user file, written out by hand for the expected images.
void Add(Bytes& out, std::initializer_list<std::uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}
// The cast to unsigned keeps the shifts well defined for negative numbers. 2121 is 0x0849 and
// becomes 49 08 00 00.
void AddInt(Bytes& out, std::int32_t n)
{
    const auto u = static_cast<std::uint32_t>(n);
    Add(out, {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
              static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)});
}
// A text is its byte count in four bytes, then the bytes with no end mark: "Lee" gives 03 00 00 00
// 4C 65 65, and an empty text is four zero bytes.
void AddText(Bytes& out, const std::string& str)
{
    AddInt(out, static_cast<std::int32_t>(str.size()));
    out.insert(out.end(), str.begin(), str.end());
}

// A user file of the given version: fields 1 to 17, and 18 to 21 above version 100.
Bytes UserImage(std::int32_t nVersion, const std::string& strPassword,
                const std::string& strFirstName, std::int32_t nBrowserKind = 7,
                const std::string& strBrowserPath = "")
{
    // Apart from the parameters, the values are those of FillKnownProfile, so a saved profile can
    // be compared as a whole. Change both together, and keep the order of the calls, which is the
    // file format.
    Bytes b;
    AddInt(b, nVersion);
    AddText(b, strPassword);
    AddText(b, strFirstName);
    AddText(b, "Lee");
    AddInt(b, 1);
    // The double 0x40E1D5C000000000 with its lowest byte first; the day count starts at 30
    // December 1899.
    Add(b, {0x00, 0x00, 0x00, 0x00, 0xC0, 0xD5, 0xE1, 0x40}); // 36526.0: 1 January 2000
    AddInt(b, 0);                                             // collect mode
    AddInt(b, 14);
    AddInt(b, nBrowserKind);
    AddText(b, strBrowserPath);
    AddInt(b, 0);
    AddInt(b, 2);
    AddText(b, "fw.example");
    AddInt(b, 2121);
    AddText(b, "fwuser");
    AddInt(b, 4);
    AddText(b, "fwpass");
    // The connection fields are a plain tail, so a version 100 image becomes a version 101 one by
    // changing the number and appending them.
    if (nVersion > 100)
    {
        AddInt(b, 3);
        AddText(b, "Modem");
        AddText(b, "dialuser");
        AddText(b, "dialpass");
    }
    return b;
}

// Stands on both sides of the profile: saving asks it for the current browser, and loading hands
// it the stored one. A selection also becomes the current browser, so a save after a load writes
// it back.
class CFakeBrowsers : public IBrowserAccess
{
public:
    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override
    {
        // With no current browser, the caller's variables stay as they were.
        if (!m_bHasCurrent)
            return false;
        nKind = m_nKind;
        strPath = m_strPath;
        return true;
    }
    void SelectBrowser(const std::string& strPath, std::int32_t nKind) override
    {
        // Records the kind as it was passed, before the 8 is turned into 7 below, so tests can see
        // that an automatic choice was asked for.
        m_selections.emplace_back(nKind, strPath);
        m_bHasCurrent = true;
        m_nKind = nKind == 8 ? 7 : nKind;
        m_strPath = strPath;
    }
    std::int32_t ClassifyBrowserPath(const std::string&) const override { return 5; }
    bool OpenUrl(const std::string&, bool) override { return true; }

    bool m_bHasCurrent = false;
    std::int32_t m_nKind = 0;
    std::string m_strPath;
    std::vector<std::pair<std::int32_t, std::string>> m_selections;
};

// Answers the login dialog from a script: a name and a password per showing, or a cancel.
class CScriptedLogin : public ILoginDialog
{
public:
    struct SAnswer
    {
        bool bOk;
        std::string strName;
        std::string strPassword;
    };

    // When the script has run out, the dialog counts as cancelled and leaves both output texts
    // alone. That also ends the profile's loop of repeated logins, so a test with too few answers
    // fails instead of hanging.
    bool Run(const std::vector<std::unique_ptr<CUserHistory>>& users, const std::string& strPreset,
             std::string& strChosenName, std::string& strPassword) override
    {
        // Noted before the script is looked at, so the number of presets is the number of
        // showings, and an empty list proves that no dialog opened.
        m_presets.push_back(strPreset);
        m_userCounts.push_back(users.size());
        if (m_answers.empty())
            return false;
        const SAnswer answer = m_answers.front();
        m_answers.pop_front();
        strChosenName = answer.strName;
        strPassword = answer.strPassword;
        return answer.bOk;
    }

    std::deque<SAnswer> m_answers;
    std::vector<std::string> m_presets;
    std::vector<std::size_t> m_userCounts;
};

class UserProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the first use of a setting, or the settings folder would already be
        // fixed elsewhere.
        ConfigHome();
        // The setting outlives a test because all tests share one settings folder; a name left
        // over would break the first-start case.
        CUserProfile::WriteLastUser("");
        std::string strTemplate = (fs::temp_directory_path() / "zephra-profile-XXXXXX").string();
        m_strDir = mkdtemp(strTemplate.data());
        // Building the profile loads nothing yet, so a test can still plant its files before it
        // calls LoadAtStartup.
        m_pProfile = std::make_unique<CUserProfile>(m_strDir, &m_browsers, &m_login, &m_clock);
    }
    void TearDown() override
    {
        // The profile goes before the folder it works in.
        m_pProfile.reset();
        fs::remove_all(m_strDir);
    }

    // Takes the bytes by value because scrambling works in place; the caller's image stays
    // readable for a later comparison. The name may include a subfolder that already exists.
    void WriteScrambled(const std::string& strFile, Bytes bytes)
    {
        ScrambleBytes(bytes.data(), bytes.size(), ScrambleConstants::kUserFileSeed);
        ASSERT_TRUE(WriteFileAtomically(m_strDir + "/" + strFile, bytes.data(), bytes.size()));
    }
    // Uses EXPECT because ASSERT is only allowed in functions that return nothing. After a failed
    // read the comparison in the test fails as well.
    Bytes ReadUnscrambled(const std::string& strFile)
    {
        Bytes bytes;
        EXPECT_TRUE(ReadWholeFile(m_strDir + "/" + strFile, bytes));
        UnscrambleBytes(bytes.data(), bytes.size(), ScrambleConstants::kUserFileSeed);
        return bytes;
    }
    bool Exists(const std::string& strFile) const { return fs::exists(m_strDir + "/" + strFile); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : m_messages.Entries())
            texts.push_back(entry.strText);
        return texts;
    }

    std::string m_strDir;
    CFakeBrowsers m_browsers;
    CScriptedLogin m_login;
    CManualClock m_clock;
    CRecordingMessageService m_messages;
    // Declared after m_messages, whose address it takes, so it is destroyed before the service it
    // points to.
    CScopedMessageService m_scope{&m_messages};
    // Last, because it holds pointers to the browsers, the login and the clock above, which have
    // to outlive it.
    std::unique_ptr<CUserProfile> m_pProfile;
};

// The counterpart of UserImage(101, "secret", "Ann", ...). The browser is missing here because it
// comes from the browser access and not from a field of the profile.
void FillKnownProfile(CUserProfile& profile)
{
    profile.m_strPassword = "secret";
    profile.m_strFirstName = "Ann";
    profile.m_strLastName = "Lee";
    profile.m_nGender = 1;
    profile.m_dtBirth = 36526.0;
    profile.m_bFollowUrl = false;
    profile.m_nHistoryDays = 14;
    profile.m_bUseSameWindow = false;
    profile.m_nUpdateWhen = 2;
    profile.m_strFirewallHost = "fw.example";
    profile.m_nFirewallPort = 2121;
    profile.m_strFirewallUser = "fwuser";
    profile.m_nFirewallType = 4;
    profile.m_strFirewallPassword = "fwpass";
    profile.m_nConnectionType = 3;
    profile.m_strDialEntry = "Modem";
    profile.m_strDialUser = "dialuser";
    profile.m_strDialPassword = "dialpass";
}

} // namespace

TEST_F(UserProfileTest, DefaultsOfANewProfile)
{
    // The tests of refused files compare with these same values, such as 30 history days and
    // connection type 0, to show that nothing was taken over.
    const CUserProfile& p = *m_pProfile;
    EXPECT_EQ(p.m_nLoginDelay, 1000);
    EXPECT_TRUE(p.m_users.empty());
    EXPECT_EQ(p.m_pCurrentUser, nullptr);
    EXPECT_FALSE(p.m_bLoginCancelled);
    EXPECT_TRUE(p.m_bFollowUrl);
    EXPECT_EQ(p.m_nHistoryDays, 30);
    EXPECT_TRUE(p.m_bUseSameWindow);
    EXPECT_EQ(p.m_nUpdateWhen, 1);
    EXPECT_EQ(p.m_nFirewallPort, 21);
    EXPECT_EQ(p.m_nFirewallType, 0);
    EXPECT_EQ(p.m_nGender, 2);
    EXPECT_EQ(p.m_dtBirth, 0.0);
    EXPECT_EQ(p.m_nConnectionType, 0);
    EXPECT_FALSE(p.m_bLocalOnly);
    EXPECT_TRUE(p.m_strFirstName.empty() && p.m_strPassword.empty() && p.m_strDialEntry.empty());
}

TEST_F(UserProfileTest, UserFileBytesOfAKnownProfile)
{
    FillKnownProfile(*m_pProfile);
    // The expected image takes its browser kind and path from here.
    m_browsers.m_bHasCurrent = true;
    m_browsers.m_nKind = 1;
    m_browsers.m_strPath = "/usr/bin/netscape";

    ASSERT_TRUE(m_pProfile->Save());

    EXPECT_EQ(ReadUnscrambled("Ann.USR"), UserImage(101, "secret", "Ann", 1, "/usr/bin/netscape"));
    Bytes raw;
    ASSERT_TRUE(ReadWholeFile(m_strDir + "/Ann.USR", raw));
    // The comparison above runs through the unscrambling helper; this one looks at the bytes on
    // disk, which must differ from the plain image.
    EXPECT_NE(raw, UserImage(101, "secret", "Ann", 1, "/usr/bin/netscape")) << "not scrambled";
    struct stat st
    {
    };
    ASSERT_EQ(stat((m_strDir + "/Ann.USR").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Exists("Ann.HST"));
    EXPECT_EQ(CUserProfile::ReadLastUser(), "Ann");

    // The setting lands where the client's settings live.
    std::ifstream conf(ConfigHome() + "/Zephra Inc/Zephra.conf");
    std::stringstream text;
    text << conf.rdbuf();
    // The text searched for spans two lines, so LastUser has to be the first key of its group.
    EXPECT_NE(text.str().find("[Settings]\nLastUser=Ann"), std::string::npos) << text.str();
}

TEST_F(UserProfileTest, LoadsEveryFieldAndHandsTheBrowserBack)
{
    // The empty password lets the load run through without a login.
    WriteScrambled("Ann.USR", UserImage(101, "", "Ann", 1, "/usr/bin/netscape"));
    CUserProfile::WriteLastUser("Ann");

    m_pProfile->LoadAtStartup();

    const CUserProfile& p = *m_pProfile;
    EXPECT_TRUE(m_login.m_presets.empty()) << "an unprotected user needs no dialog";
    EXPECT_EQ(p.m_strFirstName, "Ann");
    EXPECT_EQ(p.m_strSavedName, "Ann");
    EXPECT_EQ(p.m_strLastName, "Lee");
    EXPECT_EQ(p.m_nGender, 1);
    EXPECT_EQ(p.m_dtBirth, 36526.0);
    EXPECT_FALSE(p.m_bFollowUrl);
    EXPECT_EQ(p.m_nHistoryDays, 14);
    EXPECT_FALSE(p.m_bUseSameWindow);
    EXPECT_EQ(p.m_nUpdateWhen, 2);
    EXPECT_EQ(p.m_strFirewallHost, "fw.example");
    EXPECT_EQ(p.m_nFirewallPort, 2121);
    EXPECT_EQ(p.m_strFirewallUser, "fwuser");
    EXPECT_EQ(p.m_nFirewallType, 4);
    EXPECT_EQ(p.m_strFirewallPassword, "fwpass");
    EXPECT_EQ(p.m_nConnectionType, 3);
    EXPECT_EQ(p.m_strDialEntry, "Modem");
    EXPECT_EQ(p.m_strDialUser, "dialuser");
    EXPECT_EQ(p.m_strDialPassword, "dialpass");
    ASSERT_EQ(p.m_users.size(), 1u);
    // The current user is a plain pointer to an entry that m_users owns, so it is valid only as
    // long as that entry.
    EXPECT_EQ(p.m_pCurrentUser, p.m_users[0].get());
    ASSERT_EQ(m_browsers.m_selections.size(), 1u);
    EXPECT_EQ(m_browsers.m_selections[0], std::make_pair(1, std::string("/usr/bin/netscape")));
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(UserProfileTest, ChangedBrowserIsStoredAndHandedBackOnTheNextLoad)
{
    FillKnownProfile(*m_pProfile);
    // Without a password, the second profile below can load the file with no dialog.
    m_pProfile->m_strPassword.clear();
    m_browsers.m_bHasCurrent = true;
    m_browsers.m_nKind = 7;
    ASSERT_TRUE(m_pProfile->Save());
    // The same profile saves twice with a different browser, so a save has to ask for the current
    // one each time and not keep what it stored before.
    m_browsers.m_nKind = 5;
    m_browsers.m_strPath = "/opt/mybrowser/run";
    ASSERT_TRUE(m_pProfile->Save());

    // A fresh fake with no selections, so the one found afterwards can only come from the file.
    CFakeBrowsers browsers;
    CUserProfile again(m_strDir, &browsers, &m_login, &m_clock);
    again.LoadAtStartup();
    ASSERT_EQ(browsers.m_selections.size(), 1u);
    EXPECT_EQ(browsers.m_selections[0], std::make_pair(5, std::string("/opt/mybrowser/run")));
}

TEST_F(UserProfileTest, Version100FileLoadsWithoutConnectionAndIsWrittenBackAs101)
{
    WriteScrambled("Ann.USR", UserImage(100, "", "Ann"));
    CUserProfile::WriteLastUser("Ann");

    m_pProfile->LoadAtStartup();
    EXPECT_EQ(m_pProfile->m_strFirstName, "Ann");
    EXPECT_EQ(m_pProfile->m_nFirewallType, 4);
    EXPECT_EQ(m_pProfile->m_strFirewallPassword, "fwpass");
    EXPECT_EQ(m_pProfile->m_nConnectionType, 0);
    EXPECT_EQ(m_pProfile->m_strDialEntry, "");
    EXPECT_EQ(m_pProfile->m_strDialUser, "");
    EXPECT_EQ(m_pProfile->m_strDialPassword, "");

    ASSERT_TRUE(m_pProfile->Save());
    Bytes expected = UserImage(100, "", "Ann");
    // The version is stored lowest byte first, so going from 100 to 101 changes only this byte.
    expected[0] = 101;
    // The new tail is connection type 0 and three empty texts, 16 bytes in all.
    AddInt(expected, 0);
    AddText(expected, "");
    AddText(expected, "");
    AddText(expected, "");
    EXPECT_EQ(ReadUnscrambled("Ann.USR"), expected);
}

TEST_F(UserProfileTest, Version102FileIsRefusedAndTheDefaultsStay)
{
    // The image is complete for its fields, so it is refused for its number alone and not for
    // being too short.
    WriteScrambled("Ann.USR", UserImage(102, "", "Ann"));
    CUserProfile::WriteLastUser("Ann");

    m_pProfile->LoadAtStartup();

    EXPECT_EQ(Texts(),
              std::vector<std::string>{"User-file is not compatible with this version of Zephra!"});
    EXPECT_EQ(m_messages.Entries()[0].nType, zephra::platform::MB_OK);
    EXPECT_TRUE(m_login.m_presets.empty());
    EXPECT_EQ(m_pProfile->m_strFirstName, "");
    EXPECT_EQ(m_pProfile->m_nHistoryDays, 30);
    EXPECT_EQ(m_pProfile->m_nConnectionType, 0);
    // No browser came from the file, so one is chosen automatically.
    ASSERT_EQ(m_browsers.m_selections.size(), 1u);
    EXPECT_EQ(m_browsers.m_selections[0], std::make_pair(8, std::string()));
}

TEST_F(UserProfileTest, Version102FileChosenAtLoginIsRefusedBeforeAnythingChanges)
{
    WriteScrambled("Ann.USR", UserImage(101, "a", "Ann"));
    WriteScrambled("Bob.USR", UserImage(102, "b", "Bob"));
    CUserProfile::WriteLastUser("Ann");
    // Ann's password makes the dialog open, and Bob's entry is correct, so the login itself passes
    // and the version is what stops the load.
    m_login.m_answers = {{true, "Bob", "b"}};

    m_pProfile->LoadAtStartup();

    EXPECT_EQ(Texts(),
              std::vector<std::string>{"User-file is not compatible with this version of Zephra!"});
    EXPECT_EQ(m_pProfile->m_strFirstName, "");
    // The password of the last user is already in memory when the dialog opens and stays there,
    // while the name is still empty.
    EXPECT_EQ(m_pProfile->m_strPassword, "a");
    EXPECT_FALSE(Exists("Bob.HST")) << "nothing is saved for the refused user";
}

TEST_F(UserProfileTest, FirstStartLoadsNothingAndShowsNoDialog)
{
    m_pProfile->LoadAtStartup();
    EXPECT_TRUE(m_login.m_presets.empty());
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_EQ(m_pProfile->m_strFirstName, "");
    EXPECT_FALSE(m_pProfile->m_bLoginCancelled);
    // Kind 8 with no path asks for an automatic choice.
    EXPECT_EQ(m_browsers.m_selections,
              (std::vector<std::pair<std::int32_t, std::string>>{{8, ""}}));
}

TEST_F(UserProfileTest, ProtectedLastUserOpensTheLoginWithThatNamePreset)
{
    WriteScrambled("Ann.USR", UserImage(101, "pw", "Ann"));
    WriteScrambled("Bob.USR", UserImage(101, "", "Bob"));
    CUserProfile::WriteLastUser("Ann");
    m_login.m_answers = {{true, "Ann", "pw"}};

    m_pProfile->LoadAtStartup();

    EXPECT_EQ(m_login.m_presets, std::vector<std::string>{"Ann"});
    // Both users are listed before the dialog opens, so it can offer Bob as well as the preset
    // Ann.
    EXPECT_EQ(m_login.m_userCounts, std::vector<std::size_t>{2});
    EXPECT_EQ(m_pProfile->m_strFirstName, "Ann");
    EXPECT_EQ(m_pProfile->m_strPassword, "pw");
    ASSERT_NE(m_pProfile->m_pCurrentUser, nullptr);
    EXPECT_EQ(m_pProfile->m_pCurrentUser->m_strName, "Ann");
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

TEST_F(UserProfileTest, CancelledLoginIsNoted)
{
    // The script is left empty, so the first showing counts as cancelled.
    WriteScrambled("Ann.USR", UserImage(101, "pw", "Ann"));
    CUserProfile::WriteLastUser("Ann");

    m_pProfile->LoadAtStartup();

    EXPECT_TRUE(m_pProfile->m_bLoginCancelled);
    EXPECT_EQ(m_pProfile->m_strFirstName, "");
}

TEST_F(UserProfileTest, WrongPasswordsWaitOneTwoFourSecondsAndAGoodOneResets)
{
    WriteScrambled("Ann.USR", UserImage(101, "pw", "Ann"));
    CUserProfile::WriteLastUser("Ann");
    // "PW" fails because case matters, and an empty entry fails against a stored password.
    m_login.m_answers = {
        {true, "Ann", "x"}, {true, "Ann", "PW"}, {true, "Ann", ""}, {true, "Ann", "pw"}};

    m_pProfile->LoadAtStartup();

    // The manual clock notes each wait instead of sleeping. The wait doubles after every wrong
    // password, and the login that succeeds sets it back to 1000.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int>{1000, 2000, 4000}));
    EXPECT_EQ(Texts(), std::vector<std::string>(3, "Incorrect password"));
    EXPECT_EQ(m_login.m_presets, std::vector<std::string>(4, "Ann"));
    EXPECT_EQ(m_pProfile->m_nLoginDelay, 1000);
    EXPECT_EQ(m_pProfile->m_strFirstName, "Ann");
}

TEST_F(UserProfileTest, LoginDelayNeverShrinksAndStopsAtItsCap)
{
    WriteScrambled("Ann.USR", UserImage(101, "pw", "Ann"));
    WriteScrambled("Bob.USR", UserImage(101, "", "Bob"));
    for (int i = 0; i < 12; ++i)
        m_login.m_answers.push_back({true, "Ann", "wrong"});
    // An empty stored password matches only an empty entry.
    m_login.m_answers.push_back({true, "Bob", "anything"});
    // The cancel ends the loop; without it the dialog would be asked for further answers.
    m_login.m_answers.push_back({false, "", ""});

    m_pProfile->EnumerateUsers();
    // An empty name asks for no particular user, so the dialog opens at once; the users were
    // listed by the call before, which LoadAtStartup is not there to do.
    m_pProfile->LoadUser("");

    // Thirteen wrong entries, twelve for Ann and one for Bob, give thirteen waits. They double up
    // to 32000; the next would be 64000 and is held at 60000. Changing to another user does not
    // start the count again.
    const std::vector<int> expected = {1000,  2000,  4000,  8000,  16000, 32000, 60000,
                                       60000, 60000, 60000, 60000, 60000, 60000};
    EXPECT_EQ(m_clock.Sleeps(), expected);
    EXPECT_EQ(m_pProfile->m_nLoginDelay, 60000) << "not reset while the client runs";
    EXPECT_TRUE(m_pProfile->m_bLoginCancelled);
}

TEST_F(UserProfileTest, LoginNameWithoutReadableFileAsksAgain)
{
    WriteScrambled("Ann.USR", UserImage(101, "pw", "Ann"));
    Bytes truncated = UserImage(101, "", "Cut");
    // Cuts into the last text, whose count still claims eight bytes when only five are left.
    truncated.resize(truncated.size() - 3);
    WriteScrambled("Cut.USR", truncated);
    CUserProfile::WriteLastUser("Ann");
    m_login.m_answers = {{true, "Nobody", ""}, {true, "Cut", ""}, {true, "Ann", "pw"}};

    m_pProfile->LoadAtStartup();

    EXPECT_EQ(Texts(), std::vector<std::string>(2, "Could not load user data!"));
    // A file that cannot be loaded is not a wrong password, so it costs no wait.
    EXPECT_TRUE(m_clock.Sleeps().empty());
    EXPECT_EQ(m_pProfile->m_strFirstName, "Ann");
}

TEST_F(UserProfileTest, MissingOrDamagedLastUserWithOthersAsksWithoutPreset)
{
    for (const bool bDamaged : {false, true})
    {
        SCOPED_TRACE(bDamaged ? "damaged" : "missing");
        const std::string strSub = bDamaged ? "damaged" : "missing";
        fs::create_directory(m_strDir + "/" + strSub);
        WriteScrambled(strSub + "/Bob.USR", UserImage(101, "", "Bob"));
        // Three bytes are less than the version number alone.
        if (bDamaged)
            WriteScrambled(strSub + "/Gone.USR", Bytes{101, 0, 0});
        CUserProfile::WriteLastUser("Gone");
        CScriptedLogin login;
        login.m_answers = {{true, "Bob", ""}};
        // Each round has its own subfolder, so the users of one are not seen by the other.
        CUserProfile profile(m_strDir + "/" + strSub, &m_browsers, &login, &m_clock);

        profile.LoadAtStartup();

        EXPECT_EQ(login.m_presets, std::vector<std::string>{""});
        EXPECT_EQ(profile.m_strFirstName, "Bob");
        // Loading another user than the one asked for saves: "LastUser" follows.
        EXPECT_EQ(CUserProfile::ReadLastUser(), "Bob");
    }
}

TEST_F(UserProfileTest, RenameFromAnnToAnna)
{
    WriteScrambled("Ann.USR", UserImage(101, "", "Ann"));
    CUserProfile::WriteLastUser("Ann");
    m_pProfile->LoadAtStartup();
    // Saving first creates the history file, so the rename has two files to move.
    ASSERT_TRUE(m_pProfile->Save());
    ASSERT_TRUE(Exists("Ann.HST"));

    // m_strSavedName still holds "Ann"; the difference between the two names is what marks the
    // next save as a rename.
    m_pProfile->m_strFirstName = "Anna";
    ASSERT_TRUE(m_pProfile->Save());

    EXPECT_TRUE(Exists("Anna.USR"));
    EXPECT_TRUE(Exists("Anna.HST"));
    EXPECT_FALSE(Exists("Ann.USR"));
    EXPECT_FALSE(Exists("Ann.HST"));
    EXPECT_EQ(CUserProfile::ReadLastUser(), "Anna");
    EXPECT_EQ(m_pProfile->m_strSavedName, "Anna");
    // The entry in the list is renamed, not joined by a second one.
    ASSERT_EQ(m_pProfile->m_users.size(), 1u);
    EXPECT_EQ(m_pProfile->m_users[0]->m_strName, "Anna");
    EXPECT_EQ(ReadUnscrambled("Anna.USR"), UserImage(101, "", "Anna"));
}

TEST_F(UserProfileTest, RenameThatCannotBeWrittenKeepsTheOldFiles)
{
    WriteScrambled("Ann.USR", UserImage(101, "", "Ann"));
    CUserProfile::WriteLastUser("Ann");
    m_pProfile->LoadAtStartup();
    fs::create_directory(m_strDir + "/Anna.USR"); // the new user file cannot take its place

    m_pProfile->m_strFirstName = "Anna";
    EXPECT_FALSE(m_pProfile->Save());

    EXPECT_TRUE(Exists("Ann.USR"));
    // The old file may go only after the new one is written; removing it first would lose the
    // user's data in this case.
    EXPECT_EQ(ReadUnscrambled("Ann.USR"), UserImage(101, "", "Ann"));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Anna.USR could not be written."});
    EXPECT_EQ(m_pProfile->m_strFirstName, "Anna") << "the values stay in memory";
}

TEST_F(UserProfileTest, FileLoadedUnderAnotherNameIsSavedUnderItsStoredName)
{
    // The file name says Old but the name stored inside is Ann. Loading takes the stored name, and
    // the save that follows writes to Ann.USR.
    WriteScrambled("Old.USR", UserImage(101, "", "Ann"));
    CUserProfile::WriteLastUser("Old");

    m_pProfile->LoadAtStartup();

    EXPECT_EQ(m_pProfile->m_strFirstName, "Ann");
    EXPECT_TRUE(Exists("Ann.USR"));
    EXPECT_TRUE(Exists("Old.USR")) << "not a rename: the saved name was already Ann";
    // Old was listed from its file, and Ann was added by the save.
    ASSERT_EQ(m_pProfile->m_users.size(), 2u);
    EXPECT_EQ(m_pProfile->m_pCurrentUser, m_pProfile->FindUser("Ann"));
    EXPECT_EQ(CUserProfile::ReadLastUser(), "Ann");
}

TEST_F(UserProfileTest, UnsafeFirstNamesNeverReachTheFileSystem)
{
    const std::string strOutside = m_strDir + "-outside";
    // The last name would land beside the test's own folder, where the check after the loop looks
    // for it.
    for (const std::string& strName :
         {std::string("../x"), std::string("a/b"), std::string(".."), std::string("a\\b"),
          std::string(""), "../" + fs::path(strOutside).filename().string()})
    {
        SCOPED_TRACE(strName);
        m_pProfile->m_strFirstName = strName;
        // With no saved name, each round is like the first save of a new profile and not a rename.
        m_pProfile->m_strSavedName.clear();
        EXPECT_FALSE(m_pProfile->Save());
        EXPECT_FALSE(m_pProfile->WriteUserFile(strName));
        Bytes bytes;
        EXPECT_FALSE(m_pProfile->ReadUserFile(strName, bytes));
    }
    EXPECT_TRUE(fs::is_empty(m_strDir));
    EXPECT_FALSE(fs::exists(strOutside + ".USR"));
    // A refused save must not change the last user either.
    EXPECT_EQ(CUserProfile::ReadLastUser(), "");
}

// Names around the limit, counted in bytes, with two- and three-byte letters: a name whose
// every file fits is written whole and reads back; a longer one writes nothing at all.
TEST_F(UserProfileTest, NamesNearTheLimitWriteEveryFileOrNothing)
{
    // Fills up with whole letters and pads with x, so no letter is split: 251 bytes of a
    // three-byte letter are 83 letters, 249 bytes, and two x.
    const auto Name = [](std::size_t nBytes, const std::string& strLetter)
    {
        std::string strName;
        while (strName.size() + strLetter.size() <= nBytes)
            strName += strLetter;
        return strName + std::string(nBytes - strName.size(), 'x');
    };
    struct SRow
    {
        std::size_t nBytes;
        const char* pszLetter;
        bool bUsable;
    };
    // The limit is 251 bytes because ".USR" and ".HST" add four, which makes 255. A name of 255
    // bytes would fit alone but not with its extension.
    const SRow rows[] = {
        {247, "\xC3\xA9", true},  {248, "\xC3\xA9", true},      {249, "\xE2\x82\xAC", true},
        {250, "\xC3\xA9", true},  {251, "\xE2\x82\xAC", true},  {251, "a", true},
        {252, "\xC3\xA9", false}, {253, "\xE2\x82\xAC", false}, {255, "a", false},
    };
    for (const SRow& row : rows)
    {
        const std::string strName = Name(row.nBytes, row.pszLetter);
        ASSERT_EQ(strName.size(), row.nBytes);
        SCOPED_TRACE(testing::Message() << row.nBytes << " bytes of " << row.pszLetter);
        // Clears the files of the previous row, so that "nothing written" speaks for this row
        // only.
        for (const auto& entry : fs::directory_iterator(m_strDir))
            fs::remove_all(entry.path());
        CUserProfile::WriteLastUser("");
        m_messages.Clear();

        CUserProfile profile(m_strDir, &m_browsers, &m_login, &m_clock);
        FillKnownProfile(profile);
        profile.m_strPassword.clear();
        profile.m_strFirstName = strName;
        EXPECT_EQ(CUserProfile::IsUsableFirstName(strName), row.bUsable);
        EXPECT_EQ(profile.Save(), row.bUsable);
        EXPECT_EQ(CUserProfile::ReadLastUser(), row.bUsable ? strName : "");
        // An unusable name makes Save return false without a message, unlike a file that could not
        // be written.
        EXPECT_TRUE(Texts().empty());
        if (!row.bUsable)
        {
            EXPECT_TRUE(fs::is_empty(m_strDir)) << "nothing written";
            continue;
        }
        EXPECT_TRUE(Exists(strName + ".USR"));
        EXPECT_TRUE(Exists(strName + ".HST"));
        // The second profile finds the name only through the LastUser setting, so this also shows
        // that the setting kept every byte of it.
        CUserProfile again(m_strDir, &m_browsers, &m_login, &m_clock);
        again.LoadAtStartup();
        EXPECT_EQ(again.m_strFirstName, strName);
        EXPECT_EQ(again.m_strFirewallHost, "fw.example");
        ASSERT_NE(again.m_pCurrentUser, nullptr);
    }
}

TEST_F(UserProfileTest, EnumeratesUserFilesAndLoadsTheirHistories)
{
    WriteScrambled("Bob.USR", UserImage(101, "", "Bob"));
    WriteScrambled("Ann.USR", UserImage(101, "", "Ann"));
    WriteScrambled("notes.txt", Bytes{1});
    // The extension is compared with its case, so this is not a user file; neither is the folder
    // below, despite its fitting name.
    WriteScrambled("lower.usr", Bytes{1});
    fs::create_directory(m_strDir + "/Dir.USR");

    m_pProfile->EnumerateUsers();

    ASSERT_EQ(m_pProfile->m_users.size(), 2u);
    // Bob's file was written first, so this order comes from sorting by name.
    EXPECT_EQ(m_pProfile->m_users[0]->m_strName, "Ann");
    EXPECT_EQ(m_pProfile->m_users[1]->m_strName, "Bob");
    // A start value that no search returns, so the 1 and the -1 below must both have been written
    // by FindUser.
    int nIndex = -2;
    EXPECT_EQ(m_pProfile->FindUser("Bob", &nIndex), m_pProfile->m_users[1].get());
    EXPECT_EQ(nIndex, 1);
    EXPECT_EQ(m_pProfile->FindUser("bob", &nIndex), nullptr) << "names compare exactly";
    EXPECT_EQ(nIndex, -1);
    EXPECT_TRUE(m_pProfile->UserExists("Ann"));
    EXPECT_FALSE(m_pProfile->UserExists("ann"));
}

TEST_F(UserProfileTest, ReadUserFileTakesTheExtensionWhenGivenAndUnscrambles)
{
    WriteScrambled("Ann.USR", UserImage(101, "pw", "Ann"));
    Bytes bytes;
    ASSERT_TRUE(m_pProfile->ReadUserFile("Ann", bytes));
    EXPECT_EQ(bytes, UserImage(101, "pw", "Ann"));
    // The extension is not added twice: this reads Ann.USR and not Ann.USR.USR.
    ASSERT_TRUE(m_pProfile->ReadUserFile("Ann.USR", bytes));
    EXPECT_EQ(bytes, UserImage(101, "pw", "Ann"));
    EXPECT_FALSE(m_pProfile->ReadUserFile("", bytes));
    EXPECT_FALSE(m_pProfile->ReadUserFile("Bob", bytes));
}

TEST_F(UserProfileTest, TruncatedUserFilesAreUnreadableAtEveryLength)
{
    const Bytes whole = UserImage(101, "pw", "Ann");
    const Bytes older = UserImage(100, "pw", "Ann");
    // Runs from an empty file to one that lacks only its last byte.
    for (std::size_t n = 0; n < whole.size(); ++n)
    {
        SCOPED_TRACE(n);
        Bytes part(whole.begin(), whole.begin() + static_cast<long>(n));
        WriteScrambled("Ann.USR", part);
        Bytes bytes;
        // A version-101 image cut to a whole version-100 image is still short of its fields.
        EXPECT_FALSE(m_pProfile->ReadUserFile("Ann", bytes));
    }
    // The complete version 100 image is accepted, so the failures above come from missing fields
    // and not from something both images share.
    WriteScrambled("Ann.USR", older);
    Bytes bytes;
    EXPECT_TRUE(m_pProfile->ReadUserFile("Ann", bytes));

    // A text count that claims more than the file holds.
    Bytes lying;
    AddInt(lying, 101);
    // Claims 2147483647 bytes with none left in the file. The count has to be compared with the
    // remaining bytes before it is used, or the reader would run past the end or ask for 2 GiB.
    AddInt(lying, 0x7FFFFFFF);
    WriteScrambled("Ann.USR", lying);
    EXPECT_FALSE(m_pProfile->ReadUserFile("Ann", bytes));
}
