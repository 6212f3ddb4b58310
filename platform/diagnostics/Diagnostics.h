#pragma once

// The programs' one diagnostics channel: why something failed, in the words of the host (the
// sound server, the bus, the file system) beside the result number the caller branches on.
// Off by default; QT_LOGGING_RULES="zephra.*=true" (or one category, "zephra.audio=true")
// switches it on, and the lines go to standard error as "zephra.audio: ...".

#include <QLoggingCategory>

namespace zephra::platform
{

Q_DECLARE_LOGGING_CATEGORY(lcAudio) // "zephra.audio": recording (the wave-in layer)
Q_DECLARE_LOGGING_CATEGORY(lcMixer) // "zephra.mixer": the mixer layer
Q_DECLARE_LOGGING_CATEGORY(lcBus)   // "zephra.bus": the session bus, names and registration
Q_DECLARE_LOGGING_CATEGORY(lcFiles) // "zephra.files": a program's own files, where they are found

} // namespace zephra::platform
