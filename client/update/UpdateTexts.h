#pragma once

// The datafile update's names and the texts that its status window and messages show.

inline constexpr const char* kUpdateRemoteDir = "pub/zephratv";
inline constexpr const char* kUpdateDatafileName = "URLDAT10.ZPR";
inline constexpr const char* kUpdateDownloadName = "AUTOUPD.$$$";

// Status window (dialog 269).
inline constexpr int IDD_UPDATE_STATUS = 269;
inline constexpr int IDC_UPDATE_STATUS_TEXT = 1086;
inline constexpr int IDC_UPDATE_CLOSE = 1085;
inline constexpr const char* kCaptionUpdateStatus = "Update Status";
inline constexpr const char* kTextUpdateInitial = "Datafile update";
inline constexpr const char* kTextUpdateClose = "&Close";

// The route through America Online's browser (dialog 257).
inline constexpr int IDD_AOL_UPDATE = 257;
inline constexpr const char* kCaptionAolUpdate = "Zephra update";
inline constexpr const char* kTextAolUpdate[5] = {
    "Before we continue updating your Zephra datafile, you need to open your AOL browser and log "
    "in.",
    "When your AOL browser is open and you are logged in, you can press the \"Update\" button "
    "below, which will start downloading the datafile update via your AOL browser.",
    "Depending on the version of your AOL browser, the next dialog you see, will be one of these:",
    "1. A prompt to \"Open it\", or \"Save it to disk\":\r- Choose \"Open it\" and press OK.",
    "2. A prompt to save the file:\r- Save it to a place on your harddisk where you can find it, "
    "and then doubleclick the file from Windows Explorer afterwards.",
};

// Installation of the fetched file.
inline constexpr const char* kTextUpdateNotCompatible =
    "The new datafile is not compatible with this version of Zephra!";
// Followed by the maker's web site.
inline constexpr const char* kTextUpdateDownloadClient =
    "Please download an updated version of Zephra from ";
inline constexpr const char* kTextUpdateInstalled = "Your local file was successfully updated.";
// A fetched file that does not load as a datafile, followed by the loader's reason.
inline constexpr const char* kTextUpdateDamaged =
    "The new datafile is damaged and was not installed: ";
inline constexpr const char* kTextUpdateNotInstalled =
    "The new datafile could not be installed. The current datafile is kept.";
inline constexpr const char* kTextUpdateMissing =
    "The new datafile could not be read. The current datafile is kept.";
// A fetched file whose signature is there and fails, around the reason.
inline constexpr const char* kTextUpdateBadSignature =
    "The new datafile was not installed: its signature is not valid (%s). The current datafile "
    "is kept.";
