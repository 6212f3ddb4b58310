/*
 * Hands out the process-wide automation broker and implements the recording one. Automation()
 * prefers the broker given to SetAutomation and otherwise uses a session-bus broker built on first
 * use. Recording objects write their calls and the live count back into the broker that made them,
 * so that broker must outlive them.
 */
#include "Automation.h"

#include "CSessionBusAutomation.h"

#include <algorithm>

namespace zephra::platform
{

namespace
{
// Not owned: an installed broker must stay alive until another one, or null, replaces it.
IAutomationBroker* g_pBroker = nullptr;
} // namespace

IAutomationBroker& Automation()
{
    static CSessionBusAutomation s_sessionBus;
    return g_pBroker ? *g_pBroker : s_sessionBus;
}

void SetAutomation(IAutomationBroker* pBroker)
{
    g_pBroker = pBroker;
}

class CRecordingAutomation::CObject : public IAutomationObject
{
public:
    CObject(CRecordingAutomation& owner, std::string strProgId)
        : m_owner(owner), m_strProgId(std::move(strProgId))
    {
        ++m_owner.m_nLive;
    }
    ~CObject() override { --m_owner.m_nLive; }
    bool Invoke(int nDispId, const std::vector<SAutoVariant>& args, SAutoVariant* pResult) override
    {
        m_owner.m_calls.push_back({m_strProgId, nDispId, args});
        if (pResult)
            *pResult = m_owner.m_result;
        return true;
    }

private:
    CRecordingAutomation& m_owner;
    std::string m_strProgId;
};

std::unique_ptr<IAutomationObject> CRecordingAutomation::CreateObject(const std::string& strProgId)
{
    m_requested.push_back(strProgId);
    if (std::find(m_offered.begin(), m_offered.end(), strProgId) == m_offered.end())
        return nullptr;
    return std::make_unique<CObject>(*this, strProgId);
}

} // namespace zephra::platform
