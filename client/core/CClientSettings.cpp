/*
 * Reads the stored settings into a plain value object, a snapshot that later changes to the store
 * do not reach.
 */
#include "CClientSettings.h"

#include <QSettings>

CClientSettings CClientSettings::Read()
{
    QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"));
    settings.beginGroup(QStringLiteral("Settings"));
    CClientSettings values;
    values.strHomePage = settings.value(QStringLiteral("HomePage"), QLatin1String(kDefaultHomePage))
                             .toString()
                             .toStdString();
    // The fallback is built from the home page just read, so a changed HomePage moves the help
    // pages too unless HelpBase is set.
    values.strHelpBase =
        settings
            .value(QStringLiteral("HelpBase"), QString::fromStdString(values.strHomePage + "/help"))
            .toString()
            .toStdString();
    values.strFtpServer =
        settings.value(QStringLiteral("FtpServer"), QLatin1String(kDefaultFtpServer))
            .toString()
            .toStdString();
    return values;
}
