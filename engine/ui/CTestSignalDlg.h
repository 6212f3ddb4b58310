#pragma once

#include <QDialog>

// The test-signal dialog (dialog 138): shown when the test code is received.
class CTestSignalDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CTestSignalDlg(QWidget* pParent = nullptr);

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void BuildLayout();
};
