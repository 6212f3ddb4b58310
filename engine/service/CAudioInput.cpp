#include "CAudioInput.h"

#include "CCodeDispatcher.h"
#include "CDisplayBuffers.h"
#include "CLevelMonitor.h"
#include "CRecordingLines.h"
#include "CToneDecoder.h"
#include "IRecordingVolume.h"
#include "ITrayStates.h"

#include <cstring>

namespace
{

// The level monitor's view of the recording lines.
class CLinesVolume : public IRecordingVolume
{
public:
    explicit CLinesVolume(CRecordingLines& lines) : m_lines(lines) {}
    int GetSelectedIndex() override { return m_lines.GetSelectedIndex(); }
    unsigned int GetVolume(int nSlot) override { return m_lines.GetVolume(nSlot); }
    void SetVolume(int nSlot, unsigned int nValue) override { m_lines.SetVolume(nSlot, nValue); }

private:
    CRecordingLines& m_lines;
};

} // namespace

CDisplayBuffers& DisplayBuffers()
{
    static CDisplayBuffers buffers;
    return buffers;
}

CAudioInput::CAudioInput(int nSampleRate, int nBitsPerSample, int nBufferLength)
    : m_nSampleRate(nSampleRate), m_nBitsPerSample(nBitsPerSample), m_nBufferLength(nBufferLength)
{
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
CAudioInput::~CAudioInput() = default;

void CAudioInput::Connect(CCodeDispatcher* pDispatcher, ITrayStates* pTray,
                          CDisplayBuffers* pDisplay)
{
    m_pDispatcher = pDispatcher;
    m_pTray = pTray;
    m_pDisplay = pDisplay;
}

bool CAudioInput::RebuildLines(QObject* pFrame, const std::function<void()>& fnNewMixers)
{
    // Read before the old model goes, since a new CRecordingLines starts unlocked.
    const bool bLockedToCd = m_pRecordingLines && m_pRecordingLines->IsLockedToCD();
    // Released in reverse order of building, as the adapter holds a reference to the lines.
    m_pLevelMonitor.reset();
    m_pVolume.reset();
    m_pRecordingLines.reset();
    if (fnNewMixers)
        fnNewMixers();
    m_pRecordingLines = std::make_unique<CRecordingLines>(pFrame);
    const bool bOpen = m_pRecordingLines->Open();
    // A failed Open does not end the rebuild as it ends Init: the adapter and monitor are still
    // made, and the caller gets false.
    if (bOpen && m_pRecordingLines->IsNoneSelected())
        m_pRecordingLines->SelectLineInput();
    if (bOpen && bLockedToCd)
        m_pRecordingLines->LockToCompactDisc();
    m_pVolume = std::make_unique<CLinesVolume>(*m_pRecordingLines);
    // An empty std::function throws when called, so a missing flag is replaced by one that answers
    // false.
    m_pLevelMonitor = std::make_unique<CLevelMonitor>(
        m_config.nLowDb, m_config.nHighDb, *m_pVolume,
        m_config.fnAutoAdjust ? m_config.fnAutoAdjust : [] { return false; },
        m_config.nAdjustInterval);
    return bOpen;
}

bool CAudioInput::Init(QObject* pFrame, const SConfig& config)
{
    // Kept even when Open fails below, because RebuildLines takes its settings from here.
    m_config = config;
    m_pRecordingLines = std::make_unique<CRecordingLines>(pFrame);
    if (!m_pRecordingLines->Open())
        return false;
    if (m_pRecordingLines->IsNoneSelected())
        m_pRecordingLines->SelectLineInput();

    m_pVolume = std::make_unique<CLinesVolume>(*m_pRecordingLines);
    m_pLevelMonitor = std::make_unique<CLevelMonitor>(
        config.nLowDb, config.nHighDb, *m_pVolume,
        config.fnAutoAdjust ? config.fnAutoAdjust : [] { return false; }, config.nAdjustInterval);
    m_pDecoder = std::make_unique<CToneDecoder>(m_nBufferLength, m_nSampleRate, m_nBitsPerSample,
                                                config.nThreshold);
    m_pDecoder->SetRobustReceiver(config.bRobustReceiver);
    return true;
}

void CAudioInput::DispatchCode(const std::string& strCode)
{
    if (m_pDispatcher)
        m_pDispatcher->DispatchCode(strCode);
}

void CAudioInput::OnGap()
{
    if (m_pDecoder)
        m_pDecoder->OnGap();
}

bool CAudioInput::WantsPromptSound() const
{
    // Without a decoder the answer is true, so sound is held back only when a decoder reports
    // silence.
    return !m_pDecoder || m_pDecoder->HearsCode() || (m_pDisplay && m_pDisplay->m_nCopyFlag == 1);
}

void CAudioInput::OnBuffer(std::uint8_t* pBytes)
{
    if (!m_pDecoder)
        return;
    const int nLine = m_pRecordingLines ? m_pRecordingLines->GetSelectedIndex() : -1;
    if (m_gaps.EndsCode(pBytes, static_cast<std::size_t>(m_nBufferLength), nLine,
                        m_pDecoder->IsInCode()))
    {
        m_pDecoder->OnGap();
        if (m_pTray)
            m_pTray->SetTrayIdle();
    }
    const int nStatus = m_pDecoder->ProcessBuffer(pBytes);
    if (nStatus == CToneDecoder::kCodeComplete)
    {
        DispatchCode(m_pDecoder->GetLastCode());
        if (m_pTray)
            m_pTray->SetTrayIdle();
    }
    else if (nStatus == CToneDecoder::kStartRecognised)
    {
        if (m_pTray)
            m_pTray->SetTrayBusy();
    }

    if (m_pDisplay)
    {
        m_pDisplay->m_nDcOffset.store(m_pDecoder->GetDcOffset());
        m_pDisplay->m_nSpeedIndex.store(m_pDecoder->GetSpeedIndex());
        // The test-signal dialog or a settings page may have run a nested loop meanwhile, so
        // the flag is looked at again before the second copy.
        if (m_pDisplay->m_nCopyFlag == 1)
        {
            std::memcpy(m_pDisplay->m_abRaw, pBytes, CDisplayBuffers::kDisplayLength);
            if (m_pDisplay->m_nCopyFlag == 1)
                std::memcpy(m_pDisplay->m_anSpectrum, m_pDecoder->GetSpectrum(),
                            sizeof(m_pDisplay->m_anSpectrum));
        }
    }
    if (m_pLevelMonitor)
        m_pLevelMonitor->OnBuffer(pBytes);
}
