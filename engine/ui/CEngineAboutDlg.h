#pragma once

#include "CModuleVersionInfo.h"

#include <QBasicTimer>
#include <QDialog>
#include <QPixmap>
#include <QRect>

#include <array>
#include <string>

class QLabel;

// The about box (dialog 104): logo, version text, build text and the credits that scroll up
// one pixel every 20 ms, the 14 lines repeating while it is open.
class CEngineAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kCreditLines = 14;
    static constexpr int kCreditChars = 40;
    static constexpr int kTimerMs = 20;

    // strWebAddress and strSupportEmail are credit lines 11 and 12.
    CEngineAboutDlg(const std::string& strWebAddress, const std::string& strSupportEmail,
                    QWidget* pParent = nullptr);

    const std::array<std::string, kCreditLines>& CreditLines() const { return m_arrCredits; }
    int NextLineIndex() const { return m_nLineIndex; }
    int LineHeight() const { return m_nLineHeight; }
    // One timer tick (also what the timer does).
    void Tick();
    QString BuildText() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void BuildLayout();
    void OnOk();

    QLabel* m_pVersion;
    QLabel* m_pBuild;
    QRect m_rcCredits;
    QRect m_rcLogo;
    QPixmap m_logo;
    QPixmap m_credits; // what the credits rectangle shows
    int m_nLineHeight = 0;
    int m_nLineIndex = 0;
    int m_nPixelCount = 0;
    QBasicTimer m_timer;
    CModuleVersionInfo m_versionInfo;
    std::array<std::string, kCreditLines> m_arrCredits;
};
