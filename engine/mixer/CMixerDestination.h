#pragma once

#include "CMixerControl.h"
#include "CMixerSource.h"

#include <memory>
#include <string>
#include <vector>

class CMixerDevice;

// One destination line of a mixer device: its own controls and its source lines.
class CMixerDestination
{
public:
    CMixerDestination(CMixerDevice* pDevice, const zephra::platform::MIXERLINE& line);

    // Reads the source lines of this destination (cConnections of them).
    void BuildSources();

    int GetSourceCount() const { return static_cast<int>(m_arrSources.size()); }
    // Null when nIndex is out of range.
    CMixerSource* GetAt(int nIndex) const;

    std::string GetName() const;
    zephra::platform::DWORD GetComponentType() const { return m_line.dwComponentType; }
    zephra::platform::DWORD GetLineId() const { return m_line.dwLineID; }
    const zephra::platform::MIXERLINE& GetLine() const { return m_line; }

    int GetControlCount() const { return static_cast<int>(m_arrControls.size()); }
    CMixerControl* GetControlAt(int nIndex) const;
    CMixerDevice* GetDevice() const { return m_pDevice; }

private:
    std::vector<std::unique_ptr<CMixerSource>> m_arrSources;
    CMixerDevice* m_pDevice;
    zephra::platform::MIXERLINE m_line;
    CMixerControlList m_arrControls;
};
