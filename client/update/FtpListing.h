#pragma once

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <string>

// The date of the remote file as a listing line gives it (local time, seconds 0).
struct CListingDate
{
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;
};

enum class ListingResult
{
    // The file's name is not in the listing, or the line ends before its date could be read.
    kInvalidResponse,
    // The date could not be recognised ("FTP server uses unknown LIST format!").
    kUnknownFormat,
    // The date was read.
    kDate,
};

// Reads the remote file's date from a LIST reply: the first occurrence of strRemoteFile (case
// ignored), read backwards. A listing whose first character is a digit is in the DOS style
// ("01-05-00  03:15PM  1234 NAME"; years up to 70 are 20xx), any other in the Unix style
// ("... Dec 30 23:59 NAME" or "... Jan 15  1999 NAME"); a Unix date without a year lies in the
// twelve months up to today. Reads only the nLength bytes given.
ListingResult ParseListingDate(const char* pListing, std::size_t nLength,
                               const std::string& strRemoteFile, const QDate& today,
                               CListingDate& date);

// The port of a PASV reply "227 ... (h1,h2,h3,h4,p1,p2)": (p1 mod 256) * 256 + p2 mod 256.
// The address is required in the reply but not used. False without "(" before ")", with fewer
// than four commas in the address or without the comma between p1 and p2.
bool ParsePasvPort(const std::string& strReply, std::uint16_t& nPort);
