#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zephra::platform
{

// The handle of a dial-up connection; 0 is none.
using HRASCONN = std::uintptr_t;

// Connection states of the dial notifications, with the numbers the programs branch on.
enum : int
{
    RASCS_OpenPort = 0,
    RASCS_PortOpened = 1,
    RASCS_ConnectDevice = 2,
    RASCS_DeviceConnected = 3,
    RASCS_AllDevicesConnected = 4,
    RASCS_Authenticate = 5,
    RASCS_AuthRetry = 7,
    RASCS_AuthAck = 12,
    RASCS_Authenticated = 14,
    RASCS_StartAuthentication = 19,
    RASCS_LogonNetwork = 21,
    RASCS_Connected = 0x2000,
    RASCS_Disconnected = 0x2001,
};

// Result codes. 0 is success; the texts of the others come from RasGetErrorString.
enum : unsigned
{
    RAS_SUCCESS = 0,
    RAS_ERROR_INVALID_HANDLE = 6,
    RAS_ERROR_BUFFER_TOO_SMALL = 603,
    RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623,
    RAS_ERROR_PORT_DISCONNECTED = 628,
    RAS_ERROR_USER_DISCONNECTION = 631,
    RAS_ERROR_PORT_NOT_AVAILABLE = 633,
    RAS_ERROR_CANNOT_LOAD_PHONEBOOK = 646,
    RAS_ERROR_REQUEST_REFUSED = 660,
    RAS_ERROR_AUTHENTICATION_FAILURE = 691,
    RAS_ERROR_PPP_TIMEOUT = 718,
    RAS_ERROR_NO_IP_CONFIGURATION = 720,
    // The dial-up service itself is not there (it stopped, or left the bus during a dial).
    RAS_ERROR_RASMAN_CANNOT_INITIALIZE = 711,
};

struct SRasConn
{
    HRASCONN hrasconn = 0;
    std::string strEntryName;
    std::string strDeviceType; // the connection profile's kind: "gsm", "cdma", "pppoe", ...
};

// What a dial takes. Empty phone, callback number and domain: the entry's own values apply.
struct SRasDialParams
{
    std::string strEntryName;
    std::string strPhoneNumber;
    std::string strCallbackNumber;
    std::string strUserName;
    std::string strPassword;
    std::string strDomain;
};

struct SRasConnStatus
{
    int rasconnstate = RASCS_Disconnected;
    unsigned dwError = 0;
};

// A dial's notifications: the connection state and an error code (0 for none).
using RasDialFunc = std::function<void(int nState, unsigned nError)>;

// The seven operations of the system's dial-up service. Phone-book entries are connection
// profiles of the kinds a person dials. All calls and every notification happen on the
// user-interface thread: a backend delivers its notifications from that thread's event loop,
// so a dial progresses only while the caller runs its event loop (a modal dialog does).
// Passwords in SRasDialParams are never logged, printed or put on a command line.
class IRasApi
{
public:
    virtual ~IRasApi() = default;

    // The names of the entries, in the service's order. With more than nRoom entries only the
    // count is set and the answer is RAS_ERROR_BUFFER_TOO_SMALL.
    virtual unsigned RasEnumEntries(std::size_t nRoom, std::vector<std::string>& entries,
                                    std::size_t& nCount) = 0;
    // The connections that are up, of any program; the same room rule.
    virtual unsigned RasEnumConnections(std::size_t nRoom, std::vector<SRasConn>& connections,
                                        std::size_t& nCount) = 0;
    // The text of a result code, at most nMaxBytes bytes; the host's own words for the last
    // failure with that code are part of it.
    virtual unsigned RasGetErrorString(unsigned nError, std::string& strText,
                                       std::size_t nMaxBytes = 512) = 0;
    // Starts a dial: hConn is set at once, the states follow through fnNotify. A non-zero
    // answer is a failure before anything started (then no notification follows).
    virtual unsigned RasDial(const SRasDialParams& params, RasDialFunc fnNotify,
                             HRASCONN& hConn) = 0;
    // Ends the connection (or the dial in progress); its notifications stop.
    virtual unsigned RasHangUp(HRASCONN hConn) = 0;
    virtual unsigned RasGetConnectStatus(HRASCONN hConn, SRasConnStatus& status) = 0;
    // Lets the user make a new entry with the system's own editor.
    virtual unsigned RasCreatePhonebookEntry() = 0;
};

// The dial-up service of this system: the NetworkManager backend on the system bus, or null
// when NetworkManager does not run (or there is no system bus): "not available".
std::unique_ptr<IRasApi> LoadRasApi();

} // namespace zephra::platform
