#pragma once

#include <QRect>
#include <QString>

#include <initializer_list>

class QMetaObject;
class QWidget;

// Dialog templates of the optional resource library (engine_l.rcc): :/engine_l/dialogs/N.ui, a
// Qt Designer form. A dialog class calls Load first and builds its own layout only when Load
// fails; either way it then binds its controls by object name (the control's number).
class CDialogResource
{
public:
    // A control a form must have: its number (EngineControlIds.h, or as text) and the class
    // it must be or derive from.
    struct SControl
    {
        SControl(int nId, const QMetaObject* pControlType)
            : strName(QString::number(nId)), pType(pControlType)
        {
        }
        SControl(const char* pszName, const QMetaObject* pControlType)
            : strName(QLatin1String(pszName)), pType(pControlType)
        {
        }
        QString strName;
        const QMetaObject* pType;
    };

    static QString Path(int nId);

    // Puts the form of dialog nId into pDialog: the form becomes a child filling the dialog,
    // which takes the form's size and, when the form has one, its title. False, with pDialog
    // untouched, when there is no such form, it does not load, or one of the required controls
    // is missing or of another class.
    static bool Load(QWidget* pDialog, int nId, std::initializer_list<SControl> required);

    // pControl's rectangle in pDialog's coordinates, however deep in a form it lies.
    static QRect Place(const QWidget* pDialog, const QWidget* pControl);
    // Hides a form's frame control that only marks where the dialog draws, keeping its place in
    // the form's layout.
    static void HideFrame(QWidget* pFrame);
};
