/*
 * Presents a PulseAudio server's sources as a winmm-style mixer with one recording destination:
 * each source becomes a line with a volume and a mute, and the selector stands for the server's
 * default source. Connect fills m_sources, events keep it up to date, and Topology describes the
 * mixer from that cache. GetValues asks the server afresh and SetValues writes to it, both using
 * the cache to turn control numbers and selector positions into sources. Differences that events
 * bring go to the change handler. m_mutex guards cache and handler, and is released before a
 * request is waited for or the handler called.
 */
#include "audio/mixer/CPulseMixerDriver.h"

#include "Text.h"
#include "audio/AudioError.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace zephra::platform
{

namespace
{

// Splits a text into lower-case runs of letters and digits, so "Line-In 2" gives line, in and 2.
// The space added at the end closes the last word, which would otherwise be lost.
std::vector<std::string> Words(const std::string& strText)
{
    std::vector<std::string> words;
    std::string strWord;
    for (char ch : ToLower(strText) + " ")
    {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            strWord += ch;
        else if (!strWord.empty())
        {
            words.push_back(strWord);
            strWord.clear();
        }
    }
    return words;
}

// "cd", "cd2", "line", "linein" ...: the word begins with the stem and goes on with digits or
// one of the given endings only.
bool IsStemWord(const std::string& strWord, const std::string& strStem,
                std::initializer_list<const char*> endings)
{
    if (strWord.rfind(strStem, 0) != 0)
        return false;
    const std::string strRest = strWord.substr(strStem.size());
    // An empty rest passes too, since all_of holds for no characters: "cd" and "cd2" match the
    // stem cd, while "linear" leaves "ear" and does not match line.
    if (std::all_of(strRest.begin(), strRest.end(),
                    [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }))
        return true;
    return std::any_of(endings.begin(), endings.end(),
                       [&](const char* psz) { return strRest == psz; });
}

// Tries the rules in table order and lets each look at all the words, so the rule's place decides,
// not the word's: "Line CD" is a compact disc although line comes first. Reordering the table
// changes how mixed names are classed.
DWORD TypeFromWords(const std::vector<std::string>& words)
{
    struct SRule
    {
        DWORD dwType;
        bool (*fnMatch)(const std::string&);
    };
    static const SRule kRules[] = {
        {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC,
         [](const std::string& w) {
             return IsStemWord(w, "cd", {"rom", "audio", "in"}) || w == "compact" ||
                    w == "compactdisc";
         }},
        {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
         [](const std::string& w) {
             return IsStemWord(w, "mic", {"rophone", "in"});
         }},
        {MIXERLINE_COMPONENTTYPE_SRC_LINE,
         [](const std::string& w) { return IsStemWord(w, "line", {"in"}); }},
        {MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY,
         [](const std::string& w) {
             return IsStemWord(w, "aux", {"iliary", "in"});
         }},
    };
    for (const SRule& rule : kRules)
        for (const std::string& strWord : words)
            if (rule.fnMatch(strWord))
                return rule.dwType;
    return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

struct SListResult
{
    CPulseMixerDriver* pThis;
    std::vector<pa_source_info> infos;
};

} // namespace

CPulseMixerDriver::~CPulseMixerDriver()
{
    m_connection.Disconnect();
}

// Takes the first piece of evidence that gives a type: the monitor flag, the line type property,
// the port type, the form factor, and last the words of the port name, the description and the
// source name. A step that yields nothing passes on to the next, so a microphone port wins over a
// description that says "CD".
DWORD CPulseMixerDriver::ComponentTypeOf(const SSourceFacts& facts)
{
    if (facts.bMonitor)
        return MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    if (!facts.strLineType.empty())
    {
        const std::vector<std::string> words = Words(facts.strLineType);
        if (!words.empty())
        {
            // These three names count only as the first word and are checked here because
            // TypeFromWords has no rule for them. A property that matches neither way, such as
            // "tuner", leaves the decision to the port type.
            if (words[0] == "analog")
                return MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
            if (words[0] == "digital")
                return MIXERLINE_COMPONENTTYPE_SRC_DIGITAL;
            if (words[0] == "waveout")
                return MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
            const DWORD dwType = TypeFromWords(words);
            if (dwType != MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED)
                return dwType;
        }
    }
    switch (facts.nPortType)
    {
    case PA_DEVICE_PORT_TYPE_LINE:
        return MIXERLINE_COMPONENTTYPE_SRC_LINE;
    case PA_DEVICE_PORT_TYPE_MIC:
    case PA_DEVICE_PORT_TYPE_HEADSET:
    case PA_DEVICE_PORT_TYPE_HANDSET:
    case PA_DEVICE_PORT_TYPE_HANDSFREE:
        return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    case PA_DEVICE_PORT_TYPE_AUX:
    case PA_DEVICE_PORT_TYPE_TV:
    case PA_DEVICE_PORT_TYPE_RADIO:
    case PA_DEVICE_PORT_TYPE_VIDEO:
        return MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
    case PA_DEVICE_PORT_TYPE_SPDIF:
    case PA_DEVICE_PORT_TYPE_HDMI:
        return MIXERLINE_COMPONENTTYPE_SRC_DIGITAL;
    case PA_DEVICE_PORT_TYPE_ANALOG:
        return MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
    default:
        break;
    }
    static const char* const kMicForms[] = {"microphone", "webcam", "headset", "handset",
                                            "hands-free"};
    const std::string strForm = ToLower(facts.strFormFactor);
    for (const char* psz : kMicForms)
        if (strForm == psz)
            return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    for (const std::string* pText : {&facts.strPortName, &facts.strDescription, &facts.strName})
    {
        const DWORD dwType = TypeFromWords(Words(*pText));
        if (dwType != MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED)
            return dwType;
    }
    return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

// Scales 0 ... 65535 to 0 ... PA_VOLUME_NORM (65536), to the nearest whole number. 32768 gives
// 2147516415 / 65535 = 32769, and FromPulseVolume turns 32769 back into 32768, so the two scalings
// together do not shift a volume that is written and read back.
std::uint32_t CPulseMixerDriver::ToPulseVolume(DWORD dwValue)
{
    const std::uint64_t n = std::min<DWORD>(dwValue, 65535);
    return static_cast<std::uint32_t>((n * PA_VOLUME_NORM + 32767) / 65535);
}

DWORD CPulseMixerDriver::FromPulseVolume(std::uint32_t nVolume)
{
    // PulseAudio allows volumes above PA_VOLUME_NORM, which amplify; they read as 65535 here, the
    // end of the mixer's scale.
    const std::uint64_t n = std::min<std::uint32_t>(nVolume, PA_VOLUME_NORM);
    return static_cast<DWORD>((n * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

// Copies what is needed out of the server's record, whose strings and property list last only for
// the callback.
CPulseMixerDriver::SSource CPulseMixerDriver::FromInfo(const pa_source_info& info)
{
    SSource source;
    source.nIndex = info.index;
    source.strName = info.name ? info.name : "";
    source.strDescription =
        info.description && *info.description ? info.description : source.strName;
    // At least one channel, so that volumes is not empty and GetValues has a number to give. A
    // channel without a volume entry in the record gets 0.
    source.nChannels = std::max<std::uint8_t>(1, info.channel_map.channels);
    for (std::uint8_t c = 0; c < source.nChannels; ++c)
        source.volumes.push_back(
            FromPulseVolume(c < info.volume.channels ? info.volume.values[c] : 0));
    source.bMute = info.mute != 0;

    SSourceFacts facts;
    facts.strName = source.strName;
    facts.strDescription = source.strDescription;
    auto property = [&](const char* pszKey)
    {
        const char* psz = info.proplist ? pa_proplist_gets(info.proplist, pszKey) : nullptr;
        return std::string(psz ? psz : "");
    };
    facts.strFormFactor = property(PA_PROP_DEVICE_FORM_FACTOR);
    facts.strLineType = property("zephra.line.type");
    facts.bMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
    if (info.active_port)
    {
        facts.strPortName = info.active_port->name ? info.active_port->name : "";
        facts.nPortType = static_cast<int>(info.active_port->type);
    }
    source.dwComponentType = ComponentTypeOf(facts);
    return source;
}

std::unique_ptr<CPulseMixerDriver> CPulseMixerDriver::Connect(std::string& strError,
                                                              const std::string& strServer)
{
    std::unique_ptr<CPulseMixerDriver> pThis(new CPulseMixerDriver);
    if (!pThis->m_connection.Connect("Zephra mixer", CPulseConnection::kDefaultTimeoutMs,
                                     strServer))
    {
        strError = "no PulseAudio server: " + pThis->m_connection.LastErrorText();
        return nullptr;
    }
    // The raw pointer stays valid for the event callback when the unique_ptr is handed to the
    // caller, since the object itself does not move.
    CPulseMixerDriver* pRaw = pThis.get();
    // Subscribe before the first listing, so that nothing that changes meanwhile is missed.
    if (!pThis->m_connection.Subscribe(
            PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER,
            [pRaw](pa_subscription_event_type_t nType, std::uint32_t nIndex)
            { pRaw->OnEvent(nType, nIndex); }))
    {
        strError = "PulseAudio refused the subscription: " + pThis->m_connection.LastErrorText();
        return nullptr;
    }
    std::vector<SSource> sources;
    auto onList = [](pa_context*, const pa_source_info* pInfo, int nEol, void* pUser)
    {
        if (nEol == 0 && pInfo)
            static_cast<std::vector<SSource>*>(pUser)->push_back(FromInfo(*pInfo));
    };
    std::pair<std::string, std::string> server; // default source, server name
    auto onServer = [](pa_context*, const pa_server_info* pInfo, void* pUser)
    {
        auto* pServer = static_cast<std::pair<std::string, std::string>*>(pUser);
        if (pInfo && pInfo->default_source_name)
            pServer->first = pInfo->default_source_name;
        if (pInfo && pInfo->server_name)
            pServer->second = pInfo->server_name;
    };
    if (!pThis->m_connection.Run(
            [&](pa_context* c) { return pa_context_get_source_info_list(c, onList, &sources); }) ||
        !pThis->m_connection.Run([&](pa_context* c)
                                 { return pa_context_get_server_info(c, onServer, &server); }))
    {
        strError = "PulseAudio did not list its sources: " + pThis->m_connection.LastErrorText();
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(pThis->m_mutex);
        for (SSource& source : sources)
        {
            // An event may have added a source while the list was on its way. That entry is kept,
            // as adding the listed one too would give two lines with the same identifiers.
            auto it = std::find_if(pThis->m_sources.begin(), pThis->m_sources.end(),
                                   [&](const SSource& s) { return s.nIndex == source.nIndex; });
            if (it == pThis->m_sources.end())
                pThis->m_sources.push_back(source);
        }
        // The order by index is shared by the selector's items in Topology and its values in
        // GetValues and SetValues, and OnSourceInfo inserts by it too.
        std::sort(pThis->m_sources.begin(), pThis->m_sources.end(),
                  [](const SSource& a, const SSource& b) { return a.nIndex < b.nIndex; });
        pThis->m_strDefault = server.first;
    }
    pThis->m_strServer = strServer;
    pThis->m_bPipeWire = server.second.find("PipeWire") != std::string::npos;
    return pThis;
}

SMixerTopology CPulseMixerDriver::Topology()
{
    SMixerTopology topology;
    CopyName(topology.caps.szPname, sizeof topology.caps.szPname, "PulseAudio");
    topology.caps.wMid = 1;
    topology.caps.wPid = 1;
    topology.caps.vDriverVersion = 0x1000;

    SMixerDestinationDesc dest;
    MIXERLINE& mxlDest = dest.line.mxl;
    mxlDest.dwLineID = kDestinationLineID;
    mxlDest.fdwLine = MIXERLINE_LINEF_ACTIVE;
    mxlDest.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    mxlDest.cChannels = 1;
    mxlDest.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
    CopyName(mxlDest.szName, sizeof mxlDest.szName, "Recording");
    CopyName(mxlDest.szShortName, sizeof mxlDest.szShortName, "Recording");
    CopyName(mxlDest.Target.szPname, sizeof mxlDest.Target.szPname, "PulseAudio");

    SMixerControlDesc selector;
    selector.mxc.dwControlID = kSelectorControlID;
    selector.mxc.dwControlType = MIXERCONTROL_CONTROLTYPE_MIXER;
    selector.mxc.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
    selector.mxc.Bounds.s.lMinimum = 0;
    selector.mxc.Bounds.s.lMaximum = 1;
    CopyName(selector.mxc.szName, sizeof selector.mxc.szName, "Recording Source");
    CopyName(selector.mxc.szShortName, sizeof selector.mxc.szShortName, "Source");

    std::lock_guard<std::mutex> guard(m_mutex);
    for (const SSource& source : m_sources)
    {
        SMixerLineDesc line;
        MIXERLINE& mxl = line.mxl;
        mxl.dwLineID = LineIdOf(source.nIndex);
        // A removed source keeps its line, marked disconnected, so the selector positions of the
        // sources after it do not shift.
        mxl.fdwLine = source.bRemoved ? MIXERLINE_LINEF_DISCONNECTED : MIXERLINE_LINEF_ACTIVE;
        mxl.dwComponentType = source.dwComponentType;
        mxl.cChannels = source.nChannels;
        mxl.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
        CopyName(mxl.szName, sizeof mxl.szName, source.strDescription);
        CopyName(mxl.szShortName, sizeof mxl.szShortName, source.strDescription);
        CopyName(mxl.Target.szPname, sizeof mxl.Target.szPname, source.strName);

        SMixerControlDesc volume;
        volume.mxc.dwControlID = VolumeIdOf(source.nIndex);
        volume.mxc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        volume.mxc.fdwControl = 0; // a value per channel
        volume.mxc.Bounds.u.dwMinimum = 0;
        volume.mxc.Bounds.u.dwMaximum = 65535;
        volume.mxc.Metrics.cSteps = 65536;
        CopyName(volume.mxc.szName, sizeof volume.mxc.szName, "Volume");
        CopyName(volume.mxc.szShortName, sizeof volume.mxc.szShortName, "Volume");
        line.controls.push_back(volume);

        SMixerControlDesc mute;
        mute.mxc.dwControlID = MuteIdOf(source.nIndex);
        mute.mxc.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
        mute.mxc.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
        mute.mxc.Bounds.s.lMaximum = 1;
        CopyName(mute.mxc.szName, sizeof mute.mxc.szName, "Mute");
        CopyName(mute.mxc.szShortName, sizeof mute.mxc.szShortName, "Mute");
        line.controls.push_back(mute);

        // The item must be filled before line is moved into dest.sources, as mxl refers into line.
        // Items follow m_sources, so an item's position here is the position of its value in
        // GetValues and SetValues.
        MIXERCONTROLDETAILS_LISTTEXT item{};
        item.dwParam1 = mxl.dwLineID;
        item.dwParam2 = mxl.dwComponentType;
        CopyName(item.szName, sizeof item.szName, source.strDescription);
        selector.items.push_back(item);
        dest.sources.push_back(std::move(line));
    }
    dest.line.controls.push_back(std::move(selector));
    topology.destinations.push_back(std::move(dest));
    NormalizeTopology(topology);
    return topology;
}

// Copies the source out, so the caller can wait for the server without the lock. Only identifiers
// are compared, so a removed source is found as well and the callers check bRemoved themselves.
// When it returns true, bVolume false means the mute control; when it returns false, neither
// output has been touched.
bool CPulseMixerDriver::FindControl(DWORD dwControlID, SSource& source, bool& bVolume) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const SSource& s : m_sources)
        if (VolumeIdOf(s.nIndex) == dwControlID || MuteIdOf(s.nIndex) == dwControlID)
        {
            source = s;
            bVolume = VolumeIdOf(s.nIndex) == dwControlID;
            return true;
        }
    return false;
}

// Reads the source's present state from the server and leaves the cache alone. An answered request
// is not enough for success: bFound stays false when no record came with it.
bool CPulseMixerDriver::QuerySource(std::uint32_t nIndex, SSource& source)
{
    struct SResult
    {
        bool bFound = false;
        SSource source;
    } result;
    auto onInfo = [](pa_context*, const pa_source_info* pInfo, int nEol, void* pUser)
    {
        if (nEol == 0 && pInfo)
        {
            static_cast<SResult*>(pUser)->source = FromInfo(*pInfo);
            static_cast<SResult*>(pUser)->bFound = true;
        }
    };
    if (!m_connection.Run(
            [&](pa_context* c)
            { return pa_context_get_source_info_by_index(c, nIndex, onInfo, &result); }))
        return false;
    source = result.source;
    return result.bFound;
}

MMRESULT CPulseMixerDriver::GetValues(DWORD dwControlID, std::vector<LONG>& values)
{
    if (dwControlID == kSelectorControlID)
    {
        std::string strDefault;
        // Asked before locking: the server's callbacks take m_mutex as well, and waiting for an
        // answer while holding it could hold them up.
        if (!ReadDefaultSource(strDefault))
            return MMSYSERR_ERROR;
        std::lock_guard<std::mutex> guard(m_mutex);
        values.clear();
        // One value per source, removed ones included, to match the selector's items: with three
        // sources and the second as default the result is 0, 1, 0. A default that is not in the
        // cache leaves them all 0.
        for (const SSource& source : m_sources)
            values.push_back(!source.bRemoved && source.strName == strDefault ? 1 : 0);
        return MMSYSERR_NOERROR;
    }
    SSource cached;
    bool bVolume = false;
    if (!FindControl(dwControlID, cached, bVolume))
        return MIXERR_INVALCONTROL;
    if (cached.bRemoved)
        return MMSYSERR_ERROR;
    // The cached values lag behind until the change event has been handled, so only the index and
    // the removed flag are taken from the cache.
    SSource live;
    if (!QuerySource(cached.nIndex, live))
        return MMSYSERR_ERROR;
    if (bVolume)
        values.assign(live.volumes.begin(), live.volumes.end());
    else
        values.assign(1, live.bMute ? 1 : 0);
    return MMSYSERR_NOERROR;
}

MMRESULT CPulseMixerDriver::SetValues(DWORD dwControlID, const std::vector<LONG>& values)
{
    if (values.empty())
        return MMSYSERR_INVALPARAM;
    if (dwControlID == kSelectorControlID)
    {
        std::string strName;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // The first flagged position wins: 0, 1, 1 chooses the second source. Values beyond
            // the list are ignored. The name is copied because the lock ends with this block,
            // before the request to the server.
            for (std::size_t i = 0; i < values.size() && i < m_sources.size(); ++i)
                if (values[i] != 0)
                {
                    if (m_sources[i].bRemoved)
                        return MMSYSERR_ERROR;
                    strName = m_sources[i].strName;
                    break;
                }
        }
        // A source is always the default one: "none flagged" leaves the choice as it is.
        if (strName.empty())
            return MMSYSERR_NOERROR;
        const bool bDone = m_connection.RunSuccess(
            [&](pa_context* c, pa_context_success_cb_t cb, void* p)
            { return pa_context_set_default_source(c, strName.c_str(), cb, p); });
        // Success means that the server names the new default when asked, not merely that it
        // accepted the request, so a GetValues that follows can see the choice.
        return bDone && WaitForDefaultSource(strName) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    }
    SSource cached;
    bool bVolume = false;
    if (!FindControl(dwControlID, cached, bVolume))
        return MIXERR_INVALCONTROL;
    if (cached.bRemoved)
        return MMSYSERR_ERROR;
    bool bDone = false;
    if (bVolume)
    {
        // One value per channel; a single one (a caller that knows no channels) for all.
        pa_cvolume volume;
        pa_cvolume_init(&volume);
        volume.channels = cached.nChannels;
        // With two channels, 30000 and 40000 set one each, while 30000 alone sets both; any other
        // count also uses the first value throughout. A negative value becomes 0 here, as the cast
        // to DWORD would make it a huge number that ToPulseVolume cuts to full volume.
        for (std::uint8_t c = 0; c < cached.nChannels; ++c)
            volume.values[c] = ToPulseVolume(static_cast<DWORD>(
                std::max<LONG>(0, values[values.size() == cached.nChannels ? c : 0])));
        bDone = m_connection.RunSuccess(
            [&](pa_context* c, pa_context_success_cb_t cb, void* p)
            { return pa_context_set_source_volume_by_index(c, cached.nIndex, &volume, cb, p); });
    }
    else
    {
        const int nMute = values[0] != 0 ? 1 : 0;
        bDone = m_connection.RunSuccess(
            [&](pa_context* c, pa_context_success_cb_t cb, void* p)
            { return pa_context_set_source_mute_by_index(c, cached.nIndex, nMute, cb, p); });
    }
    // The cache is not changed here: the server's event leads to OnSourceInfo, which stores the
    // new state and reports it.
    return bDone ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

// Leaves strDefault as it was when the server names no default, so callers pass an empty string.
// On PipeWire the question goes over a connection opened for this call alone, and failing to open
// it counts as failing to read.
bool CPulseMixerDriver::ReadDefaultSource(std::string& strDefault)
{
    auto onServer = [](pa_context*, const pa_server_info* pInfo, void* pUser)
    {
        if (pInfo && pInfo->default_source_name)
            *static_cast<std::string*>(pUser) = pInfo->default_source_name;
    };
    auto ask = [&](CPulseConnection& connection)
    {
        return connection.Run([&](pa_context* c)
                              { return pa_context_get_server_info(c, onServer, &strDefault); });
    };
    if (!m_bPipeWire)
        return ask(m_connection);
    CPulseConnection question;
    return question.Connect("Zephra mixer", CPulseConnection::kDefaultTimeoutMs, m_strServer) &&
           ask(question);
}

// Polls every 5 ms until the name matches or kDefaultSourceWaitMs has passed. The deadline is
// checked after each reading, so the server is asked at least once and a switch seen in the last
// reading still counts. The timeout is recorded with code 0, since no host call failed.
bool CPulseMixerDriver::WaitForDefaultSource(const std::string& strName)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kDefaultSourceWaitMs);
    for (;;)
    {
        std::string strDefault;
        if (!ReadDefaultSource(strDefault))
            return false;
        if (strDefault == strName)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            SetLastHostError(EAudioLayer::Mixer, 0,
                             "the server did not make " + strName +
                                 " its default source (it names " + strDefault + ")");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CPulseMixerDriver::SetChangeHandler(ChangeHandler fnHandler)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_fnChange = std::move(fnHandler);
}

// Calls a copy of the handler without the lock, so that the handler may use Topology or
// SetChangeHandler, which lock m_mutex themselves; one thread cannot lock a std::mutex twice. An
// empty list calls nothing.
void CPulseMixerDriver::Report(const std::vector<std::pair<UINT, DWORD>>& changes)
{
    ChangeHandler fnChange;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        fnChange = m_fnChange;
    }
    if (fnChange)
        for (const auto& [nMessage, dwId] : changes)
            fnChange(nMessage, dwId);
}

// An event tells only what kind of thing changed and its index, so the new state is fetched and
// handled when the answer reaches OnServerInfo or OnSourceInfo. The requests are not waited for,
// and the unref gives up only this reference: the operation still runs to its callback.
void CPulseMixerDriver::OnEvent(pa_subscription_event_type_t nType, std::uint32_t nIndex)
{
    const unsigned nFacility = nType & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned nKind = nType & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    pa_context* pContext = m_connection.Context();
    if (nFacility == PA_SUBSCRIPTION_EVENT_SERVER)
    {
        if (pa_operation* pOp = pa_context_get_server_info(pContext, &OnServerInfo, this))
            pa_operation_unref(pOp);
        return;
    }
    if (nFacility != PA_SUBSCRIPTION_EVENT_SOURCE)
        return;
    // A source that is gone can no longer be asked about, so its removal is handled from the cache
    // alone. A source that was never listed or is already marked is not reported again.
    if (nKind == PA_SUBSCRIPTION_EVENT_REMOVE)
    {
        bool bKnown = false;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            auto it = std::find_if(m_sources.begin(), m_sources.end(),
                                   [&](const SSource& s) { return s.nIndex == nIndex; });
            if (it != m_sources.end() && !it->bRemoved)
            {
                it->bRemoved = true;
                bKnown = true;
            }
        }
        if (bKnown)
            Report({{MM_MIXM_LINE_CHANGE, kDestinationLineID}});
        return;
    }
    if (pa_operation* pOp =
            pa_context_get_source_info_by_index(pContext, nIndex, &OnSourceInfo, this))
        pa_operation_unref(pOp);
}

// Compares the arriving state with the cached one before overwriting it, so a new volume and a new
// mute in one answer give two reports, and an unchanged state gives none.
void CPulseMixerDriver::OnSourceInfo(pa_context*, const pa_source_info* pInfo, int nEol,
                                     void* pUser)
{
    if (nEol != 0 || !pInfo)
        return;
    auto* pThis = static_cast<CPulseMixerDriver*>(pUser);
    const SSource source = FromInfo(*pInfo);
    std::vector<std::pair<UINT, DWORD>> changes;
    {
        std::lock_guard<std::mutex> guard(pThis->m_mutex);
        auto it = std::find_if(pThis->m_sources.begin(), pThis->m_sources.end(),
                               [&](const SSource& s) { return s.nIndex == source.nIndex; });
        if (it == pThis->m_sources.end())
        {
            // The new source goes in front of the first one with a higher index, which keeps the
            // list sorted: 7 lands between 5 and 9. With no higher index, pos is the end.
            auto pos = std::find_if(pThis->m_sources.begin(), pThis->m_sources.end(),
                                    [&](const SSource& s) { return s.nIndex > source.nIndex; });
            pThis->m_sources.insert(pos, source);
            changes.emplace_back(MM_MIXM_LINE_CHANGE, kDestinationLineID);
        }
        else if (!it->bRemoved)
        {
            // A late answer for a source already marked removed does not get this far, so its
            // entry stays removed.
            if (it->volumes != source.volumes)
                changes.emplace_back(MM_MIXM_CONTROL_CHANGE, VolumeIdOf(source.nIndex));
            if (it->bMute != source.bMute)
                changes.emplace_back(MM_MIXM_CONTROL_CHANGE, MuteIdOf(source.nIndex));
            if (it->strDescription != source.strDescription ||
                it->dwComponentType != source.dwComponentType)
                changes.emplace_back(MM_MIXM_LINE_CHANGE, LineIdOf(source.nIndex));
            *it = source;
        }
    }
    pThis->Report(changes);
}

void CPulseMixerDriver::OnServerInfo(pa_context*, const pa_server_info* pInfo, void* pUser)
{
    if (!pInfo)
        return;
    auto* pThis = static_cast<CPulseMixerDriver*>(pUser);
    const std::string strDefault = pInfo->default_source_name ? pInfo->default_source_name : "";
    bool bChanged = false;
    {
        std::lock_guard<std::mutex> guard(pThis->m_mutex);
        // Server events come for other changes too, so the name is compared with the last one
        // known and a report goes out only when the default source moved.
        bChanged = strDefault != pThis->m_strDefault;
        pThis->m_strDefault = strDefault;
    }
    // The selection moved: the selector changed, and with it which lines the destination takes.
    if (bChanged)
        pThis->Report({{MM_MIXM_CONTROL_CHANGE, kSelectorControlID},
                       {MM_MIXM_LINE_CHANGE, kDestinationLineID}});
}

} // namespace zephra::platform
