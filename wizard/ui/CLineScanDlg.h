#pragma once

#include "CLineScan.h"
#include "CWizSheet.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The scan's window (dialog 154): a status text and a progress bar, no caption and no buttons.
// It closes itself when the scan has closed the recording device. With a parent (the wizard's
// sheet) it is a dialog transient for it, so the desktop gives it no taskbar entry of its own;
// its title names it where the desktop lists windows.
class CLineScanDlg : public QDialog, private ILineScanView
{
public:
    static constexpr char kTitle[] = "Zephra Configuration Wizard - Scanning";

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
    // The scan windows' parent: the wizard's sheet.
    void SetParentWindow(QWidget* pParent) { m_pParent = pParent; }
    std::vector<int> RunLineScan() override;

private:
    QWidget* m_pParent = nullptr;
};
