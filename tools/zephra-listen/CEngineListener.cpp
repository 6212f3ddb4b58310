/*
 * Registers a client window with the engine over D-Bus and forwards the text the engine sends to
 * it. Start exports this object, then chains two asynchronous calls: the first yields the path of
 * an engine object, the second registers the window on that path. Codes come back as bus calls to
 * CopyData, which compares the sender with the stored owner of the engine's name. A non-empty
 * object path means that an engine object is held; Release and the loss of the engine both clear
 * it. The replies and incoming calls need a running Qt event loop.
 */
#include "CEngineListener.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <climits>
#include <unistd.h>

namespace
{
// Used for the calls, the watcher and the owner lookup alike, so all three concern the same
// service.
const char kService[] = "QX7REngine.Application";
}

// Window number 0 is replaced by the process id, which keeps listeners running side by side apart.
CEngineListener::CEngineListener(const QDBusConnection& connection, const SOptions& options,
                                 std::function<void(const QByteArray&)> fnCode, QObject* pParent)
    : QObject(pParent), m_connection(connection), m_options(options),
      m_hWindow(options.hWindow ? options.hWindow : static_cast<quint32>(getpid())),
      m_fnCode(std::move(fnCode)),
      m_pWatcher(new QDBusServiceWatcher(QLatin1String(kService), connection,
                                         QDBusServiceWatcher::WatchForOwnerChange, this))
{
    connect(m_pWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& strNewOwner)
            {
                m_strEngineOwner = strNewOwner;
                // An empty new owner means the name has left the bus. Without a held path nothing
                // is reported, so an engine that ends after Release does not count as lost.
                if (strNewOwner.isEmpty() && !m_strObjectPath.isEmpty())
                {
                    // Cleared before the handler runs, so that a Release from within it does not
                    // call an engine that is gone.
                    m_strObjectPath.clear();
                    if (m_fnEngineGone)
                        m_fnEngineGone();
                }
            });
}

// Stores the unique connection name, since that is what incoming messages carry as their sender.
// The lookup blocks; an error leaves the owner empty.
void CEngineListener::UpdateEngineOwner()
{
    const QDBusReply<QString> owner =
        m_connection.interface()->serviceOwner(QLatin1String(kService));
    m_strEngineOwner = owner.isValid() ? owner.value() : QString();
}

// fnDone runs inside this call when the export fails, otherwise later from the event loop.
void CEngineListener::Start(std::function<void(bool, const QString&)> fnDone)
{
    // Exported first, so the window can already be reached while the engine handles the
    // registration.
    if (!m_connection.registerObject(QStringLiteral("/QX7R/Window/%1").arg(m_hWindow), this,
                                     QDBusConnection::ExportAllSlots))
    {
        fnDone(false,
               QStringLiteral("cannot export the window: ") + m_connection.lastError().message());
        return;
    }
    // Creating the object starts the engine through the bus when it does not run.
    const QDBusMessage create = QDBusMessage::createMethodCall(
        QLatin1String(kService), QStringLiteral("/QX7REngine/Application"),
        QStringLiteral("QX7REngine.ClassFactory"), QStringLiteral("CreateInstance"));
    auto* pCreate = new QDBusPendingCallWatcher(m_connection.asyncCall(create, 60000), this);
    connect(pCreate, &QDBusPendingCallWatcher::finished, this,
            [this, fnDone](QDBusPendingCallWatcher* pCall)
            {
                // The watcher is still emitting its signal here, so it must not be deleted
                // directly.
                pCall->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *pCall;
                if (reply.isError())
                {
                    fnDone(false,
                           QStringLiteral("cannot reach the engine: ") + reply.error().message());
                    return;
                }
                m_strObjectPath = reply.value().path();
                // An engine that was already running causes no owner change, so the watcher alone
                // would not supply its name.
                UpdateEngineOwner();
                QDBusMessage registration = QDBusMessage::createMethodCall(
                    QLatin1String(kService), m_strObjectPath,
                    QStringLiteral("QX7REngine.Application"), QStringLiteral("RegisterClientApp"));
                // The cast matters: D-Bus encodes signed and unsigned integers as different types.
                registration << static_cast<int>(m_hWindow) << m_options.strName
                             << m_options.bShowSplash << m_options.bStartLocked;
                // The engine may run its start-up and the wizard inside this call: no time limit.
                auto* pRegister = new QDBusPendingCallWatcher(
                    m_connection.asyncCall(registration, INT_MAX), this);
                connect(pRegister, &QDBusPendingCallWatcher::finished, this,
                        [this, fnDone](QDBusPendingCallWatcher* pRegisterCall)
                        {
                            pRegisterCall->deleteLater();
                            const QDBusPendingReply<bool> registered = *pRegisterCall;
                            // A bus error and an answer of false are separate failures. Both leave
                            // the object path set, so Release can still give the object back.
                            if (registered.isError())
                                fnDone(false, QStringLiteral("registration failed: ") +
                                                  registered.error().message());
                            else if (!registered.value())
                                fnDone(false, QStringLiteral("the engine could not initialise"));
                            else
                                fnDone(true, m_strObjectPath);
                        });
            });
}

void CEngineListener::Release()
{
    // Makes a second call, or one before Start, harmless.
    if (m_strObjectPath.isEmpty())
        return;
    // Waits up to 10 s for the answer but ignores it; the path is cleared even if the call fails.
    m_connection.call(QDBusMessage::createMethodCall(QLatin1String(kService), m_strObjectPath,
                                                     QStringLiteral("QX7REngine.Application"),
                                                     QStringLiteral("Release")),
                      QDBus::Block, 10000);
    m_strObjectPath.clear();
}

// Returns 1 when the text was passed on and 0 when it was refused; the two numbers are ignored.
int CEngineListener::CopyData(uint, uint, const QByteArray& data)
{
    // Only the engine that owns the name may deliver codes.
    if (!calledFromDBus())
        return 0;
    // Covers a code that arrives before the owner is known. If the lookup fails too, the empty
    // name matches no sender and the code is refused.
    if (m_strEngineOwner.isEmpty())
        UpdateEngineOwner();
    if (message().service() != m_strEngineOwner)
        return 0;
    // The text ends at its first 0 byte.
    const qsizetype nEnd = data.indexOf('\0');
    m_fnCode(nEnd < 0 ? data : data.left(nEnd));
    return 1;
}

int CEngineListener::SendRegisteredMessage(const QString&, uint, int)
{
    return 0;
}

// These two do nothing, but as exported slots they let such a call succeed instead of ending in an
// unknown-method error.
void CEngineListener::Show(int) {}

void CEngineListener::SetForeground() {}
