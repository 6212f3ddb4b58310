/*
 * Shows a message box and waits for the user's answer. The style number is taken apart by masks
 * into icon, button set and default button; a small table pairs each Qt button with the answer
 * number callers expect, and is read again after the click to translate it back.
 */
#include "messages/CScreenMessageService.h"

#include "BytesText.h"

#include <QMessageBox>
#include <QPushButton>

using namespace zephra::platform;

int CScreenMessageService::MessageBox(const std::string& strText, const std::string& strCaption,
                                      unsigned nType)
{
    QMessageBox box;
    box.setWindowTitle(TextFromBytes(strCaption));
    // Texts carry names and addresses from outside (a datafile, a broadcast, a server's
    // reply): never rich text, so markup shows as its characters and no link is clickable.
    box.setTextFormat(Qt::PlainText);
    box.setText(TextFromBytes(strText));
    switch (nType & MB_ICONMASK)
    {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct SButton
    {
        QMessageBox::StandardButton button;
        int nAnswer;
    };
    // The order matters: the default button is chosen by its index in this list.
    std::vector<SButton> buttons;
    switch (nType & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT},
                   {QMessageBox::Retry, IDRETRY},
                   {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    // A plain OK box, and also the fallback for a button set not listed above.
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const SButton& b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    // The bits from 8 up hold the default's index: 0x100 gives 1, which is No in a Yes/No box. An
    // index past the list sets no default and leaves the choice to Qt.
    const std::size_t nDefault = (nType & MB_DEFMASK) >> 8;
    if (nDefault < buttons.size())
        box.setDefaultButton(buttons[nDefault].button);
    // Runs a nested event loop, so timers and other events are still handled while the box is
    // open.
    const int nClicked = box.exec();
    for (const SButton& b : buttons)
        if (b.button == nClicked)
            return b.nAnswer;
    // Reached when exec() returns a value that matches no button in the list; the style then
    // decides the answer.
    return DefaultAnswer(nType);
}
