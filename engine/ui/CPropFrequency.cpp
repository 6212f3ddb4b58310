/*
 * Draws a live audio spectrum, a raw audio trace and a speed index from the shared
 * CDisplayBuffers. OnSetActive measures the raw area on its first call, sets the copy flag and
 * starts the timer; OnKillActive reverses the last two. Each timeout invalidates the displays that
 * are switched on, and paintEvent reads the buffers and draws. CFrequencyPageLogic holds the
 * switches and the arithmetic and draws into images without touching a widget.
 */
#include "CPropFrequency.h"

#include "CDialogResource.h"
#include "CDisplayBuffers.h"
#include "DialogUnits.h"
#include "EngineControlIds.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

// ---- the page's rules

std::vector<QRect> CFrequencyPageLogic::TimerInvalidation(const QRect& spectrum,
                                                          const QRect& raw) const
{
    // Displays that are switched off are left out, so with both off the result is empty. The
    // spectrum loses its left column and its two right ones: 400 wide at x = 40 becomes 397 wide
    // at x = 41.
    std::vector<QRect> rects;
    if (m_bShowSpectrum)
        rects.push_back(spectrum.adjusted(1, 0, -2, 0));
    if (m_bShowRaw)
        rects.push_back(raw);
    return rects;
}

// While the index is hidden nothing is stored, so a value that changed meanwhile still counts as
// new once it is shown again.
bool CFrequencyPageLogic::TakeSpeedIndex(int nSpeedIndex)
{
    if (!m_bShowSpeed || nSpeedIndex == m_nLastSpeedIndex)
        return false;
    m_nLastSpeedIndex = nSpeedIndex;
    return true;
}

// Rounds to the nearest pixel: if kBars is 32, a width of 400 gives (400 + 16) / 32 = 13 instead
// of 12.
int CFrequencyPageLogic::BarWidth(int nWidth)
{
    return (nWidth + kBars / 2) / kBars;
}

// Recovers the recorded byte, undoing the wrap of the offset subtraction, then measures from 128
// plus the offset. With offset 10, a recorded 4 arrives as 250; 250 + 10 masked is 4 and the
// result -134, where 250 - 128 would give +122.
int CFrequencyPageLogic::Deviation(std::uint8_t bCorrected, int nDcOffset)
{
    const int nRecorded = (bCorrected + nDcOffset) & 0xFF;
    return nRecorded - 128 - nDcOffset;
}

// pRaw must hold kRawPoints bytes, one for each pixel column. Positive deviations go up, and the
// clamp keeps peaks in range: height 100 and deviation 60 give 50 - 60 = -10, drawn at 0. With
// bShow false just the ground and border are drawn.
QImage CFrequencyPageLogic::DrawRaw(QSize size, const std::uint8_t* pRaw, int nDcOffset, bool bShow,
                                    QColor face)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(face);
    QPainter painter(&image);
    const int w = size.width(), h = size.height();
    if (bShow)
    {
        const int mid = h / 2;
        QPoint points[kRawPoints];
        for (int i = 0; i < kRawPoints; ++i)
            points[i] = QPoint(i, std::clamp(mid - Deviation(pRaw[i], nDcOffset), 0, h));
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        painter.drawPolyline(points, kRawPoints);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(1, mid, w - 1, mid);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, w - 1, h - 1);
    return image;
}

QImage CFrequencyPageLogic::DrawSpectrum(QSize size, const int* pSpectrum, int nThreshold,
                                         int nBarWidth, int nMarkerIndex, bool bShow, QColor face)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(face);
    QPainter painter(&image);
    const int w = size.width(), h = size.height();
    const int u = nBarWidth;

    const int yThreshold = h - nThreshold / 65536;
    painter.setPen(QPen(QColor(255, 255, 0), 1));
    painter.drawLine(0, yThreshold, w, yThreshold);

    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(0, 0, w - 1, h - 1);

    // The start pair's two tones: green while each reaches the threshold.
    for (int nBar : {nMarkerIndex, nMarkerIndex + 12})
    {
        // Compares the unshifted values, so a bar just short of the threshold stays red even when
        // both come to the same pixel height.
        const bool bReached = pSpectrum[kFirstBin + nBar] >= nThreshold;
        // A QRect made from two corners includes both: with width 12, bar 3 fills columns 37 to
        // 48, and its outline starts at 37 too.
        painter.fillRect(QRect(QPoint(nBar * u + 1, 1), QPoint((nBar + 1) * u, h - 1)),
                         bReached ? QColor(0, 255, 0) : QColor(255, 0, 0));
    }

    if (bShow)
    {
        painter.setPen(QPen(Qt::black, 1));
        for (int i = 0; i < kBars; ++i)
        {
            const int nHeight = std::clamp(pSpectrum[kFirstBin + i] >> 16, 0, h);
            const int x = 1 + i * u;
            // Open at the bottom; the right side of one bar is the left side of the next.
            const QPoint outline[] = {{x, h}, {x, h - nHeight}, {x + u, h - nHeight}, {x + u, h}};
            painter.drawPolyline(outline, 4);
        }
    }
    return image;
}

