#pragma once

#include "CWizMixer.h"
#include "audio/wavein/WaveIn.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the scan shows: the dialog binds these to its status text and progress bar; tests record
// them.
class ILineScanView
{
public:
    virtual ~ILineScanView() = default;
    virtual void SetStatusText(const std::string& strText) = 0;
    // Range 0..nUpper, step 1.
    virtual void SetProgressRange(int nUpper) = 0;
    virtual void StepProgress() = 0;
    // The scan has ended (device closed, or it could not start): the dialog closes.
    virtual void CloseScan() = 0;
};

// The line scan: records from the default wave-in device while switching the recording
// selection of mixer device 0 to each recording line in turn, and finds the lines that carry
// sound. Buffers and mixer changes arrive as events on this object's thread.
class CLineScan : public QObject
{
public:
    static constexpr int kBufferCount = 5;
    static constexpr int kBufferSize = 256;
    static constexpr int kBuffersPerLine = 50;
    static constexpr int kRaisedVolume = 30000;

    explicit CLineScan(ILineScanView& view, QObject* pParent = nullptr);
    ~CLineScan() override;

    // Opens the device (asking Retry/Cancel while it cannot) and the mixer, starts line 0.
    // False when the scan ended at once (Cancel, or the mixer could not be read): CloseScan has
    // then been called and the found-lines list is empty.
    bool Start();
    // Ends the scan early (the keyboard): the device is reset and closed, and the line under
    // test gets its volume back; the lines found so far are the result.
    void Stop();

    const std::vector<int>& FoundLines() const { return m_foundLines; }
    int LineCount() const { return m_nLineCount; }
    int BufferCount() const { return m_nBufferCount; }

    // The measure of one line: (b + 128) mod 256 over its bytes, summed; sound when the sum
    // divided by the byte count (12800) is above 50.
    static std::uint32_t Measure(const std::uint8_t* pBytes, std::size_t nCount);
    static bool IsSound(std::uint32_t dwSum);

protected:
    void customEvent(QEvent* pEvent) override;

private:
    void StartLine(int i);
    void OnOpen();
    void OnData(zephra::platform::WAVEHDR* pHeader);
    void StopRecording();
    void RestoreVolume(int nLine);

    ILineScanView& m_view;
    std::vector<int> m_foundLines;
    int m_nSavedVolume = -1;
    // The raised line's channels as they were, written back exactly; empty when the scan did
    // not raise the line under test (it is then left as it is).
    std::vector<zephra::platform::LONG> m_savedChannels;
    std::uint32_t m_dwSum = 0;
    int m_nLineIndex = 0;
    int m_nLineCount = -1;
    int m_nMixerOpen = 0;
    std::unique_ptr<CWizMixer> m_pMixer;
    int m_nBufferCount = 0;
    zephra::platform::HWAVEIN m_hWaveIn = 0;
    bool m_bStopping = false;
    std::array<std::array<std::uint8_t, kBufferSize>, kBufferCount> m_buffers{};
    std::array<zephra::platform::WAVEHDR, kBufferCount> m_headers{};
};
