#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the automation objects need of the engine: the application object and its hidden frame.
// All calls come from the user-interface thread. Functions marked "frame" may only be called
// while HasFrame() is true.
class IEngineHost
{
public:
    virtual ~IEngineHost() = default;

    // The initialised flag (a successful Initialize).
    virtual bool IsInitialized() const = 0;
    // The hidden frame and the objects it owns exist.
    virtual bool HasFrame() const = 0;

    // False when the connection strPeer may register no further window.
    virtual bool AddClient(std::uint32_t hWnd, const std::string& strName,
                           const std::string& strPeer) = 0;
    // The show-splash, start-locked and wizard-check flags for the coming Initialize.
    virtual void SetStartFlags(bool bShowSplash, bool bStartLocked, bool bCheckWizard) = 0;
    virtual bool Initialize() = 0;
    // An Initialize is running (its message pumps and the wizard let other calls in).
    virtual bool IsInitializing() const = 0;
    // Calls fnDone with the result once the running Initialize has ended.
    virtual void WhenInitialized(std::function<void(bool)> fnDone) = 0;
    virtual int GetHasSeenWizard() const = 0;
    virtual void SetWizardSeen(int nValue) = 0;

    // Frame: capture, commands (Send waits for the handler, Post returns at once).
    virtual bool StopCapture() = 0;
    virtual void SendFrameCommand(int nCommand) = 0;
    virtual void PostFrameCommand(int nCommand) = 0;
    // Frame: the recording lines.
    virtual bool SelectLineInput() = 0;
    // Frame: the alternate branding and the lock of the recording lines to the compact disc.
    virtual bool LockInputToCD() = 0;
    // Frame: the automatic-adjustment flag (memory only) and the level monitor's limits.
    virtual void SetAutoAdjustVolume(bool bOn, short nLowDb, short nHighDb) = 0;

    // An automation object has gone (nRemaining are left); an engine started by the bus ends
    // when it has no frame and nothing holds it any more.
    virtual void OnObjectReleased(int nRemaining) = 0;
};
