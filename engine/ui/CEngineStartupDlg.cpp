#include "CEngineStartupDlg.h"

#include "CEngineArtwork.h"
#include "DialogUnits.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

CEngineStartupDlg::CEngineStartupDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("106"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    setFont(font);
    setFixedSize(DluSize(224, 167));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    m_rcLogo = DluRect(5, 0, 213, 146);
    auto* pFrame = new QWidget(this);
    pFrame->setObjectName(QStringLiteral("1111"));
    pFrame->setGeometry(m_rcLogo);
    pFrame->hide();
    auto* pText =
        new QLabel(QStringLiteral("Please wait while loading and initializing ..."), this);
    pText->setGeometry(DluRect(5, 146, 213, 9));
    pText->setAlignment(Qt::AlignCenter);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("1112"));
    m_pStatus->setGeometry(DluRect(5, 156, 213, 9));
    m_pStatus->setAlignment(Qt::AlignCenter);

    // Without its logo the window has nothing more to set up.
    m_logo = CEngineArtwork::Bitmap(CEngineArtwork::IDB_LOGO);
}

void CEngineStartupDlg::SetStatus(const QString& strText)
{
    m_pStatus->setText(strText);
}

QString CEngineStartupDlg::Status() const
{
    return m_pStatus->text();
}

void CEngineStartupDlg::showEvent(QShowEvent* pEvent)
{
    if (QScreen* pScreen = QGuiApplication::primaryScreen())
        move(pScreen->availableGeometry().center() - rect().center());
    QDialog::showEvent(pEvent);
}

void CEngineStartupDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_logo.isNull())
    {
        // At its own size, at the top-left corner of the logo area.
        p.setClipRect(m_rcLogo);
        p.drawPixmap(m_rcLogo.topLeft(), m_logo);
        p.setClipping(false);
    }
    p.setPen(QColor(128, 128, 128));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
