#pragma once

#include <cstdint>
#include <string>

// A host with its port, as the "FtpServer" setting or the firewall host names it.
struct CFtpServerAddress
{
    std::string strHost;
    std::uint16_t nPort = 21;
};

// Splits "host[:port]" (also "[v6]:port" and a bare IPv6 address). Without a port the default
// port is kept. False for an empty host or a port that is not a number in 1..65535.
bool ParseFtpServerAddress(const std::string& strText, std::uint16_t nDefaultPort,
                           CFtpServerAddress& address);
