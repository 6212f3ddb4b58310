#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDBusServiceWatcher;

// A client window of the engine on the session bus: it creates an engine object (the bus
// starts the engine when it does not run), registers its window, and passes every code the
// engine delivers to a handler. Codes from any other sender than the engine are ignored.
class CEngineListener : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QX7R.Window")

public:
    struct SOptions
    {
        quint32 hWindow = 0; // 0: the process id
        QString strName = QStringLiteral("zephra-listen");
        bool bShowSplash = false;
        bool bStartLocked = false;
    };

    CEngineListener(const QDBusConnection& connection, const SOptions& options,
                    std::function<void(const QByteArray&)> fnCode, QObject* pParent = nullptr);

    // Exports the window, creates the object and registers (asynchronously, without a time
    // limit). fnDone(true, path) once registered, fnDone(false, reason) on failure.
    void Start(std::function<void(bool, const QString&)> fnDone);
    // Releases the engine object (which ends the engine when no other client holds one).
    void Release();
    // Called when the engine leaves the bus after the registration.
    void SetEngineGoneHandler(std::function<void()> fnGone) { m_fnEngineGone = std::move(fnGone); }
    quint32 Window() const { return m_hWindow; }

public slots:
    int CopyData(uint hSenderWindow, uint dwData, const QByteArray& data);
    int SendRegisteredMessage(const QString& strName, uint wParam, int lParam);
    void Show(int nShowCmd);
    void SetForeground();

private:
    void UpdateEngineOwner();

    QDBusConnection m_connection;
    SOptions m_options;
    quint32 m_hWindow;
    std::function<void(const QByteArray&)> m_fnCode;
    std::function<void()> m_fnEngineGone;
    QString m_strObjectPath;
    QString m_strEngineOwner;
    QDBusServiceWatcher* m_pWatcher;
};
