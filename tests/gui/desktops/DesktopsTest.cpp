// The client's windows on today's desktops, in a run chosen by ZEPHRA_TEST_DESKTOP: "wayland"
// (Qt's wayland platform under a private headless weston, whose screenshots show what the
// compositor really draws), "wayland-pointer" (the same under a weston in a private X server,
// whose pointer xdotool drives) or "scale2" (offscreen with QT_SCALE_FACTOR=2, a device pixel
// ratio of 2). Each window is saved as a PNG into test-output/desktops/<run>.

#include "CDatafileNotice.h"
#include "CHistoryItem.h"
#include "CHistoryWnd.h"
#include "CLoginDlg.h"
#include "CMainFrameWnd.h"
#include "CPrivateWayland.h"
#include "CPrivateXServer.h"
#include "CRecentListWnd.h"
#include "CUnknownSignalDlg.h"
#include "MainWindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace
{

CPrivateWayland* g_pWayland = nullptr;

QString Run()
{
    return qEnvironmentVariable("ZEPHRA_TEST_DESKTOP");
}

QString OutputPath(const QString& strName)
{
    const QString strFolder = QStringLiteral(ZEPHRA_TEST_OUTPUT "/") + Run();
    QDir().mkpath(strFolder);
    return strFolder + '/' + strName + QStringLiteral(".png");
}

QImage Rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The window drawn in this process at the screen's scale (QWidget::grab).
QImage Grab(QWidget& widget)
{
    return Rgb(widget.grab().toImage());
}

// The window drawn at scale 1, whatever the screen's.
QImage RenderAtScale1(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return Rgb(image);
}

bool ShowAndWait(QWidget& widget)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget, 10000))
        return false;
    // A frame or two for the compositor to take the buffer.
    QTest::qWait(300);
    return true;
}

// Where the rectangle `part` of `picture` lies in `screen`, pixel for pixel; (-1, -1) if nowhere.
QPoint Find(const QImage& screen, const QImage& picture, const QRect& part)
{
    const QImage needle = picture.copy(part).convertToFormat(QImage::Format_RGB32);
    const QImage hay = screen.convertToFormat(QImage::Format_RGB32);
    const auto nRowBytes = static_cast<std::size_t>(needle.width()) * 4;
    for (int y = 0; y + needle.height() <= hay.height(); ++y)
        for (int x = 0; x + needle.width() <= hay.width(); ++x)
        {
            bool bSame = true;
            for (int r = 0; r < needle.height() && bSame; ++r)
                bSame = std::memcmp(hay.constScanLine(y + r) + static_cast<std::size_t>(x) * 4,
                                    needle.constScanLine(r), nRowBytes) == 0;
            if (bSame)
                return QPoint(x, y) - part.topLeft();
        }
    return QPoint(-1, -1);
}

// Pixels of the window's rectangle that the compositor shows wrongly: inside the shape the
// window's own picture, exactly; outside it the desktop as it was before the window came (the
// compositor may draw the desktop a shade differently where it repaints it).
int WrongPixels(const QImage& screen, const QImage& before, const QImage& window, QPoint origin,
                const QRegion& shape)
{
    auto near = [](QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    };
    int nWrong = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
        {
            const QPoint at = origin + QPoint(x, y);
            const QRgb shown = screen.pixel(at);
            const bool bWrong = shape.contains(QPoint(x, y))
                                    ? (shown & 0xFFFFFF) != (window.pixel(x, y) & 0xFFFFFF)
                                    : !near(shown, before.pixel(at));
            nWrong += bWrong;
        }
    return nWrong;
}

