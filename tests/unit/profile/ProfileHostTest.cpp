#include "CClock.h"
#include "CProfileHistoryHost.h"
#include "CRecentList.h"
#include "CUrlTable.h"
#include "CUserProfile.h"
#include "HistoryTestSupport.h"
#include "IBrowserAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

using CRecordingBrowsers = CTakingBrowsers;

// The application's windows as far as opening needs them: the connection dialog writes the
// profile, as the real one does.
class CProfileHost : public CProfileHistoryHost
{
public:
    using CProfileHistoryHost::CProfileHistoryHost;
    bool IsDialUpAvailable() const override { return true; }
    bool HasActiveDialUpConnection() const override { return false; }
    void SetWaitCursor(bool) override {}
    void BringMainWindowToForeground() override {}
    // Writes straight into the shared profile, so the caller finds the choice there and not in a
    // return value.
    void RunConnectionDialog() override { m_profile.m_nConnectionType = m_nChoice; }
    bool RunDialUpDialog() override { return false; }
    int RunUnknownSignalDialog() override { return 2; }
    void StartDatafileUpdate() override {}

    // A trusted datafile and the offline pages in the user's folder, for the local page below.
    const CUrlTable* GetUrlTable() const override { return &m_table; }
    std::vector<std::string> GetOfflinePageFolders() const override { return {"/home/ann"}; }

    std::int32_t m_nChoice = 1;
    CUrlTable m_table;
};

} // namespace

TEST(ProfileHostTest, OpeningReadsTheProfileLiveAndFilesIntoTheLoadedUser)
{
    std::string strTemplate = (fs::temp_directory_path() / "zephra-host-XXXXXX").string();
    const std::string strDir = mkdtemp(strTemplate.data());
    CManualClock clock(1700000000);
    CRecordingBrowsers browsers;
    CUserProfile profile(strDir, &browsers, nullptr, &clock);
    profile.m_users.push_back(std::make_unique<CUserHistory>("Ann", strDir, 30, clock));
    profile.m_pCurrentUser = profile.m_users.back().get();
    profile.m_nGender = 0;
    CProfileHost host(profile, browsers);
    CRecentList recent(host, clock);

    // The connection type is chosen on the first web item: "no internet connection".
    recent.AddItem("1", "Web", "http://web.example/", "", 0, true);
    EXPECT_EQ(profile.m_nConnectionType, 1);
    host.m_table.AddEntry("2", "Local", "file:///home/ann/page.htm", 0, "", -1, -1, 2, false, 0);
    host.m_table.SetTrust(true, "Test Broadcaster");
    recent.AddItem("2", "Local", "file:///home/ann/page.htm", "", 0, true);
    EXPECT_EQ(browsers.m_urls, std::vector<std::string>{"file:///home/ann/page.htm"});
    EXPECT_FALSE(recent.m_items[1]->m_bOpened);
    EXPECT_TRUE(recent.m_items[0]->m_bOpened);

    // An unknown code resolves by the profile's gender.
    recent.AddItem("9123454", "", "9123454", "", 4, false);
    CUrlTable table;
    table.AddEntry("12345", "Women", "http://w/", 0, "", -1, -1, 1, false, 0);
    table.AddEntry("12345", "Men", "http://m/", 0, "", -1, -1, 0, false, 0);
    recent.ResolveAfterReload(table);
    EXPECT_EQ(recent.m_items[0]->m_strTitle, "Men");

    CUserHistory saved("Ann", strDir, 30, clock);
    ASSERT_EQ(saved.m_items.size(), 3u);
    EXPECT_EQ(saved.m_items[0]->m_strTitle, "Men");
    EXPECT_EQ(saved.m_items[1]->m_strKey, "2");
    fs::remove_all(strDir);
}
