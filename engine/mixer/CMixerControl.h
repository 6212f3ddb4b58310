#pragma once

#include "CControlFlags.h"
#include "CControlItems.h"
#include "CControlValue.h"
#include "audio/mixer/MixerApi.h"

#include <memory>
#include <vector>

class CMixerDevice;
class CMixerControl;

using CMixerControlList = std::vector<std::unique_ptr<CMixerControl>>;

// One control of a mixer line: its kind code, its description record and the accessors its type
// calls for. One class stands for all control types; the kind code tells them apart.
//
// Kind codes group the types by class and are alphabetical within each class: custom 0, faders
// 1 .. 5 (volume 5), lists 6 .. 9, meters 10 .. 13, numbers 14 .. 17, sliders 18 .. 20, switches
// 21 .. 27 (mute 25), times 28 and 29.
class CMixerControl
{
public:
    enum EKind
    {
        KIND_CUSTOM = 0,
        KIND_BASS = 1,
        KIND_EQUALIZER = 2,
        KIND_FADER = 3,
        KIND_TREBLE = 4,
        KIND_VOLUME = 5,
        KIND_MIXER = 6,
        KIND_MULTIPLESELECT = 7,
        KIND_MUX = 8,
        KIND_SINGLESELECT = 9,
        KIND_BOOLEANMETER = 10,
        KIND_PEAKMETER = 11,
        KIND_SIGNEDMETER = 12,
        KIND_UNSIGNEDMETER = 13,
        KIND_DECIBELS = 14,
        KIND_PERCENT = 15,
        KIND_SIGNED = 16,
        KIND_UNSIGNED = 17,
        KIND_PAN = 18,
        KIND_QSOUNDPAN = 19,
        KIND_SLIDER = 20,
        KIND_BOOLEAN = 21,
        KIND_BUTTON = 22,
        KIND_LOUDNESS = 23,
        KIND_MONO = 24,
        KIND_MUTE = 25,
        KIND_ONOFF = 26,
        KIND_STEREOENH = 27,
        KIND_MICROTIME = 28,
        KIND_MILLITIME = 29,
    };

    // The control object for a control type; null for a type the table does not know.
    static std::unique_ptr<CMixerControl> Create(zephra::platform::DWORD dwControlType,
                                                 CMixerDevice* pDevice);
    // The kind code of a control type, or -1 for a type the table does not know.
    static int KindOf(zephra::platform::DWORD dwControlType);
    static bool IsListKind(int nKind) { return nKind >= KIND_MIXER && nKind <= KIND_SINGLESELECT; }

    // Builds the control list of a line: every control that mixerGetLineControlsA returns, in its
    // order, except those of unknown types. A failed query leaves the list empty.
    static void BuildList(CMixerDevice* pDevice, const zephra::platform::MIXERLINE& line,
                          CMixerControlList& controls);

    virtual ~CMixerControl() = default;
    CMixerControl(const CMixerControl&) = delete;
    CMixerControl& operator=(const CMixerControl&) = delete;

    // Copies the description; list controls then read their item parameters.
    virtual void SetDescription(const zephra::platform::MIXERCONTROL& description);
    // Fills the details header for one channel and no items.
    virtual void PrepareDetails();

    int GetKind() const { return m_nKind; }
    const zephra::platform::MIXERCONTROL& GetDescription() const { return m_description; }
    zephra::platform::MIXERCONTROLDETAILS& GetDetails() { return m_details; }
    int GetDetailSize() const { return m_nDetailSize; }
    CMixerDevice* GetDevice() const { return m_pDevice; }

    // The accessors; null where the control's type has none.
    CControlValue* GetValue() { return m_pValue.get(); }
    CControlFlags* GetFlags() { return m_pFlags.get(); }
    CControlItems* GetItems() { return m_pItems.get(); }

    // The mixer object and flags through which this control's device is addressed.
    zephra::platform::HMIXEROBJ MixerObject() const;
    zephra::platform::DWORD MixerObjectFlag() const;

private:
    CMixerControl(int nKind, CMixerDevice* pDevice);

    int m_nKind;
    int m_nDetailSize = 4;
    CMixerDevice* m_pDevice;
    zephra::platform::MIXERCONTROL m_description{};
    zephra::platform::MIXERCONTROLDETAILS m_details{};
    std::unique_ptr<CControlValue> m_pValue;
    std::unique_ptr<CControlFlags> m_pFlags;
    std::unique_ptr<CControlItems> m_pItems;
};
