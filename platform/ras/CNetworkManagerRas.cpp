/*
 * Drives dial-up connections (mobile broadband, PPPoE, VPN, Bluetooth DUN) through NetworkManager
 * on D-Bus and presents them as a handle-based RAS interface. RasDial finds the profile, registers
 * a secret agent holding the credentials and starts the activation asynchronously; OnActivated
 * then watches the state signals, and Notify and Finish pass progress and the result to the
 * caller. The shared state is m_connections, keyed by handle: an entry with a non-null fnNotify is
 * a dial still running, one without is finished or was found by enumeration. Finish delivers the
 * result once, then the connection has to be polled with RasGetConnectStatus.
 */
#include "CNetworkManagerRas.h"

#include "diagnostics/Diagnostics.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>

// Has to stand at global scope, outside the namespace; it lets the nested settings map travel in a
// QVariant, as the GetSecrets answer does.
Q_DECLARE_METATYPE(zephra::platform::NmSettings)
using NmStringMap = QMap<QString, QString>;
// The alias is needed because the comma in QMap<QString, QString> would split the macro's argument
// in two.
Q_DECLARE_METATYPE(NmStringMap)

namespace zephra::platform
{

namespace
{

const QString kNmPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kNmInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kAgentManagerPath = QStringLiteral("/org/freedesktop/NetworkManager/AgentManager");
const QString kAgentManagerInterface =
    QStringLiteral("org.freedesktop.NetworkManager.AgentManager");
const QString kAgentPath = QStringLiteral("/org/freedesktop/NetworkManager/SecretAgent");
const QString kAgentInterface = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent");
// Used on the path of whichever object a property is read from, since D-Bus objects offer their
// properties through this common interface.
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Limit for one blocking call, not for a whole operation. DialUpProfiles makes one call for the
// list and one per profile, so with 4 profiles it makes 5 calls and could hold the thread for 25
// seconds at worst.
constexpr int kCallTimeoutMs = 5000;

// Active-connection states.
constexpr unsigned kActiveActivating = 1;
constexpr unsigned kActiveActivated = 2;
constexpr unsigned kActiveDeactivated = 4;

// A missing "connection" group or "type" key gives an empty string, because QMap::value returns a
// default-built value; callers need no check of their own.
QString Kind(const NmSettings& settings)
{
    return settings.value(QStringLiteral("connection")).value(QStringLiteral("type")).toString();
}

// The name the user sees. It serves as the entry name in enumeration and in RasDial, while D-Bus
// calls need the object path instead.
QString Id(const NmSettings& settings)
{
    return settings.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString();
}

} // namespace

void RegisterNmTypes()
{
    // The initialiser of a local static runs once, however often the function is called, and the
    // language guards it against concurrent first calls.
    static const bool bDone = []
    {
        // QtDBus can marshal and demarshal these map types only after they are registered, so this
        // must come before the first GetSettings call or GetSecrets answer.
        qDBusRegisterMetaType<NmSettings>();
        qDBusRegisterMetaType<NmStringMap>();
        return true;
    }();
    (void)bDone;
}

// Decides which profiles the whole interface shows. Wired or Wi-Fi profiles fall through to false,
// and so does a profile without a type.
bool IsDialUpProfile(const NmSettings& settings)
{
    const QString strKind = Kind(settings);
    if (strKind == QLatin1String("gsm") || strKind == QLatin1String("cdma") ||
        strKind == QLatin1String("pppoe") || strKind == QLatin1String("vpn"))
        return true;
    // A Bluetooth profile counts only when its own "type" is "dun"; a "panu" profile, for example,
    // is a network link without dialling and is left out.
    return strKind == QLatin1String("bluetooth") &&
           settings.value(QStringLiteral("bluetooth")).value(QStringLiteral("type")).toString() ==
               QLatin1String("dun");
}

// Answers NetworkManager's requests for the secrets of the profile being dialled, with the
// user name and password of that dial, and nothing else. Registered only while a dial runs.
class CNetworkManagerRas::CSecretAgent : public QDBusVirtualObject
{
public:
    CSecretAgent(QDBusConnection bus, QString strProfilePath, std::string strUser,
                 std::string strPassword)
        : m_bus(std::move(bus)), m_strProfilePath(std::move(strProfilePath)),
          m_strUser(std::move(strUser)), m_strPassword(std::move(strPassword))
    {
        // The object has to be on the bus before Register is called, so that NetworkManager finds
        // something at kAgentPath as soon as it knows the agent.
        m_bRegistered = m_bus.registerVirtualObject(kAgentPath, this);
        if (!m_bRegistered)
            return;
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(kService), kAgentManagerPath,
                                           kAgentManagerInterface, QStringLiteral("Register"));
        call << QStringLiteral("zephra.dialup");
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
        // A refused registration is logged and does not stop the dial; RasDial goes on to activate
        // the profile without this agent.
        m_bAgent = reply.type() == QDBusMessage::ReplyMessage;
        if (!m_bAgent)
            qCInfo(lcRas) << "no secret agent:" << reply.errorMessage();
    }

