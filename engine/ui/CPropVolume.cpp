/*
 * Lets the user pick the recording line, set its volume and watch its level, in three layers.
 * CEngineVolumeLink reads and writes the engine's values, CVolumePageLogic turns them into a view
 * and applies the page's rules, and CPropVolume shows that view in Qt controls. A user action goes
 * from the control to the logic, which writes through the link and updates the view; the controls
 * are then set from the view. While the page is active a timer refreshes the view, to pick up
 * changes made elsewhere.
 */
#include "CPropVolume.h"

#include "CAudioInput.h"
#include "CDialogResource.h"
#include "CEngineApp.h"
#include "CEngineFrame.h"
#include "CEngineSettings.h"
#include "CLevelMonitor.h"
#include "CRecordingLines.h"
#include "DialogUnits.h"
#include "EngineControlIds.h"
#include "EngineStringIds.h"
#include "EngineStrings.h"
#include "IFrameHost.h"
#include "audio/wavein/WaveIn.h"
#include "messages/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

using namespace zephra::platform;

namespace
{

QString Text(const std::string& str)
{
    return QString::fromUtf8(str.data(), static_cast<qsizetype>(str.size()));
}

// Nearest whole number, halves going up.
int RoundHalfUp(float f)
{
    // A plain cast would cut towards zero: -2.7 + 0.5 = -2.2 would give -2, where floor gives -3.
    return static_cast<int>(std::floor(f + 0.5f));
}

} // namespace

// ---- the link to the engine

CRecordingLines* CEngineVolumeLink::Lines() const
{
    // Looked up on each call instead of being kept, and null when there is no audio input. The
    // callers then give neutral answers (an empty name or list, -1, 0 or false), and writes do
    // nothing.
    CAudioInput* pInput = m_frame.GetAudioInput();
    return pInput ? pInput->GetRecordingLines() : nullptr;
}

std::string CEngineVolumeLink::MixerDeviceName()
{
    CRecordingLines* pLines = Lines();
    return pLines ? pLines->GetDeviceName() : std::string();
}

std::vector<std::string> CEngineVolumeLink::LineNames()
{
    std::vector<std::string> names;
    if (CRecordingLines* pLines = Lines())
        pLines->FillComboBox([&](const std::string& strName) { names.push_back(strName); });
    return names;
}

bool CEngineVolumeLink::WarnIfLimited()
{
    CRecordingLines* pLines = Lines();
    return pLines && pLines->WarnIfLimited();
}

// The page asks the card itself: a selection written a moment ago may not have come back as a
// line change yet, and some cards report it only as a control change.
int CEngineVolumeLink::SelectedIndex()
{
    CRecordingLines* pLines = Lines();
    if (!pLines)
        return -1;
    pLines->RereadSelection();
    return pLines->GetSelectedIndex();
}

bool CEngineVolumeLink::IsMultipleSelected()
{
    CRecordingLines* pLines = Lines();
    if (!pLines)
        return false;
    pLines->RereadSelection();
    return pLines->IsMultipleSelected();
}

void CEngineVolumeLink::SelectOnly(int nLine)
{
    if (CRecordingLines* pLines = Lines())
        pLines->SelectOnly(nLine);
}

unsigned int CEngineVolumeLink::Volume(int nLine)
{
    CRecordingLines* pLines = Lines();
    return pLines ? pLines->GetVolume(nLine) : 0;
}

void CEngineVolumeLink::SetVolume(int nLine, unsigned int nValue)
{
    if (CRecordingLines* pLines = Lines())
        pLines->SetVolume(nLine, nValue);
}

bool CEngineVolumeLink::HasVolumeControl(int nLine)
{
    CRecordingLines* pLines = Lines();
    return pLines && pLines->HasVolumeControl(nLine);
}

bool CEngineVolumeLink::IsLockedToCD()
{
    CRecordingLines* pLines = Lines();
    return pLines && pLines->IsLockedToCD();
}

bool CEngineVolumeLink::IsAutoAdjust()
{
    return m_frame.Host().IsAutoAdjust();
}

void CEngineVolumeLink::SetAutoAdjust(bool bOn)
{
    m_frame.Host().SetAutoAdjust(bOn);
}

std::string CEngineVolumeLink::WaveInProductName()
{
    WAVEINCAPS caps;
    if (waveInGetDevCapsA(m_frame.GetDeviceId(), caps) != 0)
        return std::string();
    return caps.szPname;
}

