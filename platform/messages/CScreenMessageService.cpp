#include "messages/CScreenMessageService.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>

using namespace zephra::platform;

QString CScreenMessageService::FromBytes(const std::string& strBytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString strText =
        utf8(QByteArrayView(strBytes.data(), static_cast<qsizetype>(strBytes.size())));
    if (!utf8.hasError())
        return strText;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(QByteArrayView(strBytes.data(), static_cast<qsizetype>(strBytes.size())));
    return QString::fromLatin1(strBytes.data(), static_cast<qsizetype>(strBytes.size()));
}

int CScreenMessageService::MessageBox(const std::string& strText, const std::string& strCaption,
                                      unsigned nType)
{
    QMessageBox box;
    box.setWindowTitle(FromBytes(strCaption));
    box.setText(FromBytes(strText));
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
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const SButton& b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    const std::size_t nDefault = (nType & MB_DEFMASK) >> 8;
    if (nDefault < buttons.size())
        box.setDefaultButton(buttons[nDefault].button);
    const int nClicked = box.exec();
    for (const SButton& b : buttons)
        if (b.button == nClicked)
            return b.nAnswer;
    return DefaultAnswer(nType);
}