    // NetworkManager has gone: there is nobody to unregister from.
    void Forget() { m_bAgent = false; }

    // Undoes the constructor in reverse: first NetworkManager is told to stop asking, then the
    // object leaves the bus. Both flags are checked because the constructor may have stopped at
    // either step, and Forget may have cleared m_bAgent since.
    ~CSecretAgent() override
    {
        if (m_bAgent)
        {
            const QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(kService), kAgentManagerPath, kAgentManagerInterface,
                QStringLiteral("Unregister"));
            m_bus.call(call, QDBus::Block, kCallTimeoutMs);
        }
        if (m_bRegistered)
            m_bus.unregisterObject(kAgentPath);
        std::fill(m_strPassword.begin(), m_strPassword.end(), '\0');
    }

    // Describes the methods to whoever introspects the object. It does not route calls:
    // handleMessage does that by itself, so a change to the methods has to be made in both places.
    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.NetworkManager.SecretAgent\">"
            "<method name=\"GetSecrets\"><arg type=\"a{sa{sv}}\" direction=\"in\"/>"
            "<arg type=\"o\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
            "<arg type=\"a{sa{sv}}\" direction=\"out\"/></method>"
            "<method name=\"CancelGetSecrets\"><arg type=\"o\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/></method>"
            "<method name=\"SaveSecrets\"><arg type=\"a{sa{sv}}\" direction=\"in\"/>"
            "<arg type=\"o\" direction=\"in\"/></method>"
            "<method name=\"DeleteSecrets\"><arg type=\"a{sa{sv}}\" direction=\"in\"/>"
            "<arg type=\"o\" direction=\"in\"/></method></interface>");
    }

    // Returning false leaves the message to QtDBus, while true means that it was dealt with here.
    // Past the interface check, each path sends one reply and returns true, so a request is
    // answered before the next is handled and none stays pending for CancelGetSecrets to stop.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != kAgentInterface)
            return false;
        // Only NetworkManager itself is answered.
        const QString strOwner =
            connection.interface()->serviceOwner(QString::fromLatin1(kService));
        // Both sides are unique bus names, of the form ":1.23", not the well-known service name;
        // that is why the owner is looked up first.
        if (message.service() != strOwner)
        {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.PermissionDenied"),
                QStringLiteral("not NetworkManager")));
            return true;
        }
        if (message.member() != QLatin1String("GetSecrets"))
        {
            // Nothing is ever saved or kept: saving and deleting are done at once.
            connection.send(message.createReply());
            return true;
        }
        const QList<QVariant> args = message.arguments();
        const QString strPath =
            args.size() > 1 ? qvariant_cast<QDBusObjectPath>(args.at(1)).path() : QString();
        const QString strSetting = args.size() > 2 ? args.at(2).toString() : QString();
        const QVariantMap secrets = SecretsFor(strSetting);
        if (strPath != m_strProfilePath || secrets.isEmpty())
        {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.NoSecrets"),
                QStringLiteral("no secrets for this connection")));
            return true;
        }
        NmSettings answer;
        // The answer repeats the nesting of the settings, with the setting name outside and its
        // keys inside, for example {"gsm": {"username": ..., "password": ...}}.
        answer.insert(strSetting, secrets);
        connection.send(message.createReply(QVariant::fromValue(answer)));
        return true;
    }

private:
    // Returns an empty map for an unknown setting, which handleMessage takes as "no secrets". For
    // a known one the password is put in even if it is empty, so the map is never empty there.
    QVariantMap SecretsFor(const QString& strSetting) const
    {
        const QString strUser = QString::fromStdString(m_strUser);
        const QString strPassword = QString::fromStdString(m_strPassword);
        QVariantMap secrets;
        if (strSetting == QLatin1String("gsm") || strSetting == QLatin1String("cdma") ||
            strSetting == QLatin1String("pppoe"))
        {
            if (!strUser.isEmpty())
                secrets.insert(QStringLiteral("username"), strUser);
            secrets.insert(QStringLiteral("password"), strPassword);
        }
        else if (strSetting == QLatin1String("vpn"))
        {
            // VPN secrets sit one level deeper, in a string-to-string map under the key "secrets",
            // whereas the user name stays beside it and is spelled "user-name" rather than
            // "username".
            NmStringMap vpnSecrets;
            vpnSecrets.insert(QStringLiteral("password"), strPassword);
            secrets.insert(QStringLiteral("secrets"), QVariant::fromValue(vpnSecrets));
            if (!strUser.isEmpty())
                secrets.insert(QStringLiteral("user-name"), strUser);
        }
        return secrets;
    }

    QDBusConnection m_bus;
    QString m_strProfilePath;
    std::string m_strUser;
    std::string m_strPassword;
    // Tells whether kAgentPath is taken on the bus by this object, and so whether the destructor
    // has to release it.
    bool m_bRegistered = false;
    // Tells whether NetworkManager accepted the agent. It can be true only if m_bRegistered is, as
    // the constructor returns early otherwise.
    bool m_bAgent = false;
};

