#include "CEngineFrame.h"
#include "EngineStringIds.h"
#include "ITrayIcon.h"

#include "AutomationNames.h"
#include "CAudioInput.h"
#include "CRecordingLines.h"
#include "IEngineUi.h"
#include "IFrameHost.h"
#include "IWizardLibrary.h"
#include "audio/AudioError.h"
#include "audio/mixer/CMixerNotifyEvent.h"
#include "diagnostics/Diagnostics.h"
#include "messages/MessageService.h"
#include "shell/Shell.h"

#include <QCoreApplication>

#include <unistd.h>

using namespace zephra::engine;
using namespace zephra::platform;

namespace
{

const char kDeviceInUse[] = "Unable to record from the soundcard. Please close any application "
                            "that is using the soundcard and try again";

// The message for a device result, or null for one that has none.
const char* DeviceResultText(MMRESULT nResult)
{
    // ReportIfListed passes the result straight to the message box, so a code added to one of its
    // lists needs a text here too.
    switch (nResult)
    {
    case MMSYSERR_BADDEVICEID:
        return "Specified device identifier is out of range.";
    case MMSYSERR_INVALHANDLE:
        return "Specified device handle is invalid.";
    case MMSYSERR_NODRIVER:
        return "No device driver is present.";
    case MMSYSERR_NOMEM:
        return "Unable to allocate or lock memory.";
    case WAVERR_BADFORMAT:
        return "Bad format.";
    case WAVERR_STILLPLAYING:
        return "There are still buffers in the queue.";
    default:
        return nullptr;
    }
}

// Shows the text for one of the results in the list and tells whether it was one.
bool ReportIfListed(MMRESULT nResult, std::initializer_list<MMRESULT> listed)
{
    for (MMRESULT n : listed)
        if (n == nResult)
        {
            AfxMessageBox(DeviceResultText(nResult));
            return true;
        }
    // No message was shown; the caller decides what an unlisted result means.
    return false;
}

} // namespace

CEngineFrame::CEngineFrame(IFrameHost& host)
    : m_host(host), m_pAudioInput(std::make_unique<CAudioInput>(11025, 8, kBufferLength))
{
    for (int i = 0; i < kBufferCount; ++i)
    {
        m_arrHeaders[i].lpData = m_arrBuffers[i].data();
        m_arrHeaders[i].dwBufferLength = kBufferLength;
    }
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &CEngineFrame::RetryCapture);
}

CEngineFrame::~CEngineFrame()
{
    Close();
}

std::uint32_t CEngineFrame::WindowHandle() const
{
    // The process id serves as the window handle, so it is the same for any frame in this process.
    return static_cast<std::uint32_t>(getpid());
}

void CEngineFrame::Close()
{
    // Stopped first, so that no pending retry opens the device again after it has been closed
    // here.
    CancelRecovery();
    // The device must not outlive its owner, nor keep our buffers.
    if (m_hWaveIn != 0)
    {
        waveInReset(m_hWaveIn);
        waveInClose(m_hWaveIn);
        m_hWaveIn = 0;
    }
    // OnWimData tests this flag, so a buffer message still in the event queue is dropped.
    m_nListening = 0;
}

bool CEngineFrame::InitAudio()
{
    m_host.SetTrayLocked();
    return m_pAudioInput->Init(this, m_host.AudioConfig());
}

