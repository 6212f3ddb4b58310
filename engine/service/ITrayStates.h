#pragma once

// The three tray states the capture code switches between.
class ITrayStates
{
public:
    virtual ~ITrayStates() = default;
    virtual void SetTrayIdle() = 0;
    virtual void SetTrayBusy() = 0;
    virtual void SetTrayLocked() = 0;
};