// The texts of the window's labels and buttons that do not fit their controls.
QStringList CutTexts(QWidget& window)
{
    QStringList cut;
    auto check = [&cut](QWidget* pWidget, const QString& strText)
    {
        if (!pWidget->isVisible() || strText.isEmpty())
            return;
        const QSize hint = pWidget->sizeHint();
        const int nText = pWidget->fontMetrics().horizontalAdvance(QString(strText).remove('&'));
        if (pWidget->width() < hint.width() || pWidget->height() < hint.height() ||
            pWidget->contentsRect().width() < nText)
            cut << QStringLiteral("%1 (%2 x %3, wants %4 x %5)")
                       .arg(strText)
                       .arg(pWidget->width())
                       .arg(pWidget->height())
                       .arg(hint.width())
                       .arg(hint.height());
    };
    for (QLabel* pLabel : window.findChildren<QLabel*>())
        if (!pLabel->wordWrap())
            check(pLabel, pLabel->text());
    for (QAbstractButton* pButton : window.findChildren<QAbstractButton*>())
        check(pButton, pButton->text());
    return cut;
}

// Runs xdotool on the X server of the compositor with a pointer; false when it failed.
bool Xdotool(const QStringList& args)
{
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_pWayland->XDisplay());
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), args);
    // The event loop runs meanwhile: the window answers the pointer while xdotool drives it.
    return xdotool.waitForStarted(5000) &&
           QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000) &&
           xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// Counts the mouse presses its object is sent.
class CPressCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        m_nPresses += pEvent->type() == QEvent::MouseButtonPress;
        return false;
    }
    int m_nPresses = 0;
};

} // namespace

class CDesktopsTest : public QObject
{
    Q_OBJECT

private:
    // The compositor's picture of the desktop; the test fails without one.
    QImage Screenshot()
    {
        std::string strError;
        QImage screen = g_pWayland->Screenshot(strError);
        if (screen.isNull())
            qWarning("%s", strError.c_str());
        return screen;
    }

    // On Wayland: the window appears where the compositor put it, with the desktop in the
    // corners that the shape leaves out. At 2x: the window is its 1x picture with every pixel
    // doubled, but for the parts where text is drawn (sharper at 2x, not doubled).
    void CheckSkinned(CGfxFrameWnd& window, const QRect& probe, const QList<QRect>& texts,
                      const QImage& before)
    {
        QVERIFY(window.windowHandle() != nullptr);
        // The shape reaches the platform window (on Wayland: its input region).
        QCOMPARE(window.windowHandle()->mask(), window.SkinRegion());
        QImage picture = Grab(window);
        if (g_pWayland != nullptr)
        {
            const QImage screen = Screenshot();
            QVERIFY(!screen.isNull());
            screen.save(OutputPath(window.objectName() + QStringLiteral("-screen")));
            const QPoint origin = Find(screen, picture, probe);
            QVERIFY2(origin.x() >= 0, "the window is not on the compositor's screen");
            QCOMPARE(WrongPixels(screen, before, picture, origin, window.SkinRegion()), 0);
            return;
        }
        QCOMPARE(window.devicePixelRatio(), 2.0);
        // The focus mark is drawn, not a bitmap: the comparison takes the face without it.
        window.setFocus();
        QVERIFY(window.hasFocus());
        picture = Grab(window);
        QCOMPARE(picture.size(), window.size() * 2);
        const QImage doubled = RenderAtScale1(window).scaled(picture.size(), Qt::IgnoreAspectRatio,
                                                             Qt::FastTransformation);
        QRegion bitmapArea(picture.rect());
        for (const QRect& rect : texts)
            bitmapArea -= QRect(rect.topLeft() * 2, rect.size() * 2);
        int nDifferent = 0;
        for (const QRect& rect : bitmapArea)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    nDifferent += picture.pixel(x, y) != doubled.pixel(x, y);
        QCOMPARE(nDifferent, 0);
        // The shape at 2x: transparent exactly outside the doubled mask.
        int nShapeWrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                nShapeWrong += (qAlpha(picture.pixel(x, y)) == 255) !=
                               window.SkinRegion().contains(QPoint(x / 2, y / 2));
        QCOMPARE(nShapeWrong, 0);
    }