// Returns null when there is no bus connection or when NetworkManager does not own its name at
// this moment, so an object is created only with the service present. The service can still leave
// later; OnServiceOwnerChanged and ServiceStopped deal with that.
std::unique_ptr<CNetworkManagerRas> CNetworkManagerRas::Open(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return nullptr;
    const QDBusReply<bool> owned =
        bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
    if (!owned.isValid() || !owned.value())
        return nullptr;
    RegisterNmTypes();
    return std::unique_ptr<CNetworkManagerRas>(new CNetworkManagerRas(bus));
}

// The watcher reports when the service name gains, loses or changes its owner. It is a child of
// this object and is deleted with it.
CNetworkManagerRas::CNetworkManagerRas(const QDBusConnection& bus)
    : m_bus(bus),
      m_pServiceWatcher(new QDBusServiceWatcher(QString::fromLatin1(kService), m_bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this))
{
    connect(m_pServiceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &CNetworkManagerRas::OnServiceOwnerChanged);
}

bool CNetworkManagerRas::IsServiceRunning() const
{
    const QDBusReply<bool> owned =
        m_bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
    return owned.isValid() && owned.value();
}

// Returns RAS_SUCCESS while the service is running, and otherwise records the words for the error
// and returns its code. A caller can therefore pass the result straight on.
unsigned CNetworkManagerRas::ServiceStopped()
{
    if (IsServiceRunning())
        return RAS_SUCCESS;
    SetHostError(RAS_ERROR_RASMAN_CANNOT_INITIALIZE,
                 QStringLiteral("%1 is not on the system bus").arg(QLatin1String(kService)));
    return RAS_ERROR_RASMAN_CANNOT_INITIALIZE;
}

void CNetworkManagerRas::OnServiceOwnerChanged(const QString&, const QString& strOld,
                                               const QString& strNew)
{
    // No former owner means that NetworkManager has just appeared, so there is nothing of an
    // earlier one to drop. Going from ":1.5" to "" is a departure, and from ":1.5" to ":1.9" a
    // restart; both continue below.
    if (strOld.isEmpty())
        return;
    SetHostError(RAS_ERROR_RASMAN_CANNOT_INITIALIZE, strNew.isEmpty()
                                                         ? QStringLiteral("it left the system bus")
                                                         : QStringLiteral("it was restarted"));
    if (m_pAgent)
        m_pAgent->Forget();
    // Its connection objects went with it: nothing of them is watched or called any more (a
    // call could have the bus start it again).
    std::vector<HRASCONN> dialling;
    for (auto it = m_connections.begin(); it != m_connections.end();)
    {
        // An entry without a callback has nobody to tell, so it is dropped and its handle yields
        // RAS_ERROR_INVALID_HANDLE from then on. A running dial keeps its entry until its callback
        // has been called.
        if (!it->second.fnNotify)
        {
            it = m_connections.erase(it);
            continue;
        }
        dialling.push_back(it->first);
        // Must come before the path is cleared, because Watch reads the path to know which signals
        // to disconnect. With the path empty, Finish does not disconnect a second time.
        if (!it->second.strActivePath.isEmpty())
            Watch(it->first, false);
        it->second.strActivePath.clear();
        ++it;
    }
    // The handles were collected first because Finish calls the receiver, which may hang up or
    // dial and so change m_connections; iterating over the map here could leave a dead iterator.
    for (const HRASCONN hConn : dialling)
        Finish(hConn, RASCS_Disconnected, RAS_ERROR_RASMAN_CANNOT_INITIALIZE);
}

// Disconnects the state signals but leaves the connections themselves up: destroying this object
// hangs up nothing.
CNetworkManagerRas::~CNetworkManagerRas()
{
    for (auto& [hConn, connection] : m_connections)
        if (!connection.strActivePath.isEmpty())
            Watch(hConn, false);
}

