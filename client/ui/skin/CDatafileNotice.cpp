#include "CDatafileNotice.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

CDatafileNotice::CDatafileNotice(QWidget* pOwner, const QString& strText)
    : QWidget(pOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowStaysOnTopHint),
      m_strText(strText)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("datafileNotice"));
    // Read as a tool tip with its text (SkinAccessibility.cpp).
    setAccessibleName(m_strText);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    const QFontMetrics metrics(font());
    const QSize size(metrics.horizontalAdvance(m_strText) + 8, metrics.height() + 4);
    setFixedSize(size);
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
    {
        const QRect area = pScreen->availableGeometry();
        move(area.x() + area.width() - size.width(), area.y() + area.height() - size.height());
    }
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this,
            [this]
            {
                m_timer.stop();
                close();
            });
    m_timer.start(kLifetimeMs);
}

void CDatafileNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette palette = QToolTip::palette();
    painter.fillRect(rect(), palette.color(QPalette::ToolTipBase));
    painter.setPen(palette.color(QPalette::ToolTipText));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    painter.drawText(QRect(0, 2, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     m_strText);
}
