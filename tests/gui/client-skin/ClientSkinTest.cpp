/*
 * Checks the bitmap-skinned windows of the client: main window, recent list, history window and
 * datafile notice. A fake logic object stands behind the windows and records the commands, pages,
 * paints and closes it receives, and also holds the recent items and the user's history. Tests
 * send mouse events straight to a widget at fixed pixel positions, then look at those records or
 * at a grabbed picture. Events that are sent take effect at once, whereas window moves, repaints
 * and posted closes may need the event loop and are waited for. Pictures are also saved to an
 * output folder for viewing and are not compared with stored ones.
 */
#include "CClock.h"
#include "CDatafileNotice.h"
#include "CGfxFrameWnd.h"
#include "CHistoryWnd.h"
#include "CMainFrameWnd.h"
#include "CRecentList.h"
#include "CRecentListWnd.h"
#include "CUserHistory.h"
#include "HistoryTestSupport.h"
#include "IMainFrameLogic.h"
#include "MainWindowTestSupport.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

using namespace zephra::platform;

namespace
{

using CFakeLogic = CFakeMainFrameLogic;

// Makes the folder on each call, which does nothing if it is already there. The build has to
// define ZEPHRA_TEST_OUTPUT as a string literal, because it is joined to the file pattern at
// compile time.
QString OutputPath(const QString& strName)
{
    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
    return QStringLiteral(ZEPHRA_TEST_OUTPUT "/%1.png").arg(strName);
}

void SendMouse(QWidget* pWidget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    // Qt reports the button that caused the event apart from the buttons held afterwards. A move
    // has no causing button, and a release names the left button while the held set is already
    // empty.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position is worked out from where the widget is now. In a drag the same local
    // point therefore means a different screen point after each step.
    QMouseEvent event(type, QPointF(local), QPointF(pWidget->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    // The event goes directly to this widget and is handled before the call returns. Qt's search
    // for the widget under the pointer is skipped, so a point need not lie on a visible or
    // uncovered part.
    QApplication::sendEvent(pWidget, &event);
}

void Press(QWidget* pWidget, QPoint local)
{
    SendMouse(pWidget, QEvent::MouseButtonPress, local, Qt::LeftButton);
}

void Release(QWidget* pWidget, QPoint local)
{
    SendMouse(pWidget, QEvent::MouseButtonRelease, local, Qt::NoButton);
}

void Click(QWidget* pWidget, QPoint local)
{
    // No move event is sent between the two, so a press that starts a drag ends without shifting
    // the window.
    Press(pWidget, local);
    Release(pWidget, local);
}

// Whether the picture shows the bitmap at (x, y), pixel for pixel.
bool Shows(const QImage& picture, const CSkinBitmap& bitmap, int x, int y)
{
    // Both sides are converted to RGB32, since QImage treats pictures of different formats as
    // unequal even when they look the same. An empty bitmap counts as not shown, so one that
    // failed to load cannot pass.
    const QImage part =
        picture.copy(x, y, bitmap.Width(), bitmap.Height()).convertToFormat(QImage::Format_RGB32);
    return !bitmap.IsEmpty() && part == bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

// Pixels of text in that colour drawn on black: the colour scaled by the glyph's coverage.
int CountTextColour(const QImage& picture, const QRect& rect, QRgb colour)
{
    // Dividing by the strongest channel removes the brightness and leaves the hue. For a target of
    // (255, 0, 0) a half-covered pixel of (128, 0, 0) gives 1, 0, 0 as well and counts, whereas a
    // grey one gives 1, 1, 1 and does not. The target must not be black, as its strongest channel
    // is the divisor.
    const QColor target(colour);
    const double dTargetMax = std::max({target.red(), target.green(), target.blue()});
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
        {
            const QColor c(picture.pixel(x, y));
            const double dMax = std::max({c.red(), c.green(), c.blue()});
            // Skips pixels that are nearly black. Their ratios are mostly rounding, and a fully
            // black one would mean a division by zero.
            if (dMax < 60)
                continue;
            const bool bLike = std::abs(c.red() / dMax - target.red() / dTargetMax) < 0.15 &&
                               std::abs(c.green() / dMax - target.green() / dTargetMax) < 0.15 &&
                               std::abs(c.blue() / dMax - target.blue() / dTargetMax) < 0.15;
            n += bLike;
        }
    return n;
}

// Pixels that are not black.
int CountLit(const QImage& picture, const QRect& rect)
{
    // The grey threshold of 40 ignores the faint edges of smoothed text. Pure red still counts:
    // qGray weighs it 11/32, which gives 87. The rectangle has to lie within the picture.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += qGray(picture.pixel(x, y)) > 40;
    return n;
}

// A font of the list whose line height (character height - 4) fits nLines lines in 72 pixels.
QFont FontForLines(int nLines)
{
    // Tries pixel sizes upwards and takes the first that fits. Five lines need a line height of 13
    // or 14, as 72 / 13 and 72 / 14 both round down to 5, hence a font height of 17 or 18. If no
    // size fits, the last one tried is returned, so the caller should check the line count.
    QFont font(QStringLiteral("Arial"));
    for (int nPixels = 4; nPixels < 60; ++nPixels)
    {
        font.setPixelSize(nPixels);
        if (72 / (QFontMetrics(font).height() - 4) == nLines)
            return font;
    }
    return font;
}

// Returns the first button with that command, or null. The window keeps ownership, so the pointer
// is good only as long as the window. Two buttons of the main window send 1003, and this finds
// just the earlier one.
const CSkinButton* ButtonOf(const CGfxFrameWnd& wnd, int nCommand)
{
    for (const auto& pButton : wnd.Buttons())
        if (pButton->m_nCommand == nCommand)
            return pButton.get();
    return nullptr;
}

} // namespace

// Qt Test runs these slots in the order of declaration, and the two _data slots fill the tables
// for the tests they are named after.
class ClientSkinTest : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowSitsAtTheWorkAreasCorner();
    void mainButtonsSendTheirCommands_data();
    void mainButtonsSendTheirCommands();
    void pressShowsDownAndReleaseOutsideSendsNothing();
    void releaseOverAnotherButtonSendsThePressedCommand();
    void dragMovesTheWindowAndKeepsItsShape();
    void bitmapResourcesLoadAndDamageDrawsNothing();
    void missingBitmapsLeaveAWorkingWindow();
    void faceStatusAndPaletteChange();
    void activationAndClose();
    void recentListColoursAndClick();
    void recentListScrollsTenItemsInFiveLines();
    void historyDeleteAsksAndRemovesTheSelection_data();
    void historyDeleteAsksAndRemovesTheSelection();
    void historyBackPutsTheMainWindowWhereItWas();
    void historyButtons();
    void datafileNoticeSizePlaceAndTime();
};

void ClientSkinTest::mainWindowSitsAtTheWorkAreasCorner()
{
    CFakeLogic logic;
    CMainFrameWnd wnd(logic);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(wnd.size(), QSize(450, 125));
    QCOMPARE(wnd.Background().Width(), 450);
    // Compares the last pixel of the window with the last pixel of the work area, so a task bar or
    // panel is left uncovered.
    QCOMPARE(wnd.geometry().bottomRight(), area.bottomRight());
    QCOMPARE(wnd.windowTitle(), QStringLiteral("Zephra"));
    QVERIFY(wnd.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!wnd.windowIcon().isNull());
    wnd.windowIcon().pixmap(48, 48).save(OutputPath(QStringLiteral("program-icon")));
    // Constructing the main window shows nothing. The history window is created along with it and
    // is hidden as well.
    QVERIFY(!wnd.isVisible());
    QVERIFY(wnd.HistoryWnd() != nullptr);
    QVERIFY(!wnd.HistoryWnd()->isVisible());
}

void ClientSkinTest::mainButtonsSendTheirCommands_data()
{
    // Each point is a pixel inside the window, and command 0 stands for "no command expected". Two
    // different buttons share 1003, and the last two rows click on places without a button.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("command");
    QTest::newRow("settings") << QPoint(60, 24) << 11;
    QTest::newRow("history") << QPoint(60, 48) << 10;
    QTest::newRow("help") << QPoint(60, 72) << 1002;
    QTest::newRow("close") << QPoint(60, 96) << 1003;
    QTest::newRow("home") << QPoint(388, 59) << 3;
    QTest::newRow("minimise") << QPoint(423, 10) << 12;
    QTest::newRow("small close") << QPoint(434, 10) << 1003;
    QTest::newRow("face") << QPoint(128, 60) << 0;
    QTest::newRow("status line") << QPoint(200, 98) << 0;
}

void ClientSkinTest::mainButtonsSendTheirCommands()
{
    QFETCH(QPoint, point);
    QFETCH(int, command);
    CFakeLogic logic;
    CMainFrameWnd wnd(logic);
    wnd.show();
    Click(&wnd, point);
    // Compares the whole record, so a command sent twice, or an extra one, fails as well as a
    // wrong one.
    QCOMPARE(logic.m_commands, command == 0 ? std::vector<int>{} : std::vector<int>{command});
}

void ClientSkinTest::pressShowsDownAndReleaseOutsideSendsNothing()
{
    CFakeLogic logic;
    CMainFrameWnd wnd(logic);
    wnd.show();
    const CSkinButton* pSettings = ButtonOf(wnd, ID_SETTINGS);
    QVERIFY(pSettings != nullptr);
    // The first picture is the reference state: the settings button drawn up with its corner at
    // (16, 14). The same place is compared again while pressed and after the release.
    QVERIFY(Shows(wnd.grab().toImage(), pSettings->m_bmpUp, 16, 14));

    Press(&wnd, QPoint(30, 20));
    QCOMPARE(wnd.PressedButton(), pSettings);
    const QImage pressed = wnd.grab().toImage();
    QVERIFY(Shows(pressed, pSettings->m_bmpDown, 16, 14));
    pressed.save(OutputPath(QStringLiteral("main-settings-pressed")));

    // The point has no button under it, so the press is cancelled: nothing is sent, the pressed
    // button is forgotten and the up picture returns.
    Release(&wnd, QPoint(250, 50));
    QVERIFY(logic.m_commands.empty());
    QCOMPARE(wnd.PressedButton(), nullptr);
    QVERIFY(Shows(wnd.grab().toImage(), pSettings->m_bmpUp, 16, 14));
}

void ClientSkinTest::releaseOverAnotherButtonSendsThePressedCommand()
{
    CFakeLogic logic;
    CMainFrameWnd wnd(logic);
    wnd.show();
    // Differs from the test above in that the release finds a button under it. A command is then
    // sent, but it belongs to the button that took the press, not to the one below the pointer.
    Press(&wnd, QPoint(30, 20));
    SendMouse(&wnd, QEvent::MouseMove, QPoint(30, 95), Qt::LeftButton);
    Release(&wnd, QPoint(30, 95));
    QCOMPARE(logic.m_commands, std::vector<int>{ID_SETTINGS});
    // Moving with a button held does not drag the window.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(wnd.geometry().bottomRight(), area.bottomRight());
}

void ClientSkinTest::dragMovesTheWindowAndKeepsItsShape()
{
    CFakeLogic logic;
    CMainFrameWnd wnd(logic);
    wnd.move(100, 200);
    wnd.show();
    // The window system may carry out a move later, so positions are waited for before the next
    // step depends on them.
    QTRY_COMPARE(wnd.pos(), QPoint(100, 200));
    Press(&wnd, QPoint(200, 5));
    QVERIFY(wnd.IsDragging());
    // The pointer goes from (200, 5) to (230, 25), a shift of (30, 20), which takes the window
    // from (100, 200) to (130, 220). The next move is a shift of (-10, 10) from the grip point and
    // gives (120, 230).
    SendMouse(&wnd, QEvent::MouseMove, QPoint(230, 25), Qt::LeftButton);
    QTRY_COMPARE(wnd.pos(), QPoint(130, 220));
    // The pointer is now at (200, 5) of the moved window again; a second step moves on.
    SendMouse(&wnd, QEvent::MouseMove, QPoint(190, 15), Qt::LeftButton);
    QTRY_COMPARE(wnd.pos(), QPoint(120, 230));
    Release(&wnd, QPoint(190, 15));
    QVERIFY(!wnd.IsDragging());
    QVERIFY(logic.m_commands.empty());
    // After the release, a move without a button held must leave the window alone.
    SendMouse(&wnd, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    QCOMPARE(wnd.pos(), QPoint(120, 230));

    // The rounded shape: 14 x 14 corner ellipses cut the corners, the edges stay.
    const QRegion shape = wnd.mask();
    // The corner ellipses have a radius of 7 with the centre near (7, 7). The middle of pixel (1,
    // 1) is 5.5 away on both axes, about 7.8 in all, and is cut. Pixel (4, 4) is 2.5 away on both,
    // about 3.5, and stays.
    QCOMPARE(shape, CGfxFrameWnd::RoundRegion(450, 125));
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(449, 124)));
    QVERIFY(!shape.contains(QPoint(1, 1)));
    QVERIFY(shape.contains(QPoint(7, 0)));
    QVERIFY(shape.contains(QPoint(0, 62)));
    QVERIFY(shape.contains(QPoint(225, 124)));
    QVERIFY(shape.contains(QPoint(4, 4)));
}

void ClientSkinTest::bitmapResourcesLoadAndDamageDrawsNothing()
{
    CSkinBitmap face;
    QVERIFY(face.LoadBitmapResource(145));
    QCOMPARE(CSkinBitmap::ResourcePath(145), QStringLiteral(":/client/bitmaps/145.bmp"));
    QCOMPARE(face.Width(), 450);
    QCOMPARE(face.Height(), 125);
    QCOMPARE(face.Palette().size(), 256);

    // Drawn unscaled it is the picture; stretched, every pixel is one of its own colours.
    QImage target(450, 125, QImage::Format_RGB32);
    // One painter serves several images in turn. It has to be ended before an image is read and
    // before it begins on the next.
    QPainter painter(&target);
    face.Draw(painter, 0, 0, 450, 125, true);
    painter.end();
    QCOMPARE(target, face.Image());
    QImage stretched(900, 250, QImage::Format_RGB32);
    painter.begin(&stretched);
    face.Draw(painter, 0, 0, 900, 250, false);
    painter.end();
    // At twice the size each source pixel covers a 2 x 2 block: 777 / 2 and 123 / 2 round down to
    // 388 and 61. Smoothing while stretching would mix neighbouring colours and fail here.
    QCOMPARE(stretched.pixel(777, 123), face.Image().pixel(388, 61));

    QFile file(CSkinBitmap::ResourcePath(145));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // A single missing byte at the end is enough: the loader has to refuse the file as a whole and
    // leave neither picture nor palette behind.
    bytes.chop(1);
    CSkinBitmap damaged;
    QVERIFY(!damaged.LoadBmpFile(bytes));
    QVERIFY(damaged.IsEmpty());
    QVERIFY(damaged.Palette().isEmpty());
    // Drawing an empty bitmap must leave the target as it was, so the image is made white first
    // and a pixel is read back.
    QImage untouched(40, 40, QImage::Format_RGB32);
    untouched.fill(Qt::white);
    painter.begin(&untouched);
    damaged.Draw(painter, 0, 0, 40, 40, true);
    painter.end();
    QCOMPARE(untouched.pixel(20, 20), qRgb(255, 255, 255));

    CSkinBitmap missing;
    QVERIFY(!missing.LoadBitmapResource(9999));
    QVERIFY(missing.IsEmpty());
}

// The smallest usable frame: it overrides just the button handler and records the commands, which
// lets the base window be tested without the main window's logic.
class CBareFrame : public CGfxFrameWnd
{
public:
    void OnButton(int nCommand) override { m_commands.push_back(nCommand); }
    std::vector<int> m_commands;
};

void ClientSkinTest::missingBitmapsLeaveAWorkingWindow()
{
    CBareFrame wnd;
    // Bitmaps 9997 to 9999 are treated as not present. The first button therefore has no picture
    // at all, while the second has its up picture but none for the pressed state.
    wnd.AddButton(9998, 9997, 77, 10, 10);
    wnd.AddButton(139, 9997, 78, 10, 40);
    // With no background to take a size from, the window falls back to 450 x 125. The position is
    // counted back from the corner (600, 400): 600 - 450 = 150 and 400 - 125 = 275.
    QVERIFY(wnd.CreateSkinned(nullptr, -1, -1, 600, 400, 9999));
    QCOMPARE(wnd.size(), QSize(450, 125));
    QCOMPARE(wnd.pos(), QPoint(150, 275));
    QVERIFY(wnd.Background().IsEmpty());
    wnd.show();
    const QImage picture = wnd.grab().toImage();
    QCOMPARE(QColor(picture.pixel(200, 60)), QColor(Qt::black));
    // The button without bitmaps cannot be hit: a press there drags.
    Press(&wnd, QPoint(12, 12));
    QVERIFY(wnd.IsDragging());
    Release(&wnd, QPoint(12, 12));
    // A button whose down bitmap is missing still works, drawn with nothing while pressed.
    Press(&wnd, QPoint(20, 45));
    // The grab makes the window paint while the button is held down, the one moment when its
    // missing bitmap would be used.
    wnd.grab();
    Release(&wnd, QPoint(20, 45));
    // Command 77 must not appear, as its button could not be hit.
    QCOMPARE(wnd.m_commands, std::vector<int>{78});
}

void ClientSkinTest::faceStatusAndPaletteChange()
{
    CFakeLogic logic;
    // The text is set before the window exists, so that the first paint already shows it.
    logic.m_strStatus = "Unknown signal received! - 123456";
    CMainFrameWnd wnd(logic);
    wnd.show();
    QTRY_VERIFY(logic.m_nPaints > 0);
    const QImage picture = wnd.grab().toImage();
    // The face outside the status line is the background bitmap.
    const QImage face = wnd.Background().Image();
    // The sample points lie outside the status line. (60, 24) is on the settings button, so its up
    // picture has to match the background at that pixel.
    for (const QPoint& point : {QPoint(5, 60), QPoint(130, 5), QPoint(388, 110), QPoint(60, 24)})
        QCOMPARE(QColor(picture.pixel(point)), QColor(face.pixel(point)));
    // The status text in its colour on black, inside its rectangle only.
    const QRect status = CMainFrameWnd::kStatusRect;
    QVERIFY(CountTextColour(picture, status, CMainFrameWnd::kStatusColour) > 20);
    QCOMPARE(CountLit(picture, status) > 0, true);
    QCOMPARE(QColor(picture.pixel(status.right(), status.top())), QColor(Qt::black));
    picture.save(OutputPath(QStringLiteral("main-status")));

    // A palette change repaints the face (and so runs the logic's paint step again).
    const int nPaints = logic.m_nPaints;
    // The handler runs inside sendEvent, but the repaint it asks for may come later from the event
    // loop, so the paint count is waited for.
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(&wnd, &change);
    QTRY_VERIFY(logic.m_nPaints > nPaints);
}

void ClientSkinTest::activationAndClose()
{
    CFakeLogic logic;
    CMainFrameWnd wnd(logic);
    wnd.ShowWindow(SW_SHOWNORMAL);
    QVERIFY(wnd.IsWindowVisible());
    wnd.SetForegroundWindow();
    // Activation is reported by the window system and does not have to arrive during the call.
    QTRY_VERIFY(logic.m_nActivations > 0);
    wnd.ShowWindow(SW_HIDE);
    QVERIFY(!wnd.IsWindowVisible());
    wnd.ShowWindow(SW_SHOW);
    // The close is queued: directly after the call the count is still 0, and it becomes 1 once the
    // event loop runs. Code that follows PostClose can therefore still use the window.
    wnd.PostClose();
    QCOMPARE(logic.m_nCloses, 0);
    QTRY_COMPARE(logic.m_nCloses, 1);
    QVERIFY(!wnd.isVisible());
    // From here on the history pointer is null, and asking whether the history is in front has to
    // cope with that and answer no.
    wnd.DestroyHistoryWindow();
    QVERIFY(wnd.HistoryWnd() == nullptr);
    QVERIFY(!wnd.IsHistoryInFront());
}

void ClientSkinTest::recentListColoursAndClick()
{
    CFakeLogic logic;
    logic.AddItems(4);
    // The flag is set before the list is created, so the second line is red from its first paint
    // and not through a click.
    logic.m_recent.m_items[1]->m_bOpened = true;
    CMainFrameWnd wnd(logic);
    wnd.show();
    wnd.CreateRecentList();
    CRecentListWnd* pList = wnd.RecentListWnd();
    QVERIFY(pList != nullptr);
    QCOMPARE(pList->objectName(), QStringLiteral("51"));
    QCOMPARE(pList->geometry(), QRect(137, 14, 190, 74));
    QVERIFY(!pList->ScrollBar()->isVisible());
    QCOMPARE(pList->ScrollBar()->objectName(), QStringLiteral("50"));

    // Line j starts at y = 1 + j * h, below a border of one pixel. The height comes from the list
    // itself, since it depends on the font in use.
    const int h = pList->LineHeight();
    auto line = [h](int j) { return QRect(1, 1 + j * h, 180, h); };
    QImage picture = pList->grab().toImage();
    wnd.grab().save(OutputPath(QStringLiteral("main-window")));
    picture.save(OutputPath(QStringLiteral("recent-list")));
    QVERIFY(CountTextColour(picture, line(0), CRecentListWnd::kUnopenedColour) > 10);
    QVERIFY(CountTextColour(picture, line(1), CRecentListWnd::kOpenedColour) > 10);
    QCOMPARE(CountTextColour(picture, line(1), CRecentListWnd::kUnopenedColour), 0);
    QVERIFY(CountTextColour(picture, line(2), CRecentListWnd::kUnopenedColour) > 10);
    // The rest of the 72-pixel text area below the four items must be empty.
    QCOMPARE(CountLit(picture, QRect(1, 1 + 4 * h, 180, 72 - 4 * h)), 0);

    // A click opens the item under the pointer, which then turns red; below the last, nothing.
    Click(pList, QPoint(40, 1 + 2 * h + h / 2));
    // The second index from 0 was clicked, at the middle of its line. The address handed to the
    // browser has to belong to that item.
    QCOMPARE(logic.m_host.m_browsers.m_urls, std::vector<std::string>{"www.example.org/2"});
    QVERIFY(logic.m_recent.m_items[2]->m_bOpened);
    picture = pList->grab().toImage();
    QVERIFY(CountTextColour(picture, line(2), CRecentListWnd::kOpenedColour) > 10);
    // Index 5 lies beyond the last item, 3, so the number of opened addresses stays at 1.
    Click(pList, QPoint(40, 1 + 5 * h + h / 2));
    QCOMPARE(logic.m_host.m_browsers.m_urls.size(), 1u);

    // More items than lines: the scroll bar appears.
    for (int i = 4; i < 20; ++i)
        logic.m_recent.AddItem("k" + std::to_string(i), "www.example.org/page" + std::to_string(i),
                               "www.example.org/page" + std::to_string(i), "", 0, false);
    // Adding items changes only the data. The window has to be told before the list and its scroll
    // bar follow.
    wnd.RecentListChanged();
    QVERIFY(pList->ScrollBar()->isVisible());
    QCOMPARE(pList->ScrollBar()->maximum(), 20 - pList->Scroll().VisibleLines());
    wnd.grab().save(OutputPath(QStringLiteral("main-window-scrolling")));
}

void ClientSkinTest::recentListScrollsTenItemsInFiveLines()
{
    CFakeLogic logic;
    logic.AddItems(10);
    QWidget parent;
    parent.resize(450, 125);
    // The font is chosen so that five lines fit, which makes the scroll numbers below independent
    // of the fonts installed. The check of VisibleLines guards that assumption.
    CRecentListWnd list(&parent, logic, FontForLines(5));
    parent.show();
    QCOMPARE(list.Scroll().VisibleLines(), 5);
    list.ListChanged();
    QScrollBar* pBar = list.ScrollBar();
    QVERIFY(pBar->isVisible());
    QCOMPARE(pBar->minimum(), 0);
    // Ten items less five visible lines leave 5 as the last position of the bar.
    QCOMPARE(pBar->maximum(), 5);
    QCOMPARE(pBar->geometry(), QRect(181, 1, 10, 74));

    list.OnVScroll(CListScroll::SB_THUMBPOSITION, 3);
    QCOMPARE(list.Scroll().TopIndex(), 3);
    // A page is five lines, so the top goes from 3 to 8. That is past the bar's maximum of 5: a
    // page step is not held to it, unlike the single step tested further down.
    pBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(list.Scroll().TopIndex(), 8);
    // Only the last two items are drawn.
    const int h = list.LineHeight();
    const QImage picture = list.grab().toImage();
    picture.save(OutputPath(QStringLiteral("recent-list-scrolled")));
    QVERIFY(CountTextColour(picture, QRect(1, 1, 178, h), CRecentListWnd::kUnopenedColour) > 10);
    QVERIFY(CountTextColour(picture, QRect(1, 1 + h, 178, h), CRecentListWnd::kUnopenedColour) >
            10);
    // Two pixels are left out below the second line so that overhanging parts of its letters do
    // not count as a third line.
    QCOMPARE(CountLit(picture, QRect(1, 1 + 2 * h + 2, 178, 72 - 2 * h - 2)), 0);

    list.OnVScroll(CListScroll::SB_THUMBPOSITION, 5);
    // The top is already at 5, the maximum, so a single step down changes neither the list nor the
    // bar. The step up that follows gives 4.
    pBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(list.Scroll().TopIndex(), 5);
    QCOMPARE(pBar->value(), 5);
    pBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(list.Scroll().TopIndex(), 4);

    // A new item goes back to the top.
    logic.m_recent.AddItem("k10", "Title 10", "www.example.org/10", "", 0, false);
    list.ListChanged();
    QCOMPARE(list.Scroll().TopIndex(), 0);
    // Eleven items less five visible lines give 6.
    QCOMPARE(pBar->maximum(), 6);
}

void ClientSkinTest::historyDeleteAsksAndRemovesTheSelection_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("left");
    // Rows 1, 2 and 4 are not all neighbours, and removing one shifts those behind it. Deleting by
    // stale row numbers would take the wrong items, so the titles that are left are listed by
    // name.
    QTest::newRow("three, yes") << QList<int>{1, 2, 4} << int(IDYES)
                                << "Delete the 3 urls selected?"
                                << QStringList{"Title 0", "Title 3"};
    QTest::newRow("three, no") << QList<int>{1, 2, 4} << int(IDNO) << "Delete the 3 urls selected?"
                               << QStringList{"Title 0", "Title 1", "Title 2", "Title 3",
                                              "Title 4"};
    QTest::newRow("one, yes") << QList<int>{0} << int(IDYES) << "Delete the url selected?"
                              << QStringList{"Title 1", "Title 2", "Title 3", "Title 4"};
    // The answer is yes here too, but with nothing selected the question must not be asked at all,
    // which the empty text stands for.
    QTest::newRow("none") << QList<int>{} << int(IDYES) << QString()
                          << QStringList{"Title 0", "Title 1", "Title 2", "Title 3", "Title 4"};
}

