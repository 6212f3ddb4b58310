#pragma once

#include "CEventTakeOver.h"
#include "audio/wavein/WaveIn.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace zephra::test
{

// The application object the posted notifications need; made once per test program.
inline QCoreApplication& TestApplication()
{
    static int s_nArgc = 1;
    static char s_szName[] = "wavein-test";
    static char* s_argv[] = {s_szName, nullptr};
    static QCoreApplication s_app(s_nArgc, s_argv);
    static const bool s_bTakeOver = (CEventTakeOver::Install(s_app), true);
    (void)s_bTakeOver;
    return s_app;
}

// An owner that records every notification as it arrives on its thread, with a copy of the
// returned buffer's recorded bytes; with bRequeue it gives a returned buffer back at once, as
// the engine does.
class CWaveInOwner : public QObject
{
public:
    struct SNote
    {
        unsigned nMessage;
        platform::HWAVEIN hWaveIn;
        platform::WAVEHDR* pHeader;
        std::vector<std::uint8_t> bytes;
        std::uint32_t nFlags;
        QThread* pThread;
        std::size_t nGapBefore;
    };

    std::vector<SNote> m_notes;
    bool m_bRequeue = false;
    // Called with each note once it is recorded (and its buffer given back), from the handler.
    std::function<void(const SNote&)> m_fnOnNote;

    std::vector<unsigned> Messages() const
    {
        std::vector<unsigned> messages;
        for (const SNote& note : m_notes)
            messages.push_back(note.nMessage);
        return messages;
    }

    // All recorded bytes of the MM_WIM_DATA notes, in order.
    std::vector<std::uint8_t> Recorded() const
    {
        std::vector<std::uint8_t> bytes;
        for (const SNote& note : m_notes)
            bytes.insert(bytes.end(), note.bytes.begin(), note.bytes.end());
        return bytes;
    }

    int DataCount() const
    {
        int nCount = 0;
        for (const SNote& note : m_notes)
            nCount += note.nMessage == platform::MM_WIM_DATA;
        return nCount;
    }

    // Runs the event loop until fnDone holds or a generous bound passes (a hang guard only).
    bool PumpUntil(const std::function<bool()>& fnDone, int nLimitMs = 20000)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(nLimitMs);
        while (!fnDone() && std::chrono::steady_clock::now() < limit)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return fnDone();
    }

    void Pump() { QCoreApplication::sendPostedEvents(this); }

protected:
    void customEvent(QEvent* pEvent) override
    {
        if (pEvent->type() != platform::CWaveInMessage::EventType())
            return;
        auto* pMessage = static_cast<platform::CWaveInMessage*>(pEvent);
        SNote note{pMessage->Message(),      pMessage->WaveIn(),   pMessage->Header(), {}, 0,
                   QThread::currentThread(), pMessage->GapBefore()};
        if (platform::WAVEHDR* pHeader = pMessage->Header())
        {
            note.bytes.assign(pHeader->lpData, pHeader->lpData + pHeader->dwBytesRecorded);
            note.nFlags = pHeader->dwFlags;
        }
        m_notes.push_back(note);
        if (m_bRequeue && pMessage->Message() == platform::MM_WIM_DATA && pMessage->Header())
        {
            platform::waveInUnprepareHeader(pMessage->WaveIn(), pMessage->Header());
            platform::waveInPrepareHeader(pMessage->WaveIn(), pMessage->Header());
            platform::waveInAddBuffer(pMessage->WaveIn(), pMessage->Header());
        }
        if (m_fnOnNote)
        {
            const SNote copy = m_notes.back(); // a nested loop in the handler adds notes
            m_fnOnNote(copy);
        }
    }
};

// Buffers of the engine's kind: 256 bytes each, with their headers.
struct SBufferSet
{
    explicit SBufferSet(int nCount, std::uint32_t nLength = 256)
        : data(static_cast<std::size_t>(nCount), std::vector<std::uint8_t>(nLength, 0xEE)),
          headers(static_cast<std::size_t>(nCount))
    {
        for (std::size_t i = 0; i < headers.size(); ++i)
        {
            headers[i].lpData = data[i].data();
            headers[i].dwBufferLength = nLength;
        }
    }

    // Prepares and queues every buffer; true when all calls succeeded.
    bool QueueAll(platform::HWAVEIN hWaveIn)
    {
        bool bOk = true;
        for (platform::WAVEHDR& header : headers)
            bOk = platform::waveInPrepareHeader(hWaveIn, &header) == platform::MMSYSERR_NOERROR &&
                  platform::waveInAddBuffer(hWaveIn, &header) == platform::MMSYSERR_NOERROR && bOk;
        return bOk;
    }

    std::vector<std::vector<std::uint8_t>> data;
    std::vector<platform::WAVEHDR> headers;
};

inline platform::WAVEFORMATEX EngineFormat()
{
    return platform::WAVEFORMATEX{};
}

inline std::vector<std::uint8_t> Pattern(std::size_t nCount, std::uint32_t nSeed = 1)
{
    std::vector<std::uint8_t> bytes(nCount);
    std::uint32_t nState = nSeed;
    for (std::uint8_t& byte : bytes)
    {
        nState = nState * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(nState >> 16);
    }
    return bytes;
}

} // namespace zephra::test
