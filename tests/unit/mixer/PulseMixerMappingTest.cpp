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
    EXPECT_EQ(CPulseMixerDriver::ToPulseVolume(0), 0u);
    EXPECT_EQ(CPulseMixerDriver::ToPulseVolume(65535), PA_VOLUME_NORM);
    EXPECT_EQ(CPulseMixerDriver::ToPulseVolume(70000), PA_VOLUME_NORM);
    EXPECT_EQ(CPulseMixerDriver::FromPulseVolume(PA_VOLUME_NORM), 65535u);
    EXPECT_EQ(CPulseMixerDriver::FromPulseVolume(PA_VOLUME_NORM * 3 / 2), 65535u)
        << "above 100 % reads as full scale";
    for (DWORD dwValue = 0; dwValue <= 65535; ++dwValue)
        ASSERT_EQ(CPulseMixerDriver::FromPulseVolume(CPulseMixerDriver::ToPulseVolume(dwValue)),
                  dwValue);
}
