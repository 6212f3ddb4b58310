#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The Linux desktop's default web browser, from the desktop's own records: the desktop id
// that "xdg-settings get default-web-browser" names, else the first handler of
// x-scheme-handler/http (then text/html) in the mimeapps.list files, found as a desktop
// file under the applications folders; its Exec line is the command when it keeps to the
// desktop-entry rules for field codes.
struct SDesktopBrowser
{
    std::string strDesktopId;
    std::string strFile;               // the desktop file (%k)
    std::string strPath;               // the program, looked up in PATH when given by name;
                                       // empty when the Exec line is not one we run
    std::vector<std::string> execArgs; // the Exec line as arguments, field codes still in place
    std::string strName;               // Name (%c)
    std::string strIcon;               // Icon (%i)
    std::string strRefusal;            // why the Exec line is not run, when it is not
};

class CDesktopDefaultBrowser
{
public:
    // queryId stands for xdg-settings (empty: run the real one, bounded).
    explicit CDesktopDefaultBrowser(std::function<std::string()> queryId = {});

    // The default browser's entry; one whose Exec line we do not run is found all the same,
    // with an empty strPath (its pages then go to the desktop's opener, not to another
    // browser).
    std::optional<SDesktopBrowser> Find() const;

    // The Exec value of a desktop file as arguments: the value's escapes (backslash with s, n,
    // t, r or backslash) resolved, blanks separating arguments, double-quoted runs kept whole
    // with a backslash escaping a double quote, backquote, dollar or backslash inside them.
    // Nothing (and the reason in *pstrReason) when the line breaks the field-code rules: a
    // field code inside a quoted run (only %% may stand there), an unknown code or a lone
    // "%", %u %U %f %F or %i that is not a whole argument, any code in the program, a "=" in
    // the program, an unterminated quote, or no program at all.
    static std::optional<std::vector<std::string>> ParseExec(const std::string& strExec,
                                                             std::string* pstrReason = nullptr);
    // The command for one URL: a whole argument %u %U %f %F becomes the URL (once, as one
    // argument), %i becomes "--icon" and the icon (nothing without one), %c the name, %k the
    // desktop file, %% a percent; deprecated codes are dropped, and an argument left empty by
    // them goes. Without any URL code the URL is appended. argv[0] is strPath. Empty when
    // the entry cannot be run (no program, or a URL code inside an argument).
    static std::vector<std::string> ExpandExec(const SDesktopBrowser& browser,
                                               const std::string& strUrl);
    // Runs "xdg-settings get default-web-browser" and returns its first line, or "" when it
    // is missing, fails, or has not answered within a few seconds.
    static std::string QueryXdgSettings();

private:
    std::optional<SDesktopBrowser> FromDesktopId(const std::string& strId) const;

    std::function<std::string()> m_queryId;
};
