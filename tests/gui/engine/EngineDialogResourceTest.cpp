#include "CDialogResource.h"
#include "CEngineAboutDlg.h"
#include "CEngineStartupDlg.h"
#include "CTestSignalDlg.h"
#include "DialogUnits.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QResource>
#include <QTimer>
#include <QtTest>

// Dialogs of a resource library beside the program: a form that loads and has the controls the
// dialog binds replaces the built-in layout; a missing, malformed or incomplete form leaves it.
class EngineDialogResourceTest : public QObject
{
    Q_OBJECT

private slots:
    void builtInWithoutLibrary()
    {
        QVERIFY(!QFile::exists(CDialogResource::Path(106)));
        CEngineStartupDlg startup;
        QCOMPARE(startup.size(), DluSize(224, 167));
        startup.SetStatus(QStringLiteral("Loading"));
        QCOMPARE(startup.Status(), QStringLiteral("Loading"));
        CTestSignalDlg test;
        QCOMPARE(test.size(), DluSize(212, 135));
        QCOMPARE(test.windowTitle(), QStringLiteral("Test Signal"));
    }

    void startupWindowFromTheLibrary()
    {
        QVERIFY(QResource::registerResource(QStringLiteral(ZEPHRA_DIALOG_LIBRARY)));
        CEngineStartupDlg startup;
        QCOMPARE(startup.size(), QSize(300, 200));
        QCOMPARE(startup.windowTitle(), QStringLiteral("Motor"));
        QVERIFY(startup.findChild<QLabel*>(QStringLiteral("text")));
        QCOMPARE(startup.findChild<QLabel*>(QStringLiteral("text"))->text(),
                 QStringLiteral("Bitte warten, der Motor startet ..."));
        // The status line bound by its number is the form's label: exactly one 1112.
        QCOMPARE(startup.findChildren<QLabel*>(QStringLiteral("1112")).size(), 1);
        startup.SetStatus(QStringLiteral("Initializing sound card ..."));
        QCOMPARE(startup.findChild<QLabel*>(QStringLiteral("1112"))->text(),
                 QStringLiteral("Initializing sound card ..."));
        // The form stays a part of the window, not a window of its own.
        startup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&startup));
        const QWidget* pForm = startup.findChild<QWidget*>(QStringLiteral("106"));
        QVERIFY(pForm && !pForm->isWindow());
        QCOMPARE(pForm->size(), startup.size());
        QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
        QVERIFY(startup.grab().save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/106-library.png")));
        QVERIFY(QResource::unregisterResource(QStringLiteral(ZEPHRA_DIALOG_LIBRARY)));
    }

    void testSignalDialogFromTheLibrary()
    {
        QVERIFY(QResource::registerResource(QStringLiteral(ZEPHRA_DIALOG_LIBRARY)));
        CTestSignalDlg dialog;
        QCOMPARE(dialog.size(), QSize(260, 90));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Testsignal"));
        QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("139")));
        auto* pOk = dialog.findChild<QPushButton*>(QStringLiteral("1"));
        QVERIFY(pOk);
        QCOMPARE(pOk->text(), QStringLiteral("Gut"));
        // The form's button ends the dialog as the built-in OK does.
        QTimer::singleShot(0, pOk, &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(QResource::unregisterResource(QStringLiteral(ZEPHRA_DIALOG_LIBRARY)));
    }

    void incompleteOrBrokenFormsFallBack()
    {
        QVERIFY(QResource::registerResource(QStringLiteral(ZEPHRA_DIALOG_LIBRARY)));
        // 104 in the library lacks the version text 1070.
        CEngineAboutDlg about("www.example.org", "help@example.org");
        QCOMPARE(about.size(), DluSize(266, 115));
        QCOMPARE(about.findChildren<QLabel*>(QStringLiteral("1070")).size(), 1);
        QVERIFY(!about.findChild<QLabel*>(QStringLiteral("1070"))->text().isEmpty());
        QCOMPARE(about.findChildren<QLabel*>(QStringLiteral("1152")).size(), 1);

        // 999 is not well-formed; 555 is not in the library; a control of the wrong class.
        struct SRow
        {
            const char* pszName;
            int nId;
            std::initializer_list<CDialogResource::SControl> required;
        };
        const SRow rows[] = {
            {"malformed", 999, {}},
            {"missing", 555, {}},
            {"wrong class", 138, {{"1", &QLabel::staticMetaObject}}},
            {"absent control",
             138,
             {{"1", &QPushButton::staticMetaObject}, {"139", &QLabel::staticMetaObject}}},
        };
        for (const SRow& row : rows)
        {
            QWidget page;
            page.resize(123, 45);
            QVERIFY2(!CDialogResource::Load(&page, row.nId, row.required), row.pszName);
            QVERIFY2(page.children().isEmpty(), row.pszName);
            QCOMPARE(page.size(), QSize(123, 45));
        }
        QWidget page;
        QVERIFY(CDialogResource::Load(&page, 138, {{"1", &QPushButton::staticMetaObject}}));
        QCOMPARE(page.size(), QSize(260, 90));
        QVERIFY(QResource::unregisterResource(QStringLiteral(ZEPHRA_DIALOG_LIBRARY)));
    }
};

QTEST_MAIN(EngineDialogResourceTest)
#include "EngineDialogResourceTest.moc"
