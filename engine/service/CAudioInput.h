#pragma once

#include "CAudioInputGaps.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CCodeDispatcher;
class CDisplayBuffers;
class CLevelMonitor;
class CRecordingLines;
class CToneDecoder;
class ITrayStates;
class IRecordingVolume;
class QObject;

// The processing chain of captured sound: the recording lines, the tone decoder and the level
// monitor, fed one 256-byte buffer at a time on the user-interface thread.
class CAudioInput
{
public:
    struct SConfig
    {
        int nThreshold = 15 * 65536; // on the decoder's scale
        bool bRobustReceiver = false;
        int nLowDb = -15;
        int nHighDb = -5;
        int nAdjustInterval = 7;
        std::function<bool()> fnAutoAdjust; // the application's automatic-adjustment flag
    };

    CAudioInput(int nSampleRate, int nBitsPerSample, int nBufferLength);
    ~CAudioInput();
    CAudioInput(const CAudioInput&) = delete;
    CAudioInput& operator=(const CAudioInput&) = delete;

    // The chain's neighbours (not owned): where codes go, the tray, the display copies.
    void Connect(CCodeDispatcher* pDispatcher, ITrayStates* pTray, CDisplayBuffers* pDisplay);

    // Builds the recording-line model for the frame (the owner of the mixer notifications),
    // selects the line input when nothing is selected, then the level monitor and the decoder.
    bool Init(QObject* pFrame, const SConfig& config);
    // The recording-line model built again on a new mixer system (after the sound server came
    // back): the model and the level monitor are released, fnNewMixers installs the new system,
    // and both are built on it with the configuration of Init. The decoder stays.
    bool RebuildLines(QObject* pFrame, const std::function<void()>& fnNewMixers);

    // pBytes: 256 samples, corrected in place for the DC offset. A code in progress ends first
    // where the sound stopped (CAudioInputGaps: a long silence, another recording line).
    void OnBuffer(std::uint8_t* pBytes);
    // Sound was lost before the next buffer (the device had no buffer to fill).
    void OnGap();
    // False while the sound can wait: the decoder hears nothing of a code and no settings page
    // shows the sound as it comes (the recording device may then deliver in larger pieces).
    bool WantsPromptSound() const;
    void DispatchCode(const std::string& strCode);

    CRecordingLines* GetRecordingLines() const { return m_pRecordingLines.get(); }
    CToneDecoder* GetDecoder() const { return m_pDecoder.get(); }
    CLevelMonitor* GetLevelMonitor() const { return m_pLevelMonitor.get(); }

private:
    std::unique_ptr<CRecordingLines> m_pRecordingLines;
    int m_nSampleRate;
    int m_nBitsPerSample;
    int m_nBufferLength;
    std::unique_ptr<CToneDecoder> m_pDecoder;
    std::unique_ptr<IRecordingVolume> m_pVolume;
    std::unique_ptr<CLevelMonitor> m_pLevelMonitor;
    SConfig m_config;
    CAudioInputGaps m_gaps;

    CCodeDispatcher* m_pDispatcher = nullptr;
    ITrayStates* m_pTray = nullptr;
    CDisplayBuffers* m_pDisplay = nullptr;
};
