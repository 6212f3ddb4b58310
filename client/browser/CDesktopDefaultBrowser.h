#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The Linux desktop's default web browser, from the desktop's own records: the desktop id
// that "xdg-settings get default-web-browser" names, else the first handler of
// x-scheme-handler/http (then text/html) in the mimeapps.list files, found as a desktop
// file under the applications folders; its Exec line is the command.
struct SDesktopBrowser
{
    std::string strDesktopId;
    std::string strPath;               // the program, looked up in PATH when given by name
    std::vector<std::string> execArgs; // the Exec line as arguments, field codes still in place
};

class CDesktopDefaultBrowser
{
public:
    // queryId stands for xdg-settings (empty: run the real one, bounded).
    explicit CDesktopDefaultBrowser(std::function<std::string()> queryId = {});

    std::optional<SDesktopBrowser> Find() const;

    // The Exec value of a desktop file as arguments: the value's escapes (backslash with s, n,
    // t, r or backslash) resolved, blanks separating arguments, double-quoted runs kept whole
    // with a backslash escaping a double quote, backquote, dollar or backslash inside them.
    static std::vector<std::string> ParseExec(const std::string& strExec);
    // The command for one URL: %u %U %f %F become the URL (as one argument), %% a percent,
    // other field codes are dropped; without any URL code the URL is appended. argv[0] is
    // replaced by strProgram when that is not empty.
    static std::vector<std::string> ExpandExec(const std::vector<std::string>& execArgs,
                                               const std::string& strProgram,
                                               const std::string& strUrl);
    // Runs "xdg-settings get default-web-browser" and returns its first line, or "" when it
    // is missing, fails, or has not answered within a few seconds.
    static std::string QueryXdgSettings();

private:
    std::optional<SDesktopBrowser> FromDesktopId(const std::string& strId) const;

    std::function<std::string()> m_queryId;
};
