// The skinned windows without a mouse: the Tab order, the focus mark, Space and Enter on the
// buttons, the keys of the recent and history lists, Escape, and what a screen reader is told
// of each control.
#include "CDatafileNotice.h"
#include "CHistoryWnd.h"
#include "CMainFrameWnd.h"
#include "CRecentListWnd.h"
#include "CSkinButtonWnd.h"
#include "MainWindowTestSupport.h"
#include "SkinAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>

namespace
{

QString OutputPath(const QString& strName)
{
    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
    return QStringLiteral(ZEPHRA_TEST_OUTPUT "/%1.png").arg(strName);
}

// Pixels of the focus mark's colour inside the rectangle.
int CountFocusMark(const QImage& picture, const QRect& rect)
{
    const QColor mark = QColor::fromRgb(CSkinButtonWnd::kFocusColour);
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
        {
            const QColor c(picture.pixel(x, y));
            n += std::abs(c.red() - mark.red()) < 40 && std::abs(c.green() - mark.green()) < 40 &&
                 std::abs(c.blue() - mark.blue()) < 40;
        }
    return n;
}

// The ring just outside a button's hot rectangle, where its focus mark goes.
QRect MarkRing(const CSkinButtonWnd* pButton)
{
    return pButton->Button().HotRect().adjusted(
        -CSkinButtonWnd::kFocusMargin, -CSkinButtonWnd::kFocusMargin, CSkinButtonWnd::kFocusMargin,
        CSkinButtonWnd::kFocusMargin);
}

bool Activate(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

QAccessibleInterface* Accessible(QObject* pObject)
{
    return QAccessible::queryAccessibleInterface(pObject);
}

} // namespace

class SkinKeyboardTest : public QObject
{
    Q_OBJECT

private slots:
    void tabGoesThroughTheMainWindowInReadingOrder();
    void spaceAndEnterPressTheFocusedButton_data();
    void spaceAndEnterPressTheFocusedButton();
    void focusMarkShowsOnlyOnTheFocusedButton_data();
    void focusMarkShowsOnlyOnTheFocusedButton();
    void recentListCaretOpensWithEnter();
    void historyEnterOpensTheSelection_data();
    void historyEnterOpensTheSelection();
    void historyTabEscapeAndClose();
    void everyControlHasANameAndARole();
    void screenReaderPressAndListItems();
};

void SkinKeyboardTest::tabGoesThroughTheMainWindowInReadingOrder()
{
    CFakeMainFrameLogic logic;
    logic.AddItems(3);
    CMainFrameWnd wnd(logic);
    wnd.CreateRecentList();
    QVERIFY(Activate(wnd));

    const auto& buttons = wnd.ButtonWnds();
    QCOMPARE(buttons.size(), 7u);
    const std::vector<QWidget*> order = {buttons[0],          buttons[1], buttons[2], buttons[3],
                                         wnd.RecentListWnd(), buttons[4], buttons[5], buttons[6]};
    // The window starts at its first button; Tab walks the order and comes round again.
    QCOMPARE(QApplication::focusWidget(), buttons[0]);
    for (std::size_t i = 1; i <= order.size(); ++i)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i % order.size()]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), buttons[6]);
    // A click on the face takes the focus from the buttons; Tab starts again at the first.
    QTest::mouseClick(&wnd, Qt::LeftButton, {}, QPoint(128, 60));
    QCOMPARE(QApplication::focusWidget(), &wnd);
    QTest::keyClick(&wnd, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), buttons[0]);
    QVERIFY(logic.m_commands.empty());
}

void SkinKeyboardTest::spaceAndEnterPressTheFocusedButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("command");
    QTest::newRow("settings, space") << 0 << int(Qt::Key_Space) << int(ID_SETTINGS);
    QTest::newRow("history, enter") << 1 << int(Qt::Key_Return) << int(ID_HISTORY);
    QTest::newRow("help, keypad enter") << 2 << int(Qt::Key_Enter) << int(ID_HELP_PAGE);
    QTest::newRow("close, space") << 3 << int(Qt::Key_Space) << int(ID_CLOSE);
    QTest::newRow("home page, enter") << 4 << int(Qt::Key_Return) << int(ID_HOMEPAGE);
    QTest::newRow("minimize, space") << 5 << int(Qt::Key_Space) << int(ID_MINIMIZE);
    QTest::newRow("small close, enter") << 6 << int(Qt::Key_Return) << int(ID_CLOSE);
}

