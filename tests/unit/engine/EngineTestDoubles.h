/*
 * Implements the engine's outward interfaces without real windows, so that a test can run the
 * engine and then read public members to see what happened. Fields such as m_result and
 * m_nMenuChoice decide what the engine gets back. The m_fn callbacks let a test act in the middle
 * of a call that would block in a real program, such as an open settings dialog.
 */
#pragma once

// Stand-ins for the engine's screen, tray, wizard and client windows, recording what the engine
// asks of them.

#include "CEngineFrame.h"
#include "IClientDelivery.h"
#include "IEngineUi.h"
#include "ITrayIcon.h"
#include "IWizardLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SDeliveredCode
{
    std::uint32_t hWnd;
    std::vector<std::uint8_t> data;
};

// One object serves both client interfaces, but the data goes to m_codes and the window requests
// to m_log, so the order between the two kinds is not recorded. Each call reports success.
class CTestDelivery : public IClientDelivery, public IClientWindowControl
{
public:
    bool CopyData(const SClientRecord& target, std::uint32_t, std::uint32_t,
                  const std::vector<std::uint8_t>& data) override
    {
        m_codes.push_back({target.hWnd, data});
        return true;
    }
    bool ShowWindow(const SClientRecord& target, int nShowCmd) override
    {
        m_log.push_back("show " + std::to_string(target.hWnd) + " " + std::to_string(nShowCmd));
        return true;
    }
    bool SetForegroundWindow(const SClientRecord& target) override
    {
        m_log.push_back("foreground " + std::to_string(target.hWnd));
        return true;
    }
    std::vector<SDeliveredCode> m_codes;
    std::vector<std::string> m_log;
};

class CTestTray : public ITrayIcon
{
public:
    bool Add(int nIcon, const std::string& strTip) override
    {
        m_bShown = true;
        m_nIcon = nIcon;
        m_strTip = strTip;
        return true;
    }
    // Fails without recording anything unless the icon is shown. After Add(1), Modify(2), Delete()
    // and Modify(3), m_history holds only 2 and m_nIcon is still 2.
    bool Modify(int nIcon, const std::string& strTip) override
    {
        if (!m_bShown)
            return false;
        m_nIcon = nIcon;
        m_strTip = strTip;
        m_history.push_back(nIcon);
        return true;
    }
    bool Delete() override
    {
        m_bShown = false;
        return true;
    }
    bool m_bShown = false;
    int m_nIcon = 0;
    std::string m_strTip;
    std::vector<int> m_history; // the icons of the state changes while shown
};

class CTestWizard : public IWizardLibrary
{
public:
    EResult Run() override
    {
        ++m_nRuns;
        // Runs while the engine is still waiting for the wizard, with the run already counted, so
        // a test can check or change the engine's state at that point.
        if (m_fnDuring)
            m_fnDuring();
        return m_result;
    }
    EResult m_result = kRan;
    int m_nRuns = 0;
    std::function<void()> m_fnDuring;
};

class CTestUi : public IEngineUi
{
public:
    void CreateStartupWindow() override
    {
        m_bStartup = true;
        m_log.push_back("startup");
    }
    void SetStartupStatus(const std::string& strText) override { m_log.push_back(strText); }
    void DestroyStartupWindow() override
    {
        m_bStartup = false;
        m_log.push_back("startup gone");
    }
    bool HasStartupWindow() const override { return m_bStartup; }
    void RunAboutBox() override { m_log.push_back("about"); }
    void RunTestSignalDialog() override { ++m_nTestSignals; }
    // Imitates a modal dialog: it counts as open only while m_fnInSettings runs, and closes when
    // that returns. If the callback leads to EndSettings(2), this returns 2, and later runs do too
    // until the value is changed.
    int RunSettings(CEngineFrame&, const std::string& strTitle) override
    {
        m_log.push_back("settings " + strTitle);
        m_bSettingsOpen = true;
        if (m_fnInSettings)
            m_fnInSettings();
        m_bSettingsOpen = false;
        return m_nSettingsResult;
    }
    bool IsSettingsOpen() const override { return m_bSettingsOpen; }
    void RaiseSettings() override { m_log.push_back("raise settings"); }
    // Only stores the result; the open flag stays set until RunSettings itself finishes.
    void EndSettings(int nResult) override
    {
        m_nSettingsResult = nResult;
        m_log.push_back("end settings " + std::to_string(nResult));
    }
    void RefreshSettings() override { m_log.push_back("refresh settings"); }
    void RaiseWindowByTitle(const std::string& strTitle) override
    {
        m_log.push_back("raise " + strTitle);
    }
    // Returns at once with the preset choice and keeps a copy of the items, so a test can inspect
    // the menu the engine offered.
    int TrackTrayMenu(const std::vector<STrayMenuItem>& items) override
    {
        m_lastMenu = items;
        return m_nMenuChoice;
    }
    void PumpMessages(int nMs) override
    {
        m_log.push_back("pump");
        // The callback is taken out of the member before it is called. A nested pump therefore
        // cannot run it again, and the callback may install a new one for the next pump.
        if (m_fnInPump)
            std::exchange(m_fnInPump, nullptr)();
        QElapsedTimer timer;
        timer.start();
        // Keeps handling Qt events for about nMs of real time, in rounds limited to 10 ms, so
        // timers and queued calls get their turn. With nMs at 0 the loop body does not run and no
        // events are handled.
        while (timer.elapsed() < nMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    bool m_bStartup = false;
    bool m_bSettingsOpen = false;
    int m_nSettingsResult = 1;
    int m_nTestSignals = 0;
    int m_nMenuChoice = 0;
    std::function<void()> m_fnInSettings;
    std::function<void()> m_fnInPump; // runs once, in the next pump
    std::vector<STrayMenuItem> m_lastMenu;
    std::vector<std::string> m_log;
};