// Blocks without running the event loop, so no signal or secret request is handled by this thread
// meanwhile. Failure comes back as an error message, never as an exception, and callers have to
// check the reply type.
QDBusMessage CNetworkManagerRas::Call(const QString& strPath, const QString& strInterface,
                                      const QString& strMethod, const QVariantList& args) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), strPath,
                                                       strInterface, strMethod);
    call.setArguments(args);
    return m_bus.call(call, QDBus::Block, kCallTimeoutMs);
}

// Gives an invalid QVariant on failure. Its toUInt() is 0 and its path is empty, which the callers
// rely on: OnActivated reads state 0 as a connection that is gone.
QVariant CNetworkManagerRas::Property(const QString& strPath, const QString& strInterface,
                                      const QString& strName) const
{
    const QDBusMessage reply =
        Call(strPath, kPropertiesInterface, QStringLiteral("Get"), {strInterface, strName});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps the value in a D-Bus variant, so it has to be unwrapped once before it
    // can be converted.
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
}

// Reads the profiles afresh on each call, so changes made outside the program are seen. A failed
// listing looks the same as having no profiles.
std::vector<std::pair<QString, NmSettings>> CNetworkManagerRas::DialUpProfiles() const
{
    std::vector<std::pair<QString, NmSettings>> profiles;
    const QDBusMessage list =
        Call(kSettingsPath, kSettingsInterface, QStringLiteral("ListConnections"));
    if (list.type() != QDBusMessage::ReplyMessage || list.arguments().isEmpty())
        return profiles;
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(list.arguments().at(0));
    for (const QDBusObjectPath& path : paths)
    {
        const QDBusMessage reply =
            Call(path.path(), kProfileInterface, QStringLiteral("GetSettings"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        const auto settings = qdbus_cast<NmSettings>(reply.arguments().at(0));
        // A profile without a name is skipped because callers can pick an entry only by name. One
        // whose settings could not be read was skipped above, without failing the rest.
        if (IsDialUpProfile(settings) && !Id(settings).isEmpty())
            profiles.emplace_back(path.path(), settings);
    }
    return profiles;
}

unsigned CNetworkManagerRas::RasEnumEntries(std::size_t nRoom, std::vector<std::string>& entries,
                                            std::size_t& nCount)
{
    entries.clear();
    const auto profiles = DialUpProfiles();
    // Set before the room is checked, so that a caller can ask again with enough room. With 3
    // profiles and nRoom 2 it gets nCount 3, an empty list and RAS_ERROR_BUFFER_TOO_SMALL.
    nCount = profiles.size();
    if (nCount > nRoom)
        return RAS_ERROR_BUFFER_TOO_SMALL;
    for (const auto& profile : profiles)
        entries.push_back(Id(profile.second).toStdString());
    return RAS_SUCCESS;
}

// Keeps handles stable: a connection already known by its active path keeps its handle, so one
// dialled here is listed under the handle RasDial gave, and repeated enumerations agree. A new
// entry gets no callback and is thus never treated as a running dial.
HRASCONN CNetworkManagerRas::HandleOfActive(const QString& strActivePath,
                                            const std::string& strEntry, const std::string& strKind)
{
    for (const auto& [hConn, connection] : m_connections)
        if (connection.strActivePath == strActivePath)
            return hConn;
    const HRASCONN hConn = m_hNext++;
    SConnection& connection = m_connections[hConn];
    connection.strActivePath = strActivePath;
    connection.strEntryName = strEntry;
    connection.strKind = strKind;
    return hConn;
}

unsigned CNetworkManagerRas::RasEnumConnections(std::size_t nRoom,
                                                std::vector<SRasConn>& connections,
                                                std::size_t& nCount)
{
    connections.clear();
    std::vector<SRasConn> up;
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(
        Property(kNmPath, kNmInterface, QStringLiteral("ActiveConnections")));
    for (const QDBusObjectPath& active : paths)
    {
        // Checked first because it is the cheapest filter: connections still coming up or going
        // down are dropped before their profile is fetched.
        if (Property(active.path(), kActiveInterface, QStringLiteral("State")).toUInt() !=
            kActiveActivated)
            continue;
        // The active connection is a separate object from its profile. This property leads to the
        // profile, which holds the name and type.
        const QString strProfile =
            qvariant_cast<QDBusObjectPath>(
                Property(active.path(), kActiveInterface, QStringLiteral("Connection")))
                .path();
        const QDBusMessage reply =
            Call(strProfile, kProfileInterface, QStringLiteral("GetSettings"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        const auto settings = qdbus_cast<NmSettings>(reply.arguments().at(0));
        if (!IsDialUpProfile(settings))
            continue;
        const std::string strEntry = Id(settings).toStdString();
        const std::string strKind = Kind(settings).toStdString();
        up.push_back({HandleOfActive(active.path(), strEntry, strKind), strEntry, strKind});
    }
    nCount = up.size();
    // As in RasEnumEntries, the count is reported but the list stays empty. Handles given out in
    // the loop remain in m_connections, and the next call finds them again.
    if (nCount > nRoom)
        return RAS_ERROR_BUFFER_TOO_SMALL;
    connections = std::move(up);
    return RAS_SUCCESS;
}

// Returns string literals, which nobody has to free, or null for a code that has no text here.
const char* CNetworkManagerRas::ErrorText(unsigned nError)
{
    switch (nError)
    {
    case RAS_ERROR_INVALID_HANDLE:
        return "The connection is not known.";
    case RAS_ERROR_BUFFER_TOO_SMALL:
        return "There is more to report than room was given for.";
    case RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY:
        return "The dial-up entry does not exist.";
    case RAS_ERROR_PORT_DISCONNECTED:
        return "The connection was closed.";
    case RAS_ERROR_USER_DISCONNECTION:
        return "The connection was closed by the user.";
    case RAS_ERROR_PORT_NOT_AVAILABLE:
        return "The modem or device of this connection is missing or in use.";
    case RAS_ERROR_CANNOT_LOAD_PHONEBOOK:
        return "The dial-up entries cannot be read.";
    case RAS_ERROR_REQUEST_REFUSED:
        return "The system refused to make the connection.";
    case RAS_ERROR_AUTHENTICATION_FAILURE:
        return "The user name or password was not accepted.";
    case RAS_ERROR_PPP_TIMEOUT:
        return "The remote computer did not answer in time.";
    case RAS_ERROR_NO_IP_CONFIGURATION:
        return "The connection got no usable network configuration.";
    case RAS_ERROR_RASMAN_CANNOT_INITIALIZE:
        return "The network service stopped.";
    default:
        return nullptr;
    }
}

unsigned CNetworkManagerRas::RasGetErrorString(unsigned nError, std::string& strText,
                                               std::size_t nMaxBytes)
{
    const char* pszText = ErrorText(nError);
    // An unknown code is reported as an error and strText is left as it was.
    if (!pszText)
        return RAS_ERROR_INVALID_HANDLE;
    strText = pszText;
    // Adds the latest words recorded for this code, not for a particular connection. A code with
    // no recorded words gets the plain sentence alone.
    if (const auto it = m_hostWords.find(nError); it != m_hostWords.end() && !it->second.isEmpty())
        strText += " (NetworkManager: " + it->second.toStdString() + ")";
    // The limit counts bytes and covers the added words too. With nMaxBytes 10, "The system
    // refused to make the connection." becomes "The system".
    if (strText.size() > nMaxBytes)
        strText.resize(nMaxBytes);
    return RAS_SUCCESS;
}

// Keeps one text per code, and a later failure with the same code replaces it, so
// RasGetErrorString should be called soon after the failure.
void CNetworkManagerRas::SetHostError(unsigned nError, const QString& strWords)
{
    m_hostWords[nError] = strWords;
    qCInfo(lcRas) << "dial-up error" << nError << strWords;
}

// Translates a device state to a RAS progress state. States that have no counterpart give -1,
// which OnDeviceStateChanged drops: 70 is reported as RASCS_LogonNetwork, while 80 reports
// nothing.
int CNetworkManagerRas::StateOfDevice(unsigned nDeviceState)
{
    switch (nDeviceState)
    {
    case 40: // prepare
        return RASCS_ConnectDevice;
    case 50: // config
        return RASCS_DeviceConnected;
    case 60: // need-auth
        return RASCS_Authenticate;
    case 70: // ip-config
        return RASCS_LogonNetwork;
    case 100: // activated
        return RASCS_AllDevicesConnected;
    default:
        return -1;
    }
}

// Turns the reason sent with a deactivation into an error code. Reason 10 becomes an
// authentication failure, while a number not listed falls to the general "connection was closed".
unsigned CNetworkManagerRas::ErrorOfReason(unsigned nReason)
{
    switch (nReason)
    {
    case 2: // user-disconnected
        return RAS_ERROR_USER_DISCONNECTION;
    case 5: // ip-config-invalid
        return RAS_ERROR_NO_IP_CONFIGURATION;
    case 6: // connect-timeout
    case 7: // service-start-timeout
        return RAS_ERROR_PPP_TIMEOUT;
    case 8: // service-start-failed
        return RAS_ERROR_REQUEST_REFUSED;
    case 9:  // no-secrets
    case 10: // login-failed
        return RAS_ERROR_AUTHENTICATION_FAILURE;
    case 11: // connection-removed
        return RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    case 13: // device-realize-failed
    case 14: // device-removed
        return RAS_ERROR_PORT_NOT_AVAILABLE;
    default: // unknown, none, device-disconnected, service-stopped, dependency-failed
        return RAS_ERROR_PORT_DISCONNECTED;
    }
}

// Compares only the end of the error name, with its dot so that the whole last part has to match:
// "org.freedesktop.NetworkManager.UnknownConnection" means a missing entry. Other names count as a
// refusal.
unsigned CNetworkManagerRas::ErrorOfDbusError(const QString& strName)
{
    if (strName.endsWith(QLatin1String(".UnknownConnection")))
        return RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    if (strName.endsWith(QLatin1String(".UnknownDevice")) ||
        strName.endsWith(QLatin1String(".ConnectionNotAvailable")))
        return RAS_ERROR_PORT_NOT_AVAILABLE;
    return RAS_ERROR_REQUEST_REFUSED;
}

// Returns as soon as the activation has been requested; success here does not mean connected. The
// outcome comes through fnNotify, which must not be null, since OnActivated takes an entry without
// a callback as hung up and ends its activation.
unsigned CNetworkManagerRas::RasDial(const SRasDialParams& params, RasDialFunc fnNotify,
                                     HRASCONN& hConn)
{
    hConn = 0;
    if (const unsigned nStopped = ServiceStopped(); nStopped != RAS_SUCCESS)
        return nStopped;
    QString strProfile;
    std::string strKind;
    // Names need not be unique in NetworkManager; the first match in its listing order is dialled.
    for (const auto& [strPath, settings] : DialUpProfiles())
        if (Id(settings).toStdString() == params.strEntryName)
        {
            strProfile = strPath;
            strKind = Kind(settings).toStdString();
            break;
        }
    if (strProfile.isEmpty())
    {
        SetHostError(RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY,
                     QString::fromStdString(params.strEntryName));
        return RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    }

    // One dial at a time has the agent: a new dial replaces the credentials of the last.
    m_pAgent.reset();
    // The reset above has to come first. A plain assignment would build the new agent while the
    // old one still held kAgentPath, and the new object could not be registered there.
    m_pAgent =
        std::make_unique<CSecretAgent>(m_bus, strProfile, params.strUserName, params.strPassword);

    // Handles only count up and are not reused after a hang-up, so a late answer for an old dial
    // cannot reach a newer one.
    hConn = m_hNext++;
    SConnection& connection = m_connections[hConn];
    connection.strProfilePath = strProfile;
    connection.strEntryName = params.strEntryName;
    connection.strKind = strKind;
    // From here on the entry counts as a running dial.
    connection.fnNotify = std::move(fnNotify);

    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), kNmPath, kNmInterface, QStringLiteral("ActivateConnection"));
    // The arguments are the profile, the device and a specific object; "/" for the last two leaves
    // the choice to NetworkManager.
    call << QVariant::fromValue(QDBusObjectPath(strProfile))
         << QVariant::fromValue(QDBusObjectPath("/")) << QVariant::fromValue(QDBusObjectPath("/"));
    // Asynchronous so that the event loop can serve GetSecrets and the state signals meanwhile.
    // The watcher is a child of this object, so if the object is destroyed first the handler below
    // does not run. This call has its own limit of 60000 ms instead of kCallTimeoutMs.
    auto* pWatcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 60000), this);
    connect(pWatcher, &QDBusPendingCallWatcher::finished, this,
            [this, hConn](QDBusPendingCallWatcher* pCall)
            {
                pCall->deleteLater();
                OnActivated(hConn, pCall->reply());
            });
    return RAS_SUCCESS;
}

