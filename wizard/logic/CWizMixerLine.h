#pragma once

#include "audio/mixer/MixerApi.h"

#include <memory>
#include <string>
#include <vector>

// One mixer line as the wizard reads it: a destination with its source lines, or a source line.
// Its controls are read once, when the line is read; their values are read and written live.
class CWizMixerLine
{
public:
    using HMIXEROBJ = zephra::platform::HMIXEROBJ;
    using DWORD = zephra::platform::DWORD;

    // Reads the line record of destination dwDestination (bSource false) or of its source
    // dwSource, then all its controls; hObject and fdwObject address the device (an identifier,
    // or a handle with MIXER_OBJECTF_HMIXER). False when a query failed.
    bool Read(HMIXEROBJ hObject, DWORD fdwObject, DWORD dwDestination, DWORD dwSource,
              bool bSource);
    // For a destination: reads one source line per connection, in source order.
    bool ReadSources();

    const zephra::platform::MIXERLINE& Line() const { return m_line; }
    std::string Name() const;
    const std::vector<zephra::platform::MIXERCONTROL>& Controls() const { return m_controls; }
    const std::vector<std::unique_ptr<CWizMixerLine>>& Sources() const { return m_sources; }
    // The first control of that type, or null.
    const zephra::platform::MIXERCONTROL* FindControl(DWORD dwControlType) const;

    // The volume fader, 0..65535. Without one: true, and nVolume is left as it is.
    bool GetVolume(int& nVolume) const;
    // False for a value above 65535; without a volume fader: true, nothing written. On a fader
    // with a value per channel, GetVolume gives the loudest channel and SetVolume sets that one
    // to the value and the others in proportion (the balance stays).
    bool SetVolume(DWORD dwVolume) const;
    // Every channel of the volume fader, as it is (one value for a uniform fader), and back
    // exactly. Without a fader: true, and nothing read or written (volumes left empty).
    bool GetChannelVolumes(std::vector<zephra::platform::LONG>& volumes) const;
    bool SetChannelVolumes(const std::vector<zephra::platform::LONG>& volumes) const;

    // Reads or writes a control's values as one channel of its items (at least one entry).
    bool ReadDetails(const zephra::platform::MIXERCONTROL& control,
                     std::vector<zephra::platform::LONG>& values) const;
    bool WriteDetails(const zephra::platform::MIXERCONTROL& control,
                      std::vector<zephra::platform::LONG>& values) const;

private:
    zephra::platform::MIXERLINE m_line{};
    std::vector<zephra::platform::MIXERCONTROL> m_controls;
    std::vector<std::unique_ptr<CWizMixerLine>> m_sources;
    HMIXEROBJ m_hObject = 0;
    DWORD m_fdwObject = 0;
};
