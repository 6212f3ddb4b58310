/*
 * Builds a tree of the mixer device's destinations and their source lines, and switches which
 * source is recorded. The constructor reads the capabilities, Open optionally gets a handle, and
 * Enumerate fills the tree and picks the recording destination. The line lookups and the selection
 * writes depend on that destination, so they find nothing before a successful Enumerate.
 */
#include "CWizMixer.h"

using namespace zephra::platform;

CWizMixer::CWizMixer()
{
    m_bHaveCaps = mixerGetDevCapsA(static_cast<UINT>(m_nDeviceId), &m_caps, sizeof(m_caps)) ==
                  MMSYSERR_NOERROR;
    if (!m_bHaveCaps)
        m_caps = {};
}

CWizMixer::~CWizMixer()
{
    Close();
}

bool CWizMixer::Open(QObject* pOwner)
{
    // An earlier handle is released first, so calling Open again does not leak it.
    Close();
    HMIXER hMixer = 0;
    if (mixerOpen(&hMixer, static_cast<UINT>(m_nDeviceId), pOwner, 0,
                  pOwner ? CALLBACK_WINDOW : CALLBACK_NULL) != MMSYSERR_NOERROR)
        return false;
    m_hMixer = hMixer;
    return true;
}

void CWizMixer::Close()
{
    if (m_hMixer == 0)
        return;
    mixerClose(m_hMixer);
    m_hMixer = 0;
}

bool CWizMixer::Enumerate()
{
    m_destinations.clear();
    // This pointer refers to an object owned by m_destinations, so the two are always cleared
    // together.
    m_pRecording = nullptr;
    if (!m_bHaveCaps)
        return false;
    // Each line keeps this handle or device number for its later reads and writes. Lines
    // enumerated through a handle therefore depend on it staying open.
    const HMIXEROBJ hObject = m_hMixer ? m_hMixer : static_cast<HMIXEROBJ>(m_nDeviceId);
    const DWORD fdwObject = m_hMixer ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER;
    for (DWORD j = 0; j < m_caps.cDestinations; ++j)
    {
        auto pDestination = std::make_unique<CWizMixerLine>();
        // ReadSources uses the connection count and device address that Read stores, so the order
        // matters. One failure discards the whole tree, so no caller sees a partial one.
        if (!pDestination->Read(hObject, fdwObject, j, 0, false) || !pDestination->ReadSources())
        {
            m_destinations.clear();
            m_pRecording = nullptr;
            return false;
        }
        if (pDestination->Line().dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
            m_pRecording = pDestination.get();
        m_destinations.push_back(std::move(pDestination));
    }
    return true;
}

int CWizMixer::GetLineCount() const
{
    return m_pRecording ? static_cast<int>(m_pRecording->Line().cConnections) : -1;
}

CWizMixerLine* CWizMixer::GetLine(int i) const
{
    if (!m_pRecording || i < 0 || i >= GetLineCount() ||
        static_cast<std::size_t>(i) >= m_pRecording->Sources().size())
        return nullptr;
    return m_pRecording->Sources()[static_cast<std::size_t>(i)].get();
}

const MIXERCONTROL* CWizMixer::SelectionControl() const
{
    return m_pRecording ? m_pRecording->FindControl(MIXERCONTROL_CONTROLTYPE_MIXER) : nullptr;
}

bool CWizMixer::SelectOnly(int i)
{
    // All items off and item i on, in one write: a selector that cannot be without a selected
    // item (PulseAudio's default source) keeps its old item through an "all off" write, and a
    // read-modify-write after it would then keep that item first.
    if (!m_pRecording || static_cast<unsigned>(i) >= static_cast<unsigned>(GetLineCount()))
    {
        // An index outside the lines clears the whole selection. Without a recording destination
        // SetAll finds no control and writes nothing.
        SetAll(0);
        return false;
    }
    const MIXERCONTROL* pControl = SelectionControl();
    if (!pControl)
        return false;
    std::vector<LONG> values(pControl->cMultipleItems ? pControl->cMultipleItems : 1, 0);
    if (static_cast<std::size_t>(i) >= values.size())
    {
        m_pRecording->WriteDetails(*pControl, values);
        return false;
    }
    values[static_cast<std::size_t>(i)] = 1;
    return m_pRecording->WriteDetails(*pControl, values);
}

bool CWizMixer::SetAll(int nValue)
{
    const MIXERCONTROL* pControl = SelectionControl();
    if (!pControl)
        return false;
    std::vector<LONG> values(pControl->cMultipleItems ? pControl->cMultipleItems : 1, nValue);
    return m_pRecording->WriteDetails(*pControl, values);
}

bool CWizMixer::SetOne(int i, int nValue)
{
    if (!m_pRecording || static_cast<unsigned>(i) >= static_cast<unsigned>(GetLineCount()))
        return false;
    const MIXERCONTROL* pControl = SelectionControl();
    if (!pControl)
        return false;
    std::vector<LONG> values;
    // The current values are read first so that the other items are written back unchanged.
    if (!m_pRecording->ReadDetails(*pControl, values))
        return false;
    // A selector with fewer items than lines has no item for this line.
    if (static_cast<std::size_t>(i) >= values.size())
        return false;
    values[static_cast<std::size_t>(i)] = nValue;
    return m_pRecording->WriteDetails(*pControl, values);
}
