/*
 * Builds a program's icon from one PNG resource per listed size and installs it as the
 * application-wide window icon.
 */
#include "ProgramIcon.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

QIcon ProgramIcon(EProgramIcon program)
{
    const QString strName = program == EProgramIcon::Engine ? QStringLiteral("org.zephra.Engine")
                                                            : QStringLiteral("org.zephra.ZPR");
    QIcon icon;
    // The sizes are one space-separated string; an entry "48" would give
    // ":/icons/org.zephra.ZPR/48.png" for the client.
    for (const QString& strSize : QStringLiteral(ZEPHRA_WINDOW_ICON_SIZES).split(QLatin1Char(' ')))
        icon.addFile(QStringLiteral(":/icons/%1/%2.png").arg(strName, strSize));
    return icon;
}

void SetProgramIcon(EProgramIcon program)
{
    // The cast gives null both without an application object and with a plain QCoreApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QGuiApplication::setWindowIcon(ProgramIcon(program));
}