// Runs when the activation request is answered, fails or times out. A good answer carries only the
// path of the new active connection, which is usually still coming up, so the result is awaited
// through signals.
void CNetworkManagerRas::OnActivated(HRASCONN hConn, const QDBusMessage& reply)
{
    const auto it = m_connections.find(hConn);
    if (it == m_connections.end() || !it->second.fnNotify)
    {
        // Hung up before NetworkManager answered: the activation it made is ended too.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            Call(kNmPath, kNmInterface, QStringLiteral("DeactivateConnection"),
                 {reply.arguments().at(0)});
        return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    {
        // No answer because NetworkManager left the bus is not a refusal.
        unsigned nError = ServiceStopped();
        // ServiceStopped has already recorded its own words, so the D-Bus error is translated only
        // if the service is still there.
        if (nError == RAS_SUCCESS)
        {
            nError = ErrorOfDbusError(reply.errorName());
            SetHostError(nError, reply.errorMessage());
        }
        // The dial ends in RASCS_OpenPort because it never got an active connection; the error
        // code tells why.
        Finish(hConn, RASCS_OpenPort, nError);
        return;
    }
    SConnection& connection = it->second;
    connection.strActivePath = qvariant_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
    connection.devices.clear();
    const auto devices = qdbus_cast<QList<QDBusObjectPath>>(
        Property(connection.strActivePath, kActiveInterface, QStringLiteral("Devices")));
    for (const QDBusObjectPath& device : devices)
        connection.devices << device.path();
    // Watch reads the path and the devices, so both have to be filled in before this.
    Watch(hConn, true);
    // A copy, because the receiver may hang up inside Notify and erase the entry that the
    // reference points to. In that case the Finish calls below find no entry and do nothing.
    const QString strActivePath = connection.strActivePath;
    Notify(hConn, RASCS_ConnectDevice, 0);

    // The state may have moved on before the signals were watched.
    const unsigned nState =
        Property(strActivePath, kActiveInterface, QStringLiteral("State")).toUInt();
    // State 0 also stands for a failed read, as when the active object has already vanished. Any
    // other state leaves the dial waiting for the signals.
    if (nState == kActiveActivated)
        Finish(hConn, RASCS_Authenticated, 0);
    else if (nState == kActiveDeactivated || nState == 0)
        Finish(hConn, RASCS_Disconnected, RAS_ERROR_PORT_DISCONNECTED);
}