void SkinKeyboardTest::spaceAndEnterPressTheFocusedButton()
{
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(int, command);
    CFakeMainFrameLogic logic;
    CMainFrameWnd wnd(logic);
    QVERIFY(Activate(wnd));
    CSkinButtonWnd* pButton = wnd.ButtonWnds()[static_cast<std::size_t>(button)];
    pButton->setFocus(Qt::TabFocusReason);

    if (key == Qt::Key_Space)
    {
        // While the key is down the button shows its down bitmap and has sent nothing.
        QTest::keyPress(pButton, Qt::Key_Space);
        QVERIFY(pButton->isDown());
        // (Inside the edge, which the focus mark's corners touch.)
        const QImage held = wnd.grab().toImage();
        const QRect hot = pButton->Button().HotRect();
        const QRect inner(2, 2, hot.width() - 4, hot.height() - 4);
        QCOMPARE(
            held.copy(inner.translated(hot.topLeft())).convertToFormat(QImage::Format_RGB32),
            pButton->Button().m_bmpDown.Image().copy(inner).convertToFormat(QImage::Format_RGB32));
        QVERIFY(logic.m_commands.empty());
        QTest::keyRelease(pButton, Qt::Key_Space);
    }
    else
    {
        QTest::keyClick(pButton, Qt::Key(key));
    }
    QTRY_COMPARE(logic.m_commands, std::vector<int>{command});
    QVERIFY(!pButton->isDown());
    // Another key does nothing.
    QTest::keyClick(pButton, Qt::Key_A);
    QTest::qWait(150);
    QCOMPARE(logic.m_commands.size(), 1u);
}

void SkinKeyboardTest::focusMarkShowsOnlyOnTheFocusedButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("picture");
    QTest::newRow("settings") << 0 << "main-focus-settings";
    QTest::newRow("home page") << 4 << "main-focus-home";
    QTest::newRow("minimize") << 5 << "main-focus-minimize";
}

void SkinKeyboardTest::focusMarkShowsOnlyOnTheFocusedButton()
{
    QFETCH(int, button);
    QFETCH(QString, picture);
    CFakeMainFrameLogic logic;
    CMainFrameWnd wnd(logic);
    QVERIFY(Activate(wnd));
    const auto& buttons = wnd.ButtonWnds();
    buttons[static_cast<std::size_t>(button)]->setFocus(Qt::TabFocusReason);
    const QImage shot = wnd.grab().toImage();
    shot.save(OutputPath(picture));
    const QImage around =
        shot.copy(MarkRing(buttons[static_cast<std::size_t>(button)]).adjusted(-6, -6, 6, 6));
    around.scaled(around.size() * 4).save(OutputPath(picture + QStringLiteral("-enlarged")));
    // Outside the focused button's ring (and the status line), the picture is the face.
    const QRect focusRing = MarkRing(buttons[static_cast<std::size_t>(button)]);
    QImage face = wnd.Background().Image().convertToFormat(QImage::Format_RGB32);
    QImage rest = shot.convertToFormat(QImage::Format_RGB32);
    for (QImage* pImage : {&face, &rest})
    {
        QPainter painter(pImage);
        painter.fillRect(focusRing, Qt::magenta);
        painter.fillRect(CMainFrameWnd::kStatusRect, Qt::magenta);
    }
    QCOMPARE(rest, face);
    // The mark goes round the whole button: every side of the ring carries the colour, and
    // more of it than half the ring's perimeter.
    const QRect r = focusRing;
    const QImage plain = wnd.Background().Image();
    auto added = [&](const QRect& band)
    { return CountFocusMark(shot, band) - CountFocusMark(plain, band); };
    const int nAll = added(r);
    QVERIFY2(nAll >= r.width() + r.height(), qPrintable(QString::number(nAll)));
    for (const QRect& band :
         {QRect(r.left(), r.top(), r.width(), 3), QRect(r.left(), r.bottom() - 2, r.width(), 3),
          QRect(r.left(), r.top(), 3, r.height()), QRect(r.right() - 2, r.top(), 3, r.height())})
        QVERIFY2(added(band) >= 3, qPrintable(QString::number(added(band))));
    // Without the focus the face is the plain bitmap again.
    QTest::mouseClick(&wnd, Qt::LeftButton, {}, QPoint(128, 60));
    QCOMPARE(wnd.grab().toImage().copy(focusRing).convertToFormat(QImage::Format_RGB32),
             wnd.Background().Image().copy(focusRing).convertToFormat(QImage::Format_RGB32));
}

