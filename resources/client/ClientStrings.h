#pragma once

#include "CStringTable.h"

#include <string_view>

// The client's built-in string table (resources/client/strings.txt).
CStringTable& ClientStrings();

// The text of the built-in table file, as compiled into the program.
std::string_view ClientStringTableText();

// String numbers that the client's code uses.
enum : unsigned
{
    IDS_CLIENT_TITLE = 128, // first line: the main window's title
    IDS_LANGUAGE = 129,
    IDS_APP_NAME = 57344,
    IDS_OFFLINE_MODE = 57683,
    IDS_NO_ENGINE = 57684,
    IDS_SELECT_BROWSER = 57687,
    IDS_ASK_UPDATE = 57688,
    IDS_FIRST_USER = 61457,
    IDS_ASK_HANGUP = 61458,
    IDS_WELCOME = 57705,
    IDS_SIGNAL_NOT_VALID = 57691,
    IDS_UNKNOWN_SIGNAL = 57695,
    IDS_LAUNCHING = 61447,
    IDS_READY = 57694,
    IDS_ENGINE_LOST = 61480,
    IDS_ENGINE_BACK = 61481,
    IDS_UNRESOLVED = 57696,
    IDS_COULD_NOT_LAUNCH = 61446,
    IDS_CHECK_BROWSER = 57675,
    IDS_DELETE_ONE = 57676,
    IDS_DELETE_MANY = 57677,
};
