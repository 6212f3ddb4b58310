#include "CQtTrayIcon.h"

#include "CEngineArtwork.h"

#include <QSystemTrayIcon>

namespace
{
enum : int
{
    WM_LBUTTONDOWN = 0x201,
    WM_LBUTTONDBLCLK = 0x203,
    WM_RBUTTONUP = 0x205,
};
}

CQtTrayIcon::CQtTrayIcon(std::function<void(int, int)> fnNotify) : m_fnNotify(std::move(fnNotify))
{
}

CQtTrayIcon::~CQtTrayIcon()
{
    delete m_pIcon;
}

bool CQtTrayIcon::Add(int nIcon, const std::string& strTip)
{
    if (m_pIcon || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_pIcon = new QSystemTrayIcon(CEngineArtwork::Icon(nIcon));
    m_pIcon->setToolTip(QString::fromStdString(strTip));
    connect(m_pIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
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
    return true;
}

bool CQtTrayIcon::Modify(int nIcon, const std::string& strTip)
{
    if (!m_pIcon)
        return false;
    m_pIcon->setIcon(CEngineArtwork::Icon(nIcon));
    m_pIcon->setToolTip(QString::fromStdString(strTip));
    return true;
}

bool CQtTrayIcon::Delete()
{
    if (!m_pIcon)
        return false;
    m_pIcon->hide();
    m_pIcon->deleteLater();
    m_pIcon = nullptr;
    return true;
}
