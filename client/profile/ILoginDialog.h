#pragma once

#include "CUserHistory.h"

#include <memory>
#include <string>
#include <vector>

// The login dialog as the login loop sees it: it offers the users by first name with strPreset
// selected (an empty preset: the one that "LastUser" names) and returns the chosen name and
// the typed password, or false when it was cancelled. Modal, on the user-interface thread; its
// "New user..." button may add a user to the profile before it returns.
class ILoginDialog
{
public:
    virtual ~ILoginDialog() = default;
    virtual bool Run(const std::vector<std::unique_ptr<CUserHistory>>& users,
                     const std::string& strPreset, std::string& strChosenName,
                     std::string& strPassword) = 0;
};
