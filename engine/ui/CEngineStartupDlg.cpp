/*
 * Shows a frameless white window with the logo, a fixed text and a status line while the engine
 * starts. The constructor takes its controls from form 106 or, failing that, from BuildLayout,
 * then finds them by object name, so both ways must supply the same names. The logo is not a
 * control: a frame only marks its rectangle, and paintEvent draws it there.
 */
#include "CEngineStartupDlg.h"

#include "CDialogResource.h"
#include "CEngineArtwork.h"
#include "DialogUnits.h"
#include "EngineControlIds.h"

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
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    if (!CDialogResource::Load(this, 106,
                               {{IDC_STARTUP_LOGO_FRAME, &QWidget::staticMetaObject},
                                {IDC_STARTUP_STATUS, &QLabel::staticMetaObject}}))
        BuildLayout();
    // Measured once here; painting uses only m_rcLogo. mapTo is needed because a loaded form puts
    // the frame deeper than a direct child.
    const QWidget* pFrame = findChild<QWidget*>(ControlName(IDC_STARTUP_LOGO_FRAME));
    m_rcLogo = QRect(pFrame->mapTo(this, QPoint(0, 0)), pFrame->size());
    m_pStatus = findChild<QLabel*>(ControlName(IDC_STARTUP_STATUS));
    m_pStatus->setTextFormat(Qt::PlainText);

    // Without its logo the window has nothing more to set up.
    m_logo = CEngineArtwork::Bitmap(CEngineArtwork::IDB_LOGO);
}

void CEngineStartupDlg::BuildLayout()
{
    setFixedSize(DluSize(224, 167));
    auto* pFrame = new QWidget(this);
    pFrame->setObjectName(ControlName(IDC_STARTUP_LOGO_FRAME));
    pFrame->setGeometry(DluRect(5, 0, 213, 146));
    pFrame->hide();
    auto* pText =
        new QLabel(QStringLiteral("Please wait while loading and initializing ..."), this);
    pText->setGeometry(DluRect(5, 146, 213, 9));
    pText->setAlignment(Qt::AlignCenter);
    auto* pStatus = new QLabel(this);
    pStatus->setObjectName(ControlName(IDC_STARTUP_STATUS));
    pStatus->setGeometry(DluRect(5, 156, 213, 9));
    pStatus->setAlignment(Qt::AlignCenter);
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
    // Centred at each show in the area panels leave free: in 1920 x 1040 at the origin a 400 x 300
    // window goes to 959 - 199 = 760, 519 - 149 = 370.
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
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the -1 its right and bottom sides would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
