/*
 * Runs DDE conversations over a replaceable transport. CDDEServer takes the transport in force
 * when it is constructed, and CDDEConv obtains its link through that server, then sends requests
 * and advises over the link until Terminate drops it. The default transport accepts registrations
 * but connects to nothing. The recording transport logs each connection attempt and the operations
 * of accepted ones; its links write into it, so it must outlive them.
 */
#include "DdeLayer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <strings.h>

namespace zephra::platform
{

namespace
{
// Linux has no DDE: services register nowhere and no server ever answers.
class CNoDdeTransport : public IDdeTransport
{
public:
    // Answers true so that CDDEServer::Create succeeds and only the later ConnectTo fails.
    bool RegisterService(const std::string&) override { return true; }
    void UnregisterService(const std::string&) override {}
    std::unique_ptr<IDdeLink> Connect(const std::string&, const std::string&) override
    {
        return nullptr;
    }
};

// Not owned. A server keeps the pointer it got at construction, so a transport must outlive the
// servers made while it was set.
IDdeTransport* g_pTransport = nullptr;
} // namespace

IDdeTransport& DdeTransport()
{
    static CNoDdeTransport s_none;
    return g_pTransport ? *g_pTransport : s_none;
}

void SetDdeTransport(IDdeTransport* pTransport)
{
    g_pTransport = pTransport;
}

int CDDECountedObject::Release()
{
    // The count is copied because the member is gone after the delete. An object on which AddRef
    // was never called goes from 0 to -1 and is deleted by its first Release, so it must come from
    // new.
    const int nLeft = --m_nRefCount;
    if (nLeft <= 0)
        delete this;
    return nLeft;
}

CDDEServer::CDDEServer() : m_pTransport(&DdeTransport()) {}

CDDEServer::~CDDEServer()
{
    Shutdown();
}

bool CDDEServer::Create(const char* pszServiceName, unsigned long, unsigned long* pdwDdeInst)
{
    if (pdwDdeInst)
        *pdwDdeInst = 0;
    m_strService = pszServiceName ? pszServiceName : "";
    return m_pTransport->RegisterService(m_strService);
}

void CDDEServer::Shutdown()
{
    // An empty name means nothing is registered, which lets the destructor follow an explicit
    // Shutdown without unregistering twice.
    if (m_strService.empty())
        return;
    m_pTransport->UnregisterService(m_strService);
    m_strService.clear();
}

void CDDEServer::Status(const char*, ...) {}

CDDEConv::CDDEConv(CDDEServer* pServer) : m_pServer(pServer) {}

CDDEConv::~CDDEConv()
{
    Terminate();
}

bool CDDEConv::ConnectTo(const char* pszServiceName, const char* pszTopic)
{
    // One link at a time: a connected conversation must be terminated before it can connect again.
    if (m_pLink || !m_pServer || !pszServiceName || !pszTopic)
        return false;
    m_pLink = m_pServer->Transport().Connect(pszServiceName, pszTopic);
    if (!m_pLink)
        return false;
    m_strService = pszServiceName;
    m_strTopic = pszTopic;
    return true;
}

bool CDDEConv::Request(const char* pszItem, void** ppData, unsigned long* pdwSize)
{
    // *pdwSize is both input and output, so the room is read before it is zeroed. With 4 on entry,
    // a reply of 10 bytes is cut to 4 and 4 is returned. A null pdwSize counts as no room, and the
    // request then returns false even if the server answered.
    const unsigned long nRoom = pdwSize ? *pdwSize : 0;
    if (ppData)
        *ppData = nullptr;
    if (pdwSize)
        *pdwSize = 0;
    if (!m_pLink || !pszItem)
        return false;
    // Replaces the buffer that an earlier *ppData pointed into; callers must copy what they want
    // to keep.
    m_reply = m_pLink->Request(pszItem);
    if (m_reply.size() > nRoom)
        m_reply.resize(nRoom);
    if (ppData)
        *ppData = m_reply.empty() ? nullptr : m_reply.data();
    if (pdwSize)
        *pdwSize = static_cast<unsigned long>(m_reply.size());
    return !m_reply.empty();
}

bool CDDEConv::Advise(const char* pszItem)
{
    return m_pLink && pszItem && m_pLink->Advise(pszItem);
}

bool CDDEConv::Terminate()
{
    if (!m_pLink)
        return false;
    const bool bDone = m_pLink->Terminate();
    // The link goes whatever the transport answered, so ConnectTo can be used again even after a
    // false result.
    m_pLink.reset();
    return bDone;
}

bool CDDEConv::AdviseData(unsigned, const char*, const char*, const char*,
                          const std::vector<unsigned char>&)
{
    return true;
}

class CRecordingDdeTransport::CLink : public IDdeLink
{
public:
    CLink(CRecordingDdeTransport& owner, size_t nConversation, std::vector<unsigned char> reply)
        : m_owner(owner), m_nConversation(nConversation), m_reply(std::move(reply))
    {
        ++m_owner.m_nOpenLinks;
    }
    ~CLink() override
    {
        // CDDEConv::Terminate ends the link and then destroys it. Without the flag one
        // conversation would be subtracted twice, taking the count from 1 to -1.
        if (!m_bTerminated)
            --m_owner.m_nOpenLinks;
    }
    std::vector<unsigned char> Request(const std::string& strItem) override
    {
        Log("Request " + strItem);
        return m_reply;
    }
    bool Advise(const std::string& strItem) override
    {
        Log("Advise " + strItem);
        return true;
    }
    bool Terminate() override
    {
        Log("Terminate");
        if (!m_bTerminated)
            --m_owner.m_nOpenLinks;
        m_bTerminated = true;
        return true;
    }

private:
    void Log(const std::string& strOperation)
    {
        m_owner.m_conversations[m_nConversation].operations.push_back(strOperation);
    }

    CRecordingDdeTransport& m_owner;
    // An index, not a reference: a later Connect appends to m_conversations and may move its
    // elements.
    size_t m_nConversation;
    std::vector<unsigned char> m_reply;
    bool m_bTerminated = false;
};

void CRecordingDdeTransport::AddServer(const std::string& strService, const std::string& strTopic,
                                       std::vector<unsigned char> reply)
{
    m_servers.push_back({strService, strTopic, std::move(reply)});
}

bool CRecordingDdeTransport::RegisterService(const std::string& strService)
{
    m_registered.push_back(strService);
    return true;
}

void CRecordingDdeTransport::UnregisterService(const std::string& strService)
{
    // Removes one entry only, so a service registered twice needs two calls to disappear.
    const auto it = std::find(m_registered.begin(), m_registered.end(), strService);
    if (it != m_registered.end())
        m_registered.erase(it);
}

std::unique_ptr<IDdeLink> CRecordingDdeTransport::Connect(const std::string& strService,
                                                          const std::string& strTopic)
{
    // Logged before the search, so that refused attempts are recorded too, and so that size() - 1
    // below is this conversation's index.
    m_conversations.push_back({strService, strTopic, {}});
    // Service and topic names of DDE compare without regard to case.
    for (const SServer& server : m_servers)
    {
        // The first match in the order of AddServer wins; a later server with the same names, even
        // in other case, is not reached.
        if (strcasecmp(server.strService.c_str(), strService.c_str()) == 0 &&
            strcasecmp(server.strTopic.c_str(), strTopic.c_str()) == 0)
            return std::make_unique<CLink>(*this, m_conversations.size() - 1, server.reply);
    }
    return nullptr;
}

} // namespace zephra::platform
