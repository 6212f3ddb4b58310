#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The text the date-of-birth edit shows for a new user, and the refusals of the user dialog.
inline constexpr const char* kTextDatePlaceholder = "MM/DD/YYYY";
inline constexpr const char* kTextPasswordMismatch =
    "The confirmation password does not match the original.";
inline constexpr const char* kTextEnterFirstName = "Please enter your first name.";
inline constexpr const char* kTextFirstNameNotUsable =
    "This first name cannot be used: it names your user file, so it may not contain \"/\" or "
    "\"\\\", be \".\" or \"..\", or be longer than 251 bytes.";
inline constexpr const char* kTextFirstNameTooLong =
    "This first name is too long: your user files are named after it, and their names hold at "
    "most 251 bytes of it (a letter such as \"\xC3\xA9\" takes two, \"\xE2\x82\xAC\" three).";
inline constexpr const char* kTextEnterBirthDate = "Please enter your date of birth (MM/DD/YYYY).";
inline constexpr const char* kTextStateGender = "Please state your gender.";
inline constexpr const char* kTextUserExists = "A user with this first name already exists!";

// A date typed as month/day/year (the US form of the user's locale), date only: three
// numbers of at most four digits separated by "/", "-" or "."; a year of one or two digits
// is 1930..2029, a longer one must be 100 or later. The result is an OLE date (days since
// 30 December 1899); empty when the text is no such date.
std::optional<double> ParseUsDate(const QString& strText);

// An OLE date's day as "%m/%d/%Y" (the time of day is ignored).
QString FormatOleDate(double dtDate);

// The date of birth as the user dialog's OK takes it: a date by ParseUsDate whose first moment
// (local time) does not lie after nNow (seconds since 1970, UTC). Empty otherwise.
std::optional<double> CheckBirthDate(const QString& strText, std::int64_t nNow);

// Turns a lower-case first character into upper case; true when the text changed. The length
// stays the same, so a caret or selection stays where it was.
bool CapitalizeFirstLetter(QString& strText);
