/*
 * Checks the engine's windows, version texts, tray icon and artwork against fixed expected values,
 * and writes pictures of the windows and icons into the test output folder. The test class has no
 * fields: each slot builds the objects it needs, so the slots pass no state to one another.
 * Dialogs that run modally block their caller, so those slots queue a zero timer first; its code
 * runs inside the dialog's event loop, inspects the dialog and then ends it. The scrolling credits
 * of the about box are checked by calling its tick by hand, which makes the count independent of
 * the clock.
 */
#include "CEngineAboutDlg.h"
#include "CEngineApp.h"
#include "CEngineArtwork.h"
#include "CEngineFrame.h"
#include "CEngineStartupDlg.h"
#include "CEngineUi.h"
#include "CModuleVersionInfo.h"
#include "CQtTrayIcon.h"
#include "CSettings.h"
#include "CTestSignalDlg.h"
#include "EngineStrings.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

namespace
{

// A failed QVERIFY in here marks the running test as failed but returns only from this helper, so
// the calling slot goes on.
void Save(QWidget& widget, const QString& strName)
{
    // QPixmap::save creates no folders, so the output folder has to exist first.
    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
    QVERIFY(widget.grab().save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/") + strName + ".png"));
}

QString LabelText(QWidget& parent, const char* pszName)
{
    auto* pLabel = parent.findChild<QLabel*>(QLatin1String(pszName));
    // A label that is not found gives a text no dialog shows, so the caller's comparison fails
    // with a readable message instead of crashing on a null pointer.
    return pLabel ? pLabel->text() : QStringLiteral("<missing>");
}

} // namespace

class EngineWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void versionText_data()
    {
        // The column names must match the names that versionText fetches, and the values of each
        // row follow in the order of the columns.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("expected");
        // With the last two numbers 0 there is no build part. The space after the version stays
        // even when the comments are empty, hence the trailing blank in the expected text.
        QTest::newRow("release") << "Zephra Engine"
                                 << "1.13.0.0"
                                 << ""
                                 << "Zephra Engine V1.13 ";
        // The third number, 3, is not 0 here, so the last two numbers appear as "BETA 3.7".
        QTest::newRow("beta") << "Zephra Engine"
                              << "1.13.3.7"
                              << ""
                              << "Zephra Engine V1.13  build: BETA 3.7 ";
        // The minor number is padded to two digits, 5 becoming "05". A fourth number of 1 after a
        // third of 0 brings no beta part here, and the comments follow the version's space
        // directly.
        QTest::newRow("comments") << "Zephra Engine"
                                  << "2.5.0.1"
                                  << "OEM"
                                  << "Zephra Engine V2.05 OEM";
    }
    void versionText()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(QString, comments);
        QFETCH(QString, expected);
        CModuleVersionInfo info;
        // The block is made and read back in memory, so the rows need no file.
        QVERIFY(info.ReadBytes(CModuleVersionInfo::MakeBlock(
            name.toStdString(), version.toStdString(), comments.toStdString())));
        QCOMPARE(QString::fromStdString(info.GetVersionText()), expected);
    }

    void versionOfFiles()
    {
        // A file without a block: everything zero or empty.
        QTemporaryFile plain;
        // The temporary file gets its name only on opening, and Read below needs that name.
        QVERIFY(plain.open());
        plain.write("no version here");
        // The text may still sit in the write buffer; flushing puts it in the file before Read
        // opens it by name.
        plain.flush();
        CModuleVersionInfo info;
        QVERIFY(!info.Read(plain.fileName().toStdString()));
        QCOMPARE(QString::fromStdString(info.GetVersionText()), QStringLiteral(" V0.00 "));

        // A block cut short at the end of a file is read only as far as it goes.
        std::vector<std::uint8_t> cut = CModuleVersionInfo::MakeBlock("Cut", "3.4.0.0", "");
        // Losing the last 12 bytes must neither fail the reading nor damage the product name.
        cut.resize(cut.size() - 12);
        QVERIFY(info.ReadBytes(cut));
        QCOMPARE(QString::fromStdString(info.m_strProductName), QStringLiteral("Cut"));

        // The engine program carries its own.
        QVERIFY(info.Read(ZEPHRA_ENGINE_PROGRAM));
        QCOMPARE(QString::fromStdString(info.m_strProductName), QStringLiteral("Zephra Engine"));
        CModuleVersionInfo own;
        // Read without a path has to find the same version text as reading the engine program by
        // its path.
        QVERIFY(own.Read());
        QCOMPARE(own.GetVersionText(), info.GetVersionText());
    }

    void aboutBox()
    {
        CEngineAboutDlg dialog("www.zephra-inc.example", "support@zephra-inc.example");
        QCOMPARE(dialog.objectName(), QStringLiteral("104"));
        CModuleVersionInfo own;
        own.Read();
        QCOMPARE(LabelText(dialog, "1070"), QString::fromStdString(own.GetVersionText()));
        // The day is two characters wide with a blank in front of a single digit, " 5" for
        // example, as the compiler's __DATE__ writes it; that is why the class for its first
        // character includes a space.
        static const QRegularExpression build(QStringLiteral(
            "^Last build:[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
        QVERIFY2(build.match(LabelText(dialog, "1152")).hasMatch(),
                 qPrintable(LabelText(dialog, "1152")));
        const auto& lines = dialog.CreditLines();
        QCOMPARE(QString::fromStdString(lines[0]), QStringLiteral("  Welcome to the world of"));
        QCOMPARE(QString::fromStdString(lines[1]), QStringLiteral("          Zephra"));
        QCOMPARE(QString::fromStdString(lines[2]), QStringLiteral("          The Hit-maker!"));
        QCOMPARE(QString::fromStdString(lines[8]),
                 QStringLiteral("For technical support contact:"));
        QCOMPARE(QString::fromStdString(lines[11]),
                 QStringLiteral("       www.zephra-inc.example"));
        QCOMPARE(QString::fromStdString(lines[12]),
                 QStringLiteral("       support@zephra-inc.example"));
        // No credit line may be longer than 39 characters, including the two lines made from the
        // addresses given to the constructor.
        for (const std::string& strLine : lines)
            QVERIFY(strLine.size() <= 39);
        QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("1113")));
        QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("1114")));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The timer already draws; drive the ticks by hand from here on a stopped box.
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        QVERIFY(!dialog.isVisible());
        const int nStart = dialog.NextLineIndex();
        int nSeen = 0;
        bool bWrapped = false;
        int nPrevious = nStart;
        // At most 14 line changes are needed to pass the wrap from any starting line, so 20 are
        // enough. The limit of 14 * 40 = 560 ticks covers 14 changes up to a line height of 39,
        // since each takes height + 1 ticks, and it ends the loop if the credits stand still.
        for (int i = 0; i < 14 * 40 && nSeen < 20; ++i)
        {
            dialog.Tick();
            if (dialog.NextLineIndex() != nPrevious)
            {
                // Each new line starts line height + 1 ticks after the last.
                ++nSeen;
                // The index grows line by line, so a smaller one than before means that it has
                // gone back to the start.
                if (dialog.NextLineIndex() < nPrevious)
                    bWrapped = true;
                nPrevious = dialog.NextLineIndex();
            }
        }
        QVERIFY(dialog.LineHeight() > 0);
        QVERIFY(bWrapped); // the credits cycle back to line 0 after line 13
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Save(dialog, QStringLiteral("about-104"));
    }

    void creditTiming()
    {
        CEngineAboutDlg dialog("w", "e");
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click(); // stops the timer
        // Restart from a fresh count: the first tick draws a line at once.
        const int nBefore = dialog.NextLineIndex();
        // Ticks up to the next change of line, so that the count below begins exactly at the start
        // of a line. The limit of 100 keeps a box that never advances from hanging the test.
        int nTicks = 0;
        while (dialog.NextLineIndex() == nBefore && nTicks < 100)
        {
            dialog.Tick();
            ++nTicks;
        }
        const int nHeight = dialog.LineHeight();
        QVERIFY(nHeight > 0);
        // Counts the ticks from one line change to the next: a line height of 13, for example, has
        // to give 14.
        int nGap = 0;
        const int nAfter = dialog.NextLineIndex();
        while (dialog.NextLineIndex() == nAfter && nGap < 100)
        {
            dialog.Tick();
            ++nGap;
        }
        QCOMPARE(nGap, nHeight + 1);
    }

    void startupWindow()
    {
        CEngineStartupDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("106"));
        QVERIFY(dialog.HasLogo());
        // The status text comes from the engine's string table, so this also checks that entry 164
        // holds the expected words.
        dialog.SetStatus(QString::fromStdString(EngineStrings().Get(164)));
        QCOMPARE(LabelText(dialog, "1112"), QStringLiteral("Initializing audio system..."));
        QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("1111")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Save(dialog, QStringLiteral("startup-106"));

        // Through the engine's window service.
        CEngineUi ui;
        // The startup window exists only between the create and destroy calls, so StartupWindow is
        // used only between them.
        QVERIFY(!ui.HasStartupWindow());
        ui.CreateStartupWindow();
        QVERIFY(ui.HasStartupWindow());
        ui.SetStartupStatus("Reading settings...");
        QCOMPARE(ui.StartupWindow()->Status(), QStringLiteral("Reading settings..."));
        ui.DestroyStartupWindow();
        QVERIFY(!ui.HasStartupWindow());
    }

    // The engine's windows carry its menu icon, not the client's: the about box, the test signal
    // and every window without a parent (the wizard's sheet runs in the engine).
    void windowsCarryTheEngineMenuIcon()
    {
        CEngineUi ui;
        // Icons cannot be compared directly. Both sides become 48 x 48 images of one pixel format,
        // because QImage's comparison also takes images of different formats as different.
        const auto picture = [](const QIcon& icon) {
            return icon.pixmap(48, 48).toImage().convertToFormat(
                QImage::Format_ARGB32_Premultiplied);
        };
        const QImage menuIcon = QImage(QStringLiteral(ZEPHRA_MENU_ICON_48))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Without this check, an icon file that failed to load would show up only as a puzzling
        // difference later.
        QVERIFY(!menuIcon.isNull());
        QStringList seen;
        // Must be called before the dialog is run: the timer fires once the dialog's own event
        // loop turns, while the Run call is still blocked.
        const auto checkNextModal = [&]
        {
            QTimer::singleShot(0,
                               [&]
                               {
                                   QWidget* pModal = QApplication::activeModalWidget();
                                   QVERIFY(pModal);
                                   seen << pModal->objectName();
                                   // The picture is taken while the dialog is open, but compared
                                   // only after done. A failed comparison returns from the lambda
                                   // at once, and coming first it would leave the dialog open and
                                   // the Run call waiting.
                                   const QImage shown = picture(pModal->windowIcon());
                                   qobject_cast<QDialog*>(pModal)->done(QDialog::Accepted);
                                   QCOMPARE(shown, menuIcon);
                               });
        };
        checkNextModal();
        ui.RunAboutBox();
        checkNextModal();
        ui.RunTestSignalDialog();
        // Two names show that the timer's code reached both dialogs; without it the comparisons
        // might never have run.
        QCOMPARE(seen.size(), 2);
    }

    void testSignalDialog()
    {
        CTestSignalDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("138"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Test Signal"));
        bool bText = false;
        for (QLabel* pLabel : dialog.findChildren<QLabel*>())
            bText |= pLabel->text() ==
                     QStringLiteral("The test signal was successfully received\non your computer.");
        QVERIFY(bText);
        QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("139"))->pixmap().isNull());
        // The picture is saved before the click, because the click on the button ends exec and
        // hides the dialog.
        QTimer::singleShot(0, &dialog,
                           [&]
                           {
                               Save(dialog, QStringLiteral("test-signal-138"));
                               QTest::mouseClick(
                                   dialog.findChild<QPushButton*>(QStringLiteral("1")),
                                   Qt::LeftButton);
                           });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }

    void settingsSheetEndsWithTheGivenResult()
    {
        CEngineUi ui;
        QVERIFY(!ui.IsSettingsOpen());
        // The services are left empty; the frame needs an application object, and this test uses
        // none of its services.
        CEngineApp app{CEngineApp::SServices{}};
        CEngineFrame frame(app);
        // Runs inside RunSettings, the only time when the sheet is open. EndSettings comes last
        // because it ends the sheet, and its 2 is what RunSettings returns below.
        QTimer::singleShot(0,
                           [&]
                           {
                               QVERIFY(ui.IsSettingsOpen());
                               auto* pSheet =
                                   qobject_cast<CSettings*>(QApplication::activeModalWidget());
                               QVERIFY(pSheet);
                               QCOMPARE(pSheet->windowTitle(), QStringLiteral("Settings"));
                               QCOMPARE(pSheet->Pages()->count(), 2);
                               Save(*pSheet, QStringLiteral("settings-sheet"));
                               ui.EndSettings(2);
                           });
        QCOMPARE(ui.RunSettings(frame, "Settings"), 2);
        QVERIFY(!ui.IsSettingsOpen());
    }

    void trayWaitsForANotificationArea()
    {
        // Offscreen there is no notification area: the icon waits for one.
        CQtTrayIcon tray([](int, int) {});
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        // Add reports false because nothing can be shown yet, but the icon is kept as waiting.
        // Delete therefore succeeds once, ends the waiting and fails the second time.
        QVERIFY(!tray.Add(31237, "Zephra Engine - Locked!"));
        QVERIFY(tray.IsWaitingForTray());
        QVERIFY(!tray.Add(31237, "again")); // added once only
        QVERIFY(!tray.Modify(31236, "Zephra Engine"));
        QVERIFY(tray.Delete());
        QVERIFY(!tray.IsWaitingForTray());
        QVERIFY(!tray.Delete());
    }

    void artwork()
    {
        const QPixmap logo = CEngineArtwork::Bitmap(CEngineArtwork::IDB_LOGO);
        QCOMPARE(logo.size(), QSize(320, 256));
        QCOMPARE(CEngineArtwork::Bitmap(CEngineArtwork::IDB_TEST_SIGNAL).size(), QSize(224, 104));
        // A sheet of every icon, large and at tray size.
        const int ids[] = {31236, 31237, 31238, 179, 180, 181, CEngineArtwork::IDI_PROGRAM};
        // Seven cells of 72 x 72 for the large icons, with a strip of 24 below for the small ones:
        // 504 x 96 in all.
        QPixmap sheet(7 * 72, 72 + 24);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        QImage previous;
        for (int i = 0; i < 7; ++i)
        {
            const QPixmap icon = CEngineArtwork::IconPixmap(ids[i], 64);
            QCOMPARE(icon.size(), QSize(64, 64));
            // Compares each icon with the one just before it in the list; the first passes against
            // a null image.
            QVERIFY(icon.toImage() != previous); // each state looks different
            previous = icon.toImage();
            // A margin of 4 centres the 64 pixel icon in its cell, and 28 centres the 16 pixel one
            // (28 + 16 + 28 = 72). For i = 2 they start at x = 148 and x = 172.
            p.drawPixmap(i * 72 + 4, 4, icon);
            p.drawPixmap(i * 72 + 28, 72, CEngineArtwork::IconPixmap(ids[i], 16));
        }
        // The painter has to let go of the sheet before it is saved.
        p.end();
        QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
        QVERIFY(sheet.save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/icons.png")));
        QVERIFY(logo.save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/logo-107.png")));
    }
};

// Creates the QApplication that widgets and pixmaps need before any slot runs.
QTEST_MAIN(EngineWindowsTest)
#include "EngineWindowsTest.moc"
