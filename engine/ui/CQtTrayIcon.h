#pragma once

#include "ITrayIcon.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QSystemTrayIcon;

// The tray icon on the desktop (StatusNotifierItem or the X11 tray, whichever Qt finds). Mouse
// actions are reported as the tray callback's mouse messages.
class CQtTrayIcon : public QObject, public ITrayIcon
{
    Q_OBJECT

public:
    // fnNotify(icon identifier, mouse message).
    explicit CQtTrayIcon(std::function<void(int, int)> fnNotify);
    ~CQtTrayIcon() override;

    bool Add(int nIcon, const std::string& strTip) override;
    bool Modify(int nIcon, const std::string& strTip) override;
    bool Delete() override;

    // The icon waits for a notification area (a panel that starts after the engine).
    bool IsWaitingForTray() const { return m_bWaiting; }

private:
    void Show();

    std::function<void(int, int)> m_fnNotify;
    QSystemTrayIcon* m_pIcon = nullptr;
    bool m_bWaiting = false;
    int m_nIcon = 0;
    std::string m_strTip;
    QTimer* m_pRetry;
};
