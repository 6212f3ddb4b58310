#pragma once

// The recording line's volume as the level monitor reaches it: the selection and volume
// operations of the recording lines.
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

// Binds any object with those three operations (the recording lines) without this library
// depending on it: CRecordingVolumeOf<CRecordingLines> volume(lines).
template <typename TLines> class CRecordingVolumeOf : public IRecordingVolume
{
public:
    explicit CRecordingVolumeOf(TLines& lines) : m_lines(lines) {}

    int GetSelectedIndex() override { return m_lines.GetSelectedIndex(); }
    unsigned int GetVolume(int nSlot) override { return m_lines.GetVolume(nSlot); }
    void SetVolume(int nSlot, unsigned int nValue) override { m_lines.SetVolume(nSlot, nValue); }

private:
    TLines& m_lines;
};
