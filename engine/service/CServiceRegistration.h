#pragma once

#include <QDBusConnection>
#include <QString>

// Self-registration with the object broker: the session bus's activation file
// $XDG_DATA_HOME/dbus-1/services/QX7REngine.Application.service, whose Exec line starts the
// engine with the broker's switch.
class CServiceRegistration
{
public:
    // The folder and file the registration writes ($XDG_DATA_HOME, else ~/.local/share).
    static QString ServiceDirectory();
    static QString ServiceFilePath();

    // The file's text for the program at strProgram (an absolute path). Empty when the path
    // cannot stand in an Exec line (not absolute, or holding a line break or a NUL).
    static QString ServiceFileText(const QString& strProgram);
    // One argument of an Exec line, quoted when it holds anything but plain path characters.
    static QString QuoteExecArgument(const QString& strArgument);

    // Writes the file atomically (creating the folder), then asks the bus, when one is given
    // and connected, to reload so that the next call finds it. False and a reason on failure.
    static bool Register(const QString& strProgram, QString& strError,
                         QDBusConnection* pBus = nullptr);
};