void ClientSkinTest::historyDeleteAsksAndRemovesTheSelection()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    // The message service and the logic are declared before the window and so are destroyed after
    // it.
    CRecordingMessageService messages;
    CScopedMessageService scoped(&messages);
    CFakeLogic logic;
    logic.AddItems(5);
    // Clears a file left by an earlier run, since the check at the end relies on it being absent.
    // Removing a file that does not exist is not an error.
    std::filesystem::remove(logic.m_user.FilePath());
    CMainFrameWnd wnd(logic);
    wnd.show();
    wnd.ShowHistoryWindow();
    CHistoryWnd* pHistory = wnd.HistoryWnd();
    QListWidget* pList = pHistory->findChild<QListWidget*>(QStringLiteral("101"));
    QVERIFY(pList != nullptr);
    QCOMPARE(pList->count(), 5);
    QCOMPARE(pList->selectionMode(), QAbstractItemView::ExtendedSelection);
    for (int nRow : selected)
        pList->item(nRow)->setSelected(true);
    if (!selected.isEmpty() && selected.front() == 1)
        pHistory->grab().save(OutputPath(QStringLiteral("history-window")));
    // The answer has to be stored before the click, because the question is asked and answered
    // while the click is being handled.
    messages.SetNextAnswer(answer);

    Click(pHistory, QPoint(60, 35));
    if (question.isEmpty())
    {
        QVERIFY(messages.Entries().empty());
    }
    else
    {
        QCOMPARE(messages.Entries().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.Entries()[0].strText), question);
        QCOMPARE(messages.Entries()[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));
    }
    // The visible list and the user's history are compared separately with the same titles, as
    // rows could vanish from one and stay in the other.
    QStringList lines;
    for (int i = 0; i < pList->count(); ++i)
        lines << pList->item(i)->text();
    QCOMPARE(lines, left);
    QStringList items;
    for (const auto& pItem : logic.m_user.m_items)
        items << QString::fromStdString(pItem->m_strTitle);
    QCOMPARE(items, left);
    // Deleting does not write the history file.
    QVERIFY(!std::filesystem::exists(logic.m_user.FilePath()));
    // The recent list keeps its own items.
    QCOMPARE(logic.m_recent.m_items.size(), 5u);
}