// Connects or disconnects the signals of the active connection and its devices, using the path and
// devices stored in the entry. These must be the same for switching off as for switching on. The
// handle has to be in m_connections, as operator[] would otherwise add an empty entry.
void CNetworkManagerRas::Watch(HRASCONN hConn, bool bOn)
{
    const SConnection& connection = m_connections[hConn];
    const QString strService = QString::fromLatin1(kService);
    if (bOn)
    {
        m_bus.connect(strService, connection.strActivePath, kActiveInterface,
                      QStringLiteral("StateChanged"), this,
                      SLOT(OnActiveStateChanged(QDBusMessage)));
        for (const QString& strDevice : connection.devices)
            m_bus.connect(strService, strDevice, kDeviceInterface, QStringLiteral("StateChanged"),
                          this, SLOT(OnDeviceStateChanged(QDBusMessage)));
    }
    else
    {
        m_bus.disconnect(strService, connection.strActivePath, kActiveInterface,
                         QStringLiteral("StateChanged"), this,
                         SLOT(OnActiveStateChanged(QDBusMessage)));
        for (const QString& strDevice : connection.devices)
            m_bus.disconnect(strService, strDevice, kDeviceInterface,
                             QStringLiteral("StateChanged"), this,
                             SLOT(OnDeviceStateChanged(QDBusMessage)));
    }
}

