#pragma once

#include "BytesText.h"

#include <QString>

#include <functional>
#include <string>

class QAbstractButton;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QWidget;

// A push button whose object name is its resource number.
QPushButton* MakeButton(const QString& strText, int nId, QWidget* pParent);
// The row "Help" (9), then OK (1, the default) and Cancel (2) at the right: OK accepts the
// dialog, Cancel rejects it, Help runs fnHelp.
QHBoxLayout* MakeHelpOkCancelRow(QDialog* pDialog, std::function<void()> fnHelp);
// Sets a control's resource number as its object name and returns it.
template <class T> T* Numbered(T* pControl, int nId)
{
    pControl->setObjectName(QString::number(nId));
    return pControl;
}

// Inserts an item where a sorted combo box keeps it: case-insensitive order, then by case.
int InsertSorted(QComboBox* pCombo, const QString& strText);

// Turns a lower-case first character of the edit into upper case, keeping caret and selection.
void CapitalizeFirstLetter(QLineEdit* pEdit);

// Whether pWidget lies inside pDialog (the dialog itself included).
bool IsInside(const QWidget* pWidget, const QWidget* pDialog);
