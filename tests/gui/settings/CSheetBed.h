#pragma once

#include "CEngineApp.h"
#include "CEngineUi.h"
#include "IClientDelivery.h"
#include "ITrayIcon.h"
#include "IWizardLibrary.h"
#include "audio/mixer/MixerApi.h"
#include "audio/wavein/CScriptedWaveInBackend.h"
#include "messages/MessageService.h"

#include "WaitUntil.h"

#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEngineFrame;
class CRecordingLines;
class CSettings;

// The real engine with its real windows, on a mixer (a simulated one from a description, or
// PulseAudio) and a recording source (scripted, or PulseAudio), with settings in a temporary
// folder and message boxes recorded.
class CSheetBed
{
public:
    CSheetBed();
    ~CSheetBed();

    // bPulse: the mixer and the recording of the PulseAudio server in PULSE_SERVER; else the
    // simulated mixer of strMixerJson and the scripted source.
    bool Start(const std::string& strMixerJson, bool bPulse, std::string& strError,
               const std::function<void()>& fnBeforeStart = {});

    CEngineApp& App() { return *m_pApp; }
    CEngineFrame& Frame();
    // The recording lines with their selection as the card has it now.
    CRecordingLines& Lines();
    zephra::platform::CRecordingMessageService& Messages() { return m_messages; }
    // Feeds 256-byte buffers, nPaceMs apart (0: as fast as the engine takes them), until
    // fnStop says so.
    void Deliver(const std::vector<std::uint8_t>& bytes, int nPaceMs = 0,
                 const std::function<bool()>& fnStop = {});
    QString ConfigDir() const { return m_dir.path(); }

    // Opens the sheet from the tray menu's command and runs fnInside in its modal loop; the
    // sheet ends with "Close" unless fnInside ended it. The current test fails if the sheet's
    // loop did not come up and fnInside was not run. Returns how the sheet ended.
    int RunSheet(const std::function<void(CSettings&)>& fnInside);

    static std::vector<std::uint8_t> Broadcast(const std::vector<std::string>& codes,
                                               double dSeconds = 0);
    static QVariant Setting(const char* pszKey);
    static void SetSetting(const char* pszKey, const QVariant& value);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<zephra::platform::CMixerSystem> m_pMixers;
    std::unique_ptr<zephra::platform::CScopedMixerSystem> m_pMixerScope;
    std::shared_ptr<zephra::platform::CScriptedWaveInBackend> m_pScripted;
    zephra::platform::CRecordingMessageService m_messages;
    zephra::platform::CScopedMessageService m_messageScope{&m_messages};
    CEngineUi m_ui;
    std::unique_ptr<class CQuietTray> m_pTray;
    std::unique_ptr<class CNoWizard> m_pWizard;
    std::unique_ptr<class CNoClients> m_pClients;
    std::unique_ptr<CEngineApp> m_pApp;
};