void SkinKeyboardTest::recentListCaretOpensWithEnter()
{
    CFakeMainFrameLogic logic;
    logic.AddItems(12);
    CMainFrameWnd wnd(logic);
    wnd.CreateRecentList();
    QVERIFY(Activate(wnd));
    CRecentListWnd* pList = wnd.RecentListWnd();
    const int nLines = pList->Scroll().VisibleLines();
    QVERIFY(nLines > 1 && nLines < 12);

    // Tab into the list puts the caret on the first item; Down moves it, Enter opens it.
    wnd.ButtonWnds()[3]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), pList);
    QCOMPARE(pList->CurrentIndex(), 0);
    QTest::keyClick(pList, Qt::Key_Down);
    QTest::keyClick(pList, Qt::Key_Down);
    QCOMPARE(pList->CurrentIndex(), 2);
    // The caret's line lies on its band, the others on black.
    const QImage shot = wnd.grab().toImage();
    shot.save(OutputPath(QStringLiteral("main-focus-recent-list")));
    const QImage list = pList->grab().toImage();
    list.scaled(list.size() * 3)
        .save(OutputPath(QStringLiteral("main-focus-recent-list-enlarged")));
    const QRect caretLine = pList->LineRect(2);
    QCOMPARE(list.pixel(caretLine.left() + 1, caretLine.top() + 1), CRecentListWnd::kCaretColour);
    QCOMPARE(list.pixel(caretLine.right() - 20, caretLine.top() + 1), CRecentListWnd::kCaretColour);
    QCOMPARE(QColor(list.pixel(pList->LineRect(1).left() + 1, pList->LineRect(1).top() + 1)),
             QColor(Qt::black));
    QTest::keyClick(pList, Qt::Key_Return);
    QCOMPARE(logic.m_host.m_browsers.m_urls, std::vector<std::string>{"www.example.org/2"});
    QVERIFY(logic.m_recent.m_items[2]->m_bOpened);

    // Past the last visible line the list scrolls with the caret, and the bar follows.
    QTest::keyClick(pList, Qt::Key_End);
    QCOMPARE(pList->CurrentIndex(), 11);
    QCOMPARE(pList->Scroll().TopIndex(), 12 - nLines);
    QCOMPARE(pList->ScrollBar()->value(), 12 - nLines);
    QVERIFY(!pList->LineRect(11).isEmpty());
    QVERIFY(pList->LineRect(0).isEmpty());
    QTest::keyClick(pList, Qt::Key_Space);
    QCOMPARE(logic.m_host.m_browsers.m_urls.back(), "www.example.org/11");
    QTest::keyClick(pList, Qt::Key_Home);
    QCOMPARE(pList->Scroll().TopIndex(), 0);

    // A new code puts the view and the caret back on the newest item.
    QTest::keyClick(pList, Qt::Key_Down);
    logic.m_recent.AddItem("k99", "Title 99", "www.example.org/99", "", 0, false);
    wnd.RecentListChanged();
    QCOMPARE(pList->CurrentIndex(), 0);
    QTest::keyClick(pList, Qt::Key_Enter);
    QCOMPARE(logic.m_host.m_browsers.m_urls.back(), "www.example.org/99");
}

void SkinKeyboardTest::historyEnterOpensTheSelection_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("one") << QList<int>{1} << 1 << QStringList{"www.example.org/1"};
    QTest::newRow("two, caret elsewhere")
        << QList<int>{0, 3} << 2 << QStringList{"www.example.org/0", "www.example.org/3"};
    QTest::newRow("none: the caret's") << QList<int>{} << 2 << QStringList{"www.example.org/2"};
}