void ClientSkinTest::historyBackPutsTheMainWindowWhereItWas()
{
    CFakeLogic logic;
    logic.AddItems(3);
    CMainFrameWnd wnd(logic);
    wnd.move(300, 400);
    wnd.show();
    QTRY_COMPARE(wnd.pos(), QPoint(300, 400));
    // The history window takes the main window's place: same position, same size, with the main
    // window hidden while it is in front.
    wnd.ShowHistoryWindow();
    CHistoryWnd* pHistory = wnd.HistoryWnd();
    QVERIFY(wnd.IsHistoryInFront());
    QVERIFY(pHistory->isVisible());
    QVERIFY(!wnd.isVisible());
    QCOMPARE(pHistory->pos(), QPoint(300, 400));
    QCOMPARE(pHistory->size(), QSize(450, 125));
    QCOMPARE(pHistory->parentWidget(), &wnd);

    // A new code lands in the history but shows only after a refresh.
    logic.m_recent.AddItem("k9", "Title 9", "www.example.org/9", "", 0, false);
    QCOMPARE(pHistory->List()->count(), 3);
    wnd.RefreshHistoryWindow();
    QCOMPARE(pHistory->List()->count(), 4);
    // The newest item comes first.
    QCOMPARE(pHistory->List()->item(0)->text(), QStringLiteral("Title 9"));

    // The user drags the history window, then goes back.
    std::filesystem::remove(logic.m_user.FilePath());
    Press(pHistory, QPoint(200, 5));
    // The shift from (200, 5) to (150, 25) is (-50, 20), which moves the window from (300, 400) to
    // (250, 420). The main window has to reappear there and not at its old place.
    SendMouse(pHistory, QEvent::MouseMove, QPoint(150, 25), Qt::LeftButton);
    Release(pHistory, QPoint(150, 25));
    QTRY_COMPARE(pHistory->pos(), QPoint(250, 420));
    Click(pHistory, QPoint(60, 80));
    QVERIFY(!wnd.IsHistoryInFront());
    QVERIFY(!pHistory->isVisible());
    QVERIFY(wnd.isVisible());
    QTRY_COMPARE(wnd.pos(), QPoint(250, 420));
    // The file was removed before the drag, so its presence now shows that going back writes the
    // history.
    QVERIFY(std::filesystem::exists(logic.m_user.FilePath()));

    // The small close button goes back too; bringing it to the front shows it again.
    wnd.ShowHistoryWindow();
    wnd.BringHistoryToFront();
    QVERIFY(pHistory->isVisible());
    QVERIFY(!wnd.isVisible());
    // The same point in the main window sends the close command. In the history window it only
    // leads back.
    Click(pHistory, QPoint(434, 10));
    QVERIFY(wnd.isVisible());
    QVERIFY(!pHistory->isVisible());
}

