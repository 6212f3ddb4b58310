/*
 * Shows a frameless window with the logo, the version, the build time and credits that move
 * upwards. The constructor works in a fixed order: it takes a form or lays out its own controls,
 * measures the two frames, fills the credit lines, then starts the timer. From then on each timer
 * event runs Tick, which alters the off-screen pixmap m_credits and asks for a repaint; paintEvent
 * copies that pixmap and the logo to the window.
 */
#include "CEngineAboutDlg.h"

#include "CDialogResource.h"
#include "CEngineArtwork.h"
#include "DialogUnits.h"
#include "EngineControlIds.h"
#include "EngineStringIds.h"
#include "EngineStrings.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>

#ifndef ZEPHRA_ENGINE_VERSION
// Fallback for a build that does not define the version. CModuleVersionInfo.cpp has the same
// fallback, and the dialog shows the version from there, so change both together.
#define ZEPHRA_ENGINE_VERSION "1.0.0.0"
#endif

// The engine's version block, read back by CModuleVersionInfo from the program file.
ZEPHRA_VERSION_BLOCK(kEngineVersionBlock, "Zephra Engine", ZEPHRA_ENGINE_VERSION, "");

namespace
{
std::string Line(std::string strText)
{
    if (strText.size() > CEngineAboutDlg::kCreditChars - 1)
        strText.resize(CEngineAboutDlg::kCreditChars - 1);
    return strText;
}
} // namespace

CEngineAboutDlg::CEngineAboutDlg(const std::string& strWebAddress,
                                 const std::string& strSupportEmail, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("104"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    if (!CDialogResource::Load(this, 104,
                               {{IDC_LOGO_FRAME, &QWidget::staticMetaObject},
                                {IDC_CREDITS_FRAME, &QWidget::staticMetaObject},
                                {IDC_VERSION, &QLabel::staticMetaObject},
                                {IDC_BUILD, &QLabel::staticMetaObject},
                                {IDOK, &QAbstractButton::staticMetaObject}}))
        BuildLayout();

    // The logo and the credits are drawn into the places of the frames 1114 and 1113.
    const auto place = [this](int nId)
    {
        // Both frames exist here, as Load requires them and BuildLayout creates them. mapTo gives
        // the right position even when a form nests the frame in other widgets.
        const QWidget* pFrame = findChild<QWidget*>(ControlName(nId));
        return QRect(pFrame->mapTo(this, QPoint(0, 0)), pFrame->size());
    };
    m_rcLogo = place(IDC_LOGO_FRAME);
    m_rcCredits = place(IDC_CREDITS_FRAME);
    m_pVersion = findChild<QLabel*>(ControlName(IDC_VERSION));
    m_pBuild = findChild<QLabel*>(ControlName(IDC_BUILD));
    auto* pOk = findChild<QAbstractButton*>(ControlName(IDOK));
    // A form may use another kind of button for IDOK, but setDefault belongs to QPushButton.
    if (auto* pPush = qobject_cast<QPushButton*>(pOk))
        pPush->setDefault(true);
    connect(pOk, &QAbstractButton::clicked, this, &CEngineAboutDlg::OnOk);

    // Credit lines: three from the string table, the rest fixed.
    m_arrCredits[0] = Line(EngineStrings().Get(IDS_ABOUT_WELCOME));
    m_arrCredits[1] = Line("          Zephra");
    m_arrCredits[2] = Line(EngineStrings().Get(IDS_ABOUT_HIT_MAKER));
    // Entries 3 to 7, 9 and 13 are left empty and pass by as blank lines.
    m_arrCredits[8] = Line(EngineStrings().Get(IDS_ABOUT_SUPPORT));
    m_arrCredits[10] = Line("       Zephra Inc.");
    m_arrCredits[11] = Line("       " + strWebAddress);
    m_arrCredits[12] = Line("       " + strSupportEmail);

    m_versionInfo.Read();
    m_pVersion->setText(QString::fromStdString(m_versionInfo.GetVersionText()));
    m_pBuild->setText(BuildText());

    m_credits = QPixmap(m_rcCredits.size());
    m_credits.fill(Qt::white);
    m_logo = CEngineArtwork::Bitmap(CEngineArtwork::IDB_LOGO);
    m_timer.start(kTimerMs, this);
}

// Gives the controls the same object names a form would, because the constructor looks them up by
// name afterwards. The two frames stay hidden; just their geometry is used.
void CEngineAboutDlg::BuildLayout()
{
    setFixedSize(DluSize(266, 115));
    for (const auto& [nId, rect] : {std::pair{int(IDC_LOGO_FRAME), DluRect(6, 4, 85, 59)},
                                    std::pair{int(IDC_CREDITS_FRAME), DluRect(133, 34, 119, 55)}})
    {
        auto* pFrame = new QWidget(this);
        pFrame->setObjectName(ControlName(nId));
        pFrame->setGeometry(rect);
        pFrame->hide();
    }
    auto* pVersion = new QLabel(this);
    pVersion->setObjectName(ControlName(IDC_VERSION));
    pVersion->setGeometry(DluRect(94, 9, 168, 8));
    pVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* pBuild = new QLabel(this);
    pBuild->setObjectName(ControlName(IDC_BUILD));
    pBuild->setGeometry(DluRect(5, 90, 193, 8));
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(ControlName(IDOK));
    pOk->setGeometry(DluRect(209, 94, 50, 14));
}

QString CEngineAboutDlg::BuildText() const
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a blank, __TIME__ "hh:mm:ss".
    return QString::fromStdString(EngineStrings().Get(IDS_ABOUT_LAST_BUILD)) +
           QStringLiteral(__DATE__ " " __TIME__);
}

