/*
 * Splits a server setting into host and port. The trimmed text takes one of three routes, chosen
 * by a leading bracket or by the number of colons, and the host from each then passes the same
 * final check. The result is written only at the end, so a false return leaves the caller's
 * address untouched.
 */
#include "FtpServerAddress.h"

#include <algorithm>
#include <cctype>

namespace
{

std::string Trimmed(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool ParsePort(const std::string& s, std::uint16_t& nPort)
{
    // At most five digits and no sign or space get through, so std::stoul can neither throw nor
    // overflow.
    if (s.empty() || s.size() > 5 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long n = std::stoul(s);
    if (n < 1 || n > 65535)
        return false;
    nPort = static_cast<std::uint16_t>(n);
    return true;
}

} // namespace

bool ParseFtpServerAddress(const std::string& strText, std::uint16_t nDefaultPort,
                           CFtpServerAddress& address)
{
    const std::string s = Trimmed(strText);
    std::string strHost = s;
    std::uint16_t nPort = nDefaultPort;
    if (!s.empty() && s[0] == '[')
    {
        const std::size_t nClose = s.find(']');
        if (nClose == std::string::npos)
            return false;
        strHost = s.substr(1, nClose - 1);
        const std::string strRest = s.substr(nClose + 1);
        // After the bracket comes nothing or a colon with a valid port; "[v6]2121" and "[v6]:"
        // both fail.
        if (!strRest.empty() && (strRest[0] != ':' || !ParsePort(strRest.substr(1), nPort)))
            return false;
    }
    else if (std::count(s.begin(), s.end(), ':') == 1)
    {
        // "host:2121" is cut at the colon; "host:" fails because its port is empty.
        const std::size_t nColon = s.find(':');
        strHost = s.substr(0, nColon);
        if (!ParsePort(s.substr(nColon + 1), nPort))
            return false;
    }
    // More than one ":" without brackets: a bare IPv6 address on the default port.
    if (strHost.empty() ||
        std::any_of(strHost.begin(), strHost.end(),
                    [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
        return false;
    address.strHost = strHost;
    address.nPort = nPort;
    return true;
}
