#pragma once

#include "audio/mixer/MixerApi.h"

#include <functional>
#include <vector>

// What a mixer backend provides: a description of its lines and controls as they are now, the
// values of its controls, and word of changes. The mixer functions (MixerApi.h) answer every
// query from this; a backend never sees the callers' records.
namespace zephra::platform
{

struct SMixerControlDesc
{
    MIXERCONTROL mxc{};
    // The items of a list control (cMultipleItems of them), in the control's own item order.
    std::vector<MIXERCONTROLDETAILS_LISTTEXT> items;
};

struct SMixerLineDesc
{
    MIXERLINE mxl{};
    std::vector<SMixerControlDesc> controls;
};

struct SMixerDestinationDesc
{
    SMixerLineDesc line;
    std::vector<SMixerLineDesc> sources;
};

struct SMixerTopology
{
    MIXERCAPS caps{};
    std::vector<SMixerDestinationDesc> destinations;
};

// Fills the counting fields of a topology from its contents: cDestinations, each line's
// destination and source index, cConnections, cControls, the source flag, cbStruct fields and
// each list control's cMultipleItems.
void NormalizeTopology(SMixerTopology& topology);

class IMixerDriver
{
public:
    // nMessage is MM_MIXM_LINE_CHANGE (dwId a line identifier) or MM_MIXM_CONTROL_CHANGE (dwId a
    // control identifier). May be called on the backend's own thread.
    using ChangeHandler = std::function<void(UINT nMessage, DWORD dwId)>;

    virtual ~IMixerDriver() = default;

    // The device as it is now. Line and control identifiers are unique within the device and
    // stay the same for as long as the line exists.
    virtual SMixerTopology Topology() = 0;

    // The values of a control: one per item for a list control; one per channel of its line for
    // a control without MIXERCONTROL_CONTROLF_UNIFORM (a stereo volume keeps its balance); else
    // one (all channels alike).
    virtual MMRESULT GetValues(DWORD dwControlID, std::vector<LONG>& values) = 0;
    // Writes the values; values holds as many entries as GetValues gives.
    virtual MMRESULT SetValues(DWORD dwControlID, const std::vector<LONG>& values) = 0;

    // Set once by the mixer system before any handle is opened; null stops the reports.
    virtual void SetChangeHandler(ChangeHandler fnHandler) = 0;
};

} // namespace zephra::platform
