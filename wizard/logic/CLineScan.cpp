/*
 * Listens to the recording lines one after another and notes which ones carry sound. Start opens
 * the wave-in device and the mixer; from then on events drive the work through customEvent. The
 * open message queues the buffers, and each data message adds to the running sum and queues its
 * buffer again until the scan stops. After every 50 buffers OnData judges the line and StartLine
 * moves on. StopRecording leads to the close message, which calls CloseScan.
 */
#include "CLineScan.h"

#include "messages/MessageService.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

using namespace zephra::platform;

CLineScan::CLineScan(ILineScanView& view, QObject* pParent) : QObject(pParent), m_view(view)
{
    for (int i = 0; i < kBufferCount; ++i)
    {
        m_headers[i].lpData = m_buffers[i].data();
        m_headers[i].dwBufferLength = kBufferSize;
    }
}

CLineScan::~CLineScan()
{
    if (m_hWaveIn)
    {
        waveInReset(m_hWaveIn);
        waveInClose(m_hWaveIn);
        m_hWaveIn = 0;
    }
    if (m_pMixer && m_nMixerOpen)
        m_pMixer->Close();
    m_pMixer.reset();
}

std::uint32_t CLineScan::Measure(const std::uint8_t* pBytes, std::size_t nCount)
{
    std::uint32_t dwSum = 0;
    // An unsigned 8-bit sample rests at 128, which maps to 0. The cast wraps, so bytes 128, 129
    // and 127 add 0, 1 and 255. A full line adds at most 12800 * 255 = 3264000, which fits in 32
    // bits.
    for (std::size_t i = 0; i < nCount; ++i)
        dwSum += static_cast<std::uint8_t>(pBytes[i] + 128);
    return dwSum;
}

bool CLineScan::IsSound(std::uint32_t dwSum)
{
    // The integer division drops the remainder: a sum of 652799 gives 50 and fails, 652800 gives
    // 51 and passes.
    return dwSum / (kBuffersPerLine * kBufferSize) > 50;
}