    // A dialog of the main window: shown, transient for it, in front of it (on Wayland the
    // compositor shows the dialog's own picture where it lies), its texts not cut.
    void CheckDialog(QDialog& dialog, QWidget& parent, const QString& strName)
    {
        QVERIFY(ShowAndWait(dialog));
        QVERIFY(dialog.windowHandle() != nullptr);
        QCOMPARE(dialog.windowHandle()->transientParent(), parent.windowHandle());
        const QImage picture = Grab(dialog);
        picture.save(OutputPath(strName));
        QCOMPARE(CutTexts(dialog), QStringList());
        if (g_pWayland == nullptr)
            return;
        const QImage screen = Screenshot();
        QVERIFY(!screen.isNull());
        screen.save(OutputPath(strName + QStringLiteral("-screen")));
        const QRect middle(picture.width() / 4, picture.height() / 4, picture.width() / 2,
                           picture.height() / 2);
        QVERIFY2(Find(screen, picture, middle).x() >= 0, "the dialog is not in front");
    }

    // The pointer in the screen's bottom-right corner, where no window is drawn over.
    static void ParkPointer()
    {
        if (g_pWayland != nullptr && !g_pWayland->XDisplay().isEmpty())
            QVERIFY(Xdotool(
                {QStringLiteral("mousemove"), QStringLiteral("1023"), QStringLiteral("767")}));
    }

private slots:
    void init() { ParkPointer(); }

    void initTestCase()
    {
        if (g_pWayland != nullptr)
            QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        else
            QCOMPARE(qApp->devicePixelRatio(), 2.0);
    }

