#pragma once

#include "audio/mixer/MixerDriver.h"
#include "audio/pulse/CPulseConnection.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zephra::platform
{

// The PulseAudio server as one mixer device: a wave-in destination whose sources are the server's
// capture sources (monitors included), in the order of their server index; a multiple-select
// selector on the destination whose items are those sources and whose writing makes the first
// flagged one the default source; a volume (0..65535 onto 0..PA_VOLUME_NORM, one value per
// channel, so that a stereo source keeps its balance) and a mute control on every source. Lines are
// only ever added at the end: a source that goes away stays as a disconnected line, so that line,
// item and control numbers never move. Sources that come and go, and changes made by other clients,
// are reported as line and control changes (docs/audio-mixer.md lists which).
class CPulseMixerDriver : public IMixerDriver
{
public:
    ~CPulseMixerDriver() override;

    // Null, with the reason in strError, when no server answers ("not available").
    static std::unique_ptr<CPulseMixerDriver> Connect(std::string& strError,
                                                      const std::string& strServer = {});

    SMixerTopology Topology() override;
    MMRESULT GetValues(DWORD dwControlID, std::vector<LONG>& values) override;
    MMRESULT SetValues(DWORD dwControlID, const std::vector<LONG>& values) override;
    void SetChangeHandler(ChangeHandler fnHandler) override;

    // What a source tells about the kind of line it is.
    struct SSourceFacts
    {
        std::string strName;        // the source name
        std::string strDescription; // device.description
        std::string strFormFactor;  // device.form_factor
        std::string strLineType;    // zephra.line.type, an explicit choice
        std::string strPortName;    // the active port, if any
        int nPortType = -1;         // its pa_device_port_type_t, -1 without a port
        bool bMonitor = false;      // the monitor of a sink
    };
    // The component type of a source: the monitor is the playback mix; then an explicit
    // zephra.line.type; then the active port's type; then the form factor; then words of the
    // port name, the description and the name (cd, mic, line, aux); else undefined.
    static DWORD ComponentTypeOf(const SSourceFacts& facts);

    // Volume scales: 0..65535 of the mixer onto 0..PA_VOLUME_NORM (65536) and back.
    static std::uint32_t ToPulseVolume(DWORD dwValue);
    static DWORD FromPulseVolume(std::uint32_t nVolume);

    static constexpr DWORD kDestinationLineID = 0xFFFF0000;
    static constexpr DWORD kSelectorControlID = 1;

private:
    struct SSource
    {
        std::uint32_t nIndex = 0;
        std::string strName;
        std::string strDescription;
        DWORD dwComponentType = 0;
        std::uint8_t nChannels = 1;
        std::vector<DWORD> volumes; // one per channel, on the mixer's scale
        bool bMute = false;
        // Gone from the server: kept as a disconnected line so that no item moves.
        bool bRemoved = false;
    };

    CPulseMixerDriver() = default;
    static DWORD LineIdOf(std::uint32_t nIndex) { return 0x10000 + nIndex; }
    static DWORD VolumeIdOf(std::uint32_t nIndex) { return (nIndex + 1) * 16 + 1; }
    static DWORD MuteIdOf(std::uint32_t nIndex) { return (nIndex + 1) * 16 + 2; }
    static SSource FromInfo(const pa_source_info& info);

    // Mainloop thread: keeps the cache current and reports what changed.
    static void OnSourceInfo(pa_context* pContext, const pa_source_info* pInfo, int nEol,
                             void* pUser);
    static void OnServerInfo(pa_context* pContext, const pa_server_info* pInfo, void* pUser);
    void OnEvent(pa_subscription_event_type_t nType, std::uint32_t nIndex);
    void Report(const std::vector<std::pair<UINT, DWORD>>& changes);

    // The source index and which control a control identifier names; false when none.
    bool FindControl(DWORD dwControlID, SSource& source, bool& bVolume) const;
    bool QuerySource(std::uint32_t nIndex, SSource& source);
    // Waits until the server names strName as its default source. PulseAudio has made it the
    // default when it answers the write; PipeWire's server hands the choice to the session
    // manager (WirePlumber), which makes it the default a moment later, or not at all.
    bool WaitForDefaultSource(const std::string& strName);
    static constexpr int kDefaultSourceWaitMs = 2000;
    // The server's default source. On PipeWire it is asked on a connection made for the
    // question: pipewire-pulse at times leaves a connection that is already open without the
    // session manager's later changes of the default (new connections see them), so the
    // mixer's own connection may name an earlier default for good. PulseAudio keeps one state
    // for all connections, and its answer on the mixer's connection is exact.
    bool ReadDefaultSource(std::string& strDefault);

    CPulseConnection m_connection;
    std::string m_strServer;
    bool m_bPipeWire = false; // the server is pipewire-pulse
    mutable std::mutex m_mutex;
    std::vector<SSource> m_sources;
    std::string m_strDefault;
    ChangeHandler m_fnChange;
};

} // namespace zephra::platform