// ---- dialog 120

CPropFrequency::CPropFrequency(CDisplayBuffers& buffers, int nThreshold, QWidget* pParent)
    : QWidget(pParent), m_buffers(buffers), m_nThreshold(nThreshold)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Frequency"));
    // The page paints all of itself, so nothing is erased before the frequent redraws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (CDialogResource::Load(this, IDD,
                              {{IDC_SHOW_RAW, &QCheckBox::staticMetaObject},
                               {IDC_SHOW_SPECTRUM, &QCheckBox::staticMetaObject},
                               {IDC_SHOW_SPEED, &QCheckBox::staticMetaObject},
                               {IDC_SPEED_INDEX, &QLabel::staticMetaObject},
                               {IDC_SPECTRUM_FRAME, &QWidget::staticMetaObject},
                               {IDC_RAW_FRAME, &QWidget::staticMetaObject}}))
    {
        CDialogResource::HideFrame(findChild<QWidget*>(ControlName(IDC_SPECTRUM_FRAME)));
        CDialogResource::HideFrame(findChild<QWidget*>(ControlName(IDC_RAW_FRAME)));
    }
    else
        BuildLayout();

    // Sets the pointers that the connections below use, so it has to come first.
    DoDataExchange();
    // The flags are toggled, not read from the boxes, so both must agree beforehand; OnInitDialog
    // sees to that. Its setChecked does not emit clicked and so flips nothing.
    connect(m_pShowSpectrum, &QCheckBox::clicked, this,
            [this] { m_logic.m_bShowSpectrum = !m_logic.m_bShowSpectrum; });
    connect(m_pShowRaw, &QCheckBox::clicked, this,
            [this] { m_logic.m_bShowRaw = !m_logic.m_bShowRaw; });
    connect(m_pShowSpeed, &QCheckBox::clicked, this,
            [this] { m_logic.m_bShowSpeed = !m_logic.m_bShowSpeed; });

    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CPropFrequency::OnTimer);
}

void CPropFrequency::BuildLayout()
{
    setMinimumSize(DluSize(284, 161));

    auto label = [this](const char* pszText, QRect rect, Qt::Alignment align = Qt::AlignLeft)
    {
        auto* pLabel = new QLabel(QLatin1String(pszText), this);
        pLabel->setGeometry(rect);
        pLabel->setAlignment(align | Qt::AlignVCenter);
    };
    auto frame = [this](int nId, QRect rect)
    {
        auto* pFrame = new QGroupBox(this);
        pFrame->setObjectName(QString::number(nId));
        pFrame->setGeometry(rect);
        pFrame->hide();
    };
    auto box = [this](int nId, const char* pszText, QRect rect)
    {
        auto* pBox = new QCheckBox(QLatin1String(pszText), this);
        pBox->setObjectName(QString::number(nId));
        pBox->setGeometry(rect);
    };

    label("Audio Spectrum", DluRect(24, 4, 120, 10));
    frame(IDC_SPECTRUM_FRAME, DluRect(24, 15, 235, 40));
    // Beneath the bars at their frequencies: bar i is bin 15 + i, bin k is k x 11025/256 Hz.
    const auto xOf = [](int nHz) { return 24 + 235 * (nHz * 256 / 11025 - 15) / 32; };
    // In whole numbers 1400 Hz is bin 32, bar 17, and so x = 24 + 235 x 17 / 32 = 148. 600 Hz lies
    // below bin 15, so its label sits left of the frame.
    label("600", DluRect(xOf(600) - 6, 56, 16, 9), Qt::AlignHCenter);
    label("1400", DluRect(xOf(1400) - 9, 56, 18, 9), Qt::AlignHCenter);
    label("2000", DluRect(xOf(2000) - 9, 56, 18, 9), Qt::AlignHCenter);
    label("Hz", DluRect(266, 56, 14, 9));

    label("Raw Audio Stream", DluRect(7, 73, 120, 10));
    frame(IDC_RAW_FRAME, DluRect(7, 84, 133, 70));

    label("Speed-Index:", DluRect(152, 86, 52, 10));
    auto* pSpeed = new QLabel(this);
    pSpeed->setObjectName(ControlName(IDC_SPEED_INDEX));
    pSpeed->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pSpeed->setAlignment(Qt::AlignCenter);
    pSpeed->setGeometry(DluRect(206, 85, 50, 12));

    box(IDC_SHOW_SPECTRUM, "Show Audio Spectrum", DluRect(152, 110, 125, 11));
    box(IDC_SHOW_RAW, "Show Raw Audio Stream", DluRect(152, 124, 125, 11));
    box(IDC_SHOW_SPEED, "Show Speed-Index", DluRect(152, 138, 125, 11));
}