    // A bitmap drawn at its own size on a surface of device pixel ratio 2, by a painter that
    // smooths pixmaps for the rest of its drawing: every bitmap pixel becomes 2 x 2 of its own.
    void bitmapAtDeviceRatio2()
    {
        CSkinBitmap bitmap;
        QVERIFY(bitmap.LoadBitmapResource(CMainFrameWnd::IDB_MAIN_FACE));
        QImage surface(bitmap.Width() * 2, bitmap.Height() * 2, QImage::Format_RGB32);
        surface.setDevicePixelRatio(2);
        surface.fill(Qt::white);
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        bitmap.Draw(painter, 0, 0, bitmap.Width(), bitmap.Height(), true);
        QVERIFY(painter.testRenderHint(QPainter::SmoothPixmapTransform));
        painter.end();
        surface.setDevicePixelRatio(1);
        const QImage doubled =
            bitmap.Image().scaled(surface.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QVERIFY(surface == doubled.convertToFormat(QImage::Format_RGB32));
    }

    void mainWindow()
    {
        const QImage before = g_pWayland != nullptr ? Screenshot() : QImage();
        CFakeMainFrameLogic logic;
        logic.AddItems(3);
        CMainFrameWnd window(logic);
        window.setObjectName(QStringLiteral("main"));
        window.CreateRecentList();
        QVERIFY(ShowAndWait(window));
        Grab(window).save(OutputPath(QStringLiteral("main")));
        QList<QRect> texts{CMainFrameWnd::kStatusRect};
        if (window.RecentListWnd() != nullptr)
            texts << window.RecentListWnd()->geometry();
        CheckSkinned(window, QRect(40, 30, 60, 40), texts, before);
    }

    void historyWindow()
    {
        CFakeMainFrameLogic logic;
        logic.AddItems(4);
        for (int i = 0; i < 4; ++i)
        {
            const std::string strNumber = std::to_string(i);
            logic.m_user.m_items.push_back(std::make_unique<CHistoryItem>(
                "k" + strNumber, "Title " + strNumber, "www.example.org", "", 0, 0));
        }
        CMainFrameWnd window(logic);
        QVERIFY(ShowAndWait(window));
        const QImage before = g_pWayland != nullptr ? Screenshot() : QImage();
        CHistoryWnd& history = *window.HistoryWnd();
        history.setObjectName(QStringLiteral("history"));
        history.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&history, 10000));
        QTest::qWait(300);
        QVERIFY(!window.isVisible());
        Grab(history).save(OutputPath(QStringLiteral("history")));
        // Hidden, the main window leaves the desktop as it was before it came.
        const QImage desktop = g_pWayland != nullptr ? before : QImage();
        CheckSkinned(history, QRect(40, 30, 60, 40), {history.List()->geometry()}, desktop);
    }

    // Dragging the face moves the window. On Wayland only the compositor can: the press hands
    // the drag to it (QWindow::startSystemMove), and the window follows the pointer.
    void dragMovesTheWindow()
    {
        if (g_pWayland == nullptr || g_pWayland->XDisplay().isEmpty())
            QSKIP("a compositor with a pointer (the wayland-pointer run) moves windows");
        CFakeMainFrameLogic logic;
        CMainFrameWnd window(logic);
        QVERIFY(ShowAndWait(window));
        const QImage picture = Grab(window);
        const QRect probe(40, 30, 60, 40);
        const QImage before = Screenshot();
        const QPoint origin = Find(before, picture, probe);
        QVERIFY2(origin.x() >= 0, "the window is not on the compositor's screen");
        // A point of the face between the buttons and the status line.
        const QPoint grip = origin + QPoint(130, 112);
        QVERIFY(window.childAt(grip - origin) == nullptr);
        // The press first, and the moves once the window has had it.
        CPressCounter presses;
        window.installEventFilter(&presses);
        QVERIFY(Xdotool({QStringLiteral("mousemove"), QString::number(grip.x()),
                         QString::number(grip.y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
        QVERIFY(QTest::qWaitFor([&] { return presses.m_nPresses > 0; }, 10000));
        QTest::qWait(200);
        // Towards the middle of the screen, in six steps.
        const QPoint step(origin.x() > before.width() / 2 ? -20 : 20,
                          origin.y() > before.height() / 2 ? -15 : 15);
        const QPoint shift = step * 6;
        QStringList args;
        for (int i = 1; i <= 6; ++i)
            args << QStringLiteral("mousemove") << QString::number(grip.x() + step.x() * i)
                 << QString::number(grip.y() + step.y() * i) << QStringLiteral("sleep")
                 << QStringLiteral("0.1");
        args << QStringLiteral("mouseup") << QStringLiteral("1");
        QVERIFY(Xdotool(args));
        ParkPointer();
        QTest::qWait(300);
        const QImage after = Screenshot();
        after.save(OutputPath(QStringLiteral("dragged-screen")));
        // The press gave the window the focus: it looks for its picture as it is now.
        QCOMPARE(Find(after, Grab(window), probe), origin + shift);
    }

    void dialogsOfTheMainWindow()
    {
        CFakeMainFrameLogic logic;
        CMainFrameWnd window(logic);
        QVERIFY(ShowAndWait(window));
        {
            CUnknownSignalDlg dialog(&window);
            CheckDialog(dialog, window, QStringLiteral("unknown-signal"));
        }
        CLoginDlg login(&window);
        CheckDialog(login, window, QStringLiteral("login"));
    }
};

int main(int argc, char** argv)
{
    std::unique_ptr<CPrivateXServer> pXServer;
    std::unique_ptr<CPrivateWayland> pWayland;
    const bool bPointer = Run() == QStringLiteral("wayland-pointer");
    if (Run() == QStringLiteral("wayland") || bPointer)
    {
        if (!CPrivateWayland::IsInstalled(bPointer) ||
            (bPointer && (!CPrivateXServer::IsInstalled() ||
                          QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())))
        {
            std::printf("weston (with its %s backend and weston-screenshooter)%s is not "
                        "installed: skipped\n",
                        bPointer ? "X11" : "headless", bPointer ? ", Xvfb or xdotool" : "");
            return 77;
        }
        std::string strError;
        if (bPointer)
        {
            pXServer = std::make_unique<CPrivateXServer>();
            if (!pXServer->Start(strError))
            {
                std::fprintf(stderr, "%s\n", strError.c_str());
                return 1;
            }
        }
        pWayland = std::make_unique<CPrivateWayland>();
        if (!pWayland->Start(strError, pXServer ? pXServer->Display() : QString()))
        {
            std::fprintf(stderr, "%s\n", strError.c_str());
            return 1;
        }
        pWayland->UseInThisProcess();
        g_pWayland = pWayland.get();
    }
    QApplication app(argc, argv);
    CDesktopsTest test;
    const int nResult = QTest::qExec(&test, argc, argv);
    g_pWayland = nullptr;
    return nResult;
}

#include "DesktopsTest.moc"
