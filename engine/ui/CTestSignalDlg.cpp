/*
 * Shows a fixed message with a picture and an OK button, using a loaded form when there is one and
 * a built-in layout otherwise. Both must name their controls alike, because the constructor finds
 * the picture and the button by objectName afterwards.
 */
#include "CTestSignalDlg.h"

#include "EngineControlIds.h"

#include "CDialogResource.h"
#include "CEngineArtwork.h"
#include "DialogUnits.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

CTestSignalDlg::CTestSignalDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("138"));
    setWindowTitle(QStringLiteral("Test Signal"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    if (!CDialogResource::Load(this, 138, {{IDOK, &QAbstractButton::staticMetaObject}}))
        BuildLayout();
    // The picture is the program's (or the resource library's) bitmap 139 unless the form
    // brings its own.
    if (auto* pPicture = findChild<QLabel*>(QStringLiteral("139"));
        pPicture && pPicture->pixmap().isNull())
        pPicture->setPixmap(CEngineArtwork::Bitmap(CEngineArtwork::IDB_TEST_SIGNAL));
    auto* pOk = findChild<QAbstractButton*>(ControlName(IDOK));
    if (auto* pPush = qobject_cast<QPushButton*>(pOk))
        pPush->setDefault(true);
    connect(pOk, &QAbstractButton::clicked, this, &QDialog::accept);
}

void CTestSignalDlg::BuildLayout()
{
    // The size must be set first, as the picture is centred by width(): 212 units give 318 pixels,
    // so the 224-pixel picture starts at (318 - 224) / 2 = 47.
    setFixedSize(DluSize(212, 135));
    auto* pPicture = new QLabel(this);
    pPicture->setObjectName(QStringLiteral("139"));
    pPicture->setGeometry((width() - 224) / 2, DluRect(0, 8, 0, 0).y(), 224, 104);
    auto* pText = new QLabel(
        QStringLiteral("The test signal was successfully received\non your computer."), this);
    pText->setGeometry(DluRect(7, 82, 198, 20));
    pText->setAlignment(Qt::AlignCenter);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(ControlName(IDOK));
    pOk->setGeometry(DluRect(81, 110, 50, 14));
}

void CTestSignalDlg::showEvent(QShowEvent* pEvent)
{
    // Centres the dialog in the screen area left free by panels, again at each show; without a
    // screen the position stays as it is.
    if (QScreen* pScreen = QGuiApplication::primaryScreen())
        move(pScreen->availableGeometry().center() - rect().center());
    QDialog::showEvent(pEvent);
}
