#pragma once

#include "OpenRules.h"

#include <cstddef>
#include <string>
#include <vector>

// The launches one user allowed: each an exact file with its exact arguments, kept in the file
// of the user's first name with ".ALW" appended in the program directory (owner-only, replaced
// atomically). Read afresh at every question, so two clients of one user agree.
class CAllowedTargets
{
public:
    CAllowedTargets(std::string strDirectory, std::string strName);

    bool IsAllowed(const SLaunch& launch) const;
    // Adds the launch and writes the file; false when the name cannot be a file name or the
    // file cannot be written (the launch is then allowed this once only).
    bool Allow(const SLaunch& launch) const;

    std::string FilePath() const;

    // The file's image, and its reading: false for another magic or damage (what was read
    // whole before the damage is kept).
    static std::vector<std::uint8_t> Store(const std::vector<std::vector<std::string>>& records);
    static bool Load(const std::uint8_t* pBytes, std::size_t nLength,
                     std::vector<std::vector<std::string>>& records);

    // Kept launches; the oldest are dropped beyond it.
    static constexpr std::size_t kMaxRecords = 1000;

private:
    std::vector<std::vector<std::string>> Read() const;

    std::string m_strDirectory;
    std::string m_strName;
};

inline constexpr const char* kAllowedMagic = "ZPRALLOW1";
inline constexpr const char* kAllowedExtension = ".ALW";
