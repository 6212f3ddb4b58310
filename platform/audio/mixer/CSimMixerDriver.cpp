/*
 * Builds simulated mixer devices from a JSON description and then serves their lines, controls and
 * values from memory. LoadFile reads the text and passes it to LoadText, which has a
 * CSimMixerBuilder turn the entries of "devices" into drivers one after another. The builder fills
 * two things that belong together: the topology, which describes lines and controls, and a state
 * map keyed by control ID, which holds the values. After loading, GetValues, SetValues and
 * WriteCount work on that map under the driver's mutex, and a successful write is reported to the
 * change handler once the mutex is released.
 */
#include "audio/mixer/CSimMixerDriver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace zephra::platform
{

namespace
{

// One row of a lookup table. ParseType compares the name without regard to case and takes the
// first match, so a name that is added must differ from the others in its table by more than case.
struct SNamedType
{
    const char* pszName;
    DWORD dwType;
};

const SNamedType kControlTypes[] = {
    {"custom", MIXERCONTROL_CONTROLTYPE_CUSTOM},
    {"booleanmeter", MIXERCONTROL_CONTROLTYPE_BOOLEANMETER},
    {"signedmeter", MIXERCONTROL_CONTROLTYPE_SIGNEDMETER},
    {"peakmeter", MIXERCONTROL_CONTROLTYPE_PEAKMETER},
    {"unsignedmeter", MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER},
    {"boolean", MIXERCONTROL_CONTROLTYPE_BOOLEAN},
    {"onoff", MIXERCONTROL_CONTROLTYPE_ONOFF},
    {"mute", MIXERCONTROL_CONTROLTYPE_MUTE},
    {"mono", MIXERCONTROL_CONTROLTYPE_MONO},
    {"loudness", MIXERCONTROL_CONTROLTYPE_LOUDNESS},
    {"stereoenh", MIXERCONTROL_CONTROLTYPE_STEREOENH},
    {"bassboost", MIXERCONTROL_CONTROLTYPE_BASS_BOOST},
    {"button", MIXERCONTROL_CONTROLTYPE_BUTTON},
    {"decibels", MIXERCONTROL_CONTROLTYPE_DECIBELS},
    {"signed", MIXERCONTROL_CONTROLTYPE_SIGNED},
    {"unsigned", MIXERCONTROL_CONTROLTYPE_UNSIGNED},
    {"percent", MIXERCONTROL_CONTROLTYPE_PERCENT},
    {"slider", MIXERCONTROL_CONTROLTYPE_SLIDER},
    {"pan", MIXERCONTROL_CONTROLTYPE_PAN},
    {"qsoundpan", MIXERCONTROL_CONTROLTYPE_QSOUNDPAN},
    {"fader", MIXERCONTROL_CONTROLTYPE_FADER},
    {"volume", MIXERCONTROL_CONTROLTYPE_VOLUME},
    {"bass", MIXERCONTROL_CONTROLTYPE_BASS},
    {"treble", MIXERCONTROL_CONTROLTYPE_TREBLE},
    {"equalizer", MIXERCONTROL_CONTROLTYPE_EQUALIZER},
    {"singleselect", MIXERCONTROL_CONTROLTYPE_SINGLESELECT},
    {"mux", MIXERCONTROL_CONTROLTYPE_MUX},
    {"multipleselect", MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT},
    {"mixer", MIXERCONTROL_CONTROLTYPE_MIXER},
    {"microtime", MIXERCONTROL_CONTROLTYPE_MICROTIME},
    {"millitime", MIXERCONTROL_CONTROLTYPE_MILLITIME},
};

// Destination and source types share this one table. Where both have a type of the same kind, the
// bare name means the source and the destination carries a "dst-" prefix: "line" is a source,
// "dst-line" a destination.
const SNamedType kComponentTypes[] = {
    {"dst-undefined", MIXERLINE_COMPONENTTYPE_DST_UNDEFINED},
    {"dst-digital", MIXERLINE_COMPONENTTYPE_DST_DIGITAL},
    {"dst-line", MIXERLINE_COMPONENTTYPE_DST_LINE},
    {"monitor", MIXERLINE_COMPONENTTYPE_DST_MONITOR},
    {"speakers", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS},
    {"headphones", MIXERLINE_COMPONENTTYPE_DST_HEADPHONES},
    {"dst-telephone", MIXERLINE_COMPONENTTYPE_DST_TELEPHONE},
    {"wavein", MIXERLINE_COMPONENTTYPE_DST_WAVEIN},
    {"voicein", MIXERLINE_COMPONENTTYPE_DST_VOICEIN},
    {"undefined", MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
    {"digital", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
    {"line", MIXERLINE_COMPONENTTYPE_SRC_LINE},
    {"microphone", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
    {"synthesizer", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER},
    {"compactdisc", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
    {"telephone", MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE},
    {"pcspeaker", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER},
    {"waveout", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
    {"auxiliary", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
    {"analog", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
};

// A type given by name, as a number, or as a "0x..." text.
bool ParseType(const QJsonValue& value, const SNamedType* pTable, std::size_t nCount, DWORD& dwType)
{
    // The range is checked before the cast because converting a double that does not fit a DWORD
    // is undefined. A fraction is cut off, so 3.7 reads as 3.
    if (value.isDouble())
    {
        const double d = value.toDouble();
        if (d < 0 || d > 4294967295.0)
            return false;
        dwType = static_cast<DWORD>(d);
        return true;
    }
    if (!value.isString())
        return false;
    const QString str = value.toString();
    // Names are tried before numbers; text that matches no row falls through to the numeric
    // reading below.
    for (std::size_t i = 0; i < nCount; ++i)
        if (str.compare(QLatin1String(pTable[i].pszName), Qt::CaseInsensitive) == 0)
        {
            dwType = pTable[i].dwType;
            return true;
        }
    bool bOk = false;
    // Base 0 lets the prefix choose the base: "0x10" gives 16, "010" is octal and gives 8, "10"
    // gives 10. The 64-bit result allows values beyond a DWORD to be refused instead of wrapped.
    const qulonglong n = str.toULongLong(&bOk, 0);
    if (!bOk || n > 0xFFFFFFFFull)
        return false;
    dwType = static_cast<DWORD>(n);
    return true;
}

// Tests the class bits and not single types, so the single-select, mux, multiple-select and mixer
// types all match.
bool IsListType(DWORD dwType)
{
    return (dwType & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST;
}

} // namespace

// Turns a parsed description into devices, checking it as it goes.
class CSimMixerBuilder
{
public:
    // Keeps a reference to the caller's string, which must outlive the builder; Fail writes its
    // message there.
    explicit CSimMixerBuilder(std::string& strError) : m_strError(strError) {}

    // Builds one device, or returns null with the reason in the error string. The per-device
    // members are reset at the start, so one builder can serve several devices in turn, and
    // control IDs start again at 1 in each.
    std::unique_ptr<CSimMixerDriver> Device(const QJsonObject& obj, int nDevice)
    {
        auto pDriver = std::unique_ptr<CSimMixerDriver>(new CSimMixerDriver);
        // A borrowed pointer through which the helpers reach the device. Ownership stays with
        // pDriver, so an early return frees the half-built device.
        m_pDriver = pDriver.get();
        m_dwNextControl = 1;
        m_strWhere = "device " + std::to_string(nDevice);
        MIXERCAPS& caps = pDriver->m_topology.caps;
        // toInt falls back to its argument when the key is missing or is not an integer; the cast
        // then keeps the low 16 bits.
        caps.wMid = static_cast<WORD>(obj.value("mid").toInt(1));
        caps.wPid = static_cast<WORD>(obj.value("pid").toInt(1));
        caps.vDriverVersion = static_cast<MMVERSION>(obj.value("version").toInt(0x100));
        CopyName(caps.szPname, sizeof caps.szPname,
                 obj.value("name").toString("Simulated mixer").toStdString());
        const QJsonArray dests = obj.value("destinations").toArray();
        for (int d = 0; d < dests.size(); ++d)
        {
            if (!dests[d].isObject())
                return Fail("destination " + std::to_string(d) + " is not an object");
            // The helper that failed has already set the message, so it is not overwritten here.
            if (!Destination(dests[d].toObject(), static_cast<DWORD>(d)))
                return nullptr;
        }
        NormalizeTopology(pDriver->m_topology);
        return pDriver;
    }

private:
    // Puts the device in front of the reason, as in "device 0: destination 1 is not an object".
    // The null result converts to the empty pointer that Device returns; helpers returning bool
    // ignore it and return false themselves.
    std::nullptr_t Fail(const std::string& strWhat)
    {
        m_strError = m_strWhere + ": " + strWhat;
        return nullptr;
    }

    // Fills the parts that destinations and sources have in common. The short name falls back to
    // the full name.
    bool Line(const QJsonObject& obj, DWORD dwLineID, bool bSource, SMixerLineDesc& line)
    {
        line.mxl.cbStruct = sizeof(MIXERLINE);
        line.mxl.dwLineID = dwLineID;
        line.mxl.fdwLine =
            obj.value("active").toBool(true) ? DWORD{MIXERLINE_LINEF_ACTIVE} : DWORD{0};
        line.mxl.cChannels = static_cast<DWORD>(obj.value("channels").toInt(2));
        const std::string strName = obj.value("name").toString().toStdString();
        CopyName(line.mxl.szName, sizeof line.mxl.szName, strName);
        CopyName(line.mxl.szShortName, sizeof line.mxl.szShortName,
                 obj.value("shortName").toString(QString::fromStdString(strName)).toStdString());
        const QJsonValue type = obj.value("componentType");
        // A missing type gets a default: "undefined" for a source, "wavein" for a destination. A
        // type that is present but unreadable, JSON null included, is an error.
        if (!ParseType(type.isUndefined() ? QJsonValue(bSource ? "undefined" : "wavein") : type,
                       kComponentTypes, std::size(kComponentTypes), line.mxl.dwComponentType))
        {
            Fail("line \"" + strName + "\" has an unknown component type");
            return false;
        }
        line.mxl.Target.dwType = MIXERLINE_TARGETTYPE_UNDEFINED;
        if (line.mxl.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
            line.mxl.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
        return true;
    }

    // Works in a fixed order: the destination line, all source lines, the destination's controls,
    // then the controls of each source. Control IDs follow that order: with two controls on the
    // destination and one on the first source, they are 1, 2 and 3.
    bool Destination(const QJsonObject& obj, DWORD d)
    {
        SMixerDestinationDesc dest;
        if (!Line(obj, d, false, dest.line))
            return false;
        const QJsonArray sources = obj.value("sources").toArray();
        for (int s = 0; s < sources.size(); ++s)
        {
            SMixerLineDesc source;
            // The high word holds the source number counted from 1, the low word the destination.
            // The second source of destination 0 gets 0x00020000, the first of destination 1 gets
            // 0x00010001. Counting from 1 keeps source IDs apart from destination IDs, which are
            // the plain index.
            if (!Line(sources[s].toObject(), (static_cast<DWORD>(s + 1) << 16) | d, true, source))
                return false;
            dest.sources.push_back(std::move(source));
        }
        // Controls last: list controls refer to the sources by name.
        if (!Controls(obj.value("controls").toArray(), dest, dest.line))
            return false;
        // dest.sources no longer grows at this point, so the reference to one of its elements
        // stays valid while Controls appends to that line.
        for (int s = 0; s < sources.size(); ++s)
            if (!Controls(sources[s].toObject().value("controls").toArray(), dest,
                          dest.sources[static_cast<std::size_t>(s)]))
                return false;
        m_pDriver->m_topology.destinations.push_back(std::move(dest));
        return true;
    }

    // Appends the described controls to line, which is either the destination's own line or one of
    // dest.sources. Each control gets a topology entry and a state entry under the same ID, and
    // GetValues and SetValues find it by that ID.
    bool Controls(const QJsonArray& controls, const SMixerDestinationDesc& dest,
                  SMixerLineDesc& line)
    {
        for (const QJsonValue& value : controls)
        {
            const QJsonObject obj = value.toObject();
            SMixerControlDesc control;
            MIXERCONTROL& mxc = control.mxc;
            mxc.cbStruct = sizeof(MIXERCONTROL);
            mxc.dwControlID = m_dwNextControl++;
            if (!ParseType(obj.value("type"), kControlTypes, std::size(kControlTypes),
                           mxc.dwControlType))
            {
                Fail("a control of \"" + std::string(line.mxl.szName) + "\" has an unknown type");
                return false;
            }
            // Uniform is the starting assumption; Values clears the flag when the description
            // gives one value per channel.
            mxc.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
            // The default name joins the line's short name and the type as written, for example
            // "Mic volume". Going through a variant also turns a numeric type into text, where
            // toString on the JSON value would give an empty string.
            const QString strName =
                obj.value("name").toString(QString::fromLatin1(line.mxl.szShortName) + " " +
                                           obj.value("type").toVariant().toString());
            CopyName(mxc.szName, sizeof mxc.szName, strName.toStdString());
            CopyName(mxc.szShortName, sizeof mxc.szShortName,
                     obj.value("shortName").toString(strName).toStdString());
            const DWORD dwClass = mxc.dwControlType & MIXERCONTROL_CT_CLASS_MASK;
            // Two-state controls default to a maximum of 1 and no steps, others to 65535 and 65536
            // steps. A "mute" without bounds thus runs from 0 to 1, a "volume" from 0 to 65535.
            const bool bSwitch = dwClass == MIXERCONTROL_CT_CLASS_SWITCH ||
                                 dwClass == MIXERCONTROL_CT_CLASS_LIST ||
                                 mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_BOOLEANMETER;
            mxc.Bounds.s.lMinimum = obj.value("min").toInt(0);
            // Read as a double because toInt cannot return a maximum above 2147483647, which a
            // DWORD can hold.
            mxc.Bounds.u.dwMaximum =
                static_cast<DWORD>(obj.value("max").toDouble(bSwitch ? 1.0 : 65535.0));
            mxc.Metrics.cSteps = static_cast<DWORD>(obj.value("steps").toInt(bSwitch ? 0 : 65536));

            CSimMixerDriver::SState state;
            // Lets a description make reads or writes of this control fail on purpose, each
            // independently of the other.
            state.bFailGet = obj.value("failGet").toBool(false);
            state.bFailSet = obj.value("failSet").toBool(false);
            if (!Values(obj, dest, line, control, state))
                return false;
            m_pDriver->m_state[mxc.dwControlID] = std::move(state);
            line.controls.push_back(std::move(control));
        }
        return true;
    }

    // The values of a control: a list control's items (by source name) and flags, one value per
    // channel (a control that is not uniform), or one value.
    bool Values(const QJsonObject& obj, const SMixerDestinationDesc& dest,
                const SMixerLineDesc& line, SMixerControlDesc& control,
                CSimMixerDriver::SState& state)
    {
        MIXERCONTROL& mxc = control.mxc;
        if (IsListType(mxc.dwControlType))
            return ListItems(obj, dest, control, state);
        // A single number, or no value at all, gives one entry that stands for all channels; a
        // missing value reads as 0.
        if (!obj.value("value").isArray())
        {
            state.values.push_back(static_cast<LONG>(obj.value("value").toDouble(0)));
            return true;
        }
        for (const QJsonValue& channel : obj.value("value").toArray())
            state.values.push_back(static_cast<LONG>(channel.toDouble(0)));
        // An array must match the line's channel count exactly: two values on a line with
        // "channels" 1 stop the load.
        if (state.values.size() != line.mxl.cChannels)
        {
            Fail("a control of \"" + std::string(line.mxl.szName) +
                 "\" has not one value per channel");
            return false;
        }
        mxc.fdwControl = 0;
        return true;
    }

    // Turns source names into selector items and fills one flag per item in the same order. Items
    // ["Mic", "Line"] with selected ["Line"] give the values 0, 1. A selected name that is not
    // among the items has no effect.
    bool ListItems(const QJsonObject& obj, const SMixerDestinationDesc& dest,
                   SMixerControlDesc& control, CSimMixerDriver::SState& state)
    {
        const QJsonArray items = obj.value("items").toArray();
        const QJsonArray selected = obj.value("selected").toArray();
        for (const QJsonValue& item : items)
        {
            const QString strItem = item.toString();
            const SMixerLineDesc* pSource = nullptr;
            // The search does not stop at a match, so if two sources share a name the item refers
            // to the later one.
            for (const SMixerLineDesc& source : dest.sources)
                if (strItem == QLatin1String(source.mxl.szName))
                    pSource = &source;
            if (!pSource)
            {
                Fail("selector item \"" + strItem.toStdString() + "\" names no source");
                return false;
            }
            MIXERCONTROLDETAILS_LISTTEXT text{};
            // The item carries the line ID and component type of its source, so a reader of the
            // list can get from an item to its line without comparing names.
            text.dwParam1 = pSource->mxl.dwLineID;
            text.dwParam2 = pSource->mxl.dwComponentType;
            CopyName(text.szName, sizeof text.szName, pSource->mxl.szName);
            control.items.push_back(text);
            state.values.push_back(selected.contains(item) ? 1 : 0);
        }
        // Items, flags and this count must agree, since value i belongs to item i.
        control.mxc.cMultipleItems = static_cast<DWORD>(control.items.size());
        control.mxc.fdwControl |= MIXERCONTROL_CONTROLF_MULTIPLE;
        return true;
    }

    std::string& m_strError;
    std::string m_strWhere;
    CSimMixerDriver* m_pDriver = nullptr;
    DWORD m_dwNextControl = 1;
};

// Loads all devices or none: on failure the caller's list is left as it was and strError holds the
// reason.
bool CSimMixerDriver::LoadText(const std::string& strText,
                               std::vector<std::unique_ptr<CSimMixerDriver>>& devices,
                               std::string& strError)
{
    QJsonParseError parseError{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(strText), &parseError);
    if (doc.isNull())
    {
        strError = "not a JSON document: " + parseError.errorString().toStdString() +
                   " at offset " + std::to_string(parseError.offset);
        return false;
    }
    const QJsonValue list = doc.object().value("devices");
    // For a document whose root is an array, object() gives an empty object, so reading the key
    // above is harmless and the case is reported here.
    if (!doc.isObject() || !list.isArray())
    {
        strError = "the description has no \"devices\" list";
        return false;
    }
    // Collected apart from the caller's list, so an error in a later device does not leave it half
    // replaced.
    std::vector<std::unique_ptr<CSimMixerDriver>> built;
    CSimMixerBuilder builder(strError);
    const QJsonArray array = list.toArray();
    for (int i = 0; i < array.size(); ++i)
    {
        // An entry that is not an object reads as an empty one and becomes a device with default
        // capabilities and no destinations.
        auto pDevice = builder.Device(array[i].toObject(), i);
        if (!pDevice)
            return false;
        built.push_back(std::move(pDevice));
    }
    // Replaces earlier contents instead of appending; an empty "devices" list leaves the caller
    // with an empty list.
    devices = std::move(built);
    strError.clear();
    return true;
}

bool CSimMixerDriver::LoadFile(const std::string& strPath,
                               std::vector<std::unique_ptr<CSimMixerDriver>>& devices,
                               std::string& strError)
{
    QFile file(QString::fromStdString(strPath));
    if (!file.open(QIODevice::ReadOnly))
    {
        strError = "cannot read the mixer description " + strPath + ": " +
                   file.errorString().toStdString();
        return false;
    }
    if (!LoadText(file.readAll().toStdString(), devices, strError))
    {
        // Prefixes the path to the message from LoadText, so it reads from the file down to the
        // device and the reason.
        strError = strPath + ": " + strError;
        return false;
    }
    return true;
}

// Returns a copy, so changes a caller makes to it do not reach the driver. Current values are not
// kept here but in the state map.
SMixerTopology CSimMixerDriver::Topology()
{
    return m_topology;
}

// On an unknown ID or a forced failure, values keeps what the caller had in it.
MMRESULT CSimMixerDriver::GetValues(DWORD dwControlID, std::vector<LONG>& values)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_state.find(dwControlID);
    if (it == m_state.end())
        return MIXERR_INVALCONTROL;
    if (it->second.bFailGet)
        return MMSYSERR_ERROR;
    values = it->second.values;
    return MMSYSERR_NOERROR;
}

// Stores the values as given, without comparing them with the bounds or the channel count. A write
// that repeats the current values still counts and is still reported.
MMRESULT CSimMixerDriver::SetValues(DWORD dwControlID, const std::vector<LONG>& values)
{
    ChangeHandler fnChange;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_state.find(dwControlID);
        if (it == m_state.end())
            return MIXERR_INVALCONTROL;
        if (it->second.bFailSet)
            return MMSYSERR_ERROR;
        it->second.values = values;
        // Keeps at least one value per control: an empty write is stored as a single 0.
        it->second.values.resize(std::max<std::size_t>(1, it->second.values.size()));
        ++it->second.nWrites;
        // The handler is copied under the lock and called after it is released, so it can call
        // GetValues or SetValues on this driver without deadlocking on the mutex.
        fnChange = m_fnChange;
    }
    if (fnChange)
        fnChange(MM_MIXM_CONTROL_CHANGE, dwControlID);
    return MMSYSERR_NOERROR;
}

// An empty handler turns reporting off, since SetValues tests it before the call.
void CSimMixerDriver::SetChangeHandler(ChangeHandler fnHandler)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_fnChange = std::move(fnHandler);
}

// Counts successful writes only; a forced failure returns before the increment. The result is 0
// both for an unknown ID and for a control not yet written.
int CSimMixerDriver::WriteCount(DWORD dwControlID) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_state.find(dwControlID);
    return it == m_state.end() ? 0 : it->second.nWrites;
}

} // namespace zephra::platform
