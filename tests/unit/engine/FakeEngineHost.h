/*
 * Stands in for an engine host in tests: calls are answered from public fields that a test sets
 * beforehand, and what was asked is kept in lists that the test reads afterwards. Frame calls go
 * through one helper, so the log shows, in order, both the call and whether a frame existed at
 * that moment. Initialisation either ends at once or is held open by setting m_bInitializing and
 * ended later by the test.
 */
#pragma once

#include "IEngineHost.h"

#include <functional>
#include <string>
#include <vector>

// An engine host that records what the automation objects ask of it.
class CFakeEngineHost : public IEngineHost
{
public:
    struct SClient
    {
        std::uint32_t hWnd;
        std::string strName;
        std::string strPeer;
    };

    bool IsInitialized() const override { return m_bInitialized; }
    bool HasFrame() const override { return m_bHasFrame; }
    bool AddClient(std::uint32_t hWnd, const std::string& strName,
                   const std::string& strPeer) override
    {
        m_clients.push_back(SClient{hWnd, strName, strPeer});
        return true;
    }
    void SetStartFlags(bool bShowSplash, bool bStartLocked, bool bCheckWizard) override
    {
        m_bShowSplash = bShowSplash;
        m_bStartLocked = bStartLocked;
        m_bCheckWizard = bCheckWizard;
        m_log.push_back("flags");
    }
    bool Initialize() override
    {
        m_log.push_back("Initialize");
        if (m_bInitializeSucceeds)
        {
            m_bInitialized = true;
            m_bHasFrame = true;
        }
        return m_bInitializeSucceeds;
    }
    bool IsInitializing() const override { return m_bInitializing; }
    void WhenInitialized(std::function<void(bool)> fnDone) override
    {
        m_waiting.push_back(std::move(fnDone));
    }
    // Ends a running initialisation with this result.
    void FinishInitializing(bool bResult)
    {
        m_bInitializing = false;
        // Both flags change before the callbacks run, so a callback that asks the host already
        // sees the outcome.
        m_bInitialized = m_bHasFrame = bResult;
        for (auto& fnDone : m_waiting)
            fnDone(bResult);
        m_waiting.clear();
    }
    int GetHasSeenWizard() const override { return m_nHasSeenWizard; }
    void SetWizardSeen(int nValue) override
    {
        // Only a change of value counts: starting from 0, setting 1 twice leaves the count at 1.
        if (nValue != m_nHasSeenWizard)
            ++m_nWizardSeenWrites;
        m_nHasSeenWizard = nValue;
    }
    bool StopCapture() override
    {
        Frame("StopCapture");
        return true;
    }
    void SendFrameCommand(int nCommand) override { Frame("send " + std::to_string(nCommand)); }
    void PostFrameCommand(int nCommand) override { Frame("post " + std::to_string(nCommand)); }
    bool SelectLineInput() override
    {
        Frame("SelectLineInput");
        return m_bHasLineInput;
    }
    bool LockInputToCD() override
    {
        Frame("LockInputToCD");
        return m_bHasCd;
    }
    void SetAutoAdjustVolume(bool bOn, short nLowDb, short nHighDb) override
    {
        // The bool prints as 1 or 0, so true, -20 and -3 are logged as "SetAutoAdjustVolume 1 -20
        // -3".
        Frame("SetAutoAdjustVolume " + std::to_string(bOn) + " " + std::to_string(nLowDb) + " " +
              std::to_string(nHighDb));
    }
    void OnObjectReleased(int nRemaining) override { m_released.push_back(nRemaining); }

    // A frame call without a frame is a fault of the caller.
    void Frame(const std::string& strCall)
    {
        // The call is logged rather than refused, so the prefix shows up when a test compares the
        // log, while the caller still gets its configured return value.
        m_log.push_back(m_bHasFrame ? strCall : "NO FRAME: " + strCall);
    }

    bool m_bInitialized = false;
    // No method here sets this to true; a test does so itself before it calls FinishInitializing.
    bool m_bInitializing = false;
    std::vector<std::function<void(bool)>> m_waiting;
    bool m_bHasFrame = false;
    bool m_bInitializeSucceeds = true;
    bool m_bHasLineInput = true;
    bool m_bHasCd = true;
    bool m_bShowSplash = true, m_bStartLocked = false, m_bCheckWizard = true;
    int m_nHasSeenWizard = 0;
    int m_nWizardSeenWrites = 0;
    std::vector<SClient> m_clients;
    std::vector<std::string> m_log;
    std::vector<int> m_released;
};
