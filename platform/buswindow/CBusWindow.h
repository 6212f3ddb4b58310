#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace zephra::platform
{

// A window of ours that other programs address: the object "/QX7R/Window/<handle>" with the
// interface "QX7R.Window" on the session bus, and, for a window that others find by its title,
// the bus name "QX7R.Window." + the title. The handlers run on the thread that owns the object
// (the user-interface thread), one call at a time, while the caller waits for the answer:
// keep them short.
class CBusWindow : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QX7R.Window")

public:
    struct SHandlers
    {
        // The code message: the sender's window, dwData and the bytes as sent.
        std::function<int(std::uint32_t, std::uint32_t, const QByteArray&)> fnCopyData;
        // A registered message by its name.
        std::function<int(const std::string&, std::uint32_t, std::int32_t)> fnRegisteredMessage;
        std::function<void(int)> fnShow; // SW_ numbers
        std::function<void()> fnSetForeground;
    };

    CBusWindow(const QDBusConnection& connection, std::uint32_t hWindow, SHandlers handlers,
               QObject* pParent = nullptr);
    ~CBusWindow() override;

    // Exports the object and, when strTitle is not empty, takes the title's bus name (not
    // queued, not replaceable: a second window of that title cannot take it). False and the
    // reason when either fails; nothing stays exported then.
    bool Export(const std::string& strTitle, std::string& strError);
    void Unexport();

    // Code messages are taken only from the connection that owns this name, or from that
    // connection when it is a unique name (":1.42"; for the client: the engine it registered
    // with). Calls from any other connection are answered with an access-denied error and reach
    // no handler. Empty: no code message is accepted. Calls larger than kMaxBusCallBytes are
    // refused with LimitsExceeded.
    void SetCopyDataSender(const QString& strOwnerName) { m_strCopyDataSender = strOwnerName; }

    std::uint32_t Handle() const { return m_hWindow; }

public slots:
    int CopyData(uint hSenderWindow, uint dwData, const QByteArray& data);
    int SendRegisteredMessage(const QString& strName, uint wParam, int lParam);
    void Show(int nShowCmd);
    void SetForeground();

private:
    bool RefuseOversizedCall();

    QDBusConnection m_connection;
    std::uint32_t m_hWindow;
    SHandlers m_handlers;
    QString m_strCopyDataSender;
    QString m_strPath;
    QString m_strName;
};

// "QX7R.Window." followed by the title, each character outside A-Z, a-z, 0-9 and _ made a _.
QString BusWindowName(const std::string& strTitle);
// "/QX7R/Window/" followed by the handle in decimal.
QString BusWindowPath(std::uint32_t hWindow);

// A window that another program shows under a title, as the bus knows it.
struct SBusWindowAddress
{
    QString strService; // the owner's unique connection name
    QString strPath;
};

// Finds the window of that title: the owner of its bus name and the window object below
// "/QX7R/Window" on that connection. False when no program owns the name or it exports no
// window object.
bool FindBusWindow(const QDBusConnection& connection, const std::string& strTitle,
                   SBusWindowAddress& address, int nTimeoutMs = 5000);

// Calls of QX7R.Window on a window found by FindBusWindow; false when the call failed.
bool BusWindowShow(const QDBusConnection& connection, const SBusWindowAddress& address,
                   int nShowCmd, int nTimeoutMs = 5000);
bool BusWindowSetForeground(const QDBusConnection& connection, const SBusWindowAddress& address,
                            int nTimeoutMs = 5000);
// The registered message by name; its answer in *pnResult when given.
bool BusWindowSendRegisteredMessage(const QDBusConnection& connection,
                                    const SBusWindowAddress& address, const std::string& strName,
                                    std::uint32_t wParam, std::int32_t lParam,
                                    int* pnResult = nullptr, int nTimeoutMs = 5000);

} // namespace zephra::platform