bool CEngineVolumeLink::IsCapturing()
{
    // Locked and capturing are treated as opposites, so a locked engine shows a dark meter
    // whatever the monitor's level is.
    return !m_frame.IsLocked();
}

int CEngineVolumeLink::LevelDb()
{
    CAudioInput* pInput = m_frame.GetAudioInput();
    CLevelMonitor* pMonitor = pInput ? pInput->GetLevelMonitor() : nullptr;
    // Without a monitor the level is -42 dB, which the meter maps to no lit pixels when
    // kMeterUnits is 42.
    return pMonitor ? pMonitor->GetLevel() : -42;
}

void CEngineVolumeLink::WriteAutoAdjustVolume(int nValue)
{
    CEngineSettings::WriteAutoAdjustVolume(nValue);
}

// ---- the page's rules

int CVolumePageLogic::PositionFromVolume(unsigned int nVolume)
{
    // The factor is 31 / 65536, so full volume 65535 gives 30.9995 and rounds to 31.
    return RoundHalfUp(static_cast<float>(nVolume) * 0.00047302246f);
}

unsigned int CVolumePageLogic::VolumeFromPosition(int nPosition)
{
    // The step of 65536 / 31 overshoots at the end: 31 * 2114.0645 rounds to 65536, which the
    // clamp brings back to 65535. Position 16 gives 33825, which PositionFromVolume turns back
    // into 16, so reading back a written volume does not move the slider.
    const int nVolume = RoundHalfUp(static_cast<float>(nPosition) * 2114.0645f);
    return static_cast<unsigned int>(std::clamp(nVolume, 0, 65535));
}

// Splits the meter into adjoining bands that cover the whole width, so painting them leaves no old
// pixels behind. With kMeterUnits at 42, a width of 420 and -10 dB, u is 441 / 42 = 10 and nLit is
// 32 * 10 = 320: green 0 to 270, yellow 270 to 320, then black to 420.
std::vector<CVolumePageLogic::SBand> CVolumePageLogic::MeterBands(int nWidth, int nLevelDb,
                                                                  bool bCapturing)
{
    std::vector<SBand> bands;
    if (nWidth <= 0)
        return bands;
    // Rounded to whole pixels, so the units may not add up to nWidth; the clamp below and the last
    // colour ending at nWidth take up the difference. A width under kMeterUnits / 2 gives u = 0
    // and an all-black meter.
    const int u = (nWidth + kMeterUnits / 2) / kMeterUnits;
    const int nLit = bCapturing ? std::clamp((nLevelDb + kMeterUnits) * u, 0, nWidth) : 0;
    const struct
    {
        int nFrom, nTo;
        std::uint32_t nRgb;
    } colours[] = {{0, 27 * u, 0x00FF00}, {27 * u, 32 * u, 0xFFFF00}, {32 * u, nWidth, 0xFF0000}};
    for (const auto& c : colours)
    {
        const int nRight = std::min(c.nTo, nLit);
        if (nRight > c.nFrom)
            bands.push_back({c.nFrom, nRight, c.nRgb});
    }
    if (nLit < nWidth)
        bands.push_back({nLit, nWidth, 0x000000});
    return bands;
}

std::vector<CVolumePageLogic::SBand> CVolumePageLogic::Meter(int nWidth) const
{
    return MeterBands(nWidth, m_link.LevelDb(), m_link.IsCapturing());
}

// Fills a fresh view in an order that matters: the lines come first because the selection is
// checked against their number, and bAutomatic comes before ApplyLine, which derives
// bSliderEnabled from it.
void CVolumePageLogic::OnInitDialog()
{
    m_view = SView();
    m_view.strMixerDevice = m_link.MixerDeviceName();
    m_view.lines = m_link.LineNames();

    if (!m_link.WarnIfLimited() && m_link.IsMultipleSelected())
    {
        AfxMessageBox(EngineStrings().Get(IDS_MULTIPLE_LINES), MB_OK);
        m_link.SelectOnly(0);
    }

    const int nSelected = m_link.SelectedIndex();
    if (nSelected >= 0 && nSelected < static_cast<int>(m_view.lines.size()))
        m_view.nListSelection = nSelected;
    m_view.nSliderPosition = nSelected >= 0 ? PositionFromVolume(m_link.Volume(nSelected)) : 0;

    m_view.bAutomatic = m_link.IsAutoAdjust();
    m_view.bSliderEnabled = !m_view.bAutomatic;
    if (m_link.IsLockedToCD())
        m_view.bListEnabled = false;
    if (m_view.nListSelection >= 0)
        ApplyLine(m_view.nListSelection);

    m_view.strAudioDevice = m_link.WaveInProductName();
}

