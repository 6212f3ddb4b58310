#pragma once

#include "CMixerDestination.h"
#include "audio/mixer/MixerApi.h"

#include <memory>
#include <string>
#include <vector>

class QObject;

// One mixer device, open for notifications to the owner for as long as the object lives.
class CMixerDevice
{
public:
    CMixerDevice(zephra::platform::UINT uId, QObject* pOwner);
    ~CMixerDevice();
    CMixerDevice(const CMixerDevice&) = delete;
    CMixerDevice& operator=(const CMixerDevice&) = delete;

    // The product name of the capabilities.
    std::string GetName() const;
    int GetDestinationCount() const { return static_cast<int>(m_arrDestinations.size()); }
    // Null when nIndex is out of range.
    CMixerDestination* GetAt(int nIndex) const;

    zephra::platform::UINT GetId() const { return m_uId; }
    // The handle of mixerOpen; 0 when the open failed.
    zephra::platform::HMIXER GetHandle() const { return m_hMixer; }
    const zephra::platform::MIXERCAPS& GetCaps() const { return m_caps; }
    QObject* GetOwner() const { return m_pOwner; }

private:
    std::vector<std::unique_ptr<CMixerDestination>> m_arrDestinations;
    QObject* m_pOwner;
    zephra::platform::UINT m_uId;
    zephra::platform::HMIXER m_hMixer = 0;
    zephra::platform::MIXERCAPS m_caps{};
};
