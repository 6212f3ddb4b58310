#include "CClientRegistry.h"

#include <algorithm>
#include <cstring>

namespace
{
// At most nMax bytes, not cutting a UTF-8 sequence in two.
std::string BoundedName(const std::string& strName, std::size_t nMax)
{
    if (strName.size() <= nMax)
        return strName;
    std::size_t nLength = nMax;
    // strName[nLength] is the first byte left out; if it continues a character, the cut moves
    // back. With a two-byte character at bytes 254 and 255, the length goes from 255 to 254 and
    // the whole character is dropped.
    while (nLength > 0 && (static_cast<unsigned char>(strName[nLength]) & 0xC0) == 0x80)
        --nLength;
    return strName.substr(0, nLength);
}
} // namespace

CClientRegistry::CClientRegistry(IClientDelivery* pDelivery)
    : m_pDelivery(pDelivery), m_pSelf(std::make_shared<CClientRegistry*>(this))
{
}

CClientRegistry::~CClientRegistry()
{
    *m_pSelf = nullptr;
}

bool CClientRegistry::AddClient(std::uint32_t hWnd, const std::string& strName,
                                const std::string& strPeer)
{
    const std::string strKept = BoundedName(strName, kMaxNameLength);
    if (!strPeer.empty())
    {
        int nOfPeer = 0;
        for (SEntry& entry : m_clients)
        {
            if (entry.record.strPeer != strPeer)
                continue;
            if (entry.record.hWnd == hWnd)
            {
                entry.record.strName = strKept;
                entry.nFailures = 0;
                return true;
            }
            ++nOfPeer;
        }
        if (nOfPeer >= kMaxWindowsPerPeer)
            return false;
    }
    SEntry entry;
    entry.record = SClientRecord{hWnd, strKept, strPeer};
    entry.nId = m_nNextId++;
    m_clients.push_back(std::move(entry));
    return true;
}

int CClientRegistry::RemovePeer(const std::string& strPeer)
{
    const auto nBefore = m_clients.size();
    std::erase_if(m_clients, [&](const SEntry& entry) { return entry.record.strPeer == strPeer; });
    return static_cast<int>(nBefore - m_clients.size());
}

std::uint32_t CClientRegistry::GetClientWindow(int nIndex) const
{
    const SClientRecord* pRecord = GetClient(nIndex);
    return pRecord ? pRecord->hWnd : 0;
}

const SClientRecord* CClientRegistry::GetClient(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetClientCount())
        return nullptr;
    return &m_clients[static_cast<std::size_t>(nIndex)].record;
}

std::size_t CClientRegistry::GetPendingCount() const
{
    std::size_t nCount = 0;
    for (const SEntry& entry : m_clients)
        nCount += entry.pending.size();
    return nCount;
}

CClientRegistry::SEntry* CClientRegistry::Find(std::uint64_t nId)
{
    for (SEntry& entry : m_clients)
        if (entry.nId == nId)
            return &entry;
    return nullptr;
}

int CClientRegistry::SendCodeToClients(const std::string& strText)
{
    if (!m_pDelivery)
        return 0;
    // The message carries the text as far as its first 0 byte, and that 0 byte.
    const std::size_t nLength = std::strlen(strText.c_str());
    auto pData = std::make_shared<std::vector<std::uint8_t>>(
        strText.begin(), strText.begin() + static_cast<long>(nLength));
    pData->push_back(0);

    // By identity: a completion reported at once may remove records meanwhile.
    std::vector<std::uint64_t> ids;
    ids.reserve(m_clients.size());
    // A full queue, counting the message in flight, misses this code and is left out of the
    // returned count.
    for (SEntry& entry : m_clients)
        if (entry.pending.size() < kMaxPendingCodes)
        {
            entry.pending.push_back(pData);
            ids.push_back(entry.nId);
        }
    for (std::uint64_t nId : ids)
        StartNext(nId);
    return static_cast<int>(ids.size());
}

void CClientRegistry::StartNext(std::uint64_t nId)
{
    SEntry* pEntry = Find(nId);
    if (!pEntry || pEntry->bInFlight || pEntry->pending.empty())
        return;
    // Set before the call, since a completion may arrive inside it and OnDone ignores one without
    // this flag. For the same reason pEntry is not used after the call.
    pEntry->bInFlight = true;
    std::weak_ptr<CClientRegistry*> pWeak = m_pSelf;
    m_pDelivery->CopyDataAsync(pEntry->record, m_hSenderWindow, 0, *pEntry->pending.front(),
                               [pWeak, nId](bool bDelivered)
                               {
                                   if (auto pSelf = pWeak.lock(); pSelf && *pSelf)
                                       (*pSelf)->OnDone(nId, bDelivered);
                               });
}

void CClientRegistry::OnDone(std::uint64_t nId, bool bDelivered)
{
    SEntry* pEntry = Find(nId);
    if (!pEntry || !pEntry->bInFlight)
        return;
    pEntry->bInFlight = false;
    // Removed whether delivered or not, so a failed code is not sent again.
    pEntry->pending.pop_front();
    // One success clears the count: two failures, a success and a failure leave it at 1.
    pEntry->nFailures = bDelivered ? 0 : pEntry->nFailures + 1;
    if (pEntry->nFailures >= kMaxFailures)
    {
        std::erase_if(m_clients, [nId](const SEntry& entry) { return entry.nId == nId; });
        return;
    }
    StartNext(nId);
}
