#pragma once

// The numbers of the engine's string table (resources/engine/strings.txt), by name. Every entry
// of the table has its name here and every name its entry (a unit test holds the two together).
enum : unsigned
{
    IDS_LOCK = 16,
    IDS_UNLOCK = 17,
    IDS_ABOUT_WELCOME = 21,
    IDS_ABOUT_HIT_MAKER = 22,
    IDS_ABOUT_SUPPORT = 23,
    IDS_ABOUT_LAST_BUILD = 24,
    IDS_MULTIPLE_LINES = 45,
    IDS_CLOSE = 48,
    IDS_STATUS_ICONS = 125,
    IDS_TIP_IDLE = 155,
    IDS_TIP_BUSY = 156,
    IDS_TIP_LOCKED = 157,
    IDS_SETTINGS_TITLE = 158,
    IDS_ALT_TIP_IDLE = 159,
    IDS_ALT_TIP_LOCKED = 160,
    IDS_ALT_TIP_BUSY = 161,
    IDS_STATUS_SETTINGS = 162,
    IDS_STATUS_WORKSPACE = 163,
    IDS_STATUS_AUDIO = 164,
    IDS_CANNOT_SELECT_LINES = 165,
    IDS_CANNOT_ADJUST_VOLUMES = 166,
    IDS_INTERNAL_RADIO = 169,
};

inline constexpr unsigned kEngineStringIds[] = {
    IDS_LOCK,
    IDS_UNLOCK,
    IDS_ABOUT_WELCOME,
    IDS_ABOUT_HIT_MAKER,
    IDS_ABOUT_SUPPORT,
    IDS_ABOUT_LAST_BUILD,
    IDS_MULTIPLE_LINES,
    IDS_CLOSE,
    IDS_STATUS_ICONS,
    IDS_TIP_IDLE,
    IDS_TIP_BUSY,
    IDS_TIP_LOCKED,
    IDS_SETTINGS_TITLE,
    IDS_ALT_TIP_IDLE,
    IDS_ALT_TIP_LOCKED,
    IDS_ALT_TIP_BUSY,
    IDS_STATUS_SETTINGS,
    IDS_STATUS_WORKSPACE,
    IDS_STATUS_AUDIO,
    IDS_CANNOT_SELECT_LINES,
    IDS_CANNOT_ADJUST_VOLUMES,
    IDS_INTERNAL_RADIO,
};
