#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One registered client window, in registration order.
struct SClientRecord
{
    std::uint32_t hWnd = 0; // the 32-bit handle the client registered
    std::string strName;    // the name it gave; kept, not used for delivery
    std::string strPeer;    // the bus connection that registered it (empty: none)
};

// Carries the code message (WM_COPYDATA) to one client window. The real form is the CopyData
// call on the window object of the registering connection; tests record the calls.
class IClientDelivery
{
public:
    virtual ~IClientDelivery() = default;
    // Synchronous: returns when the client has handled the message, or false when the window
    // cannot be reached (gone, or no answer in time).
    virtual bool CopyData(const SClientRecord& target, std::uint32_t hSenderWindow,
                          std::uint32_t dwData, const std::vector<std::uint8_t>& data) = 0;

    // Asynchronous: starts the message and returns; fnDone gets the outcome exactly once, from
    // the event loop (or at once, as in this synchronous default). A delivery object that is
    // destroyed first calls nothing.
    using FnDone = std::function<void(bool bDelivered)>;
    virtual void CopyDataAsync(const SClientRecord& target, std::uint32_t hSenderWindow,
                               std::uint32_t dwData, const std::vector<std::uint8_t>& data,
                               FnDone fnDone)
    {
        fnDone(CopyData(target, hSenderWindow, dwData, data));
    }
};

// Shows a client window and brings it to the foreground (the tray's left click).
class IClientWindowControl
{
public:
    virtual ~IClientWindowControl() = default;
    virtual bool ShowWindow(const SClientRecord& target, int nShowCmd) = 0;
    virtual bool SetForegroundWindow(const SClientRecord& target) = 0;
};
