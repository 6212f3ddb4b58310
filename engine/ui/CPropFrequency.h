#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

class CDisplayBuffers;
class QCheckBox;
class QLabel;

// The Frequency page's rules without the screen: what the timer invalidates, when the speed
// index is shown, and the two displays drawn into off-screen images.
class CFrequencyPageLogic
{
public:
    static constexpr int kBars = 32;
    static constexpr int kFirstBin = 15;
    static constexpr int kRawPoints = 128;
    static constexpr int kRawWidth = 128;

    bool m_bShowSpectrum = true;
    bool m_bShowRaw = true;
    bool m_bShowSpeed = true;

    // The rectangles the 30 ms tick invalidates (page coordinates).
    std::vector<QRect> TimerInvalidation(const QRect& spectrum, const QRect& raw) const;
    // True when the speed text is to show nSpeedIndex now (it differs from the last shown).
    bool TakeSpeedIndex(int nSpeedIndex);
    int LastSpeedIndex() const { return m_nLastSpeedIndex; }

    // Bar width for a spectrum area: its width / 32, halves going up.
    static int BarWidth(int nWidth);
    // A raw byte as a signed deviation from the signal's mean. The bytes arrive with the
    // engine's DC offset already subtracted (modulo 256); adding it back gives the byte as it
    // was recorded, and subtracting the offset in full range keeps a sample that wrapped on
    // the correction on its own side of the centre line. With an offset of 0 this is b - 128.
    static int Deviation(std::uint8_t bCorrected, int nDcOffset);

    static QImage DrawRaw(QSize size, const std::uint8_t* pRaw, int nDcOffset, bool bShow,
                          QColor face);
    static QImage DrawSpectrum(QSize size, const int* pSpectrum, int nThreshold, int nBarWidth,
                               int nMarkerIndex, bool bShow, QColor face);

private:
    int m_nLastSpeedIndex = 0;
};

// Dialog 120, the "Frequency" page of the settings sheet, laid out like dialog 119.
class CPropFrequency : public QWidget
{
    Q_OBJECT

public:
    static constexpr int IDD = 120;
    static constexpr int kTimerMs = 30;

    // nThreshold on the decoder's scale (the setting times 65536); the buffers are not owned.
    CPropFrequency(CDisplayBuffers& buffers, int nThreshold, QWidget* pParent = nullptr);

    void OnInitDialog();
    void OnSetActive();
    void OnKillActive();

    bool IsInitialised() const { return m_bInitialised; }
    bool IsTimerActive() const { return m_timer.isActive(); }
    const CFrequencyPageLogic& Logic() const { return m_logic; }
    QRect RawRect() const { return m_rawRect; }
    QRect SpectrumRect() const { return m_spectrumRect; }
    int BarWidth() const { return m_nBarWidth; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void BuildLayout();
    void DoDataExchange();
    void OnTimer();

    CDisplayBuffers& m_buffers;
    // Members in the page's order.
    QCheckBox* m_pShowRaw = nullptr;      // 1119
    QCheckBox* m_pShowSpectrum = nullptr; // 1118
    QCheckBox* m_pShowSpeed = nullptr;    // 1120
    QLabel* m_pSpeedIndex = nullptr;      // 1117
    QWidget* m_pSpectrumFrame = nullptr;  // 1018
    QRect m_rawRect;
    QRect m_spectrumRect;
    int m_nSpectrumUnmeasured = 1;
    int m_nBarWidth = 0;
    int m_nThreshold;
    int m_nMarkerIndex = 12;
    CFrequencyPageLogic m_logic;

    QTimer m_timer;
    bool m_bInitialised = false;
};
