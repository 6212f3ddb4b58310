/*
 * Fills a dialog from a form in the program's resources, and offers helpers for placing and hiding
 * its controls. Load makes all its checks before it touches the dialog, so after a false return
 * the caller can still build its own layout.
 */
#include "CDialogResource.h"

#include <QFile>
#include <QLayout>
#include <QUiLoader>
#include <QWidget>

QString CDialogResource::Path(int nId)
{
    return QStringLiteral(":/engine_l/dialogs/%1.ui").arg(nId);
}

bool CDialogResource::Load(QWidget* pDialog, int nId, std::initializer_list<SControl> required)
{
    QFile file(Path(nId));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QUiLoader loader;
    QWidget* pForm = loader.load(&file, nullptr);
    if (!pForm)
    {
        qWarning("engine_l.rcc: dialog %d does not load: %s", nId,
                 qPrintable(loader.errorString()));
        return false;
    }
    for (const SControl& control : required)
    {
        // The search goes through all levels of the form; inherits also accepts a subclass of the
        // required type.
        QWidget* pControl = pForm->findChild<QWidget*>(control.strName);
        if (!pControl || !pControl->metaObject()->inherits(control.pType))
        {
            qWarning("engine_l.rcc: dialog %d lacks control %s (%s); its own layout is used", nId,
                     qPrintable(control.strName), control.pType->className());
            // The form has no parent yet, so nothing else would free it.
            delete pForm;
            return false;
        }
    }
    const QSize size = pForm->size();
    if (!pForm->windowTitle().isEmpty())
        pDialog->setWindowTitle(pForm->windowTitle());
    // A form drawn as a dialog or window in the designer becomes a plain child here.
    pForm->setParent(pDialog, Qt::Widget);
    pForm->setGeometry(QRect(QPoint(0, 0), size));
    if (pForm->layout())
        pForm->layout()->activate();
    pDialog->setFixedSize(size);
    pForm->show();
    return true;
}

QRect CDialogResource::Place(const QWidget* pDialog, const QWidget* pControl)
{
    // mapTo requires pDialog to be an ancestor of pControl.
    return QRect(pControl->mapTo(pDialog, QPoint(0, 0)), pControl->size());
}

void CDialogResource::HideFrame(QWidget* pFrame)
{
    QSizePolicy policy = pFrame->sizePolicy();
    // Keeps the hidden frame's space in its layout, so the neighbouring controls do not move.
    policy.setRetainSizeWhenHidden(true);
    pFrame->setSizePolicy(policy);
    pFrame->hide();
}
