#pragma once

#include "BrowserEnvironment.h"
#include "CAolRoute.h"
#include "CBrowserClient.h"
#include "CBrowserEntry.h"
#include "CDesktopDefaultBrowser.h"
#include "IBrowserAccess.h"

#include "registry/Registry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The browsers the client knows, the current one, and showing a URL in it. Built once with
// the application object; user-interface thread only.
class CBrowserList : public IBrowserAccess
{
public:
    explicit CBrowserList(const SBrowserEnvironment& env = {});
    ~CBrowserList() override;
    CBrowserList(const CBrowserList&) = delete;
    CBrowserList& operator=(const CBrowserList&) = delete;

    void DetectBrowsers();
    void SelectBrowser(const std::string& strPath, std::int32_t nKind) override;
    bool SelectKind(std::int32_t nKind);
    std::string GetDefaultBrowserCommand();

    // ReadRegString (BrowserRegistry.h) on the environment's registry.
    bool ReadRegString(zephra::platform::ERegRoot nRoot, const std::string& strSubKey,
                       const char* pszValueName, std::string& strOut);

    bool OpenUrl(const std::string& strUrl, bool bComplete) override;
    bool DdeOpenUrl(const std::string& strUrl, const std::string& strService);
    bool DdeActivate();
    // Starts the browser with an argument vector (the program and the URL, never a shell).
    bool RunBrowserCommand(const std::vector<std::string>& argv);
    std::string GetDdeServiceName(std::int32_t nKind) const;

    static std::int32_t ClassifyPath(const std::string& strPath);

    // IBrowserAccess
    bool GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const override;
    // The kind a program path stands for; the path's case does not matter.
    std::int32_t ClassifyBrowserPath(const std::string& strPath) const override
    {
        return ClassifyPath(strPath);
    }

    const std::vector<std::unique_ptr<CBrowserEntry>>& Entries() const { return m_entries; }
    CAolRoute& AolRoute() { return m_aol; }

    CAolRoute m_aol;
    CBrowserClient m_client;
    CBrowserConv* m_pConv = nullptr;
    std::vector<std::unique_ptr<CBrowserEntry>> m_entries;
    CBrowserEntry* m_pCurrent = nullptr;

private:
    bool DdeOpenUrl(const std::string& strUrl, const std::string& strService, bool* pbAnswered);
    bool RunInternetExplorer(const std::string& strUrl);
    std::int32_t EffectiveKind() const;
    bool UseSameWindow() const;
    bool FileExists(const std::string& strPath) const;
    void ReleaseConversation();
    // The command that starts a browser program with a URL: the desktop's own command line
    // for the desktop's default browser, else the program and the URL. Empty for a "URL"
    // that starts with "-".
    std::vector<std::string> BrowserArgv(const std::string& strPath,
                                         const std::string& strUrl) const;

    SBrowserEnvironment m_env;
    std::optional<SDesktopBrowser> m_desktopBrowser;
};
