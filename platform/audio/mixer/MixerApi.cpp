/*
 * Serves the mixer calls, from mixerGetNumDevs to mixerSetControlDetails, from IMixerDriver
 * devices that a CMixerSystem owns. A call goes to the current system: the one installed by
 * SetMixerSystem or CScopedMixerSystem, else one built on first use from AudioBackendChoice. Calls
 * about lines and controls resolve their object argument to a driver and look things up in a
 * fresh, normalized copy of its topology, while control values are read from and written to the
 * driver itself. Changes travel the other way: a driver's change handler reaches OnChange, which
 * posts a Qt event to the owner of every matching open handle. Handles belong to the system that
 * opened them.
 */
#include "audio/mixer/MixerApi.h"

#include "audio/AudioError.h"
#include "audio/mixer/CMixerNotifyEvent.h"
#include "audio/mixer/CPulseMixerDriver.h"
#include "audio/mixer/CSimMixerDriver.h"
#include "audio/mixer/MixerDriver.h"
#include "thread/HandOver.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace zephra::platform
{

// registerEventType hands out a new number at each call, so the result is kept in a static:
// posting and receiving code must compare against the same type.
QEvent::Type CMixerNotifyEvent::EventType()
{
    static const QEvent::Type s_type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_type;
}

// Derives counts, indices, record sizes and line flags from the vectors, overwriting what the
// driver put there. Line IDs, control IDs and channel counts are left as the driver gave them, so
// FindLine and FindControl depend on the driver for those.
void NormalizeTopology(SMixerTopology& topology)
{
    topology.caps.cDestinations = static_cast<DWORD>(topology.destinations.size());
    auto fixControls = [](SMixerLineDesc& line)
    {
        line.mxl.cControls = static_cast<DWORD>(line.controls.size());
        for (SMixerControlDesc& control : line.controls)
        {
            // The MULTIPLE flag set below is what HasItems tests later. A list control gets it
            // even with no items, and then has cMultipleItems 0; a control of another class gets
            // it as soon as it has items. The flag is only added here, so one that the driver set
            // itself stays.
            control.mxc.cbStruct = sizeof(MIXERCONTROL);
            if (!control.items.empty() ||
                (control.mxc.dwControlType & MIXERCONTROL_CT_CLASS_MASK) ==
                    MIXERCONTROL_CT_CLASS_LIST)
            {
                control.mxc.cMultipleItems = static_cast<DWORD>(control.items.size());
                control.mxc.fdwControl |= MIXERCONTROL_CONTROLF_MULTIPLE;
            }
        }
    };
    for (DWORD d = 0; d < topology.destinations.size(); ++d)
    {
        SMixerDestinationDesc& dest = topology.destinations[d];
        dest.line.mxl.cbStruct = sizeof(MIXERLINE);
        dest.line.mxl.dwDestination = d;
        dest.line.mxl.dwSource = 0;
        // A destination must not carry the source flag and a source must, whatever the driver
        // filled in, because callers tell the two kinds of line apart by it.
        dest.line.mxl.fdwLine &= ~static_cast<DWORD>(MIXERLINE_LINEF_SOURCE);
        dest.line.mxl.cConnections = static_cast<DWORD>(dest.sources.size());
        fixControls(dest.line);
        for (DWORD s = 0; s < dest.sources.size(); ++s)
        {
            SMixerLineDesc& source = dest.sources[s];
            source.mxl.cbStruct = sizeof(MIXERLINE);
            // Both indices are positions in the vectors, the same ones that mixerGetLineInfoA
            // takes for a source query: the second source of the first destination gets
            // dwDestination 0 and dwSource 1.
            source.mxl.dwDestination = d;
            source.mxl.dwSource = s;
            source.mxl.fdwLine |= MIXERLINE_LINEF_SOURCE;
            source.mxl.cConnections = 0;
            fixControls(source);
        }
    }
}

// State behind a CMixerSystem. A device's ID is its index in drivers, which only grows until the
// system is destroyed, so an ID stored in a handle or a change handler keeps naming the same
// device.
struct CMixerSystem::SImpl
{
    struct SHandle
    {
        UINT uMxId;
        // Not owned, and null when the handle was opened without a window callback. A non-null
        // owner has to outlive the handle, since OnChange posts to this pointer until mixerClose
        // removes the entry.
        QObject* pOwner;
    };

    std::vector<std::unique_ptr<IMixerDriver>> drivers;
    // Guards handles and hNext, but not drivers: devices are to be added before other threads
    // start making mixer calls.
    std::mutex mutexHandles;
    std::map<HMIXER, SHandle> handles;
    // Counts up with each open and is not wound back by a close, so a closed handle is answered
    // with MMSYSERR_INVALHANDLE instead of reaching a later open.
    HMIXER hNext = 0x1000;

    // Posts one event per open handle on the device, so an owner with two handles on it gets two,
    // each naming its own handle. The lock is held throughout, so once mixerClose has returned
    // nothing more is posted for that handle, though events already queued can still arrive.
    void OnChange(UINT uMxId, UINT nMessage, DWORD dwId)
    {
        std::lock_guard<std::mutex> guard(mutexHandles);
        for (const auto& [hMixer, handle] : handles)
            if (handle.uMxId == uMxId && handle.pOwner)
            {
                // Allocated with new because postEvent takes ownership and deletes the event after
                // delivery. Posting only queues it, so the owner's handler does not run under
                // mutexHandles and may itself call mixerClose.
                auto* pEvent = new CMixerNotifyEvent(nMessage, hMixer, dwId);
                HandOver(pEvent);
                QCoreApplication::postEvent(handle.pOwner, pEvent);
            }
    }

    // The device that hmxobj names; nullptr when there is none.
    IMixerDriver* Resolve(HMIXEROBJ hmxobj, DWORD fdw, MMRESULT& nResult)
    {
        // The type bits of the flags decide how hmxobj is read: as an open handle, looked up in
        // the map, or as a device ID, used directly as an index. Any other kind is refused with
        // MMSYSERR_INVALFLAG.
        const DWORD dwKind = fdw & MIXER_OBJECTF_TYPEMASK;
        UINT uMxId = 0;
        if (dwKind == MIXER_OBJECTF_HMIXER)
        {
            std::lock_guard<std::mutex> guard(mutexHandles);
            auto it = handles.find(hmxobj);
            if (it == handles.end())
            {
                nResult = MMSYSERR_INVALHANDLE;
                return nullptr;
            }
            uMxId = it->second.uMxId;
        }
        else if (dwKind == MIXER_OBJECTF_MIXER)
        {
            if (hmxobj >= drivers.size())
            {
                nResult = MMSYSERR_BADDEVICEID;
                return nullptr;
            }
            uMxId = static_cast<UINT>(hmxobj);
        }
        else
        {
            nResult = MMSYSERR_INVALFLAG;
            return nullptr;
        }
        nResult = MMSYSERR_NOERROR;
        // No range check is needed here: a device ID was checked just above, and one from a handle
        // was checked by mixerOpen against a list that does not shrink.
        return drivers[uMxId].get();
    }
};

CMixerSystem::CMixerSystem() : m_pImpl(std::make_unique<SImpl>()) {}

CMixerSystem::~CMixerSystem()
{
    // The handlers hold a raw pointer to SImpl, so all devices are detached before the first one
    // is destroyed; otherwise a change reported during the teardown could walk into state that is
    // going away.
    for (auto& pDriver : m_pImpl->drivers)
        pDriver->SetChangeHandler(nullptr);
    m_pImpl->drivers.clear();
}

// Takes ownership; a null driver is ignored and uses up no ID.
void CMixerSystem::AddDevice(std::unique_ptr<IMixerDriver> pDriver)
{
    if (!pDriver)
        return;
    // The size before push_back is the index the driver is about to get, so the ID captured by the
    // handler matches the one callers use. The first device gets 0.
    const UINT uMxId = static_cast<UINT>(m_pImpl->drivers.size());
    SImpl* pImpl = m_pImpl.get();
    pDriver->SetChangeHandler([pImpl, uMxId](UINT nMessage, DWORD dwId)
                              { pImpl->OnChange(uMxId, nMessage, dwId); });
    m_pImpl->drivers.push_back(std::move(pDriver));
}

UINT CMixerSystem::DeviceCount() const
{
    return static_cast<UINT>(m_pImpl->drivers.size());
}

// The pointer stays owned by the system; an ID out of range gives nullptr.
IMixerDriver* CMixerSystem::Device(UINT uMxId) const
{
    return uMxId < m_pImpl->drivers.size() ? m_pImpl->drivers[uMxId].get() : nullptr;
}

// Failures differ by backend. For "pulse" a failed connection still returns a system, without
// devices and with strError filled in; for "sim:" or an unknown choice the result is nullptr. A
// caller therefore has to look at strError as well as at the pointer.
std::unique_ptr<CMixerSystem> CMixerSystem::Create(const std::string& strChoice,
                                                   std::string& strError)
{
    strError.clear();
    auto pSystem = std::make_unique<CMixerSystem>();
    if (strChoice == "none" || strChoice.empty())
        return pSystem;
    if (strChoice == "pulse")
    {
        auto pDriver = CPulseMixerDriver::Connect(strError);
        if (pDriver)
            pSystem->AddDevice(std::move(pDriver));
        else
            SetLastHostError(EAudioLayer::Mixer, 0, strError);
        return pSystem;
    }
    // rfind with position 0 can only match at the start, so this is a prefix test. substr(4) then
    // drops "sim:", so "sim:/tmp/a.json" loads "/tmp/a.json".
    if (strChoice.rfind("sim:", 0) == 0)
    {
        std::vector<std::unique_ptr<CSimMixerDriver>> devices;
        if (!CSimMixerDriver::LoadFile(strChoice.substr(4), devices, strError))
        {
            SetLastHostError(EAudioLayer::Mixer, 0, strError);
            return nullptr;
        }
        // IDs follow the order of the loaded devices, so the first one in the description becomes
        // device 0.
        for (auto& pDevice : devices)
            pSystem->AddDevice(std::move(pDevice));
        return pSystem;
    }
    strError = "unknown mixer backend \"" + strChoice + "\" (use pulse, sim:PATH or none)";
    SetLastHostError(EAudioLayer::Mixer, 0, strError);
    return nullptr;
}

// The one way from the mixer functions into a system's private state.
struct SMixerSystemAccess
{
    static CMixerSystem::SImpl& Of(CMixerSystem& system) { return *system.m_pImpl; }
};

namespace
{
// Not owned. Null means that no system has been installed and the calls use EnvironmentSystem.
CMixerSystem* g_pSystem = nullptr;

// A choice that fails leaves the functions with a system without devices ("not available").
CMixerSystem& EnvironmentSystem()
{
    // A function-local static is initialized once even when several threads arrive together, so
    // the backend is chosen at the first use and kept for the rest of the process.
    static std::unique_ptr<CMixerSystem> s_pSystem = []
    {
        std::string strError;
        std::unique_ptr<CMixerSystem> pSystem =
            CMixerSystem::Create(AudioBackendChoice(EAudioLayer::Mixer), strError);
        return pSystem ? std::move(pSystem) : std::make_unique<CMixerSystem>();
    }();
    return *s_pSystem;
}

// The deduced return type spares this helper from naming SImpl, which belongs to CMixerSystem's
// private part.
auto& SystemImpl()
{
    return SMixerSystemAccess::Of(MixerSystem());
}

// Looks at each destination before its sources and returns the first match, or nullptr. The
// pointer leads into topology, so the caller must keep that copy alive while using it.
const SMixerLineDesc* FindLine(const SMixerTopology& topology, DWORD dwLineID)
{
    for (const SMixerDestinationDesc& dest : topology.destinations)
    {
        if (dest.line.mxl.dwLineID == dwLineID)
            return &dest.line;
        for (const SMixerLineDesc& source : dest.sources)
            if (source.mxl.dwLineID == dwLineID)
                return &source;
    }
    return nullptr;
}

// Searches in the same order as FindLine and returns a pointer into topology. When ppLine is given
// it receives the line that holds the control; without a match it is left untouched.
const SMixerControlDesc* FindControl(const SMixerTopology& topology, DWORD dwControlID,
                                     const SMixerLineDesc** ppLine = nullptr)
{
    auto search = [&](const SMixerLineDesc& line) -> const SMixerControlDesc*
    {
        for (const SMixerControlDesc& control : line.controls)
            if (control.mxc.dwControlID == dwControlID)
            {
                if (ppLine)
                    *ppLine = &line;
                return &control;
            }
        return nullptr;
    };
    for (const SMixerDestinationDesc& dest : topology.destinations)
    {
        if (const SMixerControlDesc* pFound = search(dest.line))
            return pFound;
        for (const SMixerLineDesc& source : dest.sources)
            if (const SMixerControlDesc* pFound = search(source))
                return pFound;
    }
    return nullptr;
}

bool HasItems(const MIXERCONTROL& mxc)
{
    return (mxc.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) != 0;
}

// Controls with items count as uniform even without the UNIFORM flag, so they take the path that
// deals in items and not the per-channel one.
bool IsUniform(const MIXERCONTROL& mxc)
{
    return (mxc.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0 || HasItems(mxc);
}

// Checks a details record against its control; the number of entries per channel on success.
MMRESULT CheckDetails(const MIXERCONTROLDETAILS& mxcd, const MIXERCONTROL& mxc, DWORD cbEntry,
                      DWORD& nItems)
{
    // cbDetails may be larger than cbEntry, since the callers use it as the distance between
    // entries; a smaller one would make entries overlap. paDetails must be set because at least
    // one channel is required.
    if (mxcd.cChannels == 0 || mxcd.cChannels > 64 || !mxcd.paDetails || mxcd.cbDetails < cbEntry)
        return MMSYSERR_INVALPARAM;
    if (HasItems(mxc))
    {
        // Items are only ever added at the end, so a caller that knows fewer of them (a model
        // built before a line appeared) still addresses the right ones.
        if (mxcd.cMultipleItems > mxc.cMultipleItems ||
            (mxcd.cMultipleItems == 0 && mxc.cMultipleItems != 0))
            return MMSYSERR_INVALPARAM;
        // For a control with 5 items, a caller passing 3 gets nItems 3, while 0 and 6 are refused.
        // With an empty list only 0 passes, and the loops over items then copy nothing.
        nItems = mxcd.cMultipleItems;
    }
    else
    {
        if (mxcd.cMultipleItems != 0)
            return MMSYSERR_INVALPARAM;
        nItems = 1;
    }
    return MMSYSERR_NOERROR;
}
} // namespace

// The installed system is checked at every call, so a switch takes effect with the next one. A
// program that installs its own system before any mixer call does not cause the environment's
// backend to be opened.
CMixerSystem& MixerSystem()
{
    return g_pSystem ? *g_pSystem : EnvironmentSystem();
}

// The caller keeps ownership and must install another system, or nullptr for the environment's
// one, before destroying this one. Handles do not carry over: close them while the system that
// opened them is current.
void SetMixerSystem(CMixerSystem* pSystem)
{
    g_pSystem = pSystem;
}

// Remembers the system in force, which may be null, so scopes can be nested. They have to end in
// reverse order, or a destructor reinstates the wrong one.
CScopedMixerSystem::CScopedMixerSystem(CMixerSystem* pSystem) : m_pPrevious(g_pSystem)
{
    g_pSystem = pSystem;
}

CScopedMixerSystem::~CScopedMixerSystem()
{
    g_pSystem = m_pPrevious;
}

namespace
{
// A device's topology with the counts and record sizes that the calls report filled in.
SMixerTopology NormalizedTopology(IMixerDriver& driver)
{
    SMixerTopology topology = driver.Topology();
    NormalizeTopology(topology);
    return topology;
}
} // namespace

UINT mixerGetNumDevs()
{
    return MixerSystem().DeviceCount();
}

MMRESULT mixerGetDevCapsA(UINT uMxId, MIXERCAPS* pmxcaps, UINT cbmxcaps)
{
    IMixerDriver* pDriver = MixerSystem().Device(uMxId);
    if (!pDriver)
        return MMSYSERR_BADDEVICEID;
    if (!pmxcaps || cbmxcaps == 0)
        return MMSYSERR_INVALPARAM;
    const SMixerTopology topology = NormalizedTopology(*pDriver);
    // Copies the smaller of the two sizes: a short buffer gets the leading part of the record, and
    // a larger one keeps its remaining bytes unchanged.
    std::memcpy(pmxcaps, &topology.caps, std::min<std::size_t>(cbmxcaps, sizeof(MIXERCAPS)));
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER* phmx, UINT uMxId, QObject* pOwner, DWORD /*dwInstance*/, DWORD fdwOpen)
{
    auto& impl = SystemImpl();
    if (uMxId >= impl.drivers.size())
        return MMSYSERR_BADDEVICEID;
    if (!phmx)
        return MMSYSERR_INVALPARAM;
    // Keeps just the bits that select the callback type; the other open flags are not looked at.
    // Only no callback and a window callback are supported, the window being a QObject here.
    const DWORD dwCallback = fdwOpen & 0x00070000;
    if (dwCallback != CALLBACK_NULL && dwCallback != CALLBACK_WINDOW)
        return MMSYSERR_INVALFLAG;
    std::lock_guard<std::mutex> guard(impl.mutexHandles);
    const HMIXER hMixer = impl.hNext++;
    // An owner passed along with CALLBACK_NULL is dropped, so that handle gets no events.
    // CALLBACK_WINDOW with a null owner opens as well, and OnChange skips it.
    impl.handles[hMixer] = {uMxId, dwCallback == CALLBACK_WINDOW ? pOwner : nullptr};
    *phmx = hMixer;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx)
{
    auto& impl = SystemImpl();
    std::lock_guard<std::mutex> guard(impl.mutexHandles);
    // erase returns the number of entries removed, so closing a handle twice gives
    // MMSYSERR_INVALHANDLE the second time.
    return impl.handles.erase(hmx) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetID(HMIXEROBJ hmxobj, UINT* puMxId, DWORD fdwId)
{
    auto& impl = SystemImpl();
    MMRESULT nResult = MMSYSERR_NOERROR;
    IMixerDriver* pDriver = impl.Resolve(hmxobj, fdwId, nResult);
    if (!pDriver)
        return nResult;
    if (!puMxId)
        return MMSYSERR_INVALPARAM;
    // Resolve gives the driver and not its index, so the index is found again by comparing
    // pointers; each device is in the list once.
    for (UINT u = 0; u < impl.drivers.size(); ++u)
        if (impl.drivers[u].get() == pDriver)
            *puMxId = u;
    return MMSYSERR_NOERROR;
}

// The query kind decides which fields of *pmxl are input. They are all read before the record is
// overwritten as a whole at the end, and on an error it stays as it was. An index out of range
// gives MMSYSERR_INVALPARAM, an ID or type that matches nothing MIXERR_INVALLINE.
MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINE* pmxl, DWORD fdwInfo)
{
    MMRESULT nResult = MMSYSERR_NOERROR;
    IMixerDriver* pDriver = SystemImpl().Resolve(hmxobj, fdwInfo, nResult);
    if (!pDriver)
        return nResult;
    if (!pmxl || pmxl->cbStruct < sizeof(MIXERLINE))
        return MMSYSERR_INVALPARAM;
    const SMixerTopology topology = NormalizedTopology(*pDriver);
    const SMixerLineDesc* pLine = nullptr;
    switch (fdwInfo & MIXER_GETLINEINFOF_QUERYMASK)
    {
    case MIXER_GETLINEINFOF_DESTINATION:
        if (pmxl->dwDestination >= topology.destinations.size())
            return MMSYSERR_INVALPARAM;
        pLine = &topology.destinations[pmxl->dwDestination].line;
        break;
    case MIXER_GETLINEINFOF_SOURCE:
        if (pmxl->dwDestination >= topology.destinations.size() ||
            pmxl->dwSource >= topology.destinations[pmxl->dwDestination].sources.size())
            return MMSYSERR_INVALPARAM;
        pLine = &topology.destinations[pmxl->dwDestination].sources[pmxl->dwSource];
        break;
    case MIXER_GETLINEINFOF_LINEID:
        pLine = FindLine(topology, pmxl->dwLineID);
        break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
    case MIXER_GETLINEINFOF_TARGETTYPE:
    {
        const bool bByType =
            (fdwInfo & MIXER_GETLINEINFOF_QUERYMASK) == MIXER_GETLINEINFOF_COMPONENTTYPE;
        auto matches = [&](const SMixerLineDesc& line)
        {
            return bByType ? line.mxl.dwComponentType == pmxl->dwComponentType
                           : line.mxl.Target.dwType == pmxl->Target.dwType;
        };
        // The first match wins, in the order destination 0, its sources, destination 1 and so on.
        // The loops run on after a hit, but the test of pLine keeps later matches from replacing
        // it.
        for (const SMixerDestinationDesc& dest : topology.destinations)
        {
            if (!pLine && matches(dest.line))
                pLine = &dest.line;
            for (const SMixerLineDesc& source : dest.sources)
                if (!pLine && matches(source))
                    pLine = &source;
        }
        break;
    }
    default:
        return MMSYSERR_INVALFLAG;
    }
    if (!pLine)
        return MIXERR_INVALLINE;
    *pmxl = pLine->mxl;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLS* pmxlc, DWORD fdwControls)
{
    MMRESULT nResult = MMSYSERR_NOERROR;
    IMixerDriver* pDriver = SystemImpl().Resolve(hmxobj, fdwControls, nResult);
    if (!pDriver)
        return nResult;
    if (!pmxlc || pmxlc->cbStruct < sizeof(MIXERLINECONTROLS) ||
        pmxlc->cbmxctrl < sizeof(MIXERCONTROL))
        return MMSYSERR_INVALPARAM;
    const SMixerTopology topology = NormalizedTopology(*pDriver);
    // Byte pointer, because the output records lie cbmxctrl bytes apart, which may be more than
    // sizeof(MIXERCONTROL): record 2 starts at 2 * cbmxctrl.
    auto* pOut = reinterpret_cast<unsigned char*>(pmxlc->pamxctrl);
    switch (fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK)
    {
    case MIXER_GETLINECONTROLSF_ALL:
    {
        const SMixerLineDesc* pLine = FindLine(topology, pmxlc->dwLineID);
        if (!pLine)
            return MIXERR_INVALLINE;
        // The count must equal the line's exactly, so callers take it from cControls of
        // mixerGetLineInfoA. If the line has gained or lost a control since, the call fails and
        // the line has to be queried again. A line without controls needs no buffer.
        if (pmxlc->cControls != pLine->controls.size() || (pmxlc->cControls && !pOut))
            return MMSYSERR_INVALPARAM;
        for (std::size_t i = 0; i < pLine->controls.size(); ++i)
            std::memcpy(pOut + i * pmxlc->cbmxctrl, &pLine->controls[i].mxc, sizeof(MIXERCONTROL));
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID:
    {
        if (!pOut)
            return MMSYSERR_INVALPARAM;
        const SMixerLineDesc* pLine = nullptr;
        const SMixerControlDesc* pControl = FindControl(topology, pmxlc->dwControlID, &pLine);
        if (!pControl)
            return MIXERR_INVALCONTROL;
        // For this query the line is an output: the caller knows only the control's ID and learns
        // here which line holds it.
        pmxlc->dwLineID = pLine->mxl.dwLineID;
        std::memcpy(pOut, &pControl->mxc, sizeof(MIXERCONTROL));
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
    {
        if (!pOut)
            return MMSYSERR_INVALPARAM;
        const SMixerLineDesc* pLine = FindLine(topology, pmxlc->dwLineID);
        if (!pLine)
            return MIXERR_INVALLINE;
        // Returns the first control of that type on the line; further ones of the same type can be
        // reached through the ALL query or by ID.
        for (const SMixerControlDesc& control : pLine->controls)
            if (control.mxc.dwControlType == pmxlc->dwControlType)
            {
                std::memcpy(pOut, &control.mxc, sizeof(MIXERCONTROL));
                return MMSYSERR_NOERROR;
            }
        return MIXERR_INVALCONTROL;
    }
    default:
        return MMSYSERR_INVALFLAG;
    }
}

namespace
{

// What a details call addresses: the device, its topology and the control in it.
struct SDetailsTarget
{
    // Filled in by FindDetailsTarget and then passed by reference. Copying the struct would leave
    // pControl pointing into the topology of the original.
    IMixerDriver* pDriver = nullptr;
    SMixerTopology topology;
    const SMixerControlDesc* pControl = nullptr; // within topology
    // The channels the control has values for: its line's, for a control that is not uniform.
    DWORD nChannels = 1;
};

// Checks a details call in the order the mixer functions answer: the device, the record, the
// query (nQueryResult, MMSYSERR_NOERROR when it is one the call supports), the control.
MMRESULT FindDetailsTarget(HMIXEROBJ hmxobj, const MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails,
                           MMRESULT nQueryResult, SDetailsTarget& target)
{
    MMRESULT nResult = MMSYSERR_NOERROR;
    target.pDriver = SystemImpl().Resolve(hmxobj, fdwDetails, nResult);
    if (!target.pDriver)
        return nResult;
    if (!pmxcd || pmxcd->cbStruct < sizeof(MIXERCONTROLDETAILS))
        return MMSYSERR_INVALPARAM;
    if (nQueryResult != MMSYSERR_NOERROR)
        return nQueryResult;
    target.topology = NormalizedTopology(*target.pDriver);
    const SMixerLineDesc* pLine = nullptr;
    target.pControl = FindControl(target.topology, pmxcd->dwControlID, &pLine);
    if (!target.pControl)
        return MIXERR_INVALCONTROL;
    // A line that reports 0 channels is treated as having 1, so that a control always has at least
    // one value to read or write.
    if (!IsUniform(target.pControl->mxc) && pLine)
        target.nChannels = std::max<DWORD>(1, pLine->mxl.cChannels);
    return MMSYSERR_NOERROR;
}

// A value that stands for all channels of a control that is not uniform: the loudest one.
LONG LoudestChannel(const std::vector<LONG>& channels)
{
    // max_element on an empty range returns end(), which must not be dereferenced, hence the
    // separate answer of 0.
    return channels.empty() ? 0 : *std::max_element(channels.begin(), channels.end());
}

// Sets the loudest channel to lValue and the others in proportion, so that their balance stays.
std::vector<LONG> ScaledChannels(std::vector<LONG> channels, LONG lValue)
{
    // Adding half the divisor rounds to nearest: {3, 2} set to 10 gives (30 + 1) / 3 = 10 and (20
    // + 1) / 3 = 7. The product is formed in 64 bits because 65535 * 65535 does not fit a LONG.
    // When no channel is above 0 there is no ratio to keep, and dividing by 0 has to be avoided,
    // so every channel gets lValue.
    const LONG lLoudest = LoudestChannel(channels);
    for (LONG& lChannel : channels)
        lChannel =
            lLoudest <= 0
                ? lValue
                : static_cast<LONG>((static_cast<std::int64_t>(lChannel) * lValue + lLoudest / 2) /
                                    lLoudest);
    return channels;
}

// Reads a control that is not uniform: cChannels 1 gives the loudest channel, the line's count
// each channel.
MMRESULT GetChannelValues(const SDetailsTarget& target, const MIXERCONTROLDETAILS& mxcd)
{
    if (mxcd.cChannels != 1 && mxcd.cChannels != target.nChannels)
        return MMSYSERR_INVALPARAM;
    std::vector<LONG> channels;
    const MMRESULT nResult = target.pDriver->GetValues(mxcd.dwControlID, channels);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    // Brings the driver's answer to the line's channel count, with 0 for missing channels, so that
    // the copy loop below cannot read past the end.
    channels.resize(target.nChannels, 0);
    if (mxcd.cChannels == 1)
        channels.assign(1, LoudestChannel(channels));
    auto* pOut = static_cast<unsigned char*>(mxcd.paDetails);
    for (DWORD c = 0; c < mxcd.cChannels; ++c)
        std::memcpy(pOut + c * mxcd.cbDetails, &channels[c], sizeof(LONG));
    return MMSYSERR_NOERROR;
}

// Writes a control that is not uniform: each channel as given, or with cChannels 1 all of them
// scaled together.
MMRESULT SetChannelValues(const SDetailsTarget& target, const MIXERCONTROLDETAILS& mxcd)
{
    if (mxcd.cChannels != 1 && mxcd.cChannels != target.nChannels)
        return MMSYSERR_INVALPARAM;
    const auto* pIn = static_cast<const unsigned char*>(mxcd.paDetails);
    std::vector<LONG> channels(mxcd.cChannels, 0);
    for (DWORD c = 0; c < mxcd.cChannels; ++c)
        std::memcpy(&channels[c], pIn + c * mxcd.cbDetails, sizeof(LONG));
    // A single value for several channels needs their present balance, so the values are read
    // first; if that fails, nothing is written. On a line with one channel the value goes straight
    // to the driver.
    if (mxcd.cChannels == 1 && target.nChannels > 1)
    {
        std::vector<LONG> current;
        const MMRESULT nResult = target.pDriver->GetValues(mxcd.dwControlID, current);
        if (nResult != MMSYSERR_NOERROR)
            return nResult;
        current.resize(target.nChannels, 0);
        channels = ScaledChannels(std::move(current), channels[0]);
    }
    return target.pDriver->SetValues(mxcd.dwControlID, channels);
}

} // namespace

MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails)
{
    SDetailsTarget target;
    // No query is refused at this stage, so an unknown control is reported before an unsupported
    // query, which the switch below answers. mixerSetControlDetails reports these two the other
    // way round.
    MMRESULT nResult = FindDetailsTarget(hmxobj, pmxcd, fdwDetails, MMSYSERR_NOERROR, target);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    IMixerDriver* pDriver = target.pDriver;
    const SMixerControlDesc* pControl = target.pControl;
    auto* pOut = static_cast<unsigned char*>(pmxcd->paDetails);
    DWORD nItems = 0;
    switch (fdwDetails & MIXER_GETCONTROLDETAILSF_QUERYMASK)
    {
    case MIXER_GETCONTROLDETAILSF_VALUE:
    {
        nResult = CheckDetails(*pmxcd, pControl->mxc, sizeof(LONG), nItems);
        if (nResult != MMSYSERR_NOERROR)
            return nResult;
        if (!IsUniform(pControl->mxc))
            return GetChannelValues(target, *pmxcd);
        std::vector<LONG> values;
        nResult = pDriver->GetValues(pmxcd->dwControlID, values);
        if (nResult != MMSYSERR_NOERROR)
            return nResult;
        // Fits the driver's answer to the number of entries the caller asked for, padding with 0.
        // Entries are laid out channel by channel: with 2 channels and 3 items, item 2 of channel
        // 1 is entry 1 * 3 + 2 = 5.
        values.resize(nItems, 0);
        // Every channel of a uniform control reads alike.
        for (DWORD c = 0; c < pmxcd->cChannels; ++c)
            for (DWORD i = 0; i < nItems; ++i)
                std::memcpy(pOut + (c * nItems + i) * pmxcd->cbDetails, &values[i], sizeof(LONG));
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETCONTROLDETAILSF_LISTTEXT:
    {
        if (!HasItems(pControl->mxc))
            return MMSYSERR_INVALPARAM;
        // Checked against the size of a text record, which is larger than a LONG, so a buffer laid
        // out for values is refused here. The names come from the topology copy, without another
        // call to the driver.
        nResult = CheckDetails(*pmxcd, pControl->mxc, sizeof(MIXERCONTROLDETAILS_LISTTEXT), nItems);
        if (nResult != MMSYSERR_NOERROR)
            return nResult;
        for (DWORD c = 0; c < pmxcd->cChannels; ++c)
            for (DWORD i = 0; i < nItems; ++i)
                std::memcpy(pOut + (c * nItems + i) * pmxcd->cbDetails, &pControl->items[i],
                            sizeof(MIXERCONTROLDETAILS_LISTTEXT));
        return MMSYSERR_NOERROR;
    }
    default:
        return MMSYSERR_INVALFLAG;
    }
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails)
{
    // Only writing values is supported. For another query the helper returns
    // MMSYSERR_NOTSUPPORTED, but only after the device and the record have passed its checks.
    const bool bValue =
        (fdwDetails & MIXER_SETCONTROLDETAILSF_QUERYMASK) == MIXER_SETCONTROLDETAILSF_VALUE;
    SDetailsTarget target;
    MMRESULT nResult = FindDetailsTarget(hmxobj, pmxcd, fdwDetails,
                                         bValue ? MMSYSERR_NOERROR : MMSYSERR_NOTSUPPORTED, target);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    const SMixerControlDesc* pControl = target.pControl;
    DWORD nItems = 0;
    nResult = CheckDetails(*pmxcd, pControl->mxc, sizeof(LONG), nItems);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    if (!IsUniform(pControl->mxc))
        return SetChannelValues(target, *pmxcd);
    // The first channel's values stand for all of a uniform control.
    const auto* pIn = static_cast<const unsigned char*>(pmxcd->paDetails);
    // Items the caller does not know of are written as 0.
    std::vector<LONG> values(std::max<DWORD>(nItems, pControl->mxc.cMultipleItems), 0);
    // Reads the entries of channel 0 only. If the control has 5 items and the caller knows 3,
    // values has 5 elements, of which the first 3 are filled here and the last 2 keep their 0.
    for (DWORD i = 0; i < nItems; ++i)
        std::memcpy(&values[i], pIn + i * pmxcd->cbDetails, sizeof(LONG));
    return target.pDriver->SetValues(pmxcd->dwControlID, values);
}

} // namespace zephra::platform
