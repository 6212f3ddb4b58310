/*
 * Keeps one registration alive across changes of the bus name's owner. Start records the owner and
 * its program file; an owner change drops the old registration and queues Reconnect, which runs
 * the register callback from the event loop and checks who answered. An empty m_strOwner means
 * that no registration is held, and it is the condition for trying again. Stop clears the
 * callbacks, which turns notifications and queued reconnects into no-ops.
 */
#include "CEngineOwnerWatch.h"

#include "ClientLog.h"

#include "buswindow/BusLimits.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QTimer>

using namespace zephra::platform;

CEngineOwnerWatch::CEngineOwnerWatch(const QDBusConnection& connection, QString strServiceName,
                                     std::function<QString()> fnRegister,
                                     std::function<void()> fnDrop,
                                     std::function<void()> fnRegistered, QObject* pParent)
    : QObject(pParent), m_connection(connection), m_strServiceName(std::move(strServiceName)),
      m_fnRegister(std::move(fnRegister)), m_fnDrop(std::move(fnDrop)),
      m_fnRegistered(std::move(fnRegistered))
{
}

CEngineOwnerWatch::~CEngineOwnerWatch() = default;

void CEngineOwnerWatch::Start(const QString& strOwner)
{
    m_strOwner = strOwner;
    m_strProgram = BusPeerProgram(m_connection, strOwner);
    if (m_strProgram.isEmpty())
    {
        const QDBusReply<uint> pid = m_connection.interface()->servicePid(strOwner);
        qCWarning(lcClient,
                  "the engine's program file is unknown (%s, process %u, %s): a later owner of "
                  "%s is not registered with",
                  qPrintable(strOwner), pid.isValid() ? pid.value() : 0u,
                  pid.isValid() ? "no /proc/PID/exe" : qPrintable(pid.error().message()),
                  qPrintable(m_strServiceName));
    }
    if (!m_pWatcher && m_connection.isConnected())
    {
        m_pWatcher = new QDBusServiceWatcher(m_strServiceName, m_connection,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_pWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &CEngineOwnerWatch::OnOwnerChanged);
    }
    // It may have changed hands before the watch was in place.
    const QDBusReply<QString> owner = m_connection.interface()->serviceOwner(m_strServiceName);
    const QString strNow = owner.isValid() ? owner.value() : QString();
    if (strNow != m_strOwner)
        OnOwnerChanged(m_strServiceName, m_strOwner, strNow);
}

void CEngineOwnerWatch::Stop()
{
    m_fnRegister = nullptr;
    m_fnDrop = nullptr;
    m_fnRegistered = nullptr;
    // The watcher stays a child of this object; only its signal is cut. A Reconnect already queued
    // still runs, and ends at the test of m_fnRegister.
    if (m_pWatcher)
        m_pWatcher->disconnect(this);
}

bool CEngineOwnerWatch::IsEngine(const QString& strName) const
{
    // Without the first test, an unknown engine program would equal that of any peer whose program
    // can't be read either, since both are empty.
    return !m_strProgram.isEmpty() && BusPeerProgram(m_connection, strName) == m_strProgram;
}

void CEngineOwnerWatch::OnOwnerChanged(const QString&, const QString&, const QString& strNew)
{
    // A late notification about the owner already registered with changes nothing. Two empty names
    // do not stop here: a name without an owner still needs a reconnect.
    if (strNew == m_strOwner && !strNew.isEmpty())
        return;
    if (!m_fnRegister)
        return;
    // If the name goes from ":1.5" to nobody and then to ":1.9", only the first change drops the
    // registration; the second finds m_strOwner empty, and m_bReconnecting keeps it from queuing
    // another timer.
    if (!m_strOwner.isEmpty())
    {
        qCWarning(lcClient, "the engine %s has left the bus name %s", qPrintable(m_strOwner),
                  qPrintable(m_strServiceName));
        m_strOwner.clear();
        if (m_fnDrop)
            m_fnDrop();
    }
    if (!strNew.isEmpty() && !IsEngine(strNew))
    {
        qCWarning(lcClient, "%s now belongs to %s, which is not the engine: no codes from it",
                  qPrintable(m_strServiceName), qPrintable(strNew));
        return;
    }
    // Not from inside the bus's notification: the registration may start the engine and wait.
    if (!m_bReconnecting)
    {
        m_bReconnecting = true;
        QTimer::singleShot(0, this, &CEngineOwnerWatch::Reconnect);
    }
}

void CEngineOwnerWatch::Reconnect()
{
    // The registration runs the event loop; changes meanwhile schedule no second one.
    ReconnectOnce();
    m_bReconnecting = false;
}

void CEngineOwnerWatch::ReconnectOnce()
{
    // The state is read afresh, because Stop or another owner may have come between the queuing
    // and this call.
    if (!m_strOwner.isEmpty() || !m_fnRegister)
        return;
    const QDBusReply<QString> owner = m_connection.interface()->serviceOwner(m_strServiceName);
    const QString strNow = owner.isValid() ? owner.value() : QString();
    if (!strNow.isEmpty() && !IsEngine(strNow))
        return;
    // A copy is called because Stop may clear m_fnRegister while the registration runs the event
    // loop, which would destroy the function during its own call.
    const std::function<QString()> fnRegister = m_fnRegister;
    const QString strPeer = fnRegister();
    if (strPeer.isEmpty())
    {
        qCWarning(lcClient, "no engine to register with again");
        return;
    }
    // What the bus started may have lost the name to another program meanwhile.
    if (!IsEngine(strPeer))
    {
        qCWarning(lcClient, "%s answered for the engine and is not the engine",
                  qPrintable(strPeer));
        // The callback has already registered with this peer, so that is undone. m_strOwner stays
        // empty, which lets a later owner change try again.
        if (m_fnDrop)
            m_fnDrop();
        return;
    }
    m_strOwner = strPeer;
    qCDebug(lcClient, "registered again with the engine %s", qPrintable(strPeer));
    if (m_fnRegistered)
        m_fnRegistered();
}
