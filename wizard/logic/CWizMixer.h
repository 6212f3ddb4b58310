#pragma once

#include "CWizMixerLine.h"

#include <memory>
#include <vector>

class QObject;

// The wizard's view of mixer device 0: its destinations, the recording destination (the last of
// type wave-in) and its source lines, the recording lines. Built for one use and deleted after.
class CWizMixer
{
public:
    using HMIXER = zephra::platform::HMIXER;

    // Queries the capabilities of device 0; nothing is opened.
    CWizMixer();
    ~CWizMixer();
    CWizMixer(const CWizMixer&) = delete;
    CWizMixer& operator=(const CWizMixer&) = delete;

    // Opens device 0 with change notifications posted to pOwner; queries then go through the
    // handle.
    bool Open(QObject* pOwner);
    void Close();
    bool IsOpen() const { return m_hMixer != 0; }

    // Reads every destination with its controls, its source lines and theirs; false as soon as
    // one query fails (also when the device has no capabilities to read).
    bool Enumerate();

    const zephra::platform::MIXERCAPS& Caps() const { return m_caps; }
    const std::vector<std::unique_ptr<CWizMixerLine>>& Destinations() const
    {
        return m_destinations;
    }
    CWizMixerLine* RecordingDestination() const { return m_pRecording; }

    // The recording destination's number of source lines; -1 without a recording destination.
    int GetLineCount() const;
    // Recording line i, or null.
    CWizMixerLine* GetLine(int i) const;

    // The recording selection (the destination's first multiple-select mixer control). Select
    // only: every item 0, item i 1 (written at once).
    bool SelectOnly(int i);
    bool SetAll(int nValue);
    bool SetOne(int i, int nValue);

private:
    const zephra::platform::MIXERCONTROL* SelectionControl() const;

    zephra::platform::MIXERCAPS m_caps{};
    bool m_bHaveCaps = false;
    std::vector<std::unique_ptr<CWizMixerLine>> m_destinations;
    CWizMixerLine* m_pRecording = nullptr;
    HMIXER m_hMixer = 0;
    int m_nDeviceId = 0;
};
