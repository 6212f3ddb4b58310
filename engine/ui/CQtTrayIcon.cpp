/*
 * Keeps one desktop tray icon and turns its clicks into the mouse messages of a tray callback. Add
 * shows the icon at once or, without a notification area, keeps icon and tip while m_pRetry looks
 * for one every five seconds and then calls Show. Until then m_bWaiting is set, m_pIcon is null,
 * and Modify and Delete act on the stored request instead.
 */
#include "CQtTrayIcon.h"

#include "CEngineArtwork.h"

#include <QSystemTrayIcon>

CQtTrayIcon::CQtTrayIcon(std::function<void(int, int)> fnNotify)
    : m_fnNotify(std::move(fnNotify)), m_pRetry(new QTimer(this))
{
    m_pRetry->setInterval(5000);
    connect(m_pRetry, &QTimer::timeout, this,
            [this]
            {
                if (QSystemTrayIcon::isSystemTrayAvailable())
                {
                    m_pRetry->stop();
                    m_bWaiting = false;
                    Show();
                }
            });
}

CQtTrayIcon::~CQtTrayIcon()
{
    delete m_pIcon;
}

bool CQtTrayIcon::Add(int nIcon, const std::string& strTip)
{
    // A second Add is refused while an icon is shown or waiting, so Delete must come first.
    if (m_pIcon || m_bWaiting)
        return false;
    m_nIcon = nIcon;
    m_strTip = strTip;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
    {
        // Shown as soon as a notification area appears.
        m_bWaiting = true;
        m_pRetry->start();
        return false;
    }
    Show();
    return true;
}

void CQtTrayIcon::Show()
{
    // Reads m_nIcon and m_strTip, which Add or a waiting Modify must have stored before.
    m_pIcon = new QSystemTrayIcon(CEngineArtwork::Icon(m_nIcon));
    m_pIcon->setToolTip(QString::fromStdString(m_strTip));
    connect(m_pIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason)
            {
                int nMessage = 0;
                switch (reason)
                {
                case QSystemTrayIcon::Trigger:
                    nMessage = WM_LBUTTONDOWN;
                    break;
                case QSystemTrayIcon::DoubleClick:
                    nMessage = WM_LBUTTONDBLCLK;
                    break;
                case QSystemTrayIcon::Context:
                    nMessage = WM_RBUTTONUP;
                    break;
                default:
                    return;
                }
                if (m_fnNotify)
                    m_fnNotify(1, nMessage);
            });
    m_pIcon->show();
}

bool CQtTrayIcon::Modify(int nIcon, const std::string& strTip)
{
    if (m_bWaiting)
    {
        // Show picks these up later; false only says that nothing is on the desktop yet.
        m_nIcon = nIcon;
        m_strTip = strTip;
        return false;
    }
    if (!m_pIcon)
        return false;
    m_pIcon->setIcon(CEngineArtwork::Icon(nIcon));
    m_pIcon->setToolTip(QString::fromStdString(strTip));
    return true;
}

bool CQtTrayIcon::Delete()
{
    if (m_bWaiting)
    {
        m_bWaiting = false;
        m_pRetry->stop();
        return true;
    }
    if (!m_pIcon)
        return false;
    // Deletion is deferred because Delete may be called from m_fnNotify, while this icon is still
    // emitting its activated signal.
    m_pIcon->hide();
    m_pIcon->deleteLater();
    m_pIcon = nullptr;
    return true;
}
