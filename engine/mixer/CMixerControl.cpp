/*
 * Turns the control records of a mixer line into control objects and carries their values to and
 * from the Windows mixer API. A table maps the known control types to a kind code and a set of
 * accessors. BuildList queries the records of a line, Create makes a control from the matching
 * row, and SetDescription stores the record, from which the accessors later take the control
 * identifier and item count. Each read or write is then one mixer call, addressed through the
 * control's device.
 */
#include "CMixerControl.h"

#include "CMixerDevice.h"

#include <algorithm>

using namespace zephra::platform;

namespace
{

// Tells Create which accessors to attach. The read-only variant gets the same value accessor, but
// its Write returns success without a mixer call.
enum EAccessor
{
    ACCESS_NONE,
    ACCESS_VALUE,
    ACCESS_VALUE_READONLY,
    ACCESS_FLAGS,
    // Items and flags together: the items give the selector's own order, the flags the state of
    // each item.
    ACCESS_LIST,
};

struct SKindRow
{
    DWORD dwType;
    int nKind;
    EAccessor nAccessor;
};

// Decides which control types enter the model, since BuildList drops a record whose type has no
// row here. No type appears twice, so the order of the rows does not matter. Kinds within
// IsListKind must use ACCESS_LIST and the mute kind ACCESS_FLAGS, because CRecordingLines
// dereferences those accessors without a null check.
const SKindRow kKinds[] = {
    {MIXERCONTROL_CONTROLTYPE_CUSTOM, CMixerControl::KIND_CUSTOM, ACCESS_NONE},
    {MIXERCONTROL_CONTROLTYPE_BASS, CMixerControl::KIND_BASS, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_EQUALIZER, CMixerControl::KIND_EQUALIZER, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_FADER, CMixerControl::KIND_FADER, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_TREBLE, CMixerControl::KIND_TREBLE, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_VOLUME, CMixerControl::KIND_VOLUME, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_MIXER, CMixerControl::KIND_MIXER, ACCESS_LIST},
    {MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT, CMixerControl::KIND_MULTIPLESELECT, ACCESS_LIST},
    {MIXERCONTROL_CONTROLTYPE_MUX, CMixerControl::KIND_MUX, ACCESS_LIST},
    {MIXERCONTROL_CONTROLTYPE_SINGLESELECT, CMixerControl::KIND_SINGLESELECT, ACCESS_LIST},
    {MIXERCONTROL_CONTROLTYPE_BOOLEANMETER, CMixerControl::KIND_BOOLEANMETER, ACCESS_FLAGS},
    {MIXERCONTROL_CONTROLTYPE_PEAKMETER, CMixerControl::KIND_PEAKMETER, ACCESS_VALUE_READONLY},
    {MIXERCONTROL_CONTROLTYPE_SIGNEDMETER, CMixerControl::KIND_SIGNEDMETER, ACCESS_VALUE_READONLY},
    {MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER, CMixerControl::KIND_UNSIGNEDMETER, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_DECIBELS, CMixerControl::KIND_DECIBELS, ACCESS_VALUE_READONLY},
    {MIXERCONTROL_CONTROLTYPE_PERCENT, CMixerControl::KIND_PERCENT, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_SIGNED, CMixerControl::KIND_SIGNED, ACCESS_VALUE_READONLY},
    {MIXERCONTROL_CONTROLTYPE_UNSIGNED, CMixerControl::KIND_UNSIGNED, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_PAN, CMixerControl::KIND_PAN, ACCESS_VALUE_READONLY},
    {MIXERCONTROL_CONTROLTYPE_QSOUNDPAN, CMixerControl::KIND_QSOUNDPAN, ACCESS_VALUE_READONLY},
    {MIXERCONTROL_CONTROLTYPE_SLIDER, CMixerControl::KIND_SLIDER, ACCESS_VALUE_READONLY},
    {MIXERCONTROL_CONTROLTYPE_BOOLEAN, CMixerControl::KIND_BOOLEAN, ACCESS_FLAGS},
    {MIXERCONTROL_CONTROLTYPE_BUTTON, CMixerControl::KIND_BUTTON, ACCESS_FLAGS},
    {MIXERCONTROL_CONTROLTYPE_LOUDNESS, CMixerControl::KIND_LOUDNESS, ACCESS_FLAGS},
    {MIXERCONTROL_CONTROLTYPE_MONO, CMixerControl::KIND_MONO, ACCESS_FLAGS},
    {MIXERCONTROL_CONTROLTYPE_MUTE, CMixerControl::KIND_MUTE, ACCESS_FLAGS},
    {MIXERCONTROL_CONTROLTYPE_ONOFF, CMixerControl::KIND_ONOFF, ACCESS_FLAGS},
    {MIXERCONTROL_CONTROLTYPE_STEREOENH, CMixerControl::KIND_STEREOENH, ACCESS_FLAGS},
    {MIXERCONTROL_CONTROLTYPE_MICROTIME, CMixerControl::KIND_MICROTIME, ACCESS_VALUE},
    {MIXERCONTROL_CONTROLTYPE_MILLITIME, CMixerControl::KIND_MILLITIME, ACCESS_VALUE},
};

const SKindRow* FindRow(DWORD dwControlType)
{
    for (const SKindRow& row : kKinds)
        if (row.dwType == dwControlType)
            return &row;
    return nullptr;
}

} // namespace

