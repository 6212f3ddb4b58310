#pragma once

#include <vector>

class CMixerControl;

// The values of every item of a control (one for a control without items): switches and the
// selection of list controls.
class CControlFlags
{
public:
    explicit CControlFlags(CMixerControl& control) : m_control(control) {}

    // The control's item count, or 1 for a control without items.
    int GetCount() const;
    // Reads all values into values (resized to GetCount()); on failure values stay unchanged.
    bool GetValues(std::vector<int>& values);
    // Writes the first GetCount() entries of values (missing entries are written as 0).
    bool SetValues(const std::vector<int>& values);

private:
    CMixerControl& m_control;
};
