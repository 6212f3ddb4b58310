#pragma once

#include "IUpdateHost.h"
#include "IUpdateStatusView.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class CAutoUpdateThread;
struct CFtpSessionParams;

// The client's datafile update on the user-interface thread: the one status window and the one
// update thread that may exist, the start of an update by either route, the reports of the
// running update and the installation of the file it fetched. The thread reaches it only by
// queued calls (its reports) and one blocking call (the installation).
class CUpdateController : public QObject
{
    Q_OBJECT

public:
    // What the last installation came to.
    enum class EInstall
    {
        kNone,
        kInstalled,
        kNotCompatible,
        kDamaged,
        kBadSignature,
        kNotWritten,
    };

    explicit CUpdateController(IUpdateHost& host, QObject* pParent = nullptr);
    // Stops a running update and waits (a bounded time) until its thread has ended.
    ~CUpdateController() override;

    // Starts an update with its status window shown or hidden. America Online users get
    // dialog 257 and the file through their browser (no thread: null). Otherwise a new status
    // window replaces any earlier one, and a thread starts unless one runs already (null then;
    // the running thread reports to the new window).
    CAutoUpdateThread* StartDatafileUpdate(bool bShowStatus);

    // A report of the running update (the update thread's, delivered on this thread).
    void UpdateReport(int nCode, const std::string& strText);
    // "AUTOUPD.$$$" in the program directory replaces the datafile when it is compatible and
    // loads, and its signature "AUTOUPD.$$$.minisig", when there is one, verifies; the two are
    // installed together. The main window then reloads. The outcome is shown in the status
    // window; a signature that fails also in a message box.
    EInstall InstallDatafile();

    // "&Close" of the status window: a running update is stopped and its window hidden (it goes
    // when the update ends); without one, the window goes at once.
    void OnStatusClose();

    IUpdateStatusView* StatusView() const { return m_pStatus.get(); }
    bool IsUpdateRunning() const { return m_pThread != nullptr; }
    CAutoUpdateThread* Thread() const { return m_pThread.get(); }
    EInstall LastInstall() const { return m_eLastInstall; }

    // The address of the datafile for America Online's browser: the built-in host, never the
    // "FtpServer" setting.
    static std::string AolDatafileUrl();
    // "FtpServer" of section "Settings" ("host" or "host:port"), written with the built-in host
    // when missing.
    static std::string FtpServerSetting();
    // The conversation's parameters for the host's settings now.
    CFtpSessionParams SessionParams() const;

signals:
    // The running update has ended (after its last report was handled).
    void UpdateEnded();

private:
    void ThreadEnded(CAutoUpdateThread* pThread);
    void SetStatus(const std::string& strText);

    IUpdateHost& m_host;
    std::unique_ptr<IUpdateStatusView> m_pStatus;
    std::unique_ptr<CAutoUpdateThread> m_pThread;
    EInstall m_eLastInstall = EInstall::kNone;
    // The running update's server while it is the built-in placeholder; else empty.
    std::string m_strPlaceholderServer;
    bool m_bClosing = false;
};
