#pragma once

#include <string>
#include <vector>

class CEngineFrame;

// One item of the tray's popup menu (command 0: a separator).
struct STrayMenuItem
{
    int nCommand;
    std::string strLabel;
};

// The engine's windows as the service logic drives them; the screen form lives in engine/ui,
// tests record. All calls on the user-interface thread; the Run calls are modal (nested loops
// that keep capture and bus calls going).
class IEngineUi
{
public:
    virtual ~IEngineUi() = default;

    // The start-up window (dialog 106), modeless.
    virtual void CreateStartupWindow() = 0;
    virtual void SetStartupStatus(const std::string& strText) = 0;
    virtual void DestroyStartupWindow() = 0;
    virtual bool HasStartupWindow() const = 0;

    virtual void RunAboutBox() = 0;
    virtual void RunTestSignalDialog() = 0;

    // The settings sheet: modal until it ends; EndSettings ends it from a command.
    virtual int RunSettings(CEngineFrame& frame, const std::string& strTitle) = 0;
    virtual bool IsSettingsOpen() const = 0;
    virtual void RaiseSettings() = 0;
    virtual void EndSettings(int nResult) = 0;
    virtual void RefreshSettings() = 0;

    // Brings a top-level window of this program with that title to the top, if there is one.
    virtual void RaiseWindowByTitle(const std::string& strTitle) = 0;

    // Shows the popup menu at the cursor; the chosen command, or 0.
    virtual int TrackTrayMenu(const std::vector<STrayMenuItem>& items) = 0;

    // Runs the event loop for nMs milliseconds (the start-up's message pumps).
    virtual void PumpMessages(int nMs) = 0;
};
