#include "CEngineClassFactory.h"

#include "AutomationNames.h"
#include "CEngineCmdTarget.h"
#include "IEngineHost.h"

#include "buswindow/BusLimits.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

#include <algorithm>

using namespace zephra::engine;

CEngineClassFactory::CEngineClassFactory(IEngineHost* pHost, const QDBusConnection& connection,
                                         QObject* pParent)
    : QObject(pParent), m_pHost(pHost), m_connection(connection),
      m_pWatcher(new QDBusServiceWatcher(this))
{
    m_pWatcher->setConnection(m_connection);
    m_pWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_pWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &CEngineClassFactory::OnServiceUnregistered);
}

// Whatever is still listed is deleted directly, without a final release, so the host is not called
// from here.
CEngineClassFactory::~CEngineClassFactory()
{
    for (const SEntry& entry : m_objects)
    {
        if (m_connection.isConnected())
            m_connection.unregisterObject(entry.strPath);
        delete entry.pObject;
    }
}

bool CEngineClassFactory::RegisterObject(QString& strError)
{
    if (!m_connection.registerObject(QString::fromLatin1(kFactoryPath), this,
                                     QDBusConnection::ExportAllSlots))
    {
        strError = QStringLiteral("cannot export %1: %2")
                       .arg(QLatin1String(kFactoryPath), m_connection.lastError().message());
        return false;
    }
    return true;
}

bool CEngineClassFactory::RegisterServiceName(QDBusConnection& connection, QString& strError)
{
    QDBusConnectionInterface* pBus = connection.interface();
    if (!pBus)
    {
        strError = QStringLiteral("no session bus");
        return false;
    }
    // Without queueing, a taken name is refused at once instead of being granted later when its
    // owner leaves.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = pBus->registerService(
        QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
    {
        strError = reply.error().message();
        return false;
    }
    // A valid reply only means that the bus answered; the answer itself may be that the name is
    // taken.
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered)
    {
        strError =
            QStringLiteral("%1 is owned by another program").arg(QLatin1String(kServiceName));
        return false;
    }
    return true;
}

QDBusObjectPath CEngineClassFactory::CreateInstance()
{
    QString strPath;
    const QString strCreator = calledFromDBus() ? message().service() : QString();
    if (!CreateObject(strCreator, &strPath))
    {
        if (calledFromDBus())
            sendErrorReply(
                QString::fromLatin1(zephra::platform::kBusLimitsExceeded),
                QStringLiteral("a connection may hold %1 objects").arg(kMaxObjectsPerCreator));
        return QDBusObjectPath(QStringLiteral("/"));
    }
    return QDBusObjectPath(strPath);
}

CEngineCmdTarget* CEngineClassFactory::CreateObject(const QString& strCreator, QString* pPath)
{
    if (!strCreator.isEmpty() && std::count_if(m_objects.begin(), m_objects.end(),
                                               [&](const SEntry& entry) {
                                                   return entry.pObject->Creator() == strCreator;
                                               }) >= kMaxObjectsPerCreator)
        return nullptr;
    auto* pObject = new CEngineCmdTarget(m_pHost, strCreator,
                                         [this](CEngineCmdTarget* p) { OnObjectReleased(p); });
    const QString strPath =
        QStringLiteral("%1/%2").arg(QLatin1String(kFactoryPath)).arg(m_nNextId++);
    if (m_connection.isConnected())
        m_connection.registerObject(strPath, pObject, QDBusConnection::ExportAllSlots);
    if (!strCreator.isEmpty())
        m_pWatcher->addWatchedService(strCreator);
    m_objects.push_back(SEntry{pObject, strPath});
    if (pPath)
        *pPath = strPath;
    return pObject;
}

void CEngineClassFactory::OnServiceUnregistered(const QString& strName)
{
    m_pWatcher->removeWatchedService(strName);
    // Copy: each final release changes the list.
    std::vector<CEngineCmdTarget*> objects;
    // One connection may have created several objects, and its single watch stands for all of
    // them.
    for (const SEntry& entry : m_objects)
        if (entry.pObject->Creator() == strName)
            objects.push_back(entry.pObject);
    for (CEngineCmdTarget* pObject : objects)
        pObject->OnFinalRelease();
}

void CEngineClassFactory::OnObjectReleased(CEngineCmdTarget* pObject)
{
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
    {
        if (it->pObject != pObject)
            continue;
        if (m_connection.isConnected())
            m_connection.unregisterObject(it->strPath);
        m_objects.erase(it);
        // The call that released it may still be running on the object.
        pObject->deleteLater();
        break;
    }
    // One client's end leaves the engine to the others; the last one's ends it.
    if (m_objects.empty() && m_pHost->HasFrame())
        m_pHost->SendFrameCommand(ID_APP_SHUTDOWN);
    m_pHost->OnObjectReleased(GetObjectCount());
}
