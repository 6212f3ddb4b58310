#include "CProfileHistoryHost.h"

#include "CUserProfile.h"

std::int32_t CProfileHistoryHost::GetConnectionType() const
{
    return m_profile.m_nConnectionType;
}

std::string CProfileHistoryHost::GetDialEntry() const
{
    return m_profile.m_strDialEntry;
}

bool CProfileHistoryHost::IsLocalOnly() const
{
    return m_profile.m_bLocalOnly;
}

std::int32_t CProfileHistoryHost::GetGender() const
{
    return m_profile.m_nGender;
}

CUserHistory* CProfileHistoryHost::GetCurrentUser()
{
    return m_profile.m_pCurrentUser;
}