int CMixerControl::KindOf(DWORD dwControlType)
{
    const SKindRow* pRow = FindRow(dwControlType);
    return pRow ? pRow->nKind : -1;
}

CMixerControl::CMixerControl(int nKind, CMixerDevice* pDevice) : m_nKind(nKind), m_pDevice(pDevice)
{
}

// The accessors keep a reference to the control they serve. It stays valid because the control
// lives on the heap, owns them and cannot be copied.
std::unique_ptr<CMixerControl> CMixerControl::Create(DWORD dwControlType, CMixerDevice* pDevice)
{
    const SKindRow* pRow = FindRow(dwControlType);
    if (!pRow)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<CMixerControl> pControl(new CMixerControl(pRow->nKind, pDevice));
    switch (pRow->nAccessor)
    {
    case ACCESS_VALUE:
    case ACCESS_VALUE_READONLY:
        pControl->m_pValue =
            std::make_unique<CControlValue>(*pControl, pRow->nAccessor == ACCESS_VALUE_READONLY);
        break;
    case ACCESS_LIST:
        pControl->m_pItems = std::make_unique<CControlItems>(*pControl);
        pControl->m_pFlags = std::make_unique<CControlFlags>(*pControl);
        break;
    case ACCESS_FLAGS:
        pControl->m_pFlags = std::make_unique<CControlFlags>(*pControl);
        break;
    case ACCESS_NONE:
        break;
    }
    return pControl;
}

void CMixerControl::BuildList(CMixerDevice* pDevice, const MIXERLINE& line,
                              CMixerControlList& controls)
{
    if (line.cControls == 0)
        return;
    // The mixer writes into this array, so it needs room for cControls records of cbmxctrl bytes.
    std::vector<MIXERCONTROL> records(line.cControls);
    MIXERLINECONTROLS query{};
    query.cbStruct = sizeof query;
    query.dwLineID = line.dwLineID;
    query.cControls = line.cControls;
    query.cbmxctrl = sizeof(MIXERCONTROL);
    query.pamxctrl = records.data();
    // Never stored: it only supplies the handle or identifier of the device, with the matching
    // flag, to the query below.
    CMixerControl probe(KIND_CUSTOM, pDevice);
    // A failed query gives no controls rather than a row of empty custom ones.
    if (mixerGetLineControlsA(probe.MixerObject(), &query,
                              MIXER_GETLINECONTROLSF_ALL | probe.MixerObjectFlag()) !=
        MMSYSERR_NOERROR)
        return;
    for (const MIXERCONTROL& record : records)
    {
        // Skipped types leave no gap. If the second of three records is unknown, records 0 and 2
        // become controls 0 and 1, so a control's index is not its record index.
        std::unique_ptr<CMixerControl> pControl = Create(record.dwControlType, pDevice);
        if (!pControl)
            continue;
        pControl->SetDescription(record);
        controls.push_back(std::move(pControl));
    }
}

void CMixerControl::SetDescription(const MIXERCONTROL& description)
{
    // Stored first, because ReadItems takes the control identifier and item count from it.
    // ReadItems appends, so a list control is to be described once, as BuildList does.
    m_description = description;
    if (IsListKind(m_nKind) && m_pItems)
        m_pItems->ReadItems();
}

void CMixerControl::PrepareDetails()
{
    m_details = MIXERCONTROLDETAILS{};
    m_details.cbStruct = sizeof m_details;
    m_details.dwControlID = m_description.dwControlID;
    m_details.cChannels = 1;
    m_details.cMultipleItems = 0;
    m_details.cbDetails = static_cast<DWORD>(m_nDetailSize);
}

// Uses the identifier of the device when it has no open handle. MixerObjectFlag makes the same
// test, and the two must agree, because the flag tells the mixer how to interpret the object.
HMIXEROBJ CMixerControl::MixerObject() const
{
    if (!m_pDevice)
        return 0;
    return m_pDevice->GetHandle() ? m_pDevice->GetHandle() : m_pDevice->GetId();
}

DWORD CMixerControl::MixerObjectFlag() const
{
    return m_pDevice && m_pDevice->GetHandle() ? DWORD{MIXER_OBJECTF_HMIXER}
                                               : DWORD{MIXER_OBJECTF_MIXER};
}

