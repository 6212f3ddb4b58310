// The update's windows offscreen: the status window (269) and the America Online dialog (257),
// their controls by number, what their buttons do, and a picture of each.
#include "CAolUpdateDlg.h"
#include "CUpdateStatusDlg.h"

#include "messages/MessageService.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// Controls are found by object name, which holds the control number as text. findChild returns
// null when the name or the widget type differs, so pointers are checked before use. The pictures
// are for a person to look at: a test fails only if one can't be written.
class UpdateWindowsTest : public QObject
{
    Q_OBJECT

private:
    // QVERIFY returns only from the function it stands in. If a picture can't be written the test
    // is marked failed, but the calling slot goes on with its next line.
    static void Save(QWidget& window, const char* pszName)
    {
        QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
        const QString strPath = QStringLiteral(ZEPHRA_TEST_OUTPUT "/") + QLatin1String(pszName);
        QVERIFY(window.grab().save(strPath));
    }

private slots:
    void statusWindowShowsTheLatestTextAndAsksItsOwnerOnClose()
    {
        // The counter is declared before the dialog because the callback holds a reference to it,
        // and locals are destroyed in reverse order.
        int nCloses = 0;
        CUpdateStatusDlg dialog("URLDAT10.ZPR", [&nCloses] { ++nCloses; });
        QCOMPARE(dialog.objectName(), QStringLiteral("269"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Update Status"));
        QVERIFY(!dialog.isModal());
        auto* pText = dialog.findChild<QLabel*>(QStringLiteral("1086"));
        auto* pClose = dialog.findChild<QPushButton*>(QStringLiteral("1085"));
        QVERIFY(pText && pClose);
        QCOMPARE(pText->text(), QStringLiteral("Datafile update"));
        QCOMPARE(pClose->text(), QStringLiteral("&Close"));
        QCOMPARE(dialog.DatafileName(), std::string("URLDAT10.ZPR"));

        CUpdateStatusView view(&dialog);
        view.ShowStatus(true);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        view.SetStatusText("Updating local file...");
        QCOMPARE(view.StatusText(), std::string("Updating local file..."));
        Save(dialog, "update-status.png");
        view.SetStatusText("Done. Your local file is already up to date.");
        QCOMPARE(pText->text(), QStringLiteral("Done. Your local file is already up to date."));
        // The longest texts wrap inside the window.
        view.SetStatusText(
            "The new datafile is damaged and was not installed: ZLib: inflate error: -3");
        // The wait lets the layout settle after the text change. heightForWidth then gives the
        // height the wrapped text needs at the label's present width; a smaller label would cut
        // off its last line.
        QTest::qWait(50);
        QVERIFY(pText->height() >= pText->heightForWidth(pText->width()));
        Save(dialog, "update-status-long.png");

        // "&Close", Escape and the close box all go to the owner, which decides; the window
        // itself stays as it is.
        QTest::mouseClick(pClose, Qt::LeftButton);
        // QTRY_COMPARE keeps the event loop running until the count matches, so the callback may
        // come after the click has returned. The totals 1, 2 and 3 show that each way of closing
        // reaches the owner once.
        QTRY_COMPARE(nCloses, 1);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTRY_COMPARE(nCloses, 2);
        dialog.close();
        QTRY_COMPARE(nCloses, 3);
        // The callback here only counts, so three requests leave the window visible. Hiding it
        // takes a call from the view.
        QVERIFY(view.IsStatusVisible());
        view.ShowStatus(false);
        QVERIFY(!dialog.isVisible());
    }

    void statusWindowGoesLaterWhenItsHolderGoes()
    {
        // The two need each other, so they are joined in steps: the callback refers to the still
        // empty holder, then the holder is filled with a view on the new dialog.
        std::unique_ptr<CUpdateStatusView> pHolder;
        QPointer<CUpdateStatusDlg> pDialog =
            new CUpdateStatusDlg("URLDAT10.ZPR", [&pHolder] { pHolder.reset(); });
        pHolder = std::make_unique<CUpdateStatusView>(pDialog);
        pHolder->ShowStatus(true);
        // The holder goes inside the click's handling; the window follows once control has
        // left it.
        QTest::mouseClick(pDialog->findChild<QPushButton*>(QStringLiteral("1085")), Qt::LeftButton);
        QTRY_VERIFY(!pHolder);
        // Nothing in this test deletes the dialog. The QPointer turns null by itself once the
        // window is destroyed, which proves that dropping the view was enough.
        QTRY_VERIFY(pDialog.isNull());
    }

    void aolDialogExplainsTheBrowsersDownload()
    {
        CAolUpdateDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("257"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Zephra update"));
        auto* pUpdate = dialog.findChild<QPushButton*>(QStringLiteral("1"));
        auto* pCancel = dialog.findChild<QPushButton*>(QStringLiteral("2"));
        QVERIFY(pUpdate && pCancel);
        QCOMPARE(pUpdate->text(), QStringLiteral("Update"));
        QVERIFY(pUpdate->isDefault());
        QCOMPARE(pCancel->text(), QStringLiteral("Cancel"));
        const QList<QLabel*> texts = dialog.findChildren<QLabel*>();
        // The count is checked before the labels are read by position. The indexes follow the
        // order of the dialog's children, so adding or moving a label changes what texts[0] and
        // texts[3] mean.
        QCOMPARE(texts.size(), 5);
        QVERIFY(texts[0]->text().startsWith(QStringLiteral("Before we continue updating")));
        QCOMPARE(texts[3]->text(),
                 QStringLiteral("1. A prompt to \"Open it\", or \"Save it to disk\":\n- Choose "
                                "\"Open it\" and press OK."));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Save(dialog, "aol-update.png");
        QTest::mouseClick(pUpdate, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(zephra::platform::IDOK));
        // Finishing a QDialog hides it, so it is shown again before the next button is tried.
        dialog.show();
        QTest::mouseClick(pCancel, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(zephra::platform::IDCANCEL));
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(zephra::platform::IDCANCEL));
    }
};

QTEST_MAIN(UpdateWindowsTest)
#include "UpdateWindowsTest.moc"
