#include "diagnostics/Diagnostics.h"

namespace zephra::platform
{

// Failures are said as warnings; only critical messages pass without a rule, so the channel
// stays quiet until it is asked for.
Q_LOGGING_CATEGORY(lcAudio, "zephra.audio", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcMixer, "zephra.mixer", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcBus, "zephra.bus", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFiles, "zephra.files", QtCriticalMsg)

} // namespace zephra::platform
