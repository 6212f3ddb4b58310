/*
 * Asks whether to update after an unknown signal and reports the answer through exec()'s result.
 * Both ways out end in done() with a message-box id, so callers can compare the result with IDOK
 * and IDCANCEL.
 */
#include "CUnknownSignalDlg.h"

#include "DialogHelpers.h"
#include "IHistoryHost.h"
#include "messages/MessageService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CUnknownSignalDlg::CUnknownSignalDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QString::fromLatin1(kCaptionUnknownSignal));
    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    pIcon->setAlignment(Qt::AlignTop);
    // The message constant breaks its lines with carriage returns, while the label needs newlines.
    auto* pText = new QLabel(
        QString::fromLatin1(kTextUnknownSignal).replace(QLatin1Char('\r'), QLatin1Char('\n')),
        this);
    pText->setWordWrap(true);
    pText->setMinimumWidth(360);

    auto* pUpdate = MakeButton(QStringLiteral("Update"), zephra::platform::IDOK, this);
    pUpdate->setDefault(true);
    auto* pCancel = MakeButton(QStringLiteral("Cancel"), zephra::platform::IDCANCEL, this);
    connect(pUpdate, &QPushButton::clicked, this, [this] { done(zephra::platform::IDOK); });
    connect(pCancel, &QPushButton::clicked, this, &CUnknownSignalDlg::reject);

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon);
    pTop->addSpacing(8);
    pTop->addWidget(pText, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pUpdate);
    pButtons->addWidget(pCancel);
    pButtons->addStretch();
    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pTop);
    pMain->addSpacing(8);
    pMain->addLayout(pButtons);
    pUpdate->setFocus();
}

// QDialog's own reject() would return 0. Escape and closing the window also arrive here, so they
// give the same IDCANCEL as the button.
void CUnknownSignalDlg::reject()
{
    done(zephra::platform::IDCANCEL);
}
