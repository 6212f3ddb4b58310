/*
 * Holds a copy of a source line's record and the controls built from it; names are read up to the
 * terminator or the end of the array.
 */
#include "CMixerSource.h"

#include <cstring>

CMixerSource::CMixerSource(CMixerDevice* pDevice, const zephra::platform::MIXERLINE& line)
    : m_line(line), m_pDevice(pDevice)
{
    CMixerControl::BuildList(pDevice, m_line, m_arrControls);
}

std::string CMixerSource::GetName() const
{
    return std::string(m_line.szName, strnlen(m_line.szName, sizeof m_line.szName));
}

CMixerControl* CMixerSource::GetControlAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetControlCount()
               ? m_arrControls[static_cast<std::size_t>(nIndex)].get()
               : nullptr;
}
