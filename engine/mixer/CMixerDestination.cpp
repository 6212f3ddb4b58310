/*
 * Models a destination line: the constructor copies the line record and builds its controls, while
 * the sources follow in a separate BuildSources call. Lookups by index return pointers that the
 * destination still owns.
 */
#include "CMixerDestination.h"

#include "CMixerDevice.h"

#include <cstring>

using namespace zephra::platform;

CMixerDestination::CMixerDestination(CMixerDevice* pDevice, const MIXERLINE& line)
    : m_pDevice(pDevice), m_line(line)
{
    CMixerControl::BuildList(pDevice, m_line, m_arrControls);
}

// Appends to the list, so it is meant to run once per destination, as the CMixerDevice constructor
// does.
void CMixerDestination::BuildSources()
{
    for (DWORD s = 0; s < m_line.cConnections; ++s)
    {
        MIXERLINE line{};
        line.cbStruct = sizeof line;
        line.dwDestination = m_line.dwDestination;
        line.dwSource = s;
        const bool bByHandle = m_pDevice->GetHandle() != 0;
        // A source that cannot be read is left out rather than shown as an empty line.
        if (mixerGetLineInfoA(bByHandle ? m_pDevice->GetHandle() : m_pDevice->GetId(), &line,
                              MIXER_GETLINEINFOF_SOURCE |
                                  (bByHandle ? DWORD{MIXER_OBJECTF_HMIXER}
                                             : DWORD{MIXER_OBJECTF_MIXER})) != MMSYSERR_NOERROR)
            continue;
        // Positions can differ from dwSource: if source 1 of 0 to 2 fails, source 2 sits at index
        // 1.
        m_arrSources.push_back(std::make_unique<CMixerSource>(m_pDevice, line));
    }
}

CMixerSource* CMixerDestination::GetAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetSourceCount()
               ? m_arrSources[static_cast<std::size_t>(nIndex)].get()
               : nullptr;
}

std::string CMixerDestination::GetName() const
{
    // The bound covers a name that fills the array without a terminator.
    return std::string(m_line.szName, strnlen(m_line.szName, sizeof m_line.szName));
}

CMixerControl* CMixerDestination::GetControlAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetControlCount()
               ? m_arrControls[static_cast<std::size_t>(nIndex)].get()
               : nullptr;
}
