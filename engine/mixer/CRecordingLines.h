#pragma once

#include "CMixerSet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

// The recording lines: the sources of mixer device 0's wave-in destinations, numbered by slots in
// model order, with how each is switched on (the destination's selector, or a mute switch per
// source), its volume control, the selection, and the lock to the compact-disc line.
//
// User-interface thread only. The flags mirror the mixer: they are read at Open and by
// RereadSelection (which the owner calls on MM_MIXM_LINE_CHANGE).
class CRecordingLines
{
public:
    // Builds the model for the owner of the mixer notifications; nothing is selected until Open.
    explicit CRecordingLines(QObject* pOwner);

    bool Open();

    int GetSelectedCount() const;
    bool IsNoneSelected() const;
    bool IsMultipleSelected() const;
    // The first selected slot, or -1.
    int GetSelectedIndex() const;
    // The slot's selection flag as last read.
    bool IsSelected(int nSlot) const;

    void SelectOnly(int nSlot);
    void SelectLine(int nSlot, const std::vector<int>& flags);
    bool ReadSelection(int nSlot, std::vector<int>& flags);
    void RereadSelection();

    // The slot's name ("Internal Radio connection" for the compact disc while locked to it);
    // empty for a slot out of range.
    std::string GetLineName(int nSlot) const;
    // Adds every line name in slot order (the settings page passes its combo box's add).
    void FillComboBox(const std::function<void(const std::string&)>& fnAddString) const;

    // 0..65535; 0 for a slot out of range or without a volume control.
    unsigned int GetVolume(int nSlot) const;
    void SetVolume(int nSlot, unsigned int nValue);
    bool HasVolumeControl(int nSlot) const;

    bool IsLockedToCD() const { return m_bLockedToCD != 0; }
    bool WarnIfLimited() const;
    bool SelectLineInput();
    bool LockToCompactDisc();

    // The product name of mixer device 0, empty without one.
    std::string GetDeviceName() const;

    int GetSlotCount() const { return static_cast<int>(m_arrSources.size()); }
    CMixerSource* GetSource(int nSlot) const;
    CMixerControl* GetSelectionControl(int nSlot) const;
    const CMixerSet& GetMixerSet() const { return *m_pMixerSet; }

private:
    // For every slot of the recording destinations, the last control of a matching kind: of the
    // destination itself (bSelector: kinds 6 .. 9) or of the slot's source (nKind). False when a
    // slot is left without one.
    bool FindSlotControls(bool bSelector, int nKind, std::vector<CMixerControl*>& controls) const;
    int FirstSlotOfType(zephra::platform::DWORD dwComponentType) const;

    int m_bLockedToCD = 0;
    std::vector<int> m_arrSelectionFlags;
    std::vector<CMixerControl*> m_arrSelectionControls;
    std::vector<CMixerControl*> m_arrVolumeControls;
    std::vector<CMixerSource*> m_arrSources;
    std::unique_ptr<CMixerSet> m_pMixerSet;
};
