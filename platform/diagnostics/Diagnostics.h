#pragma once

// The programs' one diagnostics channel: why something failed, in the words of the host (the
// sound server, the bus, the file system) beside the result number the caller branches on.
// Every zephra.* category is defined here, all with one default: off until QT_LOGGING_RULES
// switches them on ("zephra.*=true", one category "zephra.audio=true", or one level of it
// "zephra.client.debug=true"); the lines go to standard error as "zephra.audio: ...".

#include <QLoggingCategory>

namespace zephra::platform
{

Q_DECLARE_LOGGING_CATEGORY(lcAudio)  // "zephra.audio": recording (the wave-in layer)
Q_DECLARE_LOGGING_CATEGORY(lcMixer)  // "zephra.mixer": the mixer layer
Q_DECLARE_LOGGING_CATEGORY(lcBus)    // "zephra.bus": the session bus, names and registration
Q_DECLARE_LOGGING_CATEGORY(lcFiles)  // "zephra.files": a program's own files, where they are found
Q_DECLARE_LOGGING_CATEGORY(lcClient) // "zephra.client": the client's registration, datafile, window
Q_DECLARE_LOGGING_CATEGORY(lcBrowser) // "zephra.browser": the browser control
Q_DECLARE_LOGGING_CATEGORY(lcFtp)     // "zephra.ftp": the update's FTP session
Q_DECLARE_LOGGING_CATEGORY(lcRas)     // "zephra.ras": dial-up through NetworkManager

} // namespace zephra::platform
