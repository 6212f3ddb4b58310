/*
 * Builds the whole dialog in its constructor, one wrapped label for each text above a centred row
 * of two buttons, and ends it with the platform's button numbers instead of Qt's own results.
 */
#include "CAolUpdateDlg.h"

#include "DialogHelpers.h"
#include "UpdateTexts.h"
#include "messages/MessageService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAolUpdateDlg::CAolUpdateDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QString::number(IDD_AOL_UPDATE));
    setWindowTitle(QString::fromLatin1(kCaptionAolUpdate));

    auto* pMain = new QVBoxLayout(this);
    for (const char* pszText : kTextAolUpdate)
    {
        auto* pText = new QLabel(
            QString::fromLatin1(pszText).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
        pText->setWordWrap(true);
        pText->setMinimumWidth(380);
        pMain->addWidget(pText);
        pMain->addSpacing(4);
    }

    auto* pUpdate = MakeButton(QStringLiteral("Update"), zephra::platform::IDOK, this);
    pUpdate->setDefault(true);
    auto* pCancel = MakeButton(QStringLiteral("Cancel"), zephra::platform::IDCANCEL, this);
    connect(pUpdate, &QPushButton::clicked, this, [this] { done(zephra::platform::IDOK); });
    connect(pCancel, &QPushButton::clicked, this, &CAolUpdateDlg::reject);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pUpdate);
    pButtons->addWidget(pCancel);
    pButtons->addStretch();
    pMain->addSpacing(4);
    pMain->addLayout(pButtons);
    pUpdate->setFocus();
}

// QDialog sends Escape and the window's close button through reject(), whose own result would be
// 0; overriding it gives them the same IDCANCEL as the Cancel button.
void CAolUpdateDlg::reject()
{
    done(zephra::platform::IDCANCEL);
}