void CPropFrequency::DoDataExchange()
{
    m_pShowRaw = findChild<QCheckBox*>(ControlName(IDC_SHOW_RAW));
    m_pShowSpectrum = findChild<QCheckBox*>(ControlName(IDC_SHOW_SPECTRUM));
    m_pShowSpeed = findChild<QCheckBox*>(ControlName(IDC_SHOW_SPEED));
    m_pSpeedIndex = findChild<QLabel*>(ControlName(IDC_SPEED_INDEX));
    m_pSpectrumFrame = findChild<QWidget*>(ControlName(IDC_SPECTRUM_FRAME));
}

void CPropFrequency::OnInitDialog()
{
    const QRect frame =
        CDialogResource::Place(this, findChild<QWidget*>(ControlName(IDC_RAW_FRAME)));
    // The width is a constant, not the frame's, as DrawRaw uses one column for each point.
    m_rawRect = QRect(frame.left(), frame.top(), CFrequencyPageLogic::kRawWidth, frame.height());
    m_pShowRaw->setChecked(m_logic.m_bShowRaw);
    m_pShowSpectrum->setChecked(m_logic.m_bShowSpectrum);
    m_pShowSpeed->setChecked(m_logic.m_bShowSpeed);
    m_bInitialised = true;
}

void CPropFrequency::OnSetActive()
{
    if (!m_bInitialised)
        OnInitDialog();
    m_buffers.m_nCopyFlag = 1;
    m_timer.start();
}

void CPropFrequency::OnKillActive()
{
    m_timer.stop();
    m_buffers.m_nCopyFlag = 0;
}

void CPropFrequency::OnTimer()
{
    for (const QRect& rect : m_logic.TimerInvalidation(m_spectrumRect, m_rawRect))
        update(rect);
}

void CPropFrequency::paintEvent(QPaintEvent* pEvent)
{
    // The index is polled along with the repaints; setText runs just when it has changed.
    if (m_logic.TakeSpeedIndex(m_buffers.m_nSpeedIndex.load()))
        m_pSpeedIndex->setText(QString::number(m_logic.LastSpeedIndex()));
    // Measured at the first paint rather than in the constructor, where a form's layout may not
    // have placed the frame yet.
    if (m_nSpectrumUnmeasured)
    {
        m_spectrumRect = CDialogResource::Place(this, m_pSpectrumFrame);
        m_nBarWidth = CFrequencyPageLogic::BarWidth(m_spectrumRect.width());
        m_nSpectrumUnmeasured = 0;
    }

    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    // The page's own ground, around the two displays (nothing else erases it).
    QRegion ground = pEvent->region();
    ground -= m_rawRect;
    ground -= m_spectrumRect;
    for (const QRect& rect : ground)
        painter.fillRect(rect, palette().color(QPalette::Window));

    // The image is built in full, though the painter is clipped to the region that needs
    // redrawing; a display outside that region is skipped.
    if (pEvent->region().intersects(m_rawRect))
        painter.drawImage(m_rawRect.topLeft(),
                          CFrequencyPageLogic::DrawRaw(m_rawRect.size(), m_buffers.m_abRaw,
                                                       m_buffers.m_nDcOffset.load(),
                                                       m_logic.m_bShowRaw, face));
    if (pEvent->region().intersects(m_spectrumRect))
        painter.drawImage(m_spectrumRect.topLeft(),
                          CFrequencyPageLogic::DrawSpectrum(
                              m_spectrumRect.size(), m_buffers.m_anSpectrum, m_nThreshold,
                              m_nBarWidth, m_nMarkerIndex, m_logic.m_bShowSpectrum, face));
}
