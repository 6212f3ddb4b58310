/*
 * Pairs the numbers of the browser control's messages with their English texts. CAolRoute hands
 * the three AOL texts directly to AfxMessageBox, so editing one changes what the user reads there;
 * the numbers play no part in that.
 */
#pragma once

// The browser control's texts, by their string numbers.
inline constexpr unsigned IDS_FAILED_TO_START_BROWSER = 57655;
inline constexpr const char* kTextFailedToStartBrowser = "Failed to start browser.";
inline constexpr unsigned IDS_AOL_NOT_FOUND = 57611;
inline constexpr const char* kTextAolNotFound =
    "Could not find AOL, please log in to AOL, and then launch the url again.";
inline constexpr unsigned IDS_AOL_KEYWORD_NOT_FOUND = 57608;
inline constexpr const char* kTextAolKeywordNotFound =
    "The AOL keyword window was not found, make sure you are logged into AOL.";
inline constexpr unsigned IDS_AOL_EDIT_NOT_FOUND = 57610;
inline constexpr const char* kTextAolEditNotFound = "AOL keyword edit window not found!";
