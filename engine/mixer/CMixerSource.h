#pragma once

#include "CMixerControl.h"

#include <string>

class CMixerDevice;

// One source line of a destination, with its controls.
class CMixerSource
{
public:
    CMixerSource(CMixerDevice* pDevice, const zephra::platform::MIXERLINE& line);

    std::string GetName() const;
    zephra::platform::DWORD GetComponentType() const { return m_line.dwComponentType; }
    zephra::platform::DWORD GetLineId() const { return m_line.dwLineID; }
    const zephra::platform::MIXERLINE& GetLine() const { return m_line; }

    int GetControlCount() const { return static_cast<int>(m_arrControls.size()); }
    // Null when nIndex is out of range.
    CMixerControl* GetControlAt(int nIndex) const;
    CMixerDevice* GetDevice() const { return m_pDevice; }

private:
    zephra::platform::MIXERLINE m_line;
    CMixerControlList m_arrControls;
    CMixerDevice* m_pDevice;
};
