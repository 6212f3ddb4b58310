/*
 * Shows a line scan in a modal window and returns the lines it found. Run creates a CLineScan on
 * the stack, gives it this dialog as its view and waits in exec until the scan calls CloseScan.
 * Enter and Escape do not close the window themselves; they ask the scan to stop. m_pScan is set
 * only while Run is active, so outside it those keys have no scan to stop.
 */
#include "CLineScanDlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

CLineScanDlg::CLineScanDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("154"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setFixedSize(338, 75); // 225 x 46 dialog units
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    // A modal frame without a caption.
    setStyleSheet(QStringLiteral("QDialog#154 { border: 2px outset palette(mid); }"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(12, 10, 12, 10);
    m_pStatus = new QLabel(QStringLiteral("Status"), this);
    m_pStatus->setObjectName(QStringLiteral("5000"));
    m_pStatus->setTextFormat(Qt::PlainText); // line names from the sound server
    pLayout->addWidget(m_pStatus);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("1135"));
    m_pProgress->setTextVisible(false);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    pLayout->addWidget(m_pProgress);
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        move(pScreen->geometry().center() - rect().center());
}

CLineScanDlg::~CLineScanDlg() = default;

std::vector<int> CLineScanDlg::Run()
{
    m_bClosed = false;
    CLineScan scan(*this);
    m_pScan = &scan;
    // CloseScan may already run inside Start, before exec has an event loop. done() would then
    // have nothing to end and exec would wait with no scan left to close it, so the flag is tested
    // first.
    if (scan.Start() && !m_bClosed)
        exec();
    m_pScan = nullptr;
    return scan.FoundLines();
}

void CLineScanDlg::accept()
{
    if (m_pScan)
        m_pScan->Stop();
}

void CLineScanDlg::reject()
{
    if (m_pScan)
        m_pScan->Stop();
}

void CLineScanDlg::SetStatusText(const std::string& strText)
{
    m_pStatus->setText(QString::fromStdString(strText));
}

void CLineScanDlg::SetProgressRange(int nUpper)
{
    m_pProgress->setRange(0, nUpper);
    m_pProgress->setValue(0);
}

void CLineScanDlg::StepProgress()
{
    // Steps past the maximum are dropped: with a range of 3, a fourth step leaves the bar at 3.
    if (m_pProgress->value() < m_pProgress->maximum())
        m_pProgress->setValue(m_pProgress->value() + 1);
}

void CLineScanDlg::CloseScan()
{
    m_bClosed = true;
    done(0);
}

std::vector<int> CLineScanDlgRunner::RunLineScan()
{
    CLineScanDlg dlg(m_pParent);
    return dlg.Run();
}
