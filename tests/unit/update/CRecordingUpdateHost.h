/*
 * Plays the program around an update controller: public fields hold the answers a test sets
 * beforehand, and counters and lists record what the controller asked for. CreateStatusView()
 * hands out a view that writes into a state record shared with the host. Because the host keeps
 * that record in m_views, a test can still read the last text and the destroyed flag once the
 * controller has let the view go.
 */
#pragma once

#include "IUpdateHost.h"
#include "IUpdateStatusView.h"
#include "UpdateTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace updatetest
{

// The status window's state, kept beyond the window's own life.
struct SViewState
{
    std::string strText = "Datafile update";
    std::vector<std::string> texts;
    bool bVisible = false;
    bool bDestroyed = false;
};

class CRecordingView : public IUpdateStatusView
{
public:
    explicit CRecordingView(std::shared_ptr<SViewState> pState) : m_pState(std::move(pState)) {}
    ~CRecordingView() override { m_pState->bDestroyed = true; }
    void SetStatusText(const std::string& strText) override
    {
        m_pState->strText = strText;
        // The starting title is in strText alone, so texts stays empty until the first call here.
        m_pState->texts.push_back(strText);
    }
    std::string StatusText() const override { return m_pState->strText; }
    void ShowStatus(bool bShow) override { m_pState->bVisible = bShow; }
    bool IsStatusVisible() const override { return m_pState->bVisible; }

private:
    std::shared_ptr<SViewState> m_pState;
};

class CRecordingHost : public IUpdateHost
{
public:
    std::string ProgramDirectory() const override { return m_strDirectory; }
    std::string FtpServer() override { return m_strServer; }
    std::string HomePage() const override { return "http://www.zephra-inc.example"; }
    std::int32_t UpdateWhen() const override { return m_nUpdateWhen; }
    SUpdateFirewall Firewall() const override { return {}; }
    bool IsAolCurrentBrowser() const override { return m_bAol; }
    bool RunAolUpdateDialog() override
    {
        ++m_nAolDialogs;
        return m_bAolAnswer;
    }
    void OpenUrl(const std::string& strUrl) override { m_urls.push_back(strUrl); }
    std::unique_ptr<IUpdateStatusView> CreateStatusView(CUpdateController&) override
    {
        // Records are added and not removed, so back() is the newest window and size() counts the
        // windows made so far.
        m_views.push_back(std::make_shared<SViewState>());
        return std::make_unique<CRecordingView>(m_views.back());
    }
    void ReloadDatafile() override
    {
        // The file is read during the call, so the entry proves what was in place at the moment of
        // the reload.
        m_reloads.push_back(ReadFile(m_strDirectory + "/URLDAT10.ZPR"));
    }
    void PostDatafileUpdated() override { ++m_nNotices; }

    std::string m_strDirectory;
    std::string m_strServer = "127.0.0.1:1";
    // With 0 an installation posts the notice; with 1 it does not.
    std::int32_t m_nUpdateWhen = 1;
    bool m_bAol = false;
    bool m_bAolAnswer = true;
    int m_nAolDialogs = 0;
    std::vector<std::string> m_urls;
    std::vector<std::shared_ptr<SViewState>> m_views;
    std::vector<Bytes> m_reloads;
    int m_nNotices = 0;
};

} // namespace updatetest