void ClientSkinTest::historyButtons()
{
    CFakeLogic logic;
    logic.AddItems(3);
    CMainFrameWnd wnd(logic);
    wnd.show();
    wnd.ShowHistoryWindow();
    CHistoryWnd* pHistory = wnd.HistoryWnd();
    // The two clicks ask the logic for pages directly, in this order, and do not pass through the
    // main window's commands.
    Click(pHistory, QPoint(60, 58));
    Click(pHistory, QPoint(388, 58));
    QCOMPARE(logic.m_pages, (std::vector<std::string>{"history.htm", "home"}));
    QVERIFY(logic.m_commands.empty());

    // A double click opens the item at the caret.
    QListWidget* pList = pHistory->List();
    // The item that opens is the one at the caret, so the row is made current first. The mouse
    // events go to the viewport, which is where an item view receives them and what visualItemRect
    // is measured in.
    pList->setCurrentRow(1);
    const QRect row = pList->visualItemRect(pList->item(1));
    // Repeats the sequence Qt delivers for a double click: press, release, double click in place
    // of the second press, release.
    Click(pList->viewport(), row.center());
    SendMouse(pList->viewport(), QEvent::MouseButtonDblClick, row.center(), Qt::LeftButton);
    Release(pList->viewport(), row.center());
    QCOMPARE(logic.m_host.m_browsers.m_urls, std::vector<std::string>{"www.example.org/1"});
    QVERIFY(logic.m_user.m_items[1]->m_bOpened);

    // Minimise hides the history window, which stays the one in front.
    Click(pHistory, QPoint(423, 10));
    QVERIFY(!pHistory->isVisible());
    QVERIFY(wnd.IsHistoryInFront());
}

