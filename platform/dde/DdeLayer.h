#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zephra::platform
{

// Dynamic data exchange with other programs, in the form of a small conversation library:
// a server object under a service name, and conversations made on it that connect to another
// program's service and topic, request items, advise on items and terminate.
//
// How conversations reach other programs is the transport's business. Linux has no DDE, so
// the system transport connects to nothing: ConnectTo answers false and callers take their
// fallback. Tests install CRecordingDdeTransport, an in-process set of servers that records
// every conversation. All calls come from the user-interface thread and are synchronous.

// One open conversation of a transport.
class IDdeLink
{
public:
    virtual ~IDdeLink() = default;
    // The reply's bytes, or nothing when the server sent no data.
    virtual std::vector<unsigned char> Request(const std::string& strItem) = 0;
    virtual bool Advise(const std::string& strItem) = 0;
    virtual bool Terminate() = 0;
};

class IDdeTransport
{
public:
    virtual ~IDdeTransport() = default;
    virtual bool RegisterService(const std::string& strService) = 0;
    virtual void UnregisterService(const std::string& strService) = 0;
    // A conversation with the server of that service on that topic; null when none accepts.
    virtual std::unique_ptr<IDdeLink> Connect(const std::string& strService,
                                              const std::string& strTopic) = 0;
};

// The transport in force; never null (the system's, which connects to nothing on Linux).
IDdeTransport& DdeTransport();
void SetDdeTransport(IDdeTransport* pTransport);

// An object whose owner shares it by reference count: Release returns the count left and
// deletes the object when it reaches 0. A new object has the count 0.
class CDDECountedObject
{
public:
    CDDECountedObject() = default;
    virtual ~CDDECountedObject() = default;
    CDDECountedObject(const CDDECountedObject&) = delete;
    CDDECountedObject& operator=(const CDDECountedObject&) = delete;

    int AddRef() { return ++m_nRefCount; }
    int Release();

private:
    int m_nRefCount = 0;
};

class CDDEServer
{
public:
    CDDEServer();
    virtual ~CDDEServer();
    CDDEServer(const CDDEServer&) = delete;
    CDDEServer& operator=(const CDDEServer&) = delete;

    // Registers this program as a server under the service name.
    bool Create(const char* pszServiceName, unsigned long dwFilterFlags = 0,
                unsigned long* pdwDdeInst = nullptr);
    void Shutdown();

    // The library's status output; a server may override it to show or drop the text.
    virtual void Status(const char* pszFormat, ...);

    IDdeTransport& Transport() { return *m_pTransport; }

private:
    IDdeTransport* m_pTransport;
    std::string m_strService;
};

class CDDEConv : public CDDECountedObject
{
public:
    explicit CDDEConv(CDDEServer* pServer);
    ~CDDEConv() override;

    bool ConnectTo(const char* pszServiceName, const char* pszTopic);
    // Requests an item. *ppData points to the reply (owned by the conversation, valid until the
    // next call on it); *pdwSize is the buffer size on entry and the reply size on return, 0
    // when no data came back. The reply is cut to the size given on entry.
    bool Request(const char* pszItem, void** ppData, unsigned long* pdwSize);
    bool Advise(const char* pszItem);
    bool Terminate();

    // Data that an advise loop delivers; the library's default accepts it.
    virtual bool AdviseData(unsigned nFormat, const char* pszService, const char* pszTopic,
                            const char* pszItem, const std::vector<unsigned char>& data);

private:
    CDDEServer* m_pServer;
    std::unique_ptr<IDdeLink> m_pLink;
    std::string m_strService;
    std::string m_strTopic;
    std::vector<unsigned char> m_reply;
};

// In-process DDE servers for tests: services that accept topics and answer items, and a log
// of every conversation with the operations made on it.
class CRecordingDdeTransport : public IDdeTransport
{
public:
    struct SConversation
    {
        std::string strService;
        std::string strTopic;
        std::vector<std::string> operations; // "Request ITEM", "Advise ITEM", "Terminate"
    };

    // A server that accepts strTopic on strService and answers every request with reply.
    void AddServer(const std::string& strService, const std::string& strTopic,
                   std::vector<unsigned char> reply = {'1'});

    bool RegisterService(const std::string& strService) override;
    void UnregisterService(const std::string& strService) override;
    std::unique_ptr<IDdeLink> Connect(const std::string& strService,
                                      const std::string& strTopic) override;

    // Every ConnectTo, accepted or not (refused ones carry no operations).
    const std::vector<SConversation>& Conversations() const { return m_conversations; }
    const std::vector<std::string>& RegisteredServices() const { return m_registered; }
    // Conversations that were connected and not yet terminated.
    int OpenLinks() const { return m_nOpenLinks; }

private:
    class CLink;
    struct SServer
    {
        std::string strService;
        std::string strTopic;
        std::vector<unsigned char> reply;
    };
    std::vector<SServer> m_servers;
    std::vector<SConversation> m_conversations;
    std::vector<std::string> m_registered;
    int m_nOpenLinks = 0;
};

} // namespace zephra::platform
