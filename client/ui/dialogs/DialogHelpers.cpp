/*
 * Builds the numbered buttons of the dialogs and gives small services for combo boxes, line edits
 * and focus checks. MakeHelpOkCancelRow takes its buttons from MakeButton and wires them to the
 * dialog. The line-edit CapitalizeFirstLetter leaves the text change to its QString overload and
 * only restores the caret and selection.
 */
#include "DialogHelpers.h"

#include "UserInfoRules.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

QHBoxLayout* MakeHelpOkCancelRow(QDialog* pDialog, std::function<void()> fnHelp)
{
    auto* pOk = MakeButton(QStringLiteral("OK"), 1, pDialog);
    pOk->setDefault(true);
    auto* pCancel = MakeButton(QStringLiteral("Cancel"), 2, pDialog);
    auto* pHelp = MakeButton(QStringLiteral("Help"), 9, pDialog);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pHelp);
    pRow->addStretch();
    pRow->addWidget(pOk);
    pRow->addWidget(pCancel);
    QObject::connect(pHelp, &QPushButton::clicked, pDialog, std::move(fnHelp));
    // accept is virtual, so a dialog's own override runs and can keep the dialog open.
    QObject::connect(pOk, &QPushButton::clicked, pDialog, &QDialog::accept);
    QObject::connect(pCancel, &QPushButton::clicked, pDialog, &QDialog::reject);
    return pRow;
}

QPushButton* MakeButton(const QString& strText, int nId, QWidget* pParent)
{
    auto* pButton = new QPushButton(strText, pParent);
    pButton->setObjectName(QString::number(nId));
    // Inside a dialog Qt makes push buttons auto-default, and a focused one would then take Enter
    // from the real default button.
    pButton->setAutoDefault(false);
    return pButton;
}

int InsertSorted(QComboBox* pCombo, const QString& strText)
{
    int nIndex = 0;
    while (nIndex < pCombo->count())
    {
        const QString strItem = pCombo->itemText(nIndex);
        const int nOrder = strItem.compare(strText, Qt::CaseInsensitive);
        // "Alpha" goes before an existing "alpha", and an exact duplicate after its twin. The scan
        // relies on the items being sorted already.
        if (nOrder > 0 || (nOrder == 0 && strItem.compare(strText) > 0))
            break;
        ++nIndex;
    }
    pCombo->insertItem(nIndex, strText);
    return nIndex;
}

void CapitalizeFirstLetter(QLineEdit* pEdit)
{
    QString strText = pEdit->text();
    if (!CapitalizeFirstLetter(strText))
        return;
    // Caret and selection must be read before setText, which drops the selection and moves the
    // caret to the end.
    const int nCursor = pEdit->cursorPosition();
    const int nSelStart = pEdit->selectionStart();
    const int nSelLength = pEdit->selectionLength();
    pEdit->setText(strText);
    if (nSelStart >= 0 && nSelLength > 0)
    {
        // The caret stays at whichever end of the selection it was.
        if (nCursor == nSelStart)
            pEdit->setSelection(nSelStart + nSelLength, -nSelLength);
        else
            pEdit->setSelection(nSelStart, nSelLength);
    }
    else
    {
        pEdit->setCursorPosition(nCursor);
    }
}

bool IsInside(const QWidget* pWidget, const QWidget* pDialog)
{
    // A null pWidget skips the loop and gives false.
    for (; pWidget; pWidget = pWidget->parentWidget())
        if (pWidget == pDialog)
            return true;
    return false;
}
