#pragma once

#include "CAudioInput.h"
#include "CEngineSettings.h"

#include <functional>
#include <string>
#include <vector>

class IEngineUi;
class IWizardLibrary;
struct STrayMenuItem;

// What the hidden frame and its settings sheet need of the application object. All calls come
// from the user-interface thread.
class IFrameHost
{
public:
    virtual ~IFrameHost() = default;

    // The tray states capture switches between.
    virtual void SetTrayIdle() = 0;
    virtual void SetTrayLocked() = 0;
    // Capture was lost and is being brought back.
    virtual void SetTrayNotListening() = 0;

    virtual IEngineUi& Ui() = 0;
    virtual IWizardLibrary& Wizard() = 0;
    // The processing chain's settings for a new capture.
    virtual CAudioInput::SConfig AudioConfig() = 0;
    // Builds the mixer system again (the sound server came back); may be empty.
    virtual const std::function<void()>& MixerRebuilder() const = 0;
    virtual const SEngineSettings& Settings() const = 0;
    // The automatic-adjustment flag (memory only).
    virtual void SetAutoAdjust(bool bOn) = 0;
    virtual bool IsAutoAdjust() const = 0;
    virtual void SetWizardSeen(int nValue) = 0;

    // A string of the program's string table (the resource library's first).
    virtual std::string LoadString(unsigned nId) const = 0;
    // The tray menu as the resources define it.
    virtual std::vector<STrayMenuItem> TrayMenuResource() const = 0;
    // Where engine.html is.
    virtual std::string GetHelpDirectory() const = 0;

    virtual int GetClientCount() const = 0;
    virtual void ShowFirstClient() = 0;
    // Ends the engine.
    virtual void Quit() = 0;
};