void ClientSkinTest::datafileNoticeSizePlaceAndTime()
{
    CFakeLogic logic;
    CMainFrameWnd wnd(logic);
    wnd.show();
    const QString strText = QStringLiteral("The Zephra datafile was succesfully updated");
    wnd.ShowDatafileNotice(strText.toStdString());
    // The notice deletes itself when its time is up. QPointer turns null at that moment, whereas a
    // plain pointer would dangle, and the last check waits for exactly this.
    QPointer<CDatafileNotice> pNotice = wnd.DatafileNotice();
    QVERIFY(pNotice != nullptr);
    QVERIFY(pNotice->isVisible());
    QCOMPARE(pNotice->Text(), strText);
    const QFontMetrics metrics(pNotice->font());
    // The size follows the text in the notice's own font, with 8 pixels added to the width and 4
    // to the height.
    QCOMPARE(pNotice->size(), QSize(metrics.horizontalAdvance(strText) + 8, metrics.height() + 4));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(pNotice->geometry().bottomRight(), area.bottomRight());
    // These flags and the attribute together keep the notice from taking the focus or activating
    // itself while the user works elsewhere.
    QVERIFY(pNotice->windowFlags().testFlag(Qt::ToolTip));
    QVERIFY(pNotice->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(pNotice->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(QApplication::focusWidget() != pNotice);
    pNotice->grab().save(OutputPath(QStringLiteral("datafile-notice")));
    QTRY_VERIFY_WITH_TIMEOUT(pNotice.isNull(), 5000);
}

// Supplies the main function. The moc output has to be included here because the test class is
// declared in this .cpp file.
QTEST_MAIN(ClientSkinTest)
#include "ClientSkinTest.moc"