void CEngineAboutDlg::showEvent(QShowEvent* pEvent)
{
    if (QScreen* pScreen = QGuiApplication::primaryScreen())
        move(pScreen->availableGeometry().center() - rect().center());
    QDialog::showEvent(pEvent);
}

// Either scrolls by one pixel or, once a full line height has gone by, draws the next line. The
// first call finds both counters 0 and so draws at once. With a line height of 13, a line takes 13
// scrolling ticks and one drawing tick, 280 ms.
void CEngineAboutDlg::Tick()
{
    // The index is 14 between drawing the last line and this check, so it has to wrap before it is
    // used.
    if (m_nLineIndex > kCreditLines - 1)
        m_nLineIndex = 0;
    if (m_nPixelCount != m_nLineHeight)
    {
        ++m_nPixelCount;
        // scroll leaves the uncovered bottom row as it was; without the white fill its pixels
        // would be smeared upwards.
        m_credits.scroll(0, -1, m_credits.rect());
        QPainter p(&m_credits);
        p.fillRect(QRect(0, m_credits.height() - 1, m_credits.width(), 1), Qt::white);
        update(m_rcCredits);
        return;
    }
    QPainter p(&m_credits);
    p.setFont(font());
    const QFontMetrics metrics(font());
    if (m_nLineHeight == 0)
        m_nLineHeight = metrics.height();
    p.setPen(Qt::black);
    // The line's top stands 20 pixels above the bottom of the rectangle.
    p.drawText(QPoint(0, m_credits.height() - 20 + metrics.ascent()),
               QString::fromStdString(m_arrCredits[m_nLineIndex]));
    ++m_nLineIndex;
    m_nPixelCount = 0;
    update(m_rcCredits);
}

void CEngineAboutDlg::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() == m_timer.timerId())
        Tick();
    else
        QDialog::timerEvent(pEvent);
}

void CEngineAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The logo is scaled to its frame, whereas the credits are copied at their own size, which
    // equals that of m_rcCredits.
    p.drawPixmap(m_rcLogo, m_logo);
    p.drawPixmap(m_rcCredits.topLeft(), m_credits);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CEngineAboutDlg::OnOk()
{
    m_timer.stop();
    accept();
}