// Selects only the entry's line and shows it: its volume and the enabling rules.
void CVolumePageLogic::ApplyLine(int nEntry)
{
    m_link.SelectOnly(nEntry);
    m_view.nSliderPosition = PositionFromVolume(m_link.Volume(nEntry));
    // Automatic adjustment is offered only for a line with a volume control, and not while the
    // lines are locked to the compact disc.
    m_view.bAutomaticEnabled = !m_link.IsLockedToCD() && m_link.HasVolumeControl(nEntry);
    m_view.bSliderEnabled = !m_view.bAutomatic;
}

void CVolumePageLogic::OnLineChosen(int nEntry)
{
    if (nEntry < 0 || nEntry >= static_cast<int>(m_view.lines.size()))
        return;
    m_view.nListSelection = nEntry;
    ApplyLine(nEntry);
}

// Turns a scroll code into a position and writes the matching volume. False means that no line is
// selected and neither view nor volume was touched, so the caller leaves the slider alone. nThumb
// counts only for the thumb codes.
bool CVolumePageLogic::OnHScroll(int nCode, int nThumb, int nCurrent)
{
    const int nLine = m_link.SelectedIndex();
    if (nLine < 0)
        return false;
    int nPosition = nCurrent;
    switch (nCode)
    {
    case SB_LINEUP:
    case SB_PAGEUP:
        nPosition = std::max(nCurrent - 1, 0);
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        nPosition = std::min(nCurrent + 1, kPositions - 1);
        break;
    case SB_TOP:
        nPosition = 0;
        break;
    case SB_BOTTOM:
        nPosition = kPositions - 1;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        nPosition = std::clamp(nThumb, 0, kPositions - 1);
        break;
    // Codes without a case keep nCurrent, but its volume is still written below.
    default:
        break;
    }
    m_view.nSliderPosition = nPosition;
    m_link.SetVolume(nLine, VolumeFromPosition(nPosition));
    return true;
}

void CVolumePageLogic::OnAutomaticClicked(bool bChecked)
{
    m_view.bAutomatic = bChecked;
    m_view.bSliderEnabled = !bChecked;
    // Goes to the host at once, but into the stored settings only through OnOK.
    m_link.SetAutoAdjust(bChecked);
}

// Follows volume changes made outside the page. If the card reports no selected line, the list's
// line is selected again; otherwise the slider shows the first selected line's volume, while the
// list entry stays as it is.
void CVolumePageLogic::RefreshSlider()
{
    if (m_view.nListSelection < 0)
        return;
    const int nSelected = m_link.SelectedIndex();
    if (nSelected < 0)
        ApplyLine(m_view.nListSelection);
    else
        m_view.nSliderPosition = PositionFromVolume(m_link.Volume(nSelected));
}

void CVolumePageLogic::OnTimer()
{
    RefreshSlider();
}

void CVolumePageLogic::OnMixerControlChange()
{
    RefreshSlider();
}

void CVolumePageLogic::OnOK()
{
    m_link.WriteAutoAdjustVolume(m_link.IsAutoAdjust() ? 1 : 0);
}

// ---- dialog 119

CPropVolume::CPropVolume(IVolumePageLink& link, QWidget* pParent) : QWidget(pParent), m_logic(link)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Source"));
    // DoDataExchange counts on each of these controls being there, so one added there must be
    // added to this list and to BuildLayout too.
    if (CDialogResource::Load(this, IDD,
                              {{IDC_AUDIO_DEVICE, &QLabel::staticMetaObject},
                               {IDC_MIXER_DEVICE, &QLabel::staticMetaObject},
                               {IDC_LINES, &QComboBox::staticMetaObject},
                               {IDC_AUTOMATIC, &QCheckBox::staticMetaObject},
                               {IDC_METER_FRAME, &QWidget::staticMetaObject},
                               {IDC_VOLUME, &QSlider::staticMetaObject}}))
        CDialogResource::HideFrame(findChild<QWidget*>(ControlName(IDC_METER_FRAME)));
    else
        BuildLayout();

    DoDataExchange();

    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CPropVolume::OnTimer);
    // activated comes only from the user's own choice, not from setCurrentIndex, so ShowView
    // cannot trigger it.
    connect(m_pLines, qOverload<int>(&QComboBox::activated), this,
            [this](int nEntry)
            {
                m_logic.OnLineChosen(nEntry);
                ShowView();
            });
    connect(m_pVolume, &QSlider::actionTriggered, this, &CPropVolume::OnSliderAction);
    connect(m_pVolume, &QSlider::sliderReleased, this,
            [this]
            {
                if (m_logic.OnHScroll(CVolumePageLogic::SB_THUMBPOSITION,
                                      m_pVolume->sliderPosition(), m_pVolume->value()))
                    ShowView();
            });
    connect(m_pAutomatic, &QCheckBox::clicked, this,
            [this](bool bChecked)
            {
                m_logic.OnAutomaticClicked(bChecked);
                ShowView();
            });
}

