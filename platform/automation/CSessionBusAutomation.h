#pragma once

#include "Automation.h"

namespace zephra::platform
{

// Automation objects as services of the session bus, by the convention our own engine
// follows: the programmatic name "Vendor.Object" is the bus name; its class factory is the
// object "/Vendor/Object" with the interface "Vendor.ClassFactory", whose CreateInstance
// returns the path of a new object; that object has the interface "Vendor.Object" with
// Invoke(i dispid, av args) and Release. A name that is neither owned nor activatable is
// absent, and creation fails without starting anything. Calls on an object go to the connection
// that made it (its unique name), never to a later owner of the name.
class CSessionBusAutomation : public IAutomationBroker
{
public:
    // strBusAddress: a private bus for tests; empty: the session bus.
    explicit CSessionBusAutomation(std::string strBusAddress = {}, int nTimeoutMs = 10000);
    ~CSessionBusAutomation() override;

    std::unique_ptr<IAutomationObject> CreateObject(const std::string& strProgId) override;

private:
    std::string m_strBusAddress;
    int m_nTimeoutMs;
};

} // namespace zephra::platform
