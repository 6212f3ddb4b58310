#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class QDBusServiceWatcher;

// Follows the owner of the engine's bus name once the client has registered with the engine.
// When the name changes hands, the registration with the old owner is dropped at once (its codes
// are no longer taken). A new owner is registered with only when its program file is the one
// the first engine ran, which is the program the bus starts for the name; anything else that
// takes the name gets no call and no code is taken from it. When nobody owns the name, the bus
// is asked to start the engine again (the registration activates it).
class CEngineOwnerWatch : public QObject
{
    Q_OBJECT

public:
    // fnRegister makes a new engine object and registers with it; it returns the unique name of
    // the connection that answered, or empty on failure. fnDrop forgets the registration.
    // fnRegistered: a registration again has been taken (the answer came from the engine).
    CEngineOwnerWatch(const QDBusConnection& connection, QString strServiceName,
                      std::function<QString()> fnRegister, std::function<void()> fnDrop,
                      std::function<void()> fnRegistered = nullptr, QObject* pParent = nullptr);
    ~CEngineOwnerWatch() override;

    // The registration with strOwner has succeeded: its program file is the one to expect.
    void Start(const QString& strOwner);
    // Calls nothing any more (the registration is being released; a registration under way
    // may still be on the stack).
    void Stop();
    const QString& Owner() const { return m_strOwner; }
    const QString& EngineProgram() const { return m_strProgram; }

private:
    void OnOwnerChanged(const QString& strName, const QString& strOld, const QString& strNew);
    void Reconnect();
    void ReconnectOnce();
    bool IsEngine(const QString& strName) const;

    QDBusConnection m_connection;
    QString m_strServiceName;
    std::function<QString()> m_fnRegister;
    std::function<void()> m_fnDrop;
    std::function<void()> m_fnRegistered;
    QDBusServiceWatcher* m_pWatcher = nullptr;
    QString m_strOwner;
    QString m_strProgram;
    bool m_bReconnecting = false;
};
