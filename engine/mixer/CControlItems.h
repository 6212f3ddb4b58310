#pragma once

#include "audio/mixer/MixerApi.h"

#include <vector>

class CMixerControl;

// The item parameters of a list control: for selectors, the line identifier of the source that
// each item stands for, in the control's own item order.
class CControlItems
{
public:
    explicit CControlItems(CMixerControl& control) : m_control(control) {}

    // Appends the first parameter of every item; the mixer's result.
    zephra::platform::MMRESULT ReadItems();
    // The first index holding dwParam, or -1.
    int IndexOfParam(zephra::platform::DWORD dwParam) const;
    const std::vector<zephra::platform::DWORD>& GetParams() const { return m_arrParams; }

private:
    CMixerControl& m_control;
    std::vector<zephra::platform::DWORD> m_arrParams;
};
