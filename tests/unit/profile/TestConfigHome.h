#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// The client's settings of the tests in this program live in one temporary folder: QSettings
// fixes its folder on first use, so it is set before any test reads or writes a setting.
inline const std::string& ConfigHome()
{
    static const std::string s_strDir = []
    {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "zephra-config-XXXXXX").string();
        std::string strDir = mkdtemp(strTemplate.data());
        setenv("XDG_CONFIG_HOME", strDir.c_str(), 1);
        return strDir;
    }();
    return s_strDir;
}
