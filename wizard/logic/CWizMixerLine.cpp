/*
 * Reads one mixer line with its controls and gives access to the control values. Read must come
 * first: it stores the device address and the line record that ReadSources and the value methods
 * use. Volume access looks up the fader with FindControl and then goes either through ReadDetails
 * and WriteDetails, as one channel, or through the channel methods, with one value per channel.
 */
#include "CWizMixerLine.h"

#include <algorithm>
#include <cstring>

using namespace zephra::platform;

bool CWizMixerLine::Read(HMIXEROBJ hObject, DWORD fdwObject, DWORD dwDestination, DWORD dwSource,
                         bool bSource)
{
    // Kept for ReadSources and for the value calls, which address the device again each time.
    m_hObject = hObject;
    m_fdwObject = fdwObject;
    m_line = {};
    m_line.cbStruct = sizeof(m_line);
    m_line.dwDestination = dwDestination;
    m_line.dwSource = dwSource;
    const DWORD fdwQuery = bSource ? MIXER_GETLINEINFOF_SOURCE : MIXER_GETLINEINFOF_DESTINATION;
    if (mixerGetLineInfoA(hObject, &m_line, fdwObject | fdwQuery) != MMSYSERR_NOERROR)
        return false;
    m_controls.clear();
    // A line without controls is valid, so it succeeds here without a control query.
    if (m_line.cControls == 0)
        return true;
    m_controls.resize(m_line.cControls);
    for (MIXERCONTROL& control : m_controls)
        control.cbStruct = sizeof(MIXERCONTROL);
    MIXERLINECONTROLS query{};
    query.cbStruct = sizeof(query);
    query.dwLineID = m_line.dwLineID;
    query.cControls = m_line.cControls;
    query.cbmxctrl = sizeof(MIXERCONTROL);
    query.pamxctrl = m_controls.data();
    if (mixerGetLineControlsA(hObject, &query, fdwObject | MIXER_GETLINECONTROLSF_ALL) !=
        MMSYSERR_NOERROR)
    {
        m_controls.clear();
        return false;
    }
    return true;
}

bool CWizMixerLine::ReadSources()
{
    m_sources.clear();
    for (DWORD i = 0; i < m_line.cConnections; ++i)
    {
        auto pSource = std::make_unique<CWizMixerLine>();
        // On failure the sources read so far stay in m_sources; CWizMixer::Enumerate then drops
        // the whole destination.
        if (!pSource->Read(m_hObject, m_fdwObject, m_line.dwDestination, i, true))
            return false;
        m_sources.push_back(std::move(pSource));
    }
    return true;
}

std::string CWizMixerLine::Name() const
{
    // The length is bounded by the array, so a name that fills szName without a terminating zero
    // is still read correctly.
    return std::string(m_line.szName, strnlen(m_line.szName, sizeof(m_line.szName)));
}

const MIXERCONTROL* CWizMixerLine::FindControl(DWORD dwControlType) const
{
    for (const MIXERCONTROL& control : m_controls)
        if (control.dwControlType == dwControlType)
            return &control;
    return nullptr;
}

namespace
{
// The details record of one channel of a control: one LONG per item (one for a plain control).
MIXERCONTROLDETAILS ValueDetails(const MIXERCONTROL& control, std::vector<LONG>& values)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = control.cMultipleItems;
    details.cbDetails = sizeof(LONG);
    // The record points into the caller's vector, which must stay alive and keep its size until
    // the mixer call returns.
    details.paDetails = values.data();
    return details;
}
} // namespace

bool CWizMixerLine::ReadDetails(const MIXERCONTROL& control, std::vector<LONG>& values) const
{
    // A plain control reports 0 items but still has one value, so the vector never ends up empty.
    values.assign(control.cMultipleItems ? control.cMultipleItems : 1, 0);
    MIXERCONTROLDETAILS details = ValueDetails(control, values);
    return mixerGetControlDetailsA(m_hObject, &details,
                                   m_fdwObject | MIXER_GETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

bool CWizMixerLine::WriteDetails(const MIXERCONTROL& control, std::vector<LONG>& values) const
{
    // Fits the caller's own vector to the item count: missing entries become 0 and surplus ones
    // are cut off, so the mixer never reads past its end.
    values.resize(control.cMultipleItems ? control.cMultipleItems : 1, 0);
    MIXERCONTROLDETAILS details = ValueDetails(control, values);
    return mixerSetControlDetails(m_hObject, &details,
                                  m_fdwObject | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

bool CWizMixerLine::GetVolume(int& nVolume) const
{
    const MIXERCONTROL* pVolume = FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
    // Success with nVolume untouched lets a caller spot a missing fader by a preset value, as
    // CLineScan does with -1.
    if (!pVolume)
        return true;
    std::vector<LONG> values;
    if (!ReadDetails(*pVolume, values))
        return false;
    nVolume = static_cast<int>(static_cast<DWORD>(values[0]));
    return true;
}

bool CWizMixerLine::SetVolume(DWORD dwVolume) const
{
    if (dwVolume > 0xFFFF)
        return false;
    const MIXERCONTROL* pVolume = FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
    if (!pVolume)
        return true;
    std::vector<LONG> values{static_cast<LONG>(dwVolume)};
    return WriteDetails(*pVolume, values);
}

namespace
{
DWORD ChannelsOf(const MIXERCONTROL& control, const MIXERLINE& line)
{
    // A uniform control has one value for all its channels. Otherwise a stereo line gives 2, and a
    // line reporting 0 channels still gives 1.
    return (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0
               ? 1
               : std::max<DWORD>(1, line.cChannels);
}
} // namespace

bool CWizMixerLine::GetChannelVolumes(std::vector<LONG>& volumes) const
{
    volumes.clear();
    const MIXERCONTROL* pVolume = FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
    if (!pVolume)
        return true;
    volumes.assign(ChannelsOf(*pVolume, m_line), 0);
    MIXERCONTROLDETAILS details = ValueDetails(*pVolume, volumes);
    // ValueDetails describes a single channel, so the count is replaced here: a stereo fader at
    // 20000 and 30000 fills two entries, one LONG per channel.
    details.cChannels = static_cast<DWORD>(volumes.size());
    details.cMultipleItems = 0;
    if (mixerGetControlDetailsA(m_hObject, &details,
                                m_fdwObject | MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR)
        return true;
    // Emptied so that a failed read cannot pass for channels that are all at volume 0.
    volumes.clear();
    return false;
}

bool CWizMixerLine::SetChannelVolumes(const std::vector<LONG>& volumes) const
{
    const MIXERCONTROL* pVolume = FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
    // An empty list would make a record with 0 channels, so it counts as nothing to restore.
    if (!pVolume || volumes.empty())
        return true;
    // ValueDetails needs a vector it may modify, so the caller's constant list is copied.
    std::vector<LONG> values = volumes;
    MIXERCONTROLDETAILS details = ValueDetails(*pVolume, values);
    details.cChannels = static_cast<DWORD>(values.size());
    details.cMultipleItems = 0;
    return mixerSetControlDetails(m_hObject, &details,
                                  m_fdwObject | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}
