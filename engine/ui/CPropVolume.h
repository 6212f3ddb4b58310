#pragma once

#include "desktop/ScrollCodes.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class CEngineFrame;
class CRecordingLines;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// What the Source page works through: the recording lines, the level monitor's input level and
// the application's automatic-adjustment flag, the engine's recording device and its settings.
class IVolumePageLink
{
public:
    virtual ~IVolumePageLink() = default;
    virtual std::string MixerDeviceName() = 0;
    virtual std::vector<std::string> LineNames() = 0;
    // Shows the warning box when some lines cannot be switched or adjusted; true when it did.
    virtual bool WarnIfLimited() = 0;
    virtual int SelectedIndex() = 0; // -1 when none
    virtual bool IsMultipleSelected() = 0;
    virtual void SelectOnly(int nLine) = 0;
    virtual unsigned int Volume(int nLine) = 0;
    virtual void SetVolume(int nLine, unsigned int nValue) = 0;
    virtual bool HasVolumeControl(int nLine) = 0;
    virtual bool IsLockedToCD() = 0;
    virtual bool IsAutoAdjust() = 0;
    virtual void SetAutoAdjust(bool bOn) = 0;
    virtual std::string WaveInProductName() = 0;
    virtual bool IsCapturing() = 0;
    virtual int LevelDb() = 0;
    virtual void WriteAutoAdjustVolume(int nValue) = 0;
};

// The link to the running engine.
class CEngineVolumeLink : public IVolumePageLink
{
public:
    explicit CEngineVolumeLink(CEngineFrame& frame) : m_frame(frame) {}
    std::string MixerDeviceName() override;
    std::vector<std::string> LineNames() override;
    bool WarnIfLimited() override;
    int SelectedIndex() override;
    bool IsMultipleSelected() override;
    void SelectOnly(int nLine) override;
    unsigned int Volume(int nLine) override;
    void SetVolume(int nLine, unsigned int nValue) override;
    bool HasVolumeControl(int nLine) override;
    bool IsLockedToCD() override;
    bool IsAutoAdjust() override;
    void SetAutoAdjust(bool bOn) override;
    std::string WaveInProductName() override;
    bool IsCapturing() override;
    int LevelDb() override;
    void WriteAutoAdjustVolume(int nValue) override;

private:
    // Null before the engine's capture has been set up.
    CRecordingLines* Lines() const;

    CEngineFrame& m_frame;
};

// The Source page's rules without the screen: what each control shows and whether it is
// enabled, and what the page does to the sound card and the engine on each user action.
class CVolumePageLogic : public SScrollCodes
{
public:
    static constexpr int kPositions = 32; // slider positions 0 ... 31
    static constexpr int kMeterUnits = 42;

    // What the controls show.
    struct SView
    {
        std::string strAudioDevice;     // 1109
        std::string strMixerDevice;     // 1110
        std::vector<std::string> lines; // 4000
        int nListSelection = -1;
        bool bListEnabled = true;
        bool bAutomatic = false; // 1093
        bool bAutomaticEnabled = true;
        int nSliderPosition = 0; // 1088
        bool bSliderEnabled = true;
    };

    // A stretch of the meter [nLeft, nRight) in one colour (0xRRGGBB).
    struct SBand
    {
        int nLeft;
        int nRight;
        std::uint32_t nRgb;
    };

    explicit CVolumePageLogic(IVolumePageLink& link) : m_link(link) {}

    // The volume scale, in single precision, nearest whole number with halves going up.
    static int PositionFromVolume(unsigned int nVolume);
    static unsigned int VolumeFromPosition(int nPosition);
    // The meter across a width: green, yellow and red as far as the level reaches, then black.
    static std::vector<SBand> MeterBands(int nWidth, int nLevelDb, bool bCapturing);

    void OnInitDialog();
    void OnLineChosen(int nEntry);
    // nCurrent: the slider's position as the control has it now; nThumb: the notification's.
    // False when nothing was done (no line selected).
    bool OnHScroll(int nCode, int nThumb, int nCurrent);
    void OnAutomaticClicked(bool bChecked);
    // The 40 ms tick's work on the slider and the selection.
    void OnTimer();
    // A mixer control changed while the page is hidden.
    void OnMixerControlChange();
    void OnOK();

    std::vector<SBand> Meter(int nWidth) const;
    const SView& View() const { return m_view; }

private:
    void ApplyLine(int nEntry);
    void RefreshSlider();

    IVolumePageLink& m_link;
    SView m_view;
};

// Dialog 119, the "Source" page of the settings sheet: its layout is the resource library's form
// when it has a complete one, else its own; its controls are found by their numbers.
class CPropVolume : public QWidget
{
    Q_OBJECT

public:
    static constexpr int IDD = 119;
    static constexpr int kTimerMs = 40;

    // The link is not owned and outlives the page.
    explicit CPropVolume(IVolumePageLink& link, QWidget* pParent = nullptr);

    // The property-page operations the sheet calls.
    void OnInitDialog();
    void OnOK();
    void OnSetActive();
    void OnKillActive();
    void OnMixerControlChange();

    bool IsInitialised() const { return m_bInitialised; }
    bool IsTimerActive() const { return m_timer.isActive(); }
    const CVolumePageLogic& Logic() const { return m_logic; }
    // The meter's place in page coordinates, valid once the page has painted.
    QRect MeterRect() const { return m_meterRect; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void BuildLayout();
    void DoDataExchange();
    void ShowView();
    void OnTimer();
    void OnSliderAction(int nAction);

    // Members in the page's order: the two device texts, the line list, "Automatic", the meter
    // frame, the slider, the meter rectangle and its flag.
    QLabel* m_pAudioDevice = nullptr;
    QLabel* m_pMixerDevice = nullptr;
    QComboBox* m_pLines = nullptr;
    QCheckBox* m_pAutomatic = nullptr;
    QWidget* m_pMeterFrame = nullptr;
    QSlider* m_pVolume = nullptr;
    QRect m_meterRect;
    int m_nMeterUnmeasured = 1;

    CVolumePageLogic m_logic;
    QTimer m_timer;
    bool m_bInitialised = false;
};
