#include "CClientRegistry.h"

#include <cstring>

void CClientRegistry::AddClient(std::uint32_t hWnd, const std::string& strName,
                                const std::string& strPeer)
{
    m_clients.push_back(SClientRecord{hWnd, strName, strPeer});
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
    return &m_clients[static_cast<std::size_t>(nIndex)];
}

int CClientRegistry::SendCodeToClients(const std::string& strText)
{
    // The message carries the text as far as its first 0 byte, and that 0 byte.
    const std::size_t nLength = std::strlen(strText.c_str());
    std::vector<std::uint8_t> data(strText.begin(), strText.begin() + static_cast<long>(nLength));
    data.push_back(0);

    if (!m_pDelivery)
        return 0;
    int nDelivered = 0;
    // Index loop: a nested event loop inside a delivery may register another client.
    for (std::size_t i = 0; i < m_clients.size(); ++i)
    {
        const SClientRecord record = m_clients[i];
        if (m_pDelivery->CopyData(record, m_hSenderWindow, 0, data))
            ++nDelivered;
    }
    return nDelivered;
}
