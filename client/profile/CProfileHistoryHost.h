#pragma once

#include "IHistoryHost.h"

class CUserProfile;

// The part of IHistoryHost that the user profile answers: the loaded user's settings and
// history, read live from the profile (the connection and dial-up dialogs write them there),
// and the browser list. The application derives from it and adds the windows and dial-up.
class CProfileHistoryHost : public IHistoryHost
{
public:
    CProfileHistoryHost(CUserProfile& profile, IBrowserAccess& browsers)
        : m_profile(profile), m_browsers(browsers)
    {
    }

    std::int32_t GetConnectionType() const override;
    std::string GetDialEntry() const override;
    bool IsLocalOnly() const override;
    std::int32_t GetGender() const override;
    CUserHistory* GetCurrentUser() override;
    IBrowserAccess& Browsers() override { return m_browsers; }

protected:
    CUserProfile& m_profile;

private:
    IBrowserAccess& m_browsers;
};
