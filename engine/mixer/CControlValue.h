#pragma once

#include "audio/mixer/MixerApi.h"

class CMixerControl;

// One 32-bit value of a control (faders, numbers, sliders, some meters, times). Every Read and
// Write goes to the mixer; nothing is cached between calls but the value itself.
class CControlValue
{
public:
    CControlValue(CMixerControl& control, bool bReadOnly)
        : m_control(control), m_bReadOnly(bReadOnly)
    {
    }

    // Reads the value of one channel; the mixer's result (0 for success).
    zephra::platform::MMRESULT Read();
    // Writes the value; does nothing and returns 0 for a read-only type.
    zephra::platform::MMRESULT Write();

    zephra::platform::DWORD GetValue() const { return m_dwValue; }
    void SetValue(zephra::platform::DWORD dwValue) { m_dwValue = dwValue; }
    bool IsReadOnly() const { return m_bReadOnly; }

private:
    CMixerControl& m_control;
    bool m_bReadOnly;
    zephra::platform::DWORD m_dwValue = 0;
};