void CPropVolume::BuildLayout()
{
    setMinimumSize(DluSize(284, 143));

    auto label = [this](const char* pszText, QRect rect, Qt::Alignment align = Qt::AlignLeft)
    {
        auto* pLabel = new QLabel(QLatin1String(pszText), this);
        pLabel->setGeometry(rect);
        pLabel->setAlignment(align | Qt::AlignVCenter);
        return pLabel;
    };
    auto sunken = [this](int nId, QRect rect)
    {
        auto* pText = new QLabel(this);
        pText->setObjectName(QString::number(nId));
        pText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pText->setGeometry(rect);
        pText->setIndent(3);
        pText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    };

    label("Audio Device:", DluRect(7, 8, 62, 10));
    sunken(IDC_AUDIO_DEVICE, DluRect(70, 7, 207, 12));
    label("Mixer Device:", DluRect(7, 24, 62, 10));
    sunken(IDC_MIXER_DEVICE, DluRect(70, 23, 207, 12));

    label("Line:", DluRect(7, 45, 62, 10));
    auto* pLines = new QComboBox(this);
    pLines->setObjectName(ControlName(IDC_LINES));
    pLines->setGeometry(DluRect(70, 43, 207, 14));

    label("Line Volume:", DluRect(7, 72, 62, 10));
    label("min.", DluRect(70, 72, 18, 10));
    auto* pSlider = new QSlider(Qt::Horizontal, this);
    pSlider->setObjectName(ControlName(IDC_VOLUME));
    pSlider->setGeometry(DluRect(89, 68, 104, 18));
    pSlider->setTickPosition(QSlider::TicksBelow);
    pSlider->setTickInterval(1);
    label("max.", DluRect(195, 72, 20, 10));
    auto* pAutomatic = new QCheckBox(QStringLiteral("Automatic"), this);
    pAutomatic->setObjectName(ControlName(IDC_AUTOMATIC));
    pAutomatic->setGeometry(DluRect(219, 71, 62, 12));

    label("Line VU-Meter", DluRect(7, 106, 80, 10));
    auto* pMeterFrame = new QGroupBox(this);
    pMeterFrame->setObjectName(ControlName(IDC_METER_FRAME));
    pMeterFrame->setGeometry(DluRect(7, 118, 270, 9));
    pMeterFrame->hide();
    // The scale beneath the meter: 2 units per 10 dB left of 0 dB at the right edge.
    static const char* const kScale[] = {"-40", "-30", "-20", "-10"};
    for (int i = 0; i < 4; ++i)
    {
        // Unit 2 of 42 stands for -40 dB: 7 + 270 * 2 / 42 = 19, and -10 dB lands on 7 + 205 =
        // 212. Dividing the unit by 42 first would give 0 for each label.
        const int x = 7 + 270 * (2 + 10 * i) / 42;
        label(kScale[i], DluRect(x - 8, 128, 16, 9), Qt::AlignHCenter);
    }
    label("0", DluRect(257, 128, 8, 9), Qt::AlignRight);
    label("dB", DluRect(266, 128, 11, 9), Qt::AlignRight);
}

// Finds the controls by number in the loaded form and the built layout alike. PlainText stops a
// device name that looks like markup from being laid out as rich text.
void CPropVolume::DoDataExchange()
{
    m_pAudioDevice = findChild<QLabel*>(ControlName(IDC_AUDIO_DEVICE));
    m_pMixerDevice = findChild<QLabel*>(ControlName(IDC_MIXER_DEVICE));
    // Device names come from the sound server (a Bluetooth device names itself).
    for (QLabel* pDevice : {m_pAudioDevice, m_pMixerDevice})
        pDevice->setTextFormat(Qt::PlainText);
    m_pLines = findChild<QComboBox*>(ControlName(IDC_LINES));
    m_pAutomatic = findChild<QCheckBox*>(ControlName(IDC_AUTOMATIC));
    m_pMeterFrame = findChild<QWidget*>(ControlName(IDC_METER_FRAME));
    m_pVolume = findChild<QSlider*>(ControlName(IDC_VOLUME));
}

