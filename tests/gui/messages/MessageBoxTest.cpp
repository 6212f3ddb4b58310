// The message boxes on screen show their texts as plain text: a datafile's target written in
// HTML, as the client's "could not be launched" box shows it, appears as its characters with
// no link to click. A picture of each box goes to test-output/messages.
#include "CWizMessageService.h"
#include "messages/CScreenMessageService.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zephra::platform;

// Each data row is one run of the test, and the row's name is what a failure reports.
class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void textIsShownAsItsCharacters_data()
    {
        QTest::addColumn<bool>("bWizard");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("strPicture");
        QTest::newRow("a link and bold in a datafile target")
            << false
            << QByteArray("<a href=\"http://x\">click</a><b>bold</b> could not be launched")
            << QStringLiteral("message-markup.png");
        QTest::newRow("entities and a heading")
            << false << QByteArray("<h1>Big</h1> &lt;b&gt; &amp; 100% <br>next")
            << QStringLiteral("message-entities.png");
        QTest::newRow("the wizard's box with a line name in HTML")
            << true << QByteArray("<i>Line</i> <a href=\"file:///etc\">in</a>")
            << QStringLiteral("message-wizard.png");
    }

    // MessageBox blocks until the box is closed, so the box is inspected from a timer armed before
    // the call. The timer's slot only stores what it saw in locals, and the comparisons follow
    // once the call has returned.
    void textIsShownAsItsCharacters()
    {
        QFETCH(bool, bWizard);
        QFETCH(QByteArray, text);
        QFETCH(QString, strPicture);
        std::unique_ptr<IMessageService> pService;
        if (bWizard)
            pService = std::make_unique<CWizMessageService>();
        else
            pService = std::make_unique<CScreenMessageService>();

        bool bSeen = false;
        // Starts at a value other than the expected PlainText, so a label that was never read
        // cannot pass the comparison.
        Qt::TextFormat format = Qt::AutoText;
        QString strShown;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this,
                [&]
                {
                    auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    // A tick that comes before the box is up does nothing, and the next one looks
                    // again 20 ms later.
                    if (!pBox)
                        return;
                    timer.stop();
                    // This is the object name QMessageBox gives its text label. If it is not
                    // found, bSeen stays false but the box is still closed below, so the test
                    // fails instead of hanging.
                    if (const auto* pLabel =
                            pBox->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    {
                        bSeen = true;
                        format = pLabel->textFormat();
                        strShown = pLabel->text();
                    }
                    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
                    pBox->grab().save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/") + strPicture);
                    // Ends the box's modal loop and so lets MessageBox return; the picture has to
                    // be taken before it.
                    pBox->button(QMessageBox::Ok)->click();
                });
        timer.start();
        const int nAnswer =
            pService->MessageBox(text.toStdString(), "Zephra", MB_OK | MB_ICONEXCLAMATION);
        QCOMPARE(nAnswer, IDOK);
        QVERIFY(bSeen);
        // QLabel::text() returns the string it was given whether or not it is rendered as markup,
        // so only the format tells that no link or bold is drawn.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(strShown, QString::fromUtf8(text));
    }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
