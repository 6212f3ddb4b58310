#pragma once

#include <QDialog>

// "Zephra update" (dialog 257): how the update goes through America Online's browser. exec()
// returns IDOK (1) for "Update", the default, and IDCANCEL (2) for "Cancel" or closing.
class CAolUpdateDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAolUpdateDlg(QWidget* pParent = nullptr);

public slots:
    void reject() override;
};