bool CLineScan::Start()
{
    WAVEFORMATEX format; // PCM mono, 11025 Hz, 8 bits
    for (;;)
    {
        HWAVEIN hWaveIn = 0;
        if (waveInOpen(&hWaveIn, WAVE_MAPPER, format, this) == MMSYSERR_NOERROR)
        {
            // customEvent drops messages for any other handle, so this must be stored before the
            // open message is delivered.
            m_hWaveIn = hWaveIn;
            break;
        }
        if (Messages().MessageBox(
                "Could not open wave in device. Please stop other programs from recording.",
                "Audio Error", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
        {
            m_view.CloseScan();
            return false;
        }
    }

    m_pMixer = std::make_unique<CWizMixer>();
    if (m_pMixer->Open(this))
    {
        if (!m_pMixer->Enumerate())
        {
            m_pMixer->Close();
            m_pMixer.reset();
            AfxMessageBox("Could not open mixer device");
            // With the handle cleared, a later close message no longer matches in customEvent, so
            // CloseScan is called just once, here.
            waveInClose(m_hWaveIn);
            m_hWaveIn = 0;
            m_view.CloseScan();
            return false;
        }
        m_nMixerOpen = 1;
    }

    m_nLineCount = m_pMixer ? m_pMixer->GetLineCount() : -1;
    // Without an open mixer there is no line to switch to: the progress range becomes 0, StartLine
    // returns at once, and the first data buffer ends the scan because 1 > 50 * -1.
    if (m_nMixerOpen == 0)
        m_nLineCount = -1;
    m_view.SetProgressRange(std::clamp(kBuffersPerLine * m_nLineCount, 0, 0xFFFF));
    m_nBufferCount = 0;
    m_nLineIndex = 0;
    StartLine(0);
    return true;
}

void CLineScan::StartLine(int i)
{
    if (i >= m_nLineCount || !m_pMixer)
        return;
    m_pMixer->SelectOnly(i);
    // The previous line is restored before m_nSavedVolume is reset below, since RestoreVolume does
    // nothing once it is -1.
    if (i > 0 && m_nSavedVolume != -1)
        RestoreVolume(i - 1);
    m_nSavedVolume = -1;
    CWizMixerLine* pLine = m_pMixer->GetLine(i);
    // A line without a fader leaves m_nSavedVolume at -1, which as unsigned is far above 30000, so
    // it is not raised. The channels must be saved before the write, or the old balance could not
    // be put back.
    if (pLine && pLine->GetVolume(m_nSavedVolume) &&
        static_cast<unsigned>(m_nSavedVolume) < static_cast<unsigned>(kRaisedVolume) &&
        pLine->GetChannelVolumes(m_savedChannels) && !m_savedChannels.empty())
        pLine->SetVolume(kRaisedVolume); // the loudest channel; the balance stays
    char szStatus[256];
    std::snprintf(szStatus, sizeof(szStatus), "Scanning audioline: %s",
                  pLine ? pLine->Name().c_str() : "");
    m_view.SetStatusText(szStatus);
    m_dwSum = 0;
}

void CLineScan::RestoreVolume(int nLine)
{
    std::vector<LONG> channels;
    channels.swap(m_savedChannels);
    if (m_nSavedVolume == -1 || !m_pMixer || channels.empty())
        return;
    if (CWizMixerLine* pLine = m_pMixer->GetLine(nLine))
        pLine->SetChannelVolumes(channels);
}

void CLineScan::customEvent(QEvent* pEvent)
{
    if (pEvent->type() != CWaveInMessage::EventType())
        return;
    const auto* pMessage = static_cast<CWaveInMessage*>(pEvent);
    if (pMessage->WaveIn() != m_hWaveIn || m_hWaveIn == 0)
        return;
    switch (pMessage->Message())
    {
    case MM_WIM_OPEN:
        OnOpen();
        break;
    case MM_WIM_DATA:
        OnData(pMessage->Header());
        break;
    case MM_WIM_CLOSE:
        m_hWaveIn = 0;
        m_view.CloseScan();
        break;
    default:
        break;
    }
}

void CLineScan::OnOpen()
{
    if (m_bStopping)
        return;
    for (WAVEHDR& header : m_headers)
    {
        waveInPrepareHeader(m_hWaveIn, &header);
        waveInAddBuffer(m_hWaveIn, &header);
    }
    waveInStart(m_hWaveIn);
}

void CLineScan::OnData(WAVEHDR* pHeader)
{
    if (!pHeader)
        return;
    waveInUnprepareHeader(m_hWaveIn, pHeader);
    if (m_bStopping)
        return; // handed back by the reset: not counted, not queued again
    m_dwSum += Measure(pHeader->lpData, pHeader->dwBufferLength);
    ++m_nBufferCount;
    // With 3 lines, buffer 150 completes the last line and buffer 151 stops the scan; that extra
    // buffer neither steps the progress nor joins a verdict.
    if (m_nBufferCount > kBuffersPerLine * m_nLineCount)
    {
        StopRecording();
        return;
    }
    waveInPrepareHeader(m_hWaveIn, pHeader);
    waveInAddBuffer(m_hWaveIn, pHeader);
    m_view.StepProgress();
    if (m_nBufferCount % kBuffersPerLine == 0)
    {
        if (IsSound(m_dwSum))
            m_foundLines.push_back(m_nLineIndex);
        ++m_nLineIndex;
        if (m_nLineIndex < m_nLineCount)
            StartLine(m_nLineIndex);
        else if (m_nSavedVolume != -1)
        {
            RestoreVolume(m_nLineIndex - 1);
            m_nSavedVolume = -1;
        }
    }
}

void CLineScan::StopRecording()
{
    if (m_bStopping || m_hWaveIn == 0)
        return;
    // Set before the reset, which hands back the queued buffers as data messages; OnData must then
    // release them without queuing them again.
    m_bStopping = true;
    waveInReset(m_hWaveIn);
    // m_hWaveIn keeps its value here because customEvent needs it to recognise the close message,
    // and clears it there.
    waveInClose(m_hWaveIn);
}

void CLineScan::Stop()
{
    // The line under test gets its volume back (the scan raised it only to listen).
    if (m_nLineIndex < m_nLineCount)
        RestoreVolume(m_nLineIndex);
    m_nSavedVolume = -1;
    StopRecording();
}
