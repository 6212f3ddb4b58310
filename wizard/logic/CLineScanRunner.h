#pragma once

#include "CLineScan.h"
#include "CWizSheet.h"

// Runs the line scan without a window, in a nested event loop, to its end; for tests and for
// headless runs. The scan dialog (CLineScanDlg) is the runner with a window.
class CLineScanRunner : public IScanRunner, private ILineScanView
{
public:
    std::vector<int> RunLineScan() override;

    const std::vector<std::string>& StatusTexts() const { return m_statusTexts; }
    int ProgressUpper() const { return m_nProgressUpper; }
    int ProgressSteps() const { return m_nProgressSteps; }

private:
    void SetStatusText(const std::string& strText) override { m_statusTexts.push_back(strText); }
    void SetProgressRange(int nUpper) override
    {
        m_nProgressUpper = nUpper;
        m_nProgressSteps = 0;
    }
    void StepProgress() override { ++m_nProgressSteps; }
    void CloseScan() override;

    std::vector<std::string> m_statusTexts;
    int m_nProgressUpper = 0;
    int m_nProgressSteps = 0;
    bool m_bClosed = false;
    class QEventLoop* m_pLoop = nullptr;
};