// Reports progress and leaves the dial running; a dial that is finished or hung up is passed over
// silently.
void CNetworkManagerRas::Notify(HRASCONN hConn, int nState, unsigned nError)
{
    const auto it = m_connections.find(hConn);
    if (it == m_connections.end() || !it->second.fnNotify)
        return;
    // The receiver may hang up from inside the notification.
    RasDialFunc fnNotify = it->second.fnNotify;
    fnNotify(nState, nError);
}

// Ends a dial with its one final notification. Taking the callback out of the entry makes a second
// call do nothing, so the signal and the state check in OnActivated can both lead here. The entry
// itself stays, so that its handle can still be queried and hung up.
void CNetworkManagerRas::Finish(HRASCONN hConn, int nState, unsigned nError)
{
    const auto it = m_connections.find(hConn);
    if (it == m_connections.end() || !it->second.fnNotify)
        return;
    RasDialFunc fnNotify = std::move(it->second.fnNotify);
    // Set explicitly because a moved-from object is not guaranteed to be empty, and null is what
    // marks the dial as over.
    it->second.fnNotify = nullptr;
    if (!it->second.strActivePath.isEmpty())
        Watch(hConn, false);
    m_pAgent.reset();
    // Comes last because the receiver may hang up or dial again at once. If the agent were
    // released after this, a new dial would lose its own.
    fnNotify(nState, nError);
}

void CNetworkManagerRas::OnActiveStateChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.isEmpty())
        return;
    const unsigned nState = args.at(0).toUInt();
    // Without a reason the value is 0, which ErrorOfReason turns into RAS_ERROR_PORT_DISCONNECTED.
    const unsigned nReason = args.size() > 1 ? args.at(1).toUInt() : 0;
    for (const auto& [hConn, connection] : m_connections)
    {
        if (connection.strActivePath != message.path())
            continue;
        if (nState == kActiveActivated)
            Finish(hConn, RASCS_Authenticated, 0);
        else if (nState == kActiveDeactivated)
        {
            const unsigned nError = ErrorOfReason(nReason);
            SetHostError(nError, QStringLiteral("deactivated, reason %1").arg(nReason));
            Finish(hConn, RASCS_Disconnected, nError);
        }
        else if (nState == kActiveActivating)
            Notify(hConn, RASCS_ConnectDevice, 0);
        // Leaving here is required, not just quicker: the receiver may have erased this entry, and
        // going on with the loop would use a dead iterator.
        return;
    }
}

