/*
 * Opens a mixer device and reads its whole tree of lines in the constructor, then hands out
 * destinations by index. The destinations keep a pointer back to the device and address the mixer
 * through its handle or identifier.
 */
#include "CMixerDevice.h"

#include <cstring>

using namespace zephra::platform;

CMixerDevice::CMixerDevice(UINT uId, QObject* pOwner) : m_pOwner(pOwner), m_uId(uId)
{
    // Must precede the line queries, since the controls ask this object for its handle while they
    // are built. If opening fails, the identifier serves instead.
    if (mixerOpen(&m_hMixer, uId, pOwner, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR)
        m_hMixer = 0;
    // Zeroed capabilities mean no destinations, so the loop below does not run.
    if (mixerGetDevCapsA(uId, &m_caps, sizeof m_caps) != MMSYSERR_NOERROR)
        m_caps = MIXERCAPS{};
    const HMIXEROBJ hObject = m_hMixer ? m_hMixer : uId;
    const DWORD dwObject = m_hMixer ? DWORD{MIXER_OBJECTF_HMIXER} : DWORD{MIXER_OBJECTF_MIXER};
    for (DWORD d = 0; d < m_caps.cDestinations; ++d)
    {
        MIXERLINE line{};
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        // A destination that cannot be read is left out rather than shown as an empty line.
        if (mixerGetLineInfoA(hObject, &line, MIXER_GETLINEINFOF_DESTINATION | dwObject) !=
            MMSYSERR_NOERROR)
            continue;
        auto pDestination = std::make_unique<CMixerDestination>(this, line);
        pDestination->BuildSources();
        m_arrDestinations.push_back(std::move(pDestination));
    }
}

CMixerDevice::~CMixerDevice()
{
    // Releases the lines, which point back here, before the handle closes.
    m_arrDestinations.clear();
    if (m_hMixer)
        mixerClose(m_hMixer);
}

std::string CMixerDevice::GetName() const
{
    return std::string(m_caps.szPname, strnlen(m_caps.szPname, sizeof m_caps.szPname));
}

CMixerDestination* CMixerDevice::GetAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetDestinationCount()
               ? m_arrDestinations[static_cast<std::size_t>(nIndex)].get()
               : nullptr;
}
