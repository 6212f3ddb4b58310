#pragma once

#include <QLoggingCategory>

// The client's diagnostics: what it did and why something failed. Debug messages are off
// unless QT_LOGGING_RULES switches them on ("zephra.client.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcClient)
