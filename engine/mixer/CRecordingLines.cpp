/*
 * Presents the recording sources of the first mixer device as numbered slots whose selection and
 * volume can be read and changed. Open collects the sources and, in parallel arrays, a selection
 * control and a volume control for each slot; the pointers in them belong to the mixer set.
 * Selection goes through a list control where every slot has one, otherwise through mute switches
 * with inverted meaning. Changes are written to the mixer only, and RereadSelection brings the
 * stored flags up to date.
 */
#include "CRecordingLines.h"

#include "EngineStringIds.h"
#include "EngineStrings.h"
#include "messages/MessageService.h"

#include <algorithm>

using namespace zephra::platform;

namespace
{

// Rejects negative slots, such as the -1 of a failed search, before the conversion to an unsigned
// size.
bool InRange(int nSlot, std::size_t nSize)
{
    return nSlot >= 0 && static_cast<std::size_t>(nSlot) < nSize;
}
} // namespace

CRecordingLines::CRecordingLines(QObject* pOwner) : m_pMixerSet(std::make_unique<CMixerSet>(pOwner))
{
}

// Gives each source of the wave-in destinations one entry, null where no control fits, and returns
// whether no entry is null. It walks destinations and sources in the same order as Open, which
// keeps slot numbers equal across the arrays. With no wave-in destination the result is true with
// an empty list.
bool CRecordingLines::FindSlotControls(bool bSelector, int nKind,
                                       std::vector<CMixerControl*>& controls) const
{
    controls.clear();
    bool bComplete = true;
    CMixerDevice* pDevice = m_pMixerSet->GetDevice(0);
    if (!pDevice)
        return false;
    for (int d = 0; d < pDevice->GetDestinationCount(); ++d)
    {
        CMixerDestination* pDest = pDevice->GetAt(d);
        if (pDest->GetComponentType() != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
            continue;
        for (int j = 0; j < pDest->GetSourceCount(); ++j)
        {
            CMixerControl* pFound = nullptr;
            if (bSelector)
            {
                // A selector belongs to the destination, so all its sources get the same control.
                // The loop does not stop at a match, so the last list control wins.
                for (int c = 0; c < pDest->GetControlCount(); ++c)
                    if (CMixerControl::IsListKind(pDest->GetControlAt(c)->GetKind()))
                        pFound = pDest->GetControlAt(c);
            }
            else
            {
                CMixerSource* pSource = pDest->GetAt(j);
                for (int c = 0; c < pSource->GetControlCount(); ++c)
                    if (pSource->GetControlAt(c)->GetKind() == nKind)
                        pFound = pSource->GetControlAt(c);
            }
            if (!pFound)
                bComplete = false;
            controls.push_back(pFound);
        }
    }
    return bComplete;
}

bool CRecordingLines::Open()
{
    CMixerDevice* pDevice = m_pMixerSet->GetDevice(0);
    if (!m_pMixerSet->HasDevices() || !pDevice)
        return false;

    m_arrSources.clear();
    for (int d = 0; d < pDevice->GetDestinationCount(); ++d)
    {
        CMixerDestination* pDest = pDevice->GetAt(d);
        if (pDest->GetComponentType() != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
            continue;
        for (int s = 0; s < pDest->GetSourceCount(); ++s)
            m_arrSources.push_back(pDest->GetAt(s));
    }

    // One slot without a selector is enough to switch every slot to mute controls; the second call
    // clears what the first one found.
    if (!FindSlotControls(true, 0, m_arrSelectionControls))
        FindSlotControls(false, CMixerControl::KIND_MUTE, m_arrSelectionControls);

    if (m_arrSources.empty())
        return false;
    // Flags of a matching size are kept, since ReadSelection leaves the entry of a slot without a
    // mute switch as it was.
    if (m_arrSelectionFlags.size() != m_arrSources.size())
        m_arrSelectionFlags.assign(m_arrSources.size(), 0);

    // The first control present is enough, because ReadSelection fills the flags of all slots from
    // it.
    auto it = std::find_if(m_arrSelectionControls.begin(), m_arrSelectionControls.end(),
                           [](CMixerControl* p) { return p != nullptr; });
    if (it == m_arrSelectionControls.end())
        return false;
    if (!ReadSelection(static_cast<int>(it - m_arrSelectionControls.begin()), m_arrSelectionFlags))
        return false;

    // The result is not needed here: missing volume controls do not stop the opening, and
    // WarnIfLimited reports them.
    FindSlotControls(false, CMixerControl::KIND_VOLUME, m_arrVolumeControls);
    return true;
}

int CRecordingLines::GetSelectedCount() const
{
    return static_cast<int>(std::count_if(m_arrSelectionFlags.begin(), m_arrSelectionFlags.end(),
                                          [](int n) { return n != 0; }));
}

bool CRecordingLines::IsNoneSelected() const
{
    return GetSelectedCount() == 0;
}

bool CRecordingLines::IsMultipleSelected() const
{
    return GetSelectedCount() > 1;
}

int CRecordingLines::GetSelectedIndex() const
{
    for (std::size_t i = 0; i < m_arrSelectionFlags.size(); ++i)
        if (m_arrSelectionFlags[i] != 0)
            return static_cast<int>(i);
    return -1;
}

bool CRecordingLines::IsSelected(int nSlot) const
{
    return InRange(nSlot, m_arrSelectionFlags.size()) &&
           m_arrSelectionFlags[static_cast<std::size_t>(nSlot)] != 0;
}

// For a slot out of range the flags stay all 0, and SelectLine then returns without writing.
void CRecordingLines::SelectOnly(int nSlot)
{
    std::vector<int> flags(m_arrSources.size(), 0);
    if (InRange(nSlot, flags.size()))
        flags[static_cast<std::size_t>(nSlot)] = 1;
    SelectLine(nSlot, flags);
}

// Takes flags in slot order and writes them in the form the selection control needs. It does
// nothing while locked to the CD or when the slot has no control. m_arrSelectionFlags is not
// touched.
void CRecordingLines::SelectLine(int nSlot, const std::vector<int>& flags)
{
    if (m_bLockedToCD || !InRange(nSlot, m_arrSelectionControls.size()) ||
        !m_arrSelectionControls[static_cast<std::size_t>(nSlot)])
        return;
    CMixerControl* pControl = m_arrSelectionControls[static_cast<std::size_t>(nSlot)];
    const int nKind = pControl->GetKind();
    if (CMixerControl::IsListKind(nKind))
    {
        CControlItems* pItems = pControl->GetItems();
        CControlFlags* pFlags = pControl->GetFlags();
        // The copy holds an entry for every slot and every item, whichever is more.
        std::vector<int> copy = flags;
        copy.resize(std::max<std::size_t>({copy.size(), m_arrSources.size(),
                                           static_cast<std::size_t>(pFlags->GetCount())}),
                    0);
        const std::size_t nSlotIndex = static_cast<std::size_t>(nSlot);
        const int nItem = InRange(nSlot, m_arrSources.size()) && m_arrSources[nSlotIndex]
                              ? pItems->IndexOfParam(m_arrSources[nSlotIndex]->GetLineId())
                              : -1;
        // Moves the flag of the slot to the item that stands for its line. If slot 0 is item 1 and
        // SelectOnly passed {1, 0, 0}, entry 1 becomes 1 and entry 0 becomes 0, giving {0, 1, 0}.
        // An unknown line (-1) leaves the order as it is.
        if (nItem != -1 && nItem != nSlot)
        {
            copy[static_cast<std::size_t>(nItem)] = copy[nSlotIndex];
            copy[nSlotIndex] = copy[nSlotIndex] == 0 ? 1 : 0;
        }
        pFlags->SetValues(copy);
    }
    else if (nKind == CMixerControl::KIND_MUTE)
    {
        // Writes every mute switch, not only that of nSlot, so the other lines fall silent: flags
        // {0, 1, 0} are written as mute values 1, 0, 1. A slot beyond the end of flags is muted.
        for (std::size_t k = 0; k < m_arrSelectionControls.size(); ++k)
        {
            CMixerControl* pMute = m_arrSelectionControls[k];
            if (!pMute)
                continue;
            const int nFlag = k < flags.size() ? flags[k] : 0;
            pMute->GetFlags()->SetValues({nFlag == 0 ? 1 : 0});
        }
    }
}

// Reads the flags of all slots; nSlot only picks the control that decides between selector and
// mute switches.
bool CRecordingLines::ReadSelection(int nSlot, std::vector<int>& flags)
{
    if (!InRange(nSlot, m_arrSelectionControls.size()))
        return false;
    CMixerControl* pControl = m_arrSelectionControls[static_cast<std::size_t>(nSlot)];
    if (!pControl)
        return false;
    const std::size_t nSlots = m_arrSources.size();
    const int nKind = pControl->GetKind();
    if (CMixerControl::IsListKind(nKind))
    {
        std::vector<int> values;
        if (!pControl->GetFlags()->GetValues(values))
            return false;
        // The values arrive in the selector's item order; put them into slot order.
        std::vector<int> copy = values;
        // Grown so that every slot has an entry to write to. The lookups use the copy, because
        // this loop overwrites values.
        values.resize(std::max(nSlots, values.size()), 0);
        for (std::size_t k = 0; k < nSlots; ++k)
        {
            if (!m_arrSources[k])
                break;
            // With slots 0, 1, 2 at items 1, 2, 0, item values {0, 1, 0} become slot flags {1, 0,
            // 0}. A line without an item keeps the value at its own position.
            const int nItem = pControl->GetItems()->IndexOfParam(m_arrSources[k]->GetLineId());
            if (nItem != -1 && static_cast<std::size_t>(nItem) != k &&
                static_cast<std::size_t>(nItem) < copy.size())
                values[k] = copy[static_cast<std::size_t>(nItem)];
        }
        // Drops the entries of items beyond the last slot.
        values.resize(nSlots);
        flags = values;
        return true;
    }
    if (nKind == CMixerControl::KIND_MUTE)
    {
        flags.resize(nSlots, 0);
        for (std::size_t k = 0; k < m_arrSelectionControls.size() && k < nSlots; ++k)
        {
            CMixerControl* pMute = m_arrSelectionControls[k];
            if (!pMute)
                continue;
            std::vector<int> mute;
            if (!pMute->GetFlags()->GetValues(mute))
                return false;
            // A muted line counts as not selected. Entry 0 exists after a successful read, since
            // GetCount() is at least 1.
            flags[k] = mute.at(0) == 0 ? 1 : 0;
        }
        return true;
    }
    return false;
}

void CRecordingLines::RereadSelection()
{
    if (m_arrSources.empty())
        return;
    if (m_arrSelectionFlags.size() != m_arrSources.size())
        m_arrSelectionFlags.assign(m_arrSources.size(), 0);
    for (std::size_t k = 0; k < m_arrSelectionControls.size(); ++k)
        if (m_arrSelectionControls[k])
        {
            // One call covers all slots, so the loop ends at the first control present.
            ReadSelection(static_cast<int>(k), m_arrSelectionFlags);
            return;
        }
}

std::string CRecordingLines::GetLineName(int nSlot) const
{
    CMixerSource* pSource = GetSource(nSlot);
    if (!pSource)
        return std::string();
    // While the lock is on, the CD line appears under the internal radio's text instead of the
    // mixer's name.
    if (m_bLockedToCD && pSource->GetComponentType() == MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC)
        return EngineStrings().Get(IDS_INTERNAL_RADIO);
    return pSource->GetName();
}

// Names come in slot order, so a list that appends them has the slot number as row index.
void CRecordingLines::FillComboBox(const std::function<void(const std::string&)>& fnAddString) const
{
    for (int i = 0; i < GetSlotCount(); ++i)
        fnAddString(GetLineName(i));
}

// GetVolume and SetVolume rely on this check before they dereference the control and its value
// accessor.
bool CRecordingLines::HasVolumeControl(int nSlot) const
{
    return InRange(nSlot, m_arrVolumeControls.size()) &&
           m_arrVolumeControls[static_cast<std::size_t>(nSlot)] &&
           m_arrVolumeControls[static_cast<std::size_t>(nSlot)]->GetValue();
}

unsigned int CRecordingLines::GetVolume(int nSlot) const
{
    if (!HasVolumeControl(nSlot))
        return 0;
    CControlValue* pValue = m_arrVolumeControls[static_cast<std::size_t>(nSlot)]->GetValue();
    pValue->Read();
    return pValue->GetValue();
}

void CRecordingLines::SetVolume(int nSlot, unsigned int nValue)
{
    if (!HasVolumeControl(nSlot))
        return;
    CControlValue* pValue = m_arrVolumeControls[static_cast<std::size_t>(nSlot)]->GetValue();
    pValue->SetValue(nValue);
    pValue->Write();
}

// Shows one message for both limits and returns whether it was shown.
bool CRecordingLines::WarnIfLimited() const
{
    std::string strText;
    auto missing = [&](const std::vector<CMixerControl*>& controls)
    {
        // An array can be shorter than the sources when Open returned before filling it: three
        // sources with no volume entries count as missing.
        if (controls.size() < m_arrSources.size())
            return true;
        return std::any_of(controls.begin(), controls.end(),
                           [](CMixerControl* p) { return p == nullptr; });
    };
    if (missing(m_arrSelectionControls))
        strText = EngineStrings().Get(IDS_CANNOT_SELECT_LINES);
    if (missing(m_arrVolumeControls))
    {
        if (!strText.empty())
            strText += "\r\r";
        strText += EngineStrings().Get(IDS_CANNOT_ADJUST_VOLUMES);
    }
    if (strText.empty())
        return false;
    AfxMessageBox(strText, MB_ICONWARNING | MB_SYSTEMMODAL);
    return true;
}

int CRecordingLines::FirstSlotOfType(DWORD dwComponentType) const
{
    for (std::size_t i = 0; i < m_arrSources.size(); ++i)
        if (m_arrSources[i] && m_arrSources[i]->GetComponentType() == dwComponentType)
            return static_cast<int>(i);
    return -1;
}

// Prefers a line input and takes an auxiliary input only if there is none. True means that such a
// slot exists.
bool CRecordingLines::SelectLineInput()
{
    int nSlot = FirstSlotOfType(MIXERLINE_COMPONENTTYPE_SRC_LINE);
    if (nSlot == -1)
        nSlot = FirstSlotOfType(MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY);
    if (nSlot == -1)
        return false;
    SelectOnly(nSlot);
    return true;
}

bool CRecordingLines::LockToCompactDisc()
{
    const int nSlot = FirstSlotOfType(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
    if (nSlot == -1)
        return false;
    // SelectLine ignores requests while the lock is set, so it is lifted for this one selection;
    // this also lets a repeated call select the CD again. Without a CD line the lock keeps its
    // earlier state.
    m_bLockedToCD = 0;
    SelectOnly(nSlot);
    m_bLockedToCD = 1;
    return true;
}

std::string CRecordingLines::GetDeviceName() const
{
    CMixerDevice* pDevice = m_pMixerSet->GetDevice(0);
    return pDevice ? pDevice->GetName() : std::string();
}

CMixerSource* CRecordingLines::GetSource(int nSlot) const
{
    return InRange(nSlot, m_arrSources.size()) ? m_arrSources[static_cast<std::size_t>(nSlot)]
                                               : nullptr;
}

CMixerControl* CRecordingLines::GetSelectionControl(int nSlot) const
{
    return InRange(nSlot, m_arrSelectionControls.size())
               ? m_arrSelectionControls[static_cast<std::size_t>(nSlot)]
               : nullptr;
}