void SkinKeyboardTest::historyEnterOpensTheSelection()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, caret);
    QFETCH(QStringList, opened);
    CFakeMainFrameLogic logic;
    logic.AddItems(5);
    CMainFrameWnd wnd(logic);
    QVERIFY(Activate(wnd));
    wnd.ShowHistoryWindow();
    CHistoryWnd* pHistory = wnd.HistoryWnd();
    QListWidget* pList = pHistory->List();
    // The history window takes the keyboard, at its list.
    QTRY_COMPARE(QApplication::focusWidget(), pList);
    pList->setCurrentRow(caret, QItemSelectionModel::NoUpdate);
    pList->clearSelection();
    for (int nRow : selected)
        pList->item(nRow)->setSelected(true);
    QTest::keyClick(pList, Qt::Key_Return);
    QStringList urls;
    for (const std::string& strUrl : logic.m_host.m_browsers.m_urls)
        urls << QString::fromStdString(strUrl);
    QCOMPARE(urls, opened);
    // Opened through the user's own history items, as a double click does.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(logic.m_user.m_items[static_cast<std::size_t>(i)]->m_bOpened,
                 opened.contains(QStringLiteral("www.example.org/%1").arg(i)));
    QVERIFY(pHistory->isVisible());
}

void SkinKeyboardTest::historyTabEscapeAndClose()
{
    CFakeMainFrameLogic logic;
    logic.AddItems(3);
    CMainFrameWnd wnd(logic);
    QVERIFY(Activate(wnd));
    wnd.ButtonWnds()[1]->setFocus(Qt::TabFocusReason);
    // History from the keyboard: the logic shows the window (the fake logic only records).
    QTest::keyClick(wnd.ButtonWnds()[1], Qt::Key_Space);
    QCOMPARE(logic.m_commands, std::vector<int>{ID_HISTORY});
    wnd.ShowHistoryWindow();
    CHistoryWnd* pHistory = wnd.HistoryWnd();
    QTRY_VERIFY(pHistory->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), pHistory->List());

    // The list, then the home page and the small buttons, round to Delete, Help, Back.
    const auto& buttons = pHistory->ButtonWnds();
    QCOMPARE(buttons.size(), 6u);
    const std::vector<QWidget*> order = {pHistory->List(), buttons[3], buttons[4], buttons[5],
                                         buttons[0],       buttons[1], buttons[2]};
    for (std::size_t i = 1; i <= order.size(); ++i)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i % order.size()]);
    }
    QTest::keyClick(buttons[1], Qt::Key_Return);
    QTRY_COMPARE(logic.m_pages, std::vector<std::string>{"history.htm"});
    pHistory->grab().save(OutputPath(QStringLiteral("history-focus-list")));

    // Escape goes back to the main window, which takes the keyboard again.
    QTest::keyClick(pHistory->List(), Qt::Key_Escape);
    QVERIFY(!wnd.IsHistoryInFront());
    QVERIFY(!pHistory->isVisible());
    QVERIFY(wnd.isVisible());
    QTRY_VERIFY(wnd.isActiveWindow());

    // The desktop's close on the history window goes back too, and does not lose it.
    wnd.ShowHistoryWindow();
    QVERIFY(wnd.IsHistoryInFront());
    QVERIFY(!pHistory->close());
    QVERIFY(!wnd.IsHistoryInFront());
    QVERIFY(!pHistory->isVisible());
    QVERIFY(wnd.isVisible());
    wnd.ShowHistoryWindow();
    QVERIFY(pHistory->isVisible());
}

