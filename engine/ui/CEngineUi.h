/*
 * Declares the screen form of IEngineUi. Between calls it holds the start-up window; the settings
 * sheet is only pointed to while it runs, and the other dialogs exist only within their calls.
 */
#pragma once

#include "IEngineUi.h"

#include <QPointer>

#include <functional>
#include <memory>

class CEngineStartupDlg;
#include "CSettings.h"

// The engine's windows on screen; each carries the engine's menu icon.
class CEngineUi : public IEngineUi
{
public:
    // fnCredits gives the web address and support e-mail of the about box.
    explicit CEngineUi(std::function<std::pair<std::string, std::string>()> fnCredits = {});
    // Defined in the .cpp, where CEngineStartupDlg is a complete type, as unique_ptr needs for
    // deleting it.
    ~CEngineUi() override;

    void CreateStartupWindow() override;
    void SetStartupStatus(const std::string& strText) override;
    void DestroyStartupWindow() override;
    bool HasStartupWindow() const override { return m_pStartup != nullptr; }
    CEngineStartupDlg* StartupWindow() const { return m_pStartup.get(); }

    void RunAboutBox() override;
    void RunTestSignalDialog() override;

    int RunSettings(CEngineFrame& frame, const std::string& strTitle) override;
    bool IsSettingsOpen() const override { return m_pSettings != nullptr; }
    void RaiseSettings() override;
    void EndSettings(int nResult) override;
    void RefreshSettings() override;

    void RaiseWindowByTitle(const std::string& strTitle) override;
    int TrackTrayMenu(const std::vector<STrayMenuItem>& items) override;
    void PumpMessages(int nMs) override;

private:
    std::function<std::pair<std::string, std::string>()> m_fnCredits;
    std::unique_ptr<CEngineStartupDlg> m_pStartup;
    // Set only while RunSettings runs, which owns the sheet; a QPointer turns null by itself if
    // the sheet is destroyed earlier.
    QPointer<CSettings> m_pSettings;
};
