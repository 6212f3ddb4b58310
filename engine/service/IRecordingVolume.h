#pragma once

// The recording line's volume as the level monitor reaches it: the selection and volume
// operations of the recording lines, which implement this (or an adapter binds them).
//
// GetSelectedIndex is the first selected slot, -1 when none. GetVolume(slot) is the line's
// volume 0 ... 65535, 0 for -1, a slot out of range or a line without a volume control;
// SetVolume(slot, value) does nothing in those cases.
class IRecordingVolume
{
public:
    virtual ~IRecordingVolume() = default;
    virtual int GetSelectedIndex() = 0;
    virtual unsigned int GetVolume(int nSlot) = 0;
    virtual void SetVolume(int nSlot, unsigned int nValue) = 0;
};