void SkinKeyboardTest::everyControlHasANameAndARole()
{
    CFakeMainFrameLogic logic;
    logic.AddItems(2);
    CMainFrameWnd wnd(logic);
    wnd.CreateRecentList();
    wnd.show();
    wnd.ShowHistoryWindow();
    CHistoryWnd* pHistory = wnd.HistoryWnd();

    struct SControl
    {
        QObject* pObject;
        const char* pszName;
        QAccessible::Role eRole;
    };
    const auto& mainButtons = wnd.ButtonWnds();
    const auto& historyButtons = pHistory->ButtonWnds();
    const std::vector<SControl> controls = {
        {&wnd, "Zephra", QAccessible::Window},
        {mainButtons[0], "Settings", QAccessible::Button},
        {mainButtons[1], "History", QAccessible::Button},
        {mainButtons[2], "Help", QAccessible::Button},
        {mainButtons[3], "Close", QAccessible::Button},
        {mainButtons[4], "Home page", QAccessible::Button},
        {mainButtons[5], "Minimize", QAccessible::Button},
        {mainButtons[6], "Close", QAccessible::Button},
        {wnd.RecentListWnd(), "Recent items", QAccessible::List},
        {wnd.StatusText(), "Welcome Ann...", QAccessible::StatusBar},
        {pHistory, "History", QAccessible::Window},
        {pHistory->List(), "History", QAccessible::List},
        {historyButtons[0], "Delete", QAccessible::Button},
        {historyButtons[1], "Help", QAccessible::Button},
        {historyButtons[2], "Back", QAccessible::Button},
        {historyButtons[3], "Home page", QAccessible::Button},
        {historyButtons[4], "Minimize", QAccessible::Button},
        {historyButtons[5], "Close", QAccessible::Button},
    };
    for (const SControl& control : controls)
    {
        QAccessibleInterface* pIface = Accessible(control.pObject);
        QVERIFY(pIface != nullptr);
        QCOMPARE(pIface->text(QAccessible::Name), QString::fromUtf8(control.pszName));
        QCOMPARE(pIface->role(), control.eRole);
    }
    // Every child of each window is one of those, or the recent list's hidden scroll bar.
    for (QWidget* pWindow : {static_cast<QWidget*>(&wnd), static_cast<QWidget*>(pHistory)})
    {
        QAccessibleInterface* pIface = Accessible(pWindow);
        for (int i = 0; i < pIface->childCount(); ++i)
        {
            QAccessibleInterface* pChild = pIface->child(i);
            QVERIFY(std::any_of(controls.begin(), controls.end(),
                                [pChild](const SControl& c)
                                { return Accessible(c.pObject) == pChild; }));
        }
        QCOMPARE(pIface->childCount(), pWindow == pHistory ? 7 : 9);
    }

    // The status line tells its new text; the datafile notice is a tool tip with its text.
    logic.m_strStatus = "Launching...";
    wnd.Invalidate();
    QCOMPARE(Accessible(wnd.StatusText())->text(QAccessible::Name), QStringLiteral("Launching..."));
    wnd.ShowDatafileNotice("The Zephra datafile was succesfully updated");
    QAccessibleInterface* pNotice = Accessible(wnd.DatafileNotice());
    QCOMPARE(pNotice->role(), QAccessible::ToolTip);
    QCOMPARE(pNotice->text(QAccessible::Name),
             QStringLiteral("The Zephra datafile was succesfully updated"));
}

void SkinKeyboardTest::screenReaderPressAndListItems()
{
    CFakeMainFrameLogic logic;
    logic.AddItems(12);
    CMainFrameWnd wnd(logic);
    wnd.CreateRecentList();
    QVERIFY(Activate(wnd));

    // A screen reader's press is the button's command.
    QAccessibleActionInterface* pAction = Accessible(wnd.ButtonWnds()[0])->actionInterface();
    QVERIFY(pAction != nullptr);
    pAction->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(logic.m_commands, std::vector<int>{ID_SETTINGS});

    // The recent list's items by title, the hidden ones marked so, the caret focused.
    CRecentListWnd* pList = wnd.RecentListWnd();
    QAccessibleInterface* pIface = Accessible(pList);
    QCOMPARE(pIface->childCount(), 12);
    pList->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pList, Qt::Key_Down);
    for (int i = 0; i < 12; ++i)
    {
        QAccessibleInterface* pItem = pIface->child(i);
        QCOMPARE(pItem->role(), QAccessible::ListItem);
        QCOMPARE(pItem->text(QAccessible::Name), QStringLiteral("Title %1").arg(i));
        QCOMPARE(pItem->parent(), pIface);
        QCOMPARE(pIface->indexOfChild(pItem), i);
        QCOMPARE(pItem->state().invisible, i >= pList->Scroll().VisibleLines());
        QCOMPARE(pItem->state().focused, i == 1);
    }
    QCOMPARE(pIface->focusChild(), pIface->child(1));
    const QRect line = pIface->child(1)->rect();
    QCOMPARE(pIface->childAt(line.center().x(), line.center().y()), pIface->child(1));

    // A new item: the list has one more, named anew from the top.
    QAccessible::setActive(true);
    logic.m_recent.AddItem("k99", "Title 99", "www.example.org/99", "", 0, false);
    wnd.RecentListChanged();
    QCOMPARE(pIface->childCount(), 13);
    QCOMPARE(pIface->child(0)->text(QAccessible::Name), QStringLiteral("Title 99"));
    QCOMPARE(pIface->child(12)->text(QAccessible::Name), QStringLiteral("Title 11"));
}

QTEST_MAIN(SkinKeyboardTest)
#include "SkinKeyboardTest.moc"
