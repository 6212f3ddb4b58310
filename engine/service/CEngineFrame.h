#pragma once

#include "audio/wavein/WaveIn.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAudioInput;
class IFrameHost;
struct STrayMenuItem;

// The engine's hidden frame: it owns capture (the recording device, its 20 buffers and the
// processing chain), receives the device's and the mixer's notifications, and carries out the
// commands of the tray menu and of the automation interface. It has no window on screen.
class CEngineFrame : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBufferCount = 20;
    static constexpr int kBufferLength = 256;
    // Tray callback: the icon identifier (the mouse messages are in ITrayIcon.h).
    static constexpr int kTrayIconId = 1;
    // The title of the wizard's window, raised while it runs.
    static constexpr char kWizardTitle[] = "Zephra Configuration Wizard";
    // Recovery of a lost recording device: the first retry, doubled after each failure up to
    // the last.
    static constexpr int kRetryFirstMs = 500;
    static constexpr int kRetryMaxMs = 30000;
    // Buffers without anything of a code (about 1 s) before the device may deliver in larger
    // pieces; a code's start makes it prompt at once.
    static constexpr int kPatientAfterBuffers = 43;

    explicit CEngineFrame(IFrameHost& host);
    ~CEngineFrame() override;

    bool InitAudio();
    bool StartCapture();
    bool StopCapture();
    bool IsLocked() const { return m_nListening == 0; }
    // The device was lost and capture is being brought back (not listening meanwhile).
    bool IsRecovering() const { return m_bRecovering; }

    // A command of the menu or the automation interface (40001 ... 40033); unknown ones do
    // nothing.
    void OnCommand(int nCommand);
    // The tray callback (message 1027): icon identifier and mouse message.
    void OnTrayNotify(int nIconId, int nMouseMessage);
    // The popup menu as it would be shown now (empty after the lock to the compact disc).
    std::vector<STrayMenuItem> TrayMenu() const;

    CAudioInput* GetAudioInput() const { return m_pAudioInput.get(); }
    IFrameHost& Host() const { return m_host; }
    unsigned GetDeviceId() const { return m_nDeviceId; }
    bool IsShutdownPending() const { return m_nShutdownPending != 0; }
    // The handle that code messages carry as their sender.
    std::uint32_t WindowHandle() const;

    // Ends capture for good (the frame is being destroyed).
    void Close();

protected:
    bool event(QEvent* pEvent) override;

private:
    void OnWimOpen();
    void OnWimData(zephra::platform::HWAVEIN hWaveIn, zephra::platform::WAVEHDR* pHeader,
                   std::size_t nGapBefore);
    void OnWimClose(zephra::platform::HWAVEIN hWaveIn);
    void OnWimLost();
    // After a buffer: the device is patient while the decoder has heard nothing of a code for
    // kPatientAfterBuffers buffers, and prompt again from the buffer in which it hears one.
    void UpdatePatience();
    void RetryCapture();
    // Ends a recovery: no further retries.
    void CancelRecovery();
    void OnMixerLineChange();
    void OnMixerControlChange();

    void OnWizard();
    void OnSettings();
    void OnAbout();
    void OnShutdown();
    void OnHelp();
    void OnLockToggle();

    IFrameHost& m_host;
    // Capture, in the order of the design: processing chain, device, buffers, state, device id.
    std::unique_ptr<CAudioInput> m_pAudioInput;
    zephra::platform::HWAVEIN m_hWaveIn = 0;
    std::array<zephra::platform::WAVEHDR, kBufferCount> m_arrHeaders{};
    std::array<std::array<std::uint8_t, kBufferLength>, kBufferCount> m_arrBuffers{};
    int m_nListening = 0;
    bool m_bPatient = false;   // the device was told waveInSetPatient(true)
    int m_nUnheardBuffers = 0; // buffers in a row in which the decoder heard no code
    unsigned m_nDeviceId = zephra::platform::WAVE_MAPPER;
    // Commands.
    int m_nWizardRunning = 0;
    int m_nShutdownPending = 0;
    // Recovery.
    bool m_bRecovering = false;
    int m_nRetryMs = kRetryFirstMs;
    QTimer m_retryTimer;
};
