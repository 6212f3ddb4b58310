/*
 * Builds the bus activation file for a program path and installs it in the user's data folder.
 * Register drives the other functions in order: text, folder, atomic write, bus reload. A failure
 * in the first three ends it with a reason in strError, while the outcome of the reload does not
 * affect the result.
 */
#include "CServiceRegistration.h"

#include "AutomationNames.h"
#include "FileIo.h"

#include <QDBusMessage>
#include <QDir>
#include <QRegularExpression>

using namespace zephra::engine;

QString CServiceRegistration::ServiceDirectory()
{
    QString strData = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored just like an empty one, so the result never depends on
    // the current directory.
    if (strData.isEmpty() || !QDir::isAbsolutePath(strData))
        strData = QDir::homePath() + QStringLiteral("/.local/share");
    return strData + QStringLiteral("/dbus-1/services");
}

QString CServiceRegistration::ServiceFilePath()
{
    return ServiceDirectory() + QLatin1Char('/') + QLatin1String(kServiceName) +
           QStringLiteral(".service");
}

QString CServiceRegistration::QuoteExecArgument(const QString& strArgument)
{
    // The plus sign demands at least one character, so an empty argument is quoted too and becomes
    // ''.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:@=-]+$"));
    if (plain.match(strArgument).hasMatch())
        return strArgument;
    // The bus parses Exec with shell quoting rules (it runs no shell): inside single quotes
    // everything is literal, and a single quote is closed, escaped and reopened.
    QString strQuoted = strArgument;
    // For example, /opt/it's becomes '/opt/it'\''s' once the outer quotes are added.
    strQuoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + strQuoted + QLatin1Char('\'');
}

QString CServiceRegistration::ServiceFileText(const QString& strProgram)
{
    // A line break would end the Exec line and let the rest of the path be read as a further line
    // of the file.
    if (!QDir::isAbsolutePath(strProgram) || strProgram.contains(QLatin1Char('\n')) ||
        strProgram.contains(QLatin1Char('\r')) || strProgram.contains(QChar(0)))
        return QString();
    // One arg call with all three strings substitutes in a single pass, so a path that itself
    // contains %3 is kept as it is.
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 %3\n")
        .arg(QLatin1String(kServiceName), QuoteExecArgument(strProgram),
             QLatin1String(kBrokerSwitch));
}

bool CServiceRegistration::Register(const QString& strProgram, QString& strError,
                                    QDBusConnection* pBus)
{
    const QString strText = ServiceFileText(strProgram);
    if (strText.isEmpty())
    {
        strError = QStringLiteral("the program path %1 cannot be registered").arg(strProgram);
        return false;
    }
    if (!QDir().mkpath(ServiceDirectory()))
    {
        strError = QStringLiteral("cannot create %1").arg(ServiceDirectory());
        return false;
    }
    const QByteArray bytes = strText.toUtf8();
    if (!WriteFileAtomically(ServiceFilePath().toStdString(),
                             reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()), 0644))
    {
        strError = QStringLiteral("cannot write %1").arg(ServiceFilePath());
        return false;
    }
    // This call blocks for up to 5000 ms; without a connected bus the written file alone counts as
    // success.
    if (pBus && pBus->isConnected())
    {
        // Best effort: the bus also rescans when a name is missing.
        pBus->call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("ReloadConfig")),
                   QDBus::Block, 5000);
    }
    return true;
}
