/*
 * Holds three mixer descriptions as JSON text and one helper that asks a simulated mixer for the
 * state of its recording selector. The texts differ in what a search for the recording destination
 * meets: several candidates with a repeated line name, a single line, or no wave-in destination at
 * all. Selection finds its control by the destination name used in the first text, so that name
 * and the helper have to change together.
 */
#pragma once

#include "SimMixer.h"

#include <string>

// Mixers of the wizard tests. The recording destination is the last wave-in destination; a
// speakers destination and an earlier wave-in destination come before it.
inline const char kWizardMixer[] = R"({ "devices": [ {
  "name": "Wizard Card",
  "destinations": [
    { "name": "Speakers", "componentType": "speakers",
      "sources": [ { "name": "Wave Out", "componentType": "waveout",
                     "controls": [ { "type": "volume", "value": 100 } ] } ] },
    { "name": "Voice", "componentType": "wavein",
      "controls": [ { "type": "mixer", "items": [ "Phone" ], "selected": [ "Phone" ] } ],
      "sources": [ { "name": "Phone", "componentType": "telephone" } ] },
    { "name": "Recording Control", "componentType": "wavein",
      "controls": [ { "type": "mixer", "name": "Recording Source",
                      "items": [ "Line In", "Microphone", "CD Audio", "Line In" ],
                      "selected": [ "Microphone" ] } ],
      "sources": [
        { "name": "Line In", "componentType": "line",
          "controls": [ { "type": "mute" }, { "type": "volume", "value": 12000 } ] },
        { "name": "Microphone", "componentType": "microphone",
          "controls": [ { "type": "volume", "value": 40000 } ] },
        { "name": "CD Audio", "componentType": "compactdisc" },
        { "name": "Line In", "componentType": "line",
          "controls": [ { "type": "volume", "value": 29999 } ] } ] } ] } ] })";

// The destination is named Recording here, while Selection asks for Recording Control, a name that
// no destination of this text bears.
inline const char kOneLineMixer[] = R"({ "devices": [ { "name": "One Line",
  "destinations": [ { "name": "Recording", "componentType": "wavein",
    "controls": [ { "type": "mixer", "items": [ "Line In" ], "selected": [ "Line In" ] } ],
    "sources": [ { "name": "Line In", "componentType": "line",
                   "controls": [ { "type": "volume", "value": 5000 } ] } ] } ] } ] })";

// The only wave entry is a playback source below the speakers, so neither a wave-in destination
// nor a selector control exists.
inline const char kNoRecordingMixer[] = R"({ "devices": [ { "name": "Playback only",
  "destinations": [ { "name": "Speakers", "componentType": "speakers",
    "sources": [ { "name": "Wave Out", "componentType": "waveout" } ] } ] } ] })";

// The recording selector's values and a recording line's volume, read through the simulation.
inline std::vector<zephra::platform::LONG> Selection(CSimMixer& sim)
{
    // The id is looked up again on each call, so callers need not keep one.
    return sim.Values(
        sim.ControlId("Recording Control", zephra::platform::MIXERCONTROL_CONTROLTYPE_MIXER));
}
