#pragma once

#include <QString>

// The control numbers of the engine's dialogs, by name. A control's objectName is its number,
// in the built-in layouts and in the resource library's forms alike.
enum : int
{
    IDOK = 1,

    // About box (dialog 104)
    IDC_VERSION = 1070,
    IDC_CREDITS_FRAME = 1113,
    IDC_LOGO_FRAME = 1114,
    IDC_BUILD = 1152,

    // Start-up window (dialog 106)
    IDC_STARTUP_LOGO_FRAME = 1111,
    IDC_STARTUP_STATUS = 1112,

    // Source page (dialog 119)
    IDC_METER_FRAME = 1069,
    IDC_VOLUME = 1088,
    IDC_AUTOMATIC = 1093,
    IDC_AUDIO_DEVICE = 1109,
    IDC_MIXER_DEVICE = 1110,
    IDC_LINES = 4000,

    // Frequency page
    IDC_SPECTRUM_FRAME = 1018,
    IDC_RAW_FRAME = 1115,
    IDC_SPEED_INDEX = 1117,
    IDC_SHOW_SPECTRUM = 1118,
    IDC_SHOW_RAW = 1119,
    IDC_SHOW_SPEED = 1120,
};

// The objectName of control nId.
inline QString ControlName(int nId)
{
    return QString::number(nId);
}
