#pragma once

// The result numbers of winmm that both audio layers (wave-in and mixer) return, because the
// programs branch on them. Each layer adds its own (WAVERR_*, MIXERR_*) in its header.

namespace zephra::platform
{

enum : unsigned
{
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_NOTENABLED = 3,
    MMSYSERR_ALLOCATED = 4,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
    MMSYSERR_NOMEM = 7,
    MMSYSERR_NOTSUPPORTED = 8,
    MMSYSERR_INVALFLAG = 10,
    MMSYSERR_INVALPARAM = 11,
};

} // namespace zephra::platform
