/*
 * Sets up a closed world for the browser list: scripted registry, shell, automation, desktop, DDE,
 * messages, timer, clock and file lookups, all gathered in m_env. A test fills these members,
 * builds a CBrowserList from m_env and reads back what the doubles recorded. SetUp also points the
 * environment variables for the home and desktop folders into a temporary folder, and TearDown
 * restores them. The callbacks in m_env refer to the fixture, so a list must not outlive it.
 */
#pragma once

#include "CBrowserList.h"
#include "CManualTickTimer.h"

#include "automation/Automation.h"
#include "dde/DdeLayer.h"
#include "desktop/Desktop.h"
#include "messages/MessageService.h"
#include "registry/Registry.h"
#include "shell/CRecordingShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

// Doubles for every part of the system the browser list uses, and the desktop's records
// pointed at an empty temporary folder so that the machine's own settings never leak in.
class BrowserFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "zephra-browser-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so it needs a writable buffer,
        // and the name can only be read afterwards.
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_dir = strTemplate;
        for (const char* pszName : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                    "XDG_DATA_DIRS", "HOME", "XDG_CURRENT_DESKTOP"})
        {
            const char* pszOld = std::getenv(pszName);
            // An unset variable is kept as nullopt, apart from one set to an empty value, so
            // TearDown can unset it again.
            m_savedEnv[pszName] = pszOld ? std::optional<std::string>(pszOld) : std::nullopt;
        }
        setenv("HOME", m_dir.c_str(), 1);
        // Only names are set here; the folders do not exist until something such as
        // WriteDesktopFile creates them.
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_dir / "etc-xdg").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_dir / "share").c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        zephra::platform::SetDdeTransport(&m_dde);
        zephra::platform::SetMessageService(&m_messages);

        m_env.pRegistry = &m_registry;
        m_env.pShell = &m_shell;
        m_env.pAutomation = &m_automation;
        m_env.pDesktop = &m_desktop;
        m_env.pTimer = &m_timer;
        // The callbacks read the members when called, so a test may change files, versions or
        // settings after the list has been made.
        m_env.fileExists = [this](const std::string& strPath)
        { return m_existing.count(strPath) > 0; };
        m_env.tickCount = [this] { return m_nNow; };
        m_env.productVersion = [this](const std::string& strPath, int& nMajor, int& nMinor)
        {
            const auto it = m_versions.find(strPath);
            // A path without a scripted version returns false and leaves both numbers untouched.
            if (it == m_versions.end())
                return false;
            nMajor = it->second.first;
            nMinor = it->second.second;
            return true;
        };
        m_env.queryDefaultBrowserId = [this] { return m_strDefaultId; };
        m_env.useSameWindow = [this] { return m_useSame; };
    }

    void TearDown() override
    {
        // The two process-wide pointers are cleared while the doubles they point to are still
        // alive.
        zephra::platform::SetDdeTransport(nullptr);
        zephra::platform::SetMessageService(nullptr);
        for (const auto& [strName, value] : m_savedEnv)
        {
            if (value)
                setenv(strName.c_str(), value->c_str(), 1);
            else
                unsetenv(strName.c_str());
        }
        std::filesystem::remove_all(m_dir);
    }

    // A desktop file in the user's applications folder.
    void WriteDesktopFile(const std::string& strId, const std::string& strExec)
    {
        // This is where XDG_DATA_HOME points, so the file counts as the user's own.
        std::filesystem::create_directories(m_dir / "data/applications");
        std::ofstream(m_dir / "data/applications" / strId)
            << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" << strExec << "\n";
    }

    std::filesystem::path m_dir;
    std::map<std::string, std::optional<std::string>> m_savedEnv;
    zephra::platform::CScriptedRegistry m_registry;
    zephra::platform::CRecordingShell m_shell;
    zephra::platform::CRecordingAutomation m_automation;
    zephra::platform::CScriptedDesktop m_desktop;
    zephra::platform::CRecordingDdeTransport m_dde;
    zephra::platform::CRecordingMessageService m_messages;
    CManualTickTimer m_timer;
    std::set<std::string> m_existing;
    std::map<std::string, std::pair<int, int>> m_versions;
    std::uint32_t m_nNow = 1000;
    std::string m_strDefaultId;
    // Three states: reuse the window, open a new one, or nullopt when no setting is stored.
    std::optional<bool> m_useSame;
    SBrowserEnvironment m_env;
};
