/*
 * Creates a device object for every mixer number the system reports, even one that fails to open,
 * so a list index is also the device identifier.
 */
#include "CMixerSet.h"

using namespace zephra::platform;

CMixerSet::CMixerSet(QObject* pOwner) : m_pOwner(pOwner)
{
    m_nCount = static_cast<int>(mixerGetNumDevs());
    for (int i = 0; i < m_nCount; ++i)
        m_arrDevices.push_back(std::make_unique<CMixerDevice>(static_cast<UINT>(i), pOwner));
}

CMixerDevice* CMixerSet::GetDevice(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_arrDevices[static_cast<std::size_t>(nIndex)].get()
                                            : nullptr;
}