// The range comes first because setValue in ShowView is limited to it, and the list is filled
// before ShowView selects an entry. m_bInitialised is set only once the logic has its view, so
// OnMixerControlChange does nothing until then.
void CPropVolume::OnInitDialog()
{
    m_pVolume->setRange(0, CVolumePageLogic::kPositions - 1);
    m_pVolume->setPageStep(1);
    m_logic.OnInitDialog();
    m_pLines->clear();
    for (const std::string& strLine : m_logic.View().lines)
        m_pLines->addItem(Text(strLine));
    m_bInitialised = true;
    ShowView();
}

void CPropVolume::ShowView()
{
    const CVolumePageLogic::SView& view = m_logic.View();
    // With signals blocked until the end, setting the controls cannot come back as user input.
    const QSignalBlocker blockLines(m_pLines), blockSlider(m_pVolume), blockBox(m_pAutomatic);
    m_pAudioDevice->setText(Text(view.strAudioDevice));
    m_pMixerDevice->setText(Text(view.strMixerDevice));
    m_pLines->setCurrentIndex(view.nListSelection);
    m_pLines->setEnabled(view.bListEnabled);
    m_pAutomatic->setChecked(view.bAutomatic);
    m_pAutomatic->setEnabled(view.bAutomaticEnabled);
    m_pVolume->setValue(view.nSliderPosition);
    m_pVolume->setEnabled(view.bSliderEnabled);
}

void CPropVolume::OnSliderAction(int nAction)
{
    // The slider has already moved by its own step; the page takes one more, as the page's
    // notification handling always has.
    int nCode = -1;
    switch (nAction)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        nCode = CVolumePageLogic::SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        nCode = CVolumePageLogic::SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        nCode = CVolumePageLogic::SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        nCode = CVolumePageLogic::SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        nCode = CVolumePageLogic::SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        nCode = CVolumePageLogic::SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        nCode = CVolumePageLogic::SB_THUMBTRACK;
        break;
    default:
        nCode = CVolumePageLogic::SB_ENDSCROLL;
        break;
    }
    const int nPosition = m_pVolume->sliderPosition();
    // A single step up from 10 arrives here as 11, SB_LINEDOWN makes it 12, and volume 25369 is
    // written. On false the slider keeps its own step.
    if (!m_logic.OnHScroll(nCode, nPosition, nPosition))
        return;
    // The slider applies this position when the action's handling returns.
    m_pVolume->setSliderPosition(m_logic.View().nSliderPosition);
}

void CPropVolume::OnOK()
{
    m_logic.OnOK();
}

void CPropVolume::OnSetActive()
{
    if (!m_bInitialised)
        OnInitDialog();
    m_timer.start();
}

void CPropVolume::OnKillActive()
{
    // Ends the polling and the meter's redraws; OnMixerControlChange still updates the page.
    m_timer.stop();
}

void CPropVolume::OnMixerControlChange()
{
    if (!m_bInitialised)
        return;
    m_logic.OnMixerControlChange();
    ShowView();
}

void CPropVolume::OnTimer()
{
    // Before the first paint m_meterRect is not known. The redraw comes before the drag check, so
    // the meter keeps moving while the slider is held.
    if (!m_nMeterUnmeasured)
        update(m_meterRect);
    // The slider is being dragged: leave it to the hand that moves it.
    if (m_pVolume->isSliderDown())
        return;
    m_logic.OnTimer();
    ShowView();
}

void CPropVolume::paintEvent(QPaintEvent* pEvent)
{
    // Measured at the first paint, because a form's layout may not have placed the frame before
    // then.
    if (m_nMeterUnmeasured)
    {
        m_meterRect = CDialogResource::Place(this, m_pMeterFrame);
        m_nMeterUnmeasured = 0;
    }
    if (!pEvent->rect().intersects(m_meterRect))
        return;
    QPainter painter(this);
    // nRight is exclusive, so neighbouring bands neither overlap nor leave a gap.
    for (const CVolumePageLogic::SBand& band : m_logic.Meter(m_meterRect.width()))
        painter.fillRect(QRect(m_meterRect.left() + band.nLeft, m_meterRect.top(),
                               band.nRight - band.nLeft, m_meterRect.height()),
                         QColor::fromRgb(band.nRgb));
}
