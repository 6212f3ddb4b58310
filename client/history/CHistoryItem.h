#pragma once

#include <cstdint>
#include <string>

class CArchiveReader;
class CArchiveWriter;
class IHistoryHost;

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

    // Opens the item by its kind; reports failures itself and sets m_bOpened on success.
    void Open(IHistoryHost& host);

    std::string m_strTitle;
    std::string m_strTarget;
    std::string m_strExtra;
    std::string m_strKey;
    std::int32_t m_nKind = 0;
    bool m_bSelected = false;
    bool m_bOpened = false;
    std::int64_t m_timeAdded = 0; // seconds since 1 January 1970, UTC

private:
    bool IsAolBrowser(IHistoryHost& host) const;
    // The connection gate before a web address is opened: true when it may be opened.
    bool ConnectIfNeeded(IHistoryHost& host, const std::string& strUrl) const;
    void OpenShellItem();
    void LaunchUrl(IHistoryHost& host, const std::string& strUrl, bool bComplete);
};
