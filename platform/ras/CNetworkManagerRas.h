#pragma once

#include "Ras.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>

namespace zephra::platform
{

// NetworkManager's settings of one connection profile (D-Bus a{sa{sv}}).
using NmSettings = QMap<QString, QVariantMap>;
// Registers the D-Bus types of NetworkManager's settings (idempotent).
void RegisterNmTypes();
// Whether a connection profile is one a person dials: mobile broadband (gsm, cdma), PPPoE,
// Bluetooth dial-up networking, VPN.
bool IsDialUpProfile(const NmSettings& settings);

// The dial-up service over NetworkManager on the system bus (docs/dialup.md): the dial-up
// profiles are the phone-book entries, activating one is dialling, the state changes of its
// active connection and devices are the notifications. The user name and password of a dial go
// to NetworkManager through a secret agent registered for that dial only.
class CNetworkManagerRas : public QObject, public IRasApi
{
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.NetworkManager";

    // Null when the bus is not connected or NetworkManager does not own its name on it.
    static std::unique_ptr<CNetworkManagerRas> Open(const QDBusConnection& bus);
    ~CNetworkManagerRas() override;

    unsigned RasEnumEntries(std::size_t nRoom, std::vector<std::string>& entries,
                            std::size_t& nCount) override;
    unsigned RasEnumConnections(std::size_t nRoom, std::vector<SRasConn>& connections,
                                std::size_t& nCount) override;
    unsigned RasGetErrorString(unsigned nError, std::string& strText,
                               std::size_t nMaxBytes = 512) override;
    unsigned RasDial(const SRasDialParams& params, RasDialFunc fnNotify, HRASCONN& hConn) override;
    unsigned RasHangUp(HRASCONN hConn) override;
    unsigned RasGetConnectStatus(HRASCONN hConn, SRasConnStatus& status) override;
    unsigned RasCreatePhonebookEntry() override;

    // The mappings of docs/dialup.md, for the table there and its tests.
    static int StateOfDevice(unsigned nDeviceState);       // -1: no notification
    static unsigned ErrorOfReason(unsigned nActiveReason); // active-connection reason
    static unsigned ErrorOfDbusError(const QString& strName);
    static const char* ErrorText(unsigned nError);

private slots:
    void OnActiveStateChanged(const QDBusMessage& message);
    void OnDeviceStateChanged(const QDBusMessage& message);
    // NetworkManager's name changed hands: its objects are gone, and every dial in progress
    // ends with 711.
    void OnServiceOwnerChanged(const QString& strName, const QString& strOld,
                               const QString& strNew);

private:
    class CSecretAgent;
    struct SConnection
    {
        QString strProfilePath;
        QString strActivePath;
        std::string strEntryName;
        std::string strKind;
        RasDialFunc fnNotify; // set while the dial is in progress
        QStringList devices;
    };

    explicit CNetworkManagerRas(const QDBusConnection& bus);

    QDBusMessage Call(const QString& strPath, const QString& strInterface, const QString& strMethod,
                      const QVariantList& args = {}) const;
    QVariant Property(const QString& strPath, const QString& strInterface,
                      const QString& strName) const;
    // The dial-up profiles: (path, settings) in NetworkManager's order.
    std::vector<std::pair<QString, NmSettings>> DialUpProfiles() const;
    HRASCONN HandleOfActive(const QString& strActivePath, const std::string& strEntry,
                            const std::string& strKind);
    void OnActivated(HRASCONN hConn, const QDBusMessage& reply);
    void Watch(HRASCONN hConn, bool bOn);
    // Ends a dial in progress: no more notifications, the agent goes, then one last notice.
    void Finish(HRASCONN hConn, int nState, unsigned nError);
    void Notify(HRASCONN hConn, int nState, unsigned nError);
    void SetHostError(unsigned nError, const QString& strWords);
    // Whether NetworkManager owns its name now.
    bool IsServiceRunning() const;
    // 711 with the host's words, when NetworkManager is not running; 0 otherwise.
    unsigned ServiceStopped();

    QDBusConnection m_bus;
    std::map<HRASCONN, SConnection> m_connections;
    HRASCONN m_hNext = 1;
    std::map<unsigned, QString> m_hostWords;
    std::unique_ptr<CSecretAgent> m_pAgent;
    QDBusServiceWatcher* m_pServiceWatcher = nullptr;
};

} // namespace zephra::platform
