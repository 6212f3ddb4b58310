#pragma once

// The types and result numbers of winmm that both audio layers (wave-in and mixer) share: every
// call of either layer returns an MMRESULT, because the programs branch on those numbers. Each
// layer adds its own (WAVERR_*, MIXERR_*) in its header. Beside the number, the layer keeps the
// host's words for the last failure (see audio/AudioError.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zephra::platform
{

using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using LONG = std::int32_t;
using MMRESULT = std::uint32_t;

// The longest product name with its terminating 0, as the capability records keep it.
inline constexpr int MAXPNAMELEN = 32;

enum : MMRESULT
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

// Copies a text into a fixed record field, cut to fit on a character boundary (a UTF-8 name
// never ends in part of a letter) and always terminated.
void CopyName(char* pDest, std::size_t nSize, const std::string& strText);

} // namespace zephra::platform
