/*
 * Supplies the surroundings a history test needs: a scratch folder, a browser list that records
 * URLs, and a host joining that list to a user. CLanHost owns its browser list, so a test reads
 * m_browsers.m_urls to see what was opened and in which order. The user is merely borrowed: the
 * test owns it and may swap it or set it to null at any point.
 */
#pragma once

#include "CUserHistory.h"
#include "IBrowserAccess.h"
#include "IHistoryHost.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A temporary folder for one test, removed with it.
class CTempDir
{
public:
    CTempDir()
    {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string.
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "zephra-history-XXXXXX").string();
        m_strPath = mkdtemp(strTemplate.data());
    }
    ~CTempDir() { std::filesystem::remove_all(m_strPath); }
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

// A browser list that takes every URL and records it.
class CTakingBrowsers : public IBrowserAccess
{
public:
    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override
    {
        nKind = 7;
        strPath.clear();
        return true;
    }
    void SelectBrowser(const std::string&, std::int32_t) override {}
    std::int32_t ClassifyBrowserPath(const std::string&) const override { return 5; }
    // Returning true tells the caller that the URL was opened, so follow-up steps such as marking
    // the item can be tested.
    bool OpenUrl(const std::string& strUrl, bool) override
    {
        m_urls.push_back(strUrl);
        return true;
    }
    std::vector<std::string> m_urls;
};

// A LAN user with a current history; opening goes straight to the browser.
class CLanHost : public IHistoryHost
{
public:
    std::int32_t GetConnectionType() const override { return 2; }
    std::string GetDialEntry() const override { return ""; }
    bool IsLocalOnly() const override { return false; }
    std::int32_t GetGender() const override { return m_nGender; }
    CUserHistory* GetCurrentUser() override { return m_pUser; }
    IBrowserAccess& Browsers() override { return m_browsers; }
    bool IsDialUpAvailable() const override { return false; }
    bool HasActiveDialUpConnection() const override { return false; }
    void SetWaitCursor(bool) override {}
    void BringMainWindowToForeground() override {}
    void RunConnectionDialog() override {}
    bool RunDialUpDialog() override { return false; }
    int RunUnknownSignalDialog() override { return 2; }
    void StartDatafileUpdate() override {}

    std::int32_t m_nGender = 2;
    // Null stands for no loaded user, the state in which codes go to the recent list alone.
    CUserHistory* m_pUser = nullptr;
    CTakingBrowsers m_browsers;
};
