#pragma once

#include "audio/mixer/MixerApi.h"

#include <QEvent>

namespace zephra::platform
{

// A mixer change as the owner of an open mixer receives it on its own thread: the message
// (MM_MIXM_LINE_CHANGE or MM_MIXM_CONTROL_CHANGE), the handle that mixerOpen gave (wParam) and the
// line or control identifier (lParam).
class CMixerNotifyEvent : public QEvent
{
public:
    CMixerNotifyEvent(UINT nMessage, HMIXER hMixer, DWORD dwId)
        : QEvent(EventType()), m_nMessage(nMessage), m_hMixer(hMixer), m_dwId(dwId)
    {
    }

    static QEvent::Type EventType();

    UINT Message() const { return m_nMessage; }
    HMIXER Mixer() const { return m_hMixer; }
    DWORD Id() const { return m_dwId; }

private:
    UINT m_nMessage;
    HMIXER m_hMixer;
    DWORD m_dwId;
};

} // namespace zephra::platform
