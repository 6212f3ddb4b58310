/*
 * Shows a message box in Qt from a Win32-style type value and turns the button pressed into the
 * matching ID code. Only the retry/cancel type has two buttons; any other type gets a single OK
 * and returns IDOK.
 */
#include "CWizMessageService.h"

#include <QMessageBox>

using namespace zephra::platform;

int CWizMessageService::MessageBox(const std::string& strText, const std::string& strCaption,
                                   unsigned nType)
{
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(strCaption));
    box.setTextFormat(Qt::PlainText); // texts name the sound server's lines
    box.setText(QString::fromStdString(strText));
    box.setIcon((nType & MB_ICONMASK) == MB_ICONERROR ? QMessageBox::Critical
                                                      : QMessageBox::NoIcon);
    if ((nType & MB_TYPEMASK) == MB_RETRYCANCEL)
    {
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Retry);
        // Escape or closing the window counts as Cancel, so it returns IDCANCEL.
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Retry ? IDRETRY : IDCANCEL;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}
