#pragma once

#include "CDatafileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace updatetest
{

using Bytes = std::vector<std::uint8_t>;

inline CUrlEntry Entry(const char* pszCode, const char* pszTarget, const char* pszTitle)
{
    CUrlEntry entry;
    entry.m_strCode = pszCode;
    entry.m_strTarget = pszTarget;
    entry.m_strTitle = pszTitle;
    return entry;
}

// A datafile with one entry of that title (key 12345), in the given format.
inline Bytes Datafile(const char* pszTitle, std::uint32_t nVersion = 0x00020001)
{
    Bytes file;
    std::string strError;
    EXPECT_TRUE(CDatafileWriter::Compose(
        CDatafileWriter::BuildImage({Entry("12345", "https://www.example.com/", pszTitle)}),
        nVersion, file, strError))
        << strError;
    return file;
}

inline Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file and sets its modification time to nOffset seconds after the test program began.
inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes, long nOffset = 0)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Offsets count from one moment for the whole test program, so two files written a second
    // apart with the same offset still have the same time.
    static const std::time_t nBase = std::time(nullptr);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = nBase + nOffset;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A fresh folder below the test's temporary folder.
class CTempDir
{
public:
    CTempDir()
    {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "zephra-update-XXXXXX").string();
        m_path = ::mkdtemp(strTemplate.data());
    }
    ~CTempDir() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& Path() const { return m_path; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

} // namespace updatetest
