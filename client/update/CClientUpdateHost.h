#pragma once

#include "IUpdateHost.h"

class CClientApp;

// The datafile update bound to the client: its program directory, settings, profile, browser
// list, main window and the update's windows on screen.
class CClientUpdateHost : public IUpdateHost
{
public:
    explicit CClientUpdateHost(CClientApp& app) : m_app(app) {}

    std::string ProgramDirectory() const override;
    std::string FtpServer() override;
    std::string HomePage() const override;
    std::int32_t UpdateWhen() const override;
    SUpdateFirewall Firewall() const override;
    bool IsAolCurrentBrowser() const override;
    bool RunAolUpdateDialog() override;
    void OpenUrl(const std::string& strUrl) override;
    std::unique_ptr<IUpdateStatusView> CreateStatusView(CUpdateController& controller) override;
    void ReloadDatafile() override;
    void PostDatafileUpdated() override;

private:
    class QWidget* MainWindow() const;

    CClientApp& m_app;
};
