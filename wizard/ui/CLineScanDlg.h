#pragma once

#include "CLineScan.h"
#include "CWizSheet.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The scan's window (dialog 154): a status text and a progress bar, no caption and no buttons.
// It closes itself when the scan has closed the recording device.
class CLineScanDlg : public QDialog, private ILineScanView
{
public:
    explicit CLineScanDlg(QWidget* pParent = nullptr);
    ~CLineScanDlg() override;

    // Runs the scan modally; the indices of the lines with sound, in scan order.
    std::vector<int> Run();

    // Enter and Escape end the scan early.
    void accept() override;
    void reject() override;

private:
    void SetStatusText(const std::string& strText) override;
    void SetProgressRange(int nUpper) override;
    void StepProgress() override;
    void CloseScan() override;

    CLineScan* m_pScan = nullptr;
    QLabel* m_pStatus;
    QProgressBar* m_pProgress;
    bool m_bClosed = false;
};

// Runs each scan in its own scan window.
class CLineScanDlgRunner : public IScanRunner
{
public:
    std::vector<int> RunLineScan() override;
};