void CNetworkManagerRas::OnDeviceStateChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.isEmpty())
        return;
    // Device states only mark progress. Even 100, reported as RASCS_AllDevicesConnected, does not
    // end the dial; that waits for the active connection's own state.
    const int nState = StateOfDevice(args.at(0).toUInt());
    if (nState < 0)
        return;
    for (const auto& [hConn, connection] : m_connections)
        if (connection.fnNotify && connection.devices.contains(message.path()))
        {
            Notify(hConn, nState, 0);
            return;
        }
}

// Ends a running dial or an established connection and forgets its handle. The receiver is not
// notified, since its callback is dropped first.
unsigned CNetworkManagerRas::RasHangUp(HRASCONN hConn)
{
    const auto it = m_connections.find(hConn);
    if (it == m_connections.end())
        return RAS_ERROR_INVALID_HANDLE;
    if (it->second.fnNotify)
    {
        it->second.fnNotify = nullptr;
        if (!it->second.strActivePath.isEmpty())
            Watch(hConn, false);
        m_pAgent.reset();
    }
    // Before NetworkManager answered the activation there is nothing to end yet; its answer
    // finds the dial gone and ends what it made.
    if (!it->second.strActivePath.isEmpty())
    {
        const QDBusMessage reply =
            Call(kNmPath, kNmInterface, QStringLiteral("DeactivateConnection"),
                 {QVariant::fromValue(QDBusObjectPath(it->second.strActivePath))});
        // A failed deactivation is only logged. The handle is given up in either case and the
        // caller gets success, for instance when the connection had already ended by itself.
        if (reply.type() != QDBusMessage::ReplyMessage)
            qCInfo(lcRas) << "hang-up:" << reply.errorMessage();
    }
    m_connections.erase(it);
    return RAS_SUCCESS;
}

// Asks NetworkManager for the present state instead of remembering signals, so it also notices a
// connection that dropped after its dial finished. dwError is always 0 here; the reason for a
// failed dial goes only to the callback.
unsigned CNetworkManagerRas::RasGetConnectStatus(HRASCONN hConn, SRasConnStatus& status)
{
    const auto it = m_connections.find(hConn);
    if (it == m_connections.end())
        return RAS_ERROR_INVALID_HANDLE;
    status.dwError = 0;
    // No active path means that the activation has not been answered, or has failed, or that the
    // service left while dialling.
    if (it->second.strActivePath.isEmpty())
    {
        status.rasconnstate = RASCS_OpenPort;
        return RAS_SUCCESS;
    }
    const QVariant state =
        Property(it->second.strActivePath, kActiveInterface, QStringLiteral("State"));
    // An unreadable state is taken as deactivated, because the active object disappears once its
    // connection has ended.
    switch (state.isValid() ? state.toUInt() : kActiveDeactivated)
    {
    case kActiveActivating:
        status.rasconnstate = RASCS_ConnectDevice;
        break;
    case kActiveActivated:
        status.rasconnstate = RASCS_Connected;
        break;
    default:
        status.rasconnstate = RASCS_Disconnected;
        break;
    }
    return RAS_SUCCESS;
}

// Success means only that the editor was started; nothing waits for it to close. A profile made
// there shows up in the next RasEnumEntries, which reads the list anew.
unsigned CNetworkManagerRas::RasCreatePhonebookEntry()
{
    // NetworkManager's own editor makes new profiles; it is started with an argument vector.
    if (!QProcess::startDetached(QStringLiteral("nm-connection-editor"),
                                 {QStringLiteral("--create")}))
    {
        SetHostError(RAS_ERROR_CANNOT_LOAD_PHONEBOOK,
                     QStringLiteral("nm-connection-editor cannot be started"));
        return RAS_ERROR_CANNOT_LOAD_PHONEBOOK;
    }
    return RAS_SUCCESS;
}

// The entry point for the rest of the program. The caller owns the result and has to check it for
// null, which means no system bus or no NetworkManager on it.
std::unique_ptr<IRasApi> LoadRasApi()
{
    // A connection of our own: the default system-bus object is shared by the whole program.
    const QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("zephra-ras"));
    return CNetworkManagerRas::Open(bus);
}

} // namespace zephra::platform
