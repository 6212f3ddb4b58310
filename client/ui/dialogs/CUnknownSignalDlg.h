#pragma once

#include <QDialog>

// "Unknown signal received": a code without a datafile entry. exec() returns IDOK (1) for
// "Update", the default, and IDCANCEL (2) for "Cancel" or closing.
class CUnknownSignalDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CUnknownSignalDlg(QWidget* pParent = nullptr);

public slots:
    void reject() override;
};
