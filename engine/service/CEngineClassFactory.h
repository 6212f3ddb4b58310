#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <vector>

class CEngineCmdTarget;
class IEngineHost;
class QDBusServiceWatcher;

// The class factory of the automation service: the object /QX7REngine/Application, whose
// CreateInstance makes one CEngineCmdTarget per call at /QX7REngine/Application/N, at most
// kMaxObjectsPerCreator for one connection at a time. An object's final release is its Release
// call or the disappearance of the bus connection that created it; the final release of the
// last object shuts the engine down.
class CEngineClassFactory : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QX7REngine.ClassFactory")
    // The ProgID and class identifier are shown as annotations.
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"QX7REngine.ClassFactory\">\n"
                "    <annotation name=\"QX7REngine.ProgID\" value=\"QX7REngine.Application\"/>\n"
                "    <annotation name=\"QX7REngine.CLSID\" "
                "value=\"{40897226-9306-11D1-964F-000001058168}\"/>\n"
                "    <method name=\"CreateInstance\">\n"
                "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
                "    </method>\n"
                "  </interface>\n")

public:
    // Objects one connection may hold; further creations are refused with LimitsExceeded.
    static constexpr int kMaxObjectsPerCreator = 16;

    CEngineClassFactory(IEngineHost* pHost, const QDBusConnection& connection,
                        QObject* pParent = nullptr);
    ~CEngineClassFactory() override;

    // Exports the factory object. The well-known name is taken separately (RegisterServiceName).
    bool RegisterObject(QString& strError);
    // Takes the name QX7REngine.Application; false when another connection owns it.
    static bool RegisterServiceName(QDBusConnection& connection, QString& strError);

    // Makes an object for the creator (a unique bus name, or empty off the bus) and exports it;
    // null when that creator holds kMaxObjectsPerCreator objects.
    CEngineCmdTarget* CreateObject(const QString& strCreator, QString* pPath = nullptr);
    int GetObjectCount() const { return static_cast<int>(m_objects.size()); }

public slots:
    QDBusObjectPath CreateInstance();

private slots:
    void OnServiceUnregistered(const QString& strName);

private:
    void OnObjectReleased(CEngineCmdTarget* pObject);

    struct SEntry
    {
        CEngineCmdTarget* pObject;
        QString strPath;
    };

    IEngineHost* m_pHost;
    QDBusConnection m_connection;
    QDBusServiceWatcher* m_pWatcher;
    std::vector<SEntry> m_objects;
    int m_nNextId = 1;
};
