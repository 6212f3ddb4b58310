#pragma once

#include "CDialUpLogic.h"
#include "CUserProfile.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A temporary program directory with its settings folder, and a user "Dana" without a password
// whose profile the dial-up logic saves there.
class CDialUpTestHome
{
public:
    CDialUpTestHome()
    {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "zephra-dialup-XXXXXX").string();
        m_strDir = mkdtemp(strTemplate.data());
        setenv("XDG_CONFIG_HOME", m_strDir.c_str(), 1);
    }
    ~CDialUpTestHome() { std::filesystem::remove_all(m_strDir); }

    std::unique_ptr<CUserProfile> MakeProfile() const
    {
        auto pProfile = std::make_unique<CUserProfile>(m_strDir, nullptr, nullptr);
        pProfile->m_strFirstName = "Dana";
        pProfile->m_nConnectionType = 3;
        pProfile->m_strDialEntry = "Modem";
        return pProfile;
    }
    // The profile as the user file now holds it.
    std::unique_ptr<CUserProfile> Reload() const
    {
        auto pProfile = std::make_unique<CUserProfile>(m_strDir, nullptr, nullptr);
        pProfile->LoadUser("Dana");
        return pProfile;
    }

    std::string m_strDir;
};

// The dial-up dialog as the logic sees it: the status texts in order, close requests and
// waits (which return at once).
class CRecordingDialUpView : public IDialUpView
{
public:
    void Show(const SDialUpControls& controls) override
    {
        if (m_statuses.empty() || m_statuses.back() != controls.strStatus)
            m_statuses.push_back(controls.strStatus);
    }
    void RequestClose() override { ++m_nCloseRequests; }
    void Wait(int nMilliseconds) override
    {
        m_waits.push_back(nMilliseconds);
        m_strStatusWhileWaiting = m_statuses.back();
    }

    std::vector<std::string> m_statuses;
    int m_nCloseRequests = 0;
    std::vector<int> m_waits;
    std::string m_strStatusWhileWaiting;
};
