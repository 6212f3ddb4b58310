/*
 * Checks two mappings of the PulseAudio driver, both static functions called here without a driver
 * object. One turns the facts known about a source into a mixer component type, preferring
 * explicit facts to mere words in the names. The other converts volumes between the mixer scale,
 * which ends at 65535, and PulseAudio's, where 100 % is PA_VOLUME_NORM, 65536.
 */
#include "audio/mixer/CPulseMixerDriver.h"

#include <gtest/gtest.h>

using namespace zephra::platform;
using SFacts = CPulseMixerDriver::SSourceFacts;

TEST(PulseMixerMapping, ComponentTypeOfASource)
{
    struct SCase
    {
        const char* pszName;
        SFacts facts;
        DWORD dwType;
    };
    // Builds the facts for one row, so that a row names only what matters to it. The defaults mean
    // that nothing is known; -1 is not PA_DEVICE_PORT_TYPE_UNKNOWN, which is 0 and has a row of
    // its own.
    auto facts = [](std::string strName, std::string strDescription, std::string strForm = "",
                    int nPortType = -1, std::string strPort = "", std::string strLineType = "",
                    bool bMonitor = false)
    {
        SFacts f;
        f.strName = std::move(strName);
        f.strDescription = std::move(strDescription);
        f.strFormFactor = std::move(strForm);
        f.nPortType = nPortType;
        f.strPortName = std::move(strPort);
        f.strLineType = std::move(strLineType);
        f.bMonitor = bMonitor;
        return f;
    };
    // The rows pin down which fact wins when several are present. A line port beats the form
    // factor "internal", and a microphone port beats the name "cd". Words count only when they
    // stand alone: "cd_line" splits at the underscore and gives the disc, "aux2" still counts with
    // its digit, but "online" and "Discord" match nothing.
    const SCase cases[] = {
        {"monitor of a sink", facts("null.monitor", "Monitor of Null Output", "", -1, "", "", true),
         MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
        {"explicit type wins over the name", facts("mic2", "Mic", "", -1, "", "compactdisc"),
         MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
        {"explicit analog", facts("x", "X", "", -1, "", "analog"),
         MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
        {"line port",
         facts("alsa_input.pci", "Built-in Audio", "internal", PA_DEVICE_PORT_TYPE_LINE,
               "analog-input-linein"),
         MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"mic port",
         facts("alsa_input.pci", "Built-in Audio", "", PA_DEVICE_PORT_TYPE_MIC, "analog-input-mic"),
         MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"radio port", facts("tuner", "Tuner", "", PA_DEVICE_PORT_TYPE_RADIO),
         MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
        {"port type wins over words", facts("cd", "CD", "", PA_DEVICE_PORT_TYPE_MIC),
         MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"unknown port falls to its name",
         facts("s", "S", "", PA_DEVICE_PORT_TYPE_UNKNOWN, "analog-input-linein"),
         MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"form factor microphone", facts("mic1", "Test Mic", "microphone"),
         MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"form factor webcam", facts("usb", "Camera", "webcam"),
         MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"description line in", facts("line1", "Line In"), MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"description compact disc", facts("cd1", "CD Audio"),
         MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
        {"compact disc spelt out", facts("src", "Compact Disc Player"),
         MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
        {"name only", facts("aux2", ""), MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
        {"cd before line", facts("cd_line", ""), MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
        {"words inside words do not count", facts("online", "Headline Discord"),
         MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
        {"nothing to go by", facts("src0", "Something"), MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(CPulseMixerDriver::ComponentTypeOf(c.facts), c.dwType);
    }
}

TEST(PulseMixerMapping, VolumeScalesMeetAtTheEndsAndRoundTrip)
{
    // Worked out by hand: ours to PulseAudio's is round(V * 65536 / 65535) = V + V / 65535
    // rounded, back is round(P * 65535 / 65536) = P - P / 65536 rounded, halves up.
    const struct
    {
        // From 32768 up the added fraction reaches a half, so the result is one higher: 32768
        // gives 32769, while 32767 stays 32767.
        DWORD dwOurs;
        std::uint32_t nPulse;
    } to[] = {
        {1, 1},         // 1.0000153
        {12345, 12345}, // 12345.188
        {32767, 32767}, // 32767.49999
        {32768, 32769}, // 32768.50001
        {49151, 49152}, // 49151.75
        {65534, 65535}, // 65534.99998
    };
    for (const auto& row : to)
        EXPECT_EQ(CPulseMixerDriver::ToPulseVolume(row.dwOurs), row.nPulse) << row.dwOurs;
    // Up to 100 % PulseAudio has one step more than the mixer, so two of its values must share a
    // result: 32768 and 32769 both give 32768. Starting from PulseAudio the round trip is
    // therefore not exact, as 32768 comes back as 32769.
    const struct
    {
        std::uint32_t nPulse;
        DWORD dwOurs;
    } from[] = {
        {1, 1},         // 0.99998
        {16384, 16384}, // 16383.75
        {32768, 32768}, // 32767.5, a half: up
        {32769, 32768}, // 32768.49998
        {49152, 49151}, // 49151.25
        {65535, 65534}, // 65534.00002
    };
    for (const auto& row : from)
        EXPECT_EQ(CPulseMixerDriver::FromPulseVolume(row.nPulse), row.dwOurs) << row.nPulse;

    EXPECT_EQ(CPulseMixerDriver::ToPulseVolume(0), 0u);
    EXPECT_EQ(CPulseMixerDriver::ToPulseVolume(65535), PA_VOLUME_NORM);
    // Input beyond full scale is held at 100 %, so 70000 does not amplify.
    EXPECT_EQ(CPulseMixerDriver::ToPulseVolume(70000), PA_VOLUME_NORM);
    EXPECT_EQ(CPulseMixerDriver::FromPulseVolume(PA_VOLUME_NORM), 65535u);
    EXPECT_EQ(CPulseMixerDriver::FromPulseVolume(PA_VOLUME_NORM * 3 / 2), 65535u)
        << "above 100 % reads as full scale";
    // All 65536 mixer values must survive the round trip, so that a volume written and read again
    // does not creep. The fatal check stops at the first mismatch.
    for (DWORD dwValue = 0; dwValue <= 65535; ++dwValue)
        ASSERT_EQ(CPulseMixerDriver::FromPulseVolume(CPulseMixerDriver::ToPulseVolume(dwValue)),
                  dwValue);
}
