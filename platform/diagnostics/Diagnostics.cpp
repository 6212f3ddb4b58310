#include "diagnostics/Diagnostics.h"

namespace zephra::platform
{

// One default for every category: only critical messages pass without a rule, so the channel
// stays quiet until it is asked for.
Q_LOGGING_CATEGORY(lcAudio, "zephra.audio", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcMixer, "zephra.mixer", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcBus, "zephra.bus", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFiles, "zephra.files", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcClient, "zephra.client", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcBrowser, "zephra.browser", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFtp, "zephra.ftp", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcRas, "zephra.ras", QtCriticalMsg)

} // namespace zephra::platform
