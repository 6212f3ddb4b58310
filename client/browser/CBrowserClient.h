#pragma once

#include "dde/DdeLayer.h"

// The client's own DDE server ("ZPR 1.0"); its status output is formatted and dropped.
class CBrowserClient : public zephra::platform::CDDEServer
{
public:
    void Status(const char* pszFormat, ...) override;
};

// One conversation with a browser; every advise notification is accepted unread.
class CBrowserConv : public zephra::platform::CDDEConv
{
public:
    explicit CBrowserConv(CBrowserClient* pClient) : CDDEConv(pClient) {}
    bool AdviseData(unsigned nFormat, const char* pszService, const char* pszTopic,
                    const char* pszItem, const std::vector<unsigned char>& data) override;
};
