#pragma once

#include <cstdint>
#include <string>

class CArchiveReader;
class CArchiveWriter;
class IHistoryHost;
struct SLaunch;

// One handled code: what the lists show, what is opened, and when it arrived. Texts are bytes
// as the datafile holds them.
class CHistoryItem
{
public:
    CHistoryItem() = default;
    CHistoryItem(const std::string& strKey, const std::string& strTitle,
                 const std::string& strTarget, const std::string& strExtra, std::int32_t nKind,
                 std::int64_t timeAdded);

    // Store and load in the history file's order: key, title, target, extra text, opened,
    // time added, kind. Load is false (and the item unusable) when the data ends early.
    void Store(CArchiveWriter& ar) const;
    bool Load(CArchiveReader& ar);

    // Older than the history length: time added + nHistoryDays days lies before now.
    bool IsExpired(std::int32_t nHistoryDays, std::int64_t nNow) const;

    // Opens the item by its kind; reports failures itself and sets m_bOpened on success. A
    // program or local file opens only for an item of the trusted datafile in use, and only once
    // the user allowed that exact launch; a web address only when it passes the address rule.
    // A refusal leaves its reason in m_strRefusal.
    void Open(IHistoryHost& host);

    std::string m_strTitle;
    std::string m_strTarget;
    std::string m_strExtra;
    std::string m_strKey;
    std::int32_t m_nKind = 0;
    bool m_bSelected = false;
    bool m_bOpened = false;
    std::int64_t m_timeAdded = 0; // seconds since 1 January 1970, UTC
    std::string m_strRefusal;     // why the last Open refused the item; not stored

private:
    bool IsAolBrowser(IHistoryHost& host) const;
    // The connection gate before a web address is opened: true when it may be opened.
    bool ConnectIfNeeded(IHistoryHost& host, const std::string& strUrl) const;
    void OpenShellItem(IHistoryHost& host);
    // The file and arguments a kind-1, -2 or -3 item starts; false with m_strRefusal set for a
    // refused target, with it empty for one that cannot be found.
    bool ResolveLaunch(SLaunch& launch);
    // The user's yes for a launch: remembered, or asked now (and remembered on Yes).
    bool IsLaunchAllowed(IHistoryHost& host, const SLaunch& launch,
                         const std::string& strPublisher);
    void OpenUrl(IHistoryHost& host, const std::string& strUrl, bool bComplete, bool bAol);
    void LaunchUrl(IHistoryHost& host, const std::string& strUrl, bool bComplete);
    // Shows "TARGET could not be launched" and the reason, and keeps the reason.
    void Refuse(const std::string& strShown, std::string strReason);
};