bool CEngineFrame::StartCapture()
{
    if (m_nListening)
        return false;
    if (m_bRecovering)
    {
        // Asked to listen while recovering: one try now, as any start, and no more retries.
        CancelRecovery();
        m_host.SetTrayLocked();
    }
    WAVEFORMATEX format;
    format.cbSize = 18;
    const std::uint64_t nHostErrorsBefore = LastHostError(EAudioLayer::WaveIn).nSerial;
    MMRESULT nResult = waveInOpen(&m_hWaveIn, m_nDeviceId, format, this);
    while (nResult == MMSYSERR_ALLOCATED)
    {
        if (Messages().MessageBox(kDeviceInUse, "Error", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
            return false;
        nResult = waveInOpen(&m_hWaveIn, m_nDeviceId, format, this);
    }
    if (nResult == MMSYSERR_NOERROR)
        return true;
    if (ReportIfListed(nResult,
                       {MMSYSERR_BADDEVICEID, MMSYSERR_NODRIVER, MMSYSERR_NOMEM, WAVERR_BADFORMAT}))
        return false;
    // Any other failure leaves the engine without sound: say so instead of pretending success,
    // with the host's reason when this open gave one.
    std::string strText =
        "The soundcard could not be opened for recording (error " + std::to_string(nResult);
    const SHostErrorInfo host = LastHostError(EAudioLayer::WaveIn);
    if (host.nSerial != nHostErrorsBefore && !host.strErrorText.empty())
        strText += ": " + host.strErrorText;
    AfxMessageBox(strText + ").");
    return false;
}

void CEngineFrame::OnWimOpen()
{
    for (WAVEHDR& header : m_arrHeaders)
    {
        header.dwFlags = 0;
        header.dwBytesRecorded = 0;
        waveInPrepareHeader(m_hWaveIn, &header);
        waveInAddBuffer(m_hWaveIn, &header);
    }
    const MMRESULT nResult = waveInStart(m_hWaveIn);
    if (m_bRecovering && nResult != MMSYSERR_NOERROR)
    {
        // Quietly, as every step of a recovery: try again later.
        waveInReset(m_hWaveIn);
        waveInClose(m_hWaveIn);
        m_hWaveIn = 0;
        m_retryTimer.start(m_nRetryMs);
        m_nRetryMs = std::min(2 * m_nRetryMs, kRetryMaxMs);
        return;
    }
    if (ReportIfListed(nResult, {MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER, MMSYSERR_NOMEM}))
    {
        // Not listening: give the device up rather than keep it open and unusable.
        waveInReset(m_hWaveIn);
        waveInClose(m_hWaveIn);
        m_hWaveIn = 0;
        return;
    }
    if (m_bRecovering)
        qCInfo(lcAudio, "recording again");
    m_bRecovering = false;
    m_nRetryMs = kRetryFirstMs;
    m_host.SetTrayIdle();
    m_nListening = 1;
    // Every open starts with the normal pieces.
    m_bPatient = false;
    m_nUnheardBuffers = 0;
}

void CEngineFrame::OnWimLost()
{
    // The reason was said as the wave-in layer's last host error.
    qCWarning(lcAudio, "the recording device was lost (%s); recovering",
              LastHostError(EAudioLayer::WaveIn).strErrorText.c_str());
    const HWAVEIN hWaveIn = std::exchange(m_hWaveIn, 0);
    waveInReset(hWaveIn);
    waveInClose(hWaveIn);
    m_nListening = 0;
    m_bRecovering = true;
    m_nRetryMs = kRetryFirstMs;
    m_host.SetTrayNotListening();
    m_retryTimer.start(m_nRetryMs);
    m_nRetryMs = std::min(2 * m_nRetryMs, kRetryMaxMs);
}

void CEngineFrame::RetryCapture()
{
    if (!m_bRecovering || m_nListening || m_hWaveIn != 0)
        return;
    WAVEFORMATEX format;
    format.cbSize = 18;
    const MMRESULT nResult = waveInOpen(&m_hWaveIn, m_nDeviceId, format, this);
    if (nResult == MMSYSERR_NOERROR)
    {
        // The server is back, with new mixer devices: the model is built again on them (not
        // while the settings sheet shows the present one). MM_WIM_OPEN starts capture.
        if (!m_host.Ui().IsSettingsOpen())
            m_pAudioInput->RebuildLines(this, m_host.MixerRebuilder());
        return;
    }
    m_hWaveIn = 0;
    qCInfo(lcAudio, "recording could not be resumed yet (result %u); next try in %d ms",
           static_cast<unsigned>(nResult), m_nRetryMs);
    m_retryTimer.start(m_nRetryMs);
    m_nRetryMs = std::min(2 * m_nRetryMs, kRetryMaxMs);
}

void CEngineFrame::CancelRecovery()
{
    // Only the timer and the retry state are cleared. A device that a retry has already opened
    // stays open, so StopCapture and Close release it themselves.
    m_retryTimer.stop();
    m_bRecovering = false;
    m_nRetryMs = kRetryFirstMs;
}

void CEngineFrame::OnWimData(HWAVEIN hWaveIn, WAVEHDR* pHeader, std::size_t nGapBefore)
{
    // Buffers handed back by a reset arrive after the device has closed: they are neither
    // processed nor queued again.
    if (!pHeader || hWaveIn == 0 || hWaveIn != m_hWaveIn || !m_nListening)
        return;
    waveInUnprepareHeader(hWaveIn, pHeader);
    // The gap lies before these samples, so it is reported before they are processed.
    if (nGapBefore > 0)
        m_pAudioInput->OnGap();
    m_pAudioInput->OnBuffer(pHeader->lpData);
    // The dispatch may have run a dialog whose loop stopped or restarted capture meanwhile.
    if (hWaveIn != m_hWaveIn || !m_nListening)
        return;
    UpdatePatience();
    // The same header is prepared afresh and queued again, which keeps kBufferCount buffers in
    // circulation.
    pHeader->dwFlags = 0;
    pHeader->dwBytesRecorded = 0;
    waveInPrepareHeader(hWaveIn, pHeader);
    waveInAddBuffer(hWaveIn, pHeader);
}

void CEngineFrame::UpdatePatience()
{
    // Switches the device to patient mode after a run of buffers for which prompt sound was not
    // wanted. If kPatientAfterBuffers were 3, the third such buffer in a row would switch it, and
    // a buffer that wants prompt sound would switch it back at once and restart the count. The
    // device is called on a change of mode, not for each buffer.
    if (m_pAudioInput->WantsPromptSound())
    {
        m_nUnheardBuffers = 0;
        if (m_bPatient)
        {
            m_bPatient = false;
            waveInSetPatient(m_hWaveIn, false);
        }
    }
    else if (!m_bPatient && ++m_nUnheardBuffers >= kPatientAfterBuffers)
    {
        m_bPatient = true;
        waveInSetPatient(m_hWaveIn, true);
    }
}

void CEngineFrame::OnWimClose(HWAVEIN hWaveIn)
{
    if (hWaveIn == m_hWaveIn)
        m_hWaveIn = 0;
    if (m_hWaveIn != 0)
        return; // a newer device is open already
    m_nListening = 0;
    if (m_bRecovering)
        m_host.SetTrayNotListening();
    else
        m_host.SetTrayLocked();
}

bool CEngineFrame::StopCapture()
{
    if (m_bRecovering)
    {
        // Stopping what is being brought back: locked.
        CancelRecovery();
        if (m_hWaveIn != 0)
        {
            waveInReset(m_hWaveIn);
            waveInClose(m_hWaveIn);
            m_hWaveIn = 0;
        }
        m_host.SetTrayLocked();
        return true;
    }
    if (!m_nListening)
        return false;
    MMRESULT nResult = waveInReset(m_hWaveIn);
    if (ReportIfListed(nResult, {MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER, MMSYSERR_NOMEM}))
        return false;
    nResult = waveInClose(m_hWaveIn);
    if (ReportIfListed(nResult, {MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER, MMSYSERR_NOMEM,
                                 WAVERR_STILLPLAYING}))
        return false;
    // From here no buffer belongs to the device; the close notification shows the locked state.
    m_hWaveIn = 0;
    m_nListening = 0;
    return true;
}

bool CEngineFrame::event(QEvent* pEvent)
{
    if (pEvent->type() == CWaveInMessage::EventType())
    {
        auto* pMessage = static_cast<CWaveInMessage*>(pEvent);
        switch (pMessage->Message())
        {
        case MM_WIM_OPEN:
            // An open message is ignored when its device has been closed or replaced since, or
            // when capture runs already, so the buffers are not queued twice.
            if (pMessage->WaveIn() == m_hWaveIn && m_hWaveIn != 0 && !m_nListening)
                OnWimOpen();
            break;
        case MM_WIM_DATA:
            OnWimData(pMessage->WaveIn(), pMessage->Header(), pMessage->GapBefore());
            break;
        case MM_WIM_CLOSE:
            OnWimClose(pMessage->WaveIn());
            break;
        case MM_WIM_LOST:
            if (pMessage->WaveIn() == m_hWaveIn && m_hWaveIn != 0)
                OnWimLost();
            break;
        }
        // Wave-in events count as handled even when the tests above ignored them.
        return true;
    }
    if (pEvent->type() == CMixerNotifyEvent::EventType())
    {
        auto* pMessage = static_cast<CMixerNotifyEvent*>(pEvent);
        if (pMessage->Message() == MM_MIXM_LINE_CHANGE)
            OnMixerLineChange();
        else if (pMessage->Message() == MM_MIXM_CONTROL_CHANGE)
            OnMixerControlChange();
        return true;
    }
    return QObject::event(pEvent);
}

void CEngineFrame::OnMixerLineChange()
{
    // There may be no recording lines, in which case there is no selection to read again.
    if (CRecordingLines* pLines = m_pAudioInput->GetRecordingLines())
        pLines->RereadSelection();
}

void CEngineFrame::OnMixerControlChange()
{
    if (m_host.Ui().IsSettingsOpen())
        m_host.Ui().RefreshSettings();
}

void CEngineFrame::OnCommand(int nCommand)
{
    switch (nCommand)
    {
    case ID_APP_WIZARD:
        OnWizard();
        break;
    case ID_APP_SETTINGS:
        OnSettings();
        break;
    case ID_APP_ABOUT:
        OnAbout();
        break;
    case ID_APP_SHUTDOWN:
        OnShutdown();
        break;
    case ID_APP_HELP:
        OnHelp();
        break;
    case ID_APP_LOCK:
    case ID_APP_UNLOCK:
        // Both commands toggle: the state at this moment decides, not the label that was chosen in
        // the menu.
        OnLockToggle();
        break;
    default:
        break;
    }
}

void CEngineFrame::OnWizard()
{
    IEngineUi& ui = m_host.Ui();
    if (ui.IsSettingsOpen())
        return;
    if (m_nWizardRunning)
    {
        ui.RaiseWindowByTitle(kWizardTitle);
        return;
    }
    m_nWizardRunning = 1;
    bool bRestart = false;
    if (m_nListening || m_bRecovering)
    {
        StopCapture();
        bRestart = true;
    }
    switch (m_host.Wizard().Run())
    {
    case IWizardLibrary::kRan:
        m_host.SetAutoAdjust(true);
        break;
    case IWizardLibrary::kNoEntry:
        AfxMessageBox("Fail to execute the Configuration Wizard");
        break;
    case IWizardLibrary::kNoLibrary:
        AfxMessageBox("Could not load the Wizard DLL. Please reinstall Zephra.");
        break;
    }
    m_host.SetWizardSeen(1);
    if (bRestart)
        StartCapture();
    m_nWizardRunning = 0;
}

void CEngineFrame::OnSettings()
{
    IEngineUi& ui = m_host.Ui();
    if (m_nWizardRunning)
        return;
    if (ui.IsSettingsOpen())
    {
        ui.RaiseSettings();
        return;
    }
    ui.RunSettings(*this, m_host.LoadString(IDS_SETTINGS_TITLE));
    if (m_nShutdownPending)
        m_host.Quit();
}

void CEngineFrame::OnAbout()
{
    m_host.Ui().RunAboutBox();
}

void CEngineFrame::OnShutdown()
{
    StopCapture();
    if (m_host.Ui().IsSettingsOpen())
    {
        m_host.Ui().EndSettings(2);
        m_nShutdownPending = 1;
        return;
    }
    if (!m_nShutdownPending)
        m_host.Quit();
}

void CEngineFrame::OnHelp()
{
    const int nResult =
        Shell().ShellExecute("open", "engine.html", "", m_host.GetHelpDirectory(), SW_SHOWNORMAL);
    if (nResult > 32)
        return;
    const char* pszText = nullptr;
    switch (nResult)
    {
    case SE_ERR_OUTOFRESOURCES:
        pszText = "The operating system is out of memory or resources.";
        break;
    case ERROR_FILE_NOT_FOUND:
        pszText = "Could not find the file Engine.html. Please reinstall Zephra to make it work "
                  "properly";
        break;
    case SE_ERR_ACCESSDENIED:
        pszText = "The operating system denied access to the specified file.";
        break;
    case SE_ERR_OOM:
        pszText = "There was not enough memory to complete the operation.";
        break;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        pszText = "Could not open the HTML file Engine.html. Please install a browser to make the "
                  "file association.";
        break;
    default:
        break;
    }
    if (pszText)
        AfxMessageBox(pszText);
}

void CEngineFrame::OnLockToggle()
{
    if (m_nWizardRunning)
        return;
    // During a recovery m_nListening is 0, so the toggle goes to StartCapture, which drops the
    // retries and tries at once.
    if (m_nListening)
        StopCapture();
    else
        StartCapture();
}

std::vector<STrayMenuItem> CEngineFrame::TrayMenu() const
{
    const CRecordingLines* pLines = m_pAudioInput->GetRecordingLines();
    if (pLines && pLines->IsLockedToCD())
        return {};
    // Menu 125 without its "Shutdown" item, "Lock" relabelled by the capture state.
    std::vector<STrayMenuItem> items = m_host.TrayMenuResource();
    for (auto it = items.begin(); it != items.end();)
    {
        if (it->nCommand == ID_APP_SHUTDOWN)
        {
            it = items.erase(it);
            continue;
        }
        if (it->nCommand == ID_APP_LOCK)
            it->strLabel = m_host.LoadString(m_nListening ? IDS_LOCK : IDS_UNLOCK);
        ++it;
    }
    return items;
}

void CEngineFrame::OnTrayNotify(int nIconId, int nMouseMessage)
{
    if (nIconId != kTrayIconId)
        return;
    IEngineUi& ui = m_host.Ui();
    const CRecordingLines* pLines = m_pAudioInput->GetRecordingLines();
    const bool bLockedToCd = pLines && pLines->IsLockedToCD();
    switch (nMouseMessage)
    {
    case WM_LBUTTONDOWN:
        if (m_nWizardRunning)
            ui.RaiseWindowByTitle(kWizardTitle);
        else if (ui.IsSettingsOpen())
            ui.RaiseSettings();
        else if (m_host.GetClientCount() > 0)
            m_host.ShowFirstClient();
        break;
    case WM_LBUTTONDBLCLK:
        if (!bLockedToCd)
            OnCommand(ID_APP_SETTINGS);
        break;
    case WM_RBUTTONUP:
        if (!bLockedToCd)
        {
            const int nCommand = ui.TrackTrayMenu(TrayMenu());
            if (nCommand != 0)
                OnCommand(nCommand);
        }
        break;
    default:
        break;
    }
}