namespace
{
// A details record for one channel of a control: nItems values of cbDetails bytes at pData.
MIXERCONTROLDETAILS MakeDetails(const CMixerControl& control, DWORD nItems, DWORD cbDetails,
                                void* pData)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.GetDescription().dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = nItems;
    // The size of one item, not of the whole buffer: three flags in 12 bytes are passed as 3 items
    // of 4 bytes.
    details.cbDetails = cbDetails;
    details.paDetails = pData;
    return details;
}
} // namespace

MMRESULT CControlValue::Read()
{
    // The mixer writes straight into m_dwValue. Signed types go through the same 32-bit record, so
    // a reading of -1 is held as 4294967295.
    MIXERCONTROLDETAILS details =
        MakeDetails(m_control, 0, sizeof(MIXERCONTROLDETAILS_UNSIGNED), &m_dwValue);
    return mixerGetControlDetailsA(m_control.MixerObject(), &details,
                                   MIXER_GETCONTROLDETAILSF_VALUE | m_control.MixerObjectFlag());
}

MMRESULT CControlValue::Write()
{
    if (m_bReadOnly)
        return MMSYSERR_NOERROR;
    MIXERCONTROLDETAILS details =
        MakeDetails(m_control, 0, sizeof(MIXERCONTROLDETAILS_UNSIGNED), &m_dwValue);
    return mixerSetControlDetails(m_control.MixerObject(), &details,
                                  MIXER_SETCONTROLDETAILSF_VALUE | m_control.MixerObjectFlag());
}

int CControlFlags::GetCount() const
{
    const DWORD nItems = m_control.GetDescription().cMultipleItems;
    return nItems == 0 ? 1 : static_cast<int>(nItems);
}

namespace
{
// Passes the raw item count rather than GetCount(): a plain switch is described with 0 items
// although its buffer holds one value. The control's detail size must equal the size of one LONG,
// the element type of the buffer.
void PrepareFlagDetails(CMixerControl& control, std::vector<LONG>& buffer)
{
    control.GetDetails() = MakeDetails(control, control.GetDescription().cMultipleItems,
                                       static_cast<DWORD>(control.GetDetailSize()), buffer.data());
}
} // namespace

bool CControlFlags::GetValues(std::vector<int>& values)
{
    std::vector<LONG> buffer(static_cast<std::size_t>(GetCount()), 0);
    PrepareFlagDetails(m_control, buffer);
    const MMRESULT nResult =
        mixerGetControlDetailsA(m_control.MixerObject(), &m_control.GetDetails(),
                                MIXER_GETCONTROLDETAILSF_VALUE | m_control.MixerObjectFlag());
    // The buffer ends with this method while the details record lives on in the control, so the
    // pointer is cleared whether or not the call succeeded.
    m_control.GetDetails().paDetails = nullptr;
    if (nResult != MMSYSERR_NOERROR)
        return false;
    values.assign(buffer.begin(), buffer.end());
    return true;
}

bool CControlFlags::SetValues(const std::vector<int>& values)
{
    std::vector<LONG> buffer(static_cast<std::size_t>(GetCount()), 0);
    // The smaller size bounds the copy: {1} for a control of three items is written as 1, 0, 0,
    // and entries beyond the third are ignored.
    std::copy_n(values.begin(), std::min(values.size(), buffer.size()), buffer.begin());
    PrepareFlagDetails(m_control, buffer);
    const MMRESULT nResult =
        mixerSetControlDetails(m_control.MixerObject(), &m_control.GetDetails(),
                               MIXER_SETCONTROLDETAILSF_VALUE | m_control.MixerObjectFlag());
    m_control.GetDetails().paDetails = nullptr;
    return nResult == MMSYSERR_NOERROR;
}

MMRESULT CControlItems::ReadItems()
{
    const DWORD nItems = m_control.GetDescription().cMultipleItems;
    if (nItems == 0)
        return MMSYSERR_NOERROR;
    std::vector<MIXERCONTROLDETAILS_LISTTEXT> entries(nItems);
    MIXERCONTROLDETAILS details =
        MakeDetails(m_control, nItems, sizeof(MIXERCONTROLDETAILS_LISTTEXT), entries.data());
    const MMRESULT nResult =
        mixerGetControlDetailsA(m_control.MixerObject(), &details,
                                MIXER_GETCONTROLDETAILSF_LISTTEXT | m_control.MixerObjectFlag());
    // After a failure nothing is appended, so IndexOfParam finds no line and CRecordingLines takes
    // the slot number as the item number.
    if (nResult == MMSYSERR_NOERROR)
        for (const MIXERCONTROLDETAILS_LISTTEXT& entry : entries)
            m_arrParams.push_back(entry.dwParam1);
    return nResult;
}

int CControlItems::IndexOfParam(DWORD dwParam) const
{
    // The position found also indexes the control's flags, as ReadItems stores one parameter per
    // item in item order.
    auto it = std::find(m_arrParams.begin(), m_arrParams.end(), dwParam);
    return it == m_arrParams.end() ? -1 : static_cast<int>(it - m_arrParams.begin());
}
