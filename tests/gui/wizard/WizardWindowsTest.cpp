/*
 * Drives the configuration wizard's windows by simulated clicks and checks the pages, buttons,
 * results and pictures they lead to. Most tests put a simulated sound card in place from a JSON
 * description and give the sheet a scripted scan, whose queued results decide which page follows
 * the scan. The card is installed for the scope of a test, so a sheet's choice can be read back
 * from it after the walk. Modal loops block the test, so whatever happens inside them is armed on
 * a timer beforehand. The scan window and the wizard library each have a test of their own that
 * runs the real thing.
 */
#include "CCfgWizStep1.h"
#include "CLineScanDlg.h"
#include "CWizPageWnd.h"
#include "CWizardSheetDlg.h"
#include "WizBitmaps.h"
#include "audio/mixer/CSimMixerDriver.h"
#include "audio/wavein/CScriptedWaveInBackend.h"
#include "shell/CRecordingShell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <deque>

using namespace zephra::platform;

namespace
{

// The order of the items gives the lines their indexes: 0 Line In, 1 Microphone, 2 CD Audio.
// Scripted scan results and Selection() both count this way. Only CD Audio has no volume control.
const char kMixer[] = R"({ "devices": [ { "name": "Wizard Card",
  "destinations": [ { "name": "Recording Control", "componentType": "wavein",
    "controls": [ { "type": "mixer", "items": [ "Line In", "Microphone", "CD Audio" ],
                    "selected": [ "Microphone" ] } ],
    "sources": [
      { "name": "Line In", "componentType": "line", "controls": [ { "type": "volume", "value": 9000 } ] },
      { "name": "Microphone", "componentType": "microphone", "controls": [ { "type": "volume", "value": 40000 } ] },
      { "name": "CD Audio", "componentType": "compactdisc" } ] } ] } ] })";

// A machine whose only recording lines are sound-server monitors.
const char kMonitorMixer[] = R"({ "devices": [ { "name": "Null Card",
  "destinations": [ { "name": "Recording Control", "componentType": "wavein",
    "controls": [ { "type": "mixer",
                    "items": [ "Monitor of Null Output", "Monitor of Built-in Audio Analog Stereo Headphones" ],
                    "selected": [ "Monitor of Null Output" ] } ],
    "sources": [
      { "name": "Monitor of Null Output", "componentType": "line" },
      { "name": "Monitor of Built-in Audio Analog Stereo Headphones", "componentType": "line" } ] } ] } ] })";

// The simulated card, installed as the mixer system while it lives.
class CSimMixer
{
public:
    static CSimMixer FromText(const char* pszJson) { return CSimMixer(pszJson); }
    // Moving is harmless to the scope: it was given the address of the CMixerSystem on the heap,
    // which stays the same when the owning pointer moves.
    CSimMixer(CSimMixer&&) = default;

private:
    // The system is declared before the scope, so it exists when the scope takes its address, and
    // the scope is destroyed first.
    explicit CSimMixer(const char* pszJson)
        : m_pSystem(std::make_unique<CMixerSystem>()),
          m_pScope(std::make_unique<CScopedMixerSystem>(m_pSystem.get()))
    {
        std::vector<std::unique_ptr<CSimMixerDriver>> devices;
        std::string strError;
        // A constructor has no test result to return, so a description that does not load ends the
        // whole program with its error.
        if (!CSimMixerDriver::LoadText(pszJson, devices, strError))
            qFatal("%s", strError.c_str());
        for (auto& pDevice : devices)
            m_pSystem->AddDevice(std::move(pDevice));
    }
    std::unique_ptr<CMixerSystem> m_pSystem;
    std::unique_ptr<CScopedMixerSystem> m_pScope;
};

// Reads the selection back through a mixer of its own, so the answer is the card's state and not
// what a page believes. There is one value per item: {0, 0, 1} means the third line is selected.
// The result is empty if there is no recording destination.
std::vector<LONG> Selection()
{
    CWizMixer mixer;
    std::vector<LONG> values;
    if (mixer.Enumerate() && mixer.RecordingDestination())
        mixer.RecordingDestination()->ReadDetails(
            *mixer.RecordingDestination()->FindControl(MIXERCONTROL_CONTROLTYPE_MIXER), values);
    return values;
}

void Save(QWidget& widget, const QString& strName)
{
    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but its caller
    // carries on with the next step.
    QVERIFY(widget.grab().save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/") + strName + ".png"));
}

// Stands in for the real scan: each run hands out the next queued result and notes whether the
// sheet was hidden meanwhile.
class CScriptedScan : public IScanRunner
{
public:
    std::vector<int> RunLineScan() override
    {
        // The flag accumulates over runs, so one scan with the sheet visible leaves it false for
        // good. It starts as true, which means it says something only after a scan has run.
        if (pWindow)
            bHiddenDuringScan = bHiddenDuringScan && !pWindow->isVisible();
        if (bModal)
        {
            // As the scan window does: a modal window of its own while the sheet is hidden.
            QDialog scanWindow;
            // Armed before exec(), which does not return until the dialog is closed.
            QTimer::singleShot(50, &scanWindow, &QDialog::accept);
            scanWindow.exec();
        }
        // With nothing queued the scan reports no line, so a test that leaves the queue empty gets
        // the page for a failed scan.
        std::vector<int> found = results.empty() ? std::vector<int>{} : results.front();
        if (!results.empty())
            results.pop_front();
        return found;
    }
    std::deque<std::vector<int>> results;
    QWidget* pWindow = nullptr;
    bool bHiddenDuringScan = true;
    bool bModal = false;
};

// The sheet with its window, as the library builds it, over a scripted scan.
struct SWizardWindow
{
    // Sets up in the order the sheet needs: the window is attached and the first page added before
    // Start(), and the window is shown last. Only step 1 is added here, though the walks go on to
    // further pages.
    SWizardWindow() : sheet(scan), window(sheet)
    {
        scan.pWindow = &window;
        sheet.SetWindow(&window);
        sheet.AddPage(&step1);
        sheet.Start();
        window.show();
    }
    // Members are destroyed in reverse order, so the window goes before the sheet. Detaching it
    // first keeps the sheet from being left with a pointer to a dead window.
    ~SWizardWindow() { sheet.SetWindow(nullptr); }

    template <class T> T* Control(int nId) const
    {
        // Widgets carry their control id in decimal as object name. The search covers the active
        // page only, because an id can recur with another type: 1142 is a label on CCfgScanFinit1
        // and a combo box on CScanFailMulti. The result is null if the page has no such widget of
        // type T.
        return window.ActivePageWnd()->findChild<T*>(QString::number(nId));
    }
    QString ActiveClass() const { return window.ActivePageWnd()->Page().ClassName(); }
    // A hidden button counts as not enabled, so the checks hold whether a page hides a button or
    // greys it.
    bool Enabled(int nButton) const
    {
        QPushButton* pButton = window.Button(nButton);
        return pButton && pButton->isVisible() && pButton->isEnabled();
    }
    void Click(int nButton) { QTest::mouseClick(window.Button(nButton), Qt::LeftButton); }
    void ClickControl(int nId)
    {
        QAbstractButton* pButton = Control<QAbstractButton>(nId);
        QVERIFY2(pButton, qPrintable(QString::number(nId)));
        // Aims at the left end, where the indicator is. The default is the widget's centre, which
        // on a wide control with a short text can lie beyond the area that reacts to a click.
        QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(6, pButton->height() / 2));
    }

    CScriptedScan scan;
    CWizSheet sheet;
    CWizardSheetDlg window;
    CCfgWizStep1 step1;
};

// Two of these ids are also results of the sheet: it ends with kFinish after Finish and with
// kCancel after Cancel.
constexpr int kBack = 0x3023, kNext = 0x3024, kFinish = 0x3025, kCancel = 2;

// Every label's text on the active page, joined.
QString PageTexts(const SWizardWindow& w)
{
    QStringList texts;
    for (const QLabel* pLabel : w.window.ActivePageWnd()->findChildren<QLabel*>())
        if (!pLabel->text().isEmpty())
            texts << pLabel->text();
    // The separator keeps a search from matching a phrase made of one label's end and the next
    // one's start.
    return texts.join(QLatin1Char('|'));
}

} // namespace

class CWizardWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so a build without the
    // wizard's pictures shows up here at once.
    void initTestCase() { QVERIFY(!WizBitmap(176).isNull()); }

    // Help, on every page, opens the user guide's page on the wizard through the desktop's
    // opener: the build tree's guide, a file that is there.
    void HelpOpensTheGuidesWizardPage()
    {
        CRecordingShell shell;
        // Declared before the sheet, so the recording shell is in place for the sheet's whole
        // life.
        CScopedShell scoped(&shell);
        SWizardWindow w;
        QVERIFY(w.Enabled(CWizardSheetDlg::ID_WIZHELP));
        w.Click(CWizardSheetDlg::ID_WIZHELP);
        w.Click(kNext);
        w.Click(CWizardSheetDlg::ID_WIZHELP);
        // One call for step 1 and one for the page after it. QCOMPARE wants the same type on both
        // sides, hence the size_t.
        QCOMPARE(shell.Calls().size(), size_t(2));
        for (const CRecordingShell::SCall& call : shell.Calls())
        {
            QCOMPARE(call.nCall, CRecordingShell::CALL_SHELLEXECUTE);
            QCOMPARE(QString::fromStdString(call.strFile),
                     QStringLiteral(ZEPHRA_GUIDE_BUILD_DIR "/wizard.htm"));
            QVERIFY(QFileInfo(QString::fromStdString(call.strFile)).isFile());
        }
    }

    // The first block takes a single sheet through the television and cable pages, going back to
    // reach each outcome of the scan. The loop after it opens a fresh sheet for each remaining
    // pair of source and connection. The simulated card is shared by all of them.
    void EveryPageOfTheWalks()
    {
        CSimMixer sim = CSimMixer::FromText(kMixer);
        {
            SWizardWindow w;
            QCOMPARE(w.window.windowTitle(), QStringLiteral("Zephra Configuration Wizard"));
            QCOMPARE(w.ActiveClass(), QStringLiteral("CCfgWizStep1"));
            // The walk relies on these two defaults: the first Next is clicked without choosing
            // anything.
            QVERIFY(w.Control<QRadioButton>(IDC_TELEVISION)->isChecked());
            QVERIFY(w.Control<QRadioButton>(IDC_CABLE)->isChecked());
            QVERIFY(!w.Enabled(kBack) && w.Enabled(kNext) && !w.Enabled(kFinish));
            QVERIFY(w.Enabled(kCancel));
            QVERIFY(w.window.ActivePageWnd()->findChild<QLabel*>(QStringLiteral("176")));
            Save(w.window, QStringLiteral("141-step1"));

            w.Click(kNext);
            QCOMPARE(w.ActiveClass(), QStringLiteral("CCfgWizStep2TV"));
            // Next stays off until a socket is ticked, which the click on IDC_SCART then does.
            QVERIFY(w.Enabled(kBack) && !w.Enabled(kNext));
            Save(w.window, QStringLiteral("149-television-cable"));
            w.ClickControl(IDC_SCART);
            QVERIFY(w.Control<QCheckBox>(IDC_SCART)->isChecked());
            QVERIFY(w.Enabled(kNext));

            w.Click(kNext);
            QCOMPARE(w.ActiveClass(), QStringLiteral("CCfgWizStep2BCable"));
            QCOMPARE(w.Control<QLabel>(1138)->text(),
                     QStringLiteral("You need a cable like the one pictured here to use the "
                                    "socket you selected."));
            QCOMPARE(w.Control<QComboBox>(1126)->count(), 1);
            QCOMPARE(w.Control<QComboBox>(1126)->itemText(0),
                     QStringLiteral("SCART --> Jack / Mini-Jack"));
            CheckCablePicture(w, 168);
            Save(w.window, QStringLiteral("147-cable-scart"));

            // SCART is not clicked again: its tick outlasts the step back, so two more sockets
            // make three and the list grows from one cable to three.
            w.Click(kBack);
            w.ClickControl(IDC_PHONO);
            w.ClickControl(IDC_HEADPHONE);
            w.Click(kNext);
            QCOMPARE(w.Control<QComboBox>(1126)->count(), 3);
            QCOMPARE(w.Control<QLabel>(1138)->text(),
                     QStringLiteral("These cables can be used with the selected sockets."));
            CheckCablePicture(w, 160);
            Save(w.window, QStringLiteral("147-cable-three"));
            QComboBox* pList = w.Control<QComboBox>(1126);
            // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the
            // user. It is emitted by hand so that the page reacts as if the entry had been picked.
            pList->setCurrentIndex(1);
            emit pList->activated(1);
            CheckCablePicture(w, 159);
            Save(w.window, QStringLiteral("147-cable-phono"));

            // One result for each of the three scans below: a single line leads to CCfgScanFinit1,
            // two lines to CScanFailMulti and none to CScanFailCauseDlg.
            w.scan.results = {{1}, {0, 2}, {}};
            w.Click(kNext);
            QCOMPARE(w.ActiveClass(), QStringLiteral("CCfgPreScanTVCable"));
            QVERIFY(PageTexts(w).contains(QStringLiteral("4. Now proceed to the next step")));
            Save(w.window, QStringLiteral("159-prescan-television-cable"));

            // The scan runs inside this click, so when it returns the sheet is visible again on
            // the page for the result.
            w.Click(kNext);
            QVERIFY(w.scan.bHiddenDuringScan);
            QVERIFY(w.window.isVisible());
            QCOMPARE(w.ActiveClass(), QStringLiteral("CCfgScanFinit1"));
            // The result {1} is the second line of kMixer.
            QCOMPARE(w.Control<QLabel>(1142)->text(), QStringLiteral("Microphone"));
            Save(w.window, QStringLiteral("164-one-line"));

            // Back returns to the page before the scan, so the next click scans again and takes
            // the next queued result.
            w.Click(kBack);
            w.Click(kNext);
            QCOMPARE(w.ActiveClass(), QStringLiteral("CScanFailMulti"));
            QCOMPARE(w.Control<QComboBox>(1142)->count(), 2);
            QCOMPARE(w.Control<QComboBox>(1142)->itemText(1), QStringLiteral("CD Audio"));
            Save(w.window, QStringLiteral("156-several-lines"));

            w.Click(kBack);
            w.Click(kNext);
            QCOMPARE(w.ActiveClass(), QStringLiteral("CScanFailCauseDlg"));
            // The list and Next are both off until control 1141 is clicked.
            QVERIFY(!w.Control<QComboBox>(1030)->isEnabled());
            QVERIFY(!w.Enabled(kNext));
            QCOMPARE(w.Control<QLabel>(1139)->text(),
                     QStringLiteral("2.\nMake sure the cable is not damaged, and the plugs are "
                                    "properly inserted into the sockets at both ends."));
            w.ClickControl(1141);
            QVERIFY(w.Control<QComboBox>(1030)->isEnabled());
            QVERIFY(w.Enabled(kNext));
            // No line was found, so all three lines of the card are offered and the list's index
            // equals the line's.
            QCOMPARE(w.Control<QComboBox>(1030)->count(), 3);
            Save(w.window, QStringLiteral("157-no-line"));
            w.Control<QComboBox>(1030)->setCurrentIndex(2);
            emit w.Control<QComboBox>(1030)->activated(2);

            w.Click(kNext);
            QCOMPARE(w.ActiveClass(), QStringLiteral("CCfgFinish"));
            QVERIFY(w.Enabled(kBack) && w.Enabled(kFinish) && !w.Enabled(kNext));
            Save(w.window, QStringLiteral("163-finish"));
            // Entry 2 of the list was CD Audio. The card, which started with Microphone selected,
            // has it before Finish is clicked.
            QCOMPARE(Selection(), (std::vector<LONG>{0, 0, 1}));
            w.Click(kFinish);
            QCOMPARE(w.window.result(), 0x3025);
        }
        // The other step-2 and pre-scan pages.
        struct SPath
        {
            int nSource, nConnection;
            // The sockets to tick on step 2. It is empty for a microphone, where there is no cable
            // to choose.
            std::vector<int> boxes;
            const char* pszStep2;
            // Null where the walk ends on step 2 because Next stays off, as it does for IDC_VCR
            // with IDC_MICROPHONE.
            const char* pszPreScan;
        };
        const std::vector<SPath> paths = {
            {IDC_VCR, IDC_CABLE, {IDC_PHONO}, "143-vcr-cable", "161-prescan-vcr-cable"},
            {IDC_RADIO, IDC_CABLE, {IDC_HEADPHONE}, "146-radio-cable", "162-prescan-radio-cable"},
            {IDC_TELEVISION,
             IDC_MICROPHONE,
             {},
             "145-television-microphone",
             "152-prescan-television-microphone"},
            {IDC_RADIO, IDC_MICROPHONE, {}, "151-radio-microphone", "160-prescan-radio-microphone"},
            {IDC_VCR, IDC_MICROPHONE, {}, "150-vcr-microphone", nullptr},
        };
        for (const SPath& path : paths)
        {
            // A new sheet for each path, so no tick or page is left over from the path before.
            SWizardWindow w;
            w.ClickControl(path.nSource);
            w.ClickControl(path.nConnection);
            w.Click(kNext);
            for (int nBox : path.boxes)
                w.ClickControl(nBox);
            Save(w.window, QString::fromLatin1(path.pszStep2));
            if (!path.pszPreScan)
            {
                QVERIFY(w.Enabled(kBack) && !w.Enabled(kNext));
                continue;
            }
            QVERIFY(w.Enabled(kNext));
            w.Click(kNext);
            // Paths with a socket have the cable page between step 2 and the pre-scan page and
            // need one more Next. Microphone paths go straight to the pre-scan page.
            if (!path.boxes.empty())
            {
                if (path.nSource == IDC_RADIO)
                    QCOMPARE(w.Control<QComboBox>(1126)->count(), 1);
                w.Click(kNext);
            }
            QVERIFY(w.ActiveClass().startsWith(QStringLiteral("CCfgPreScan")));
            Save(w.window, QString::fromLatin1(path.pszPreScan));
            if (path.nConnection == IDC_MICROPHONE)
            {
                // Nothing was queued for this sheet, so the scan finds no line. The page's second
                // hint then speaks of the microphone, where the cable walk above had one about the
                // cable.
                w.Click(kNext);
                QCOMPARE(w.ActiveClass(), QStringLiteral("CScanFailCauseDlg"));
                QCOMPARE(w.Control<QLabel>(1139)->text(),
                         QStringLiteral("2.\nMake sure the microphone is turned on, and not too "
                                        "far away from the speakers."));
            }
            w.Click(kCancel);
            QCOMPARE(w.window.result(), 2);
        }
    }

    // The sheet runs modally to Finish, hidden while the scan's own modal window runs, and comes
    // back where it was put, as large as it was.
    void RunKeepsTheSheetThroughTheScan()
    {
        CSimMixer sim = CSimMixer::FromText(kMixer);
        CScriptedScan scan;
        // Finds Line In, so the selection at the end is {1, 0, 0}.
        scan.results = {{0}};
        scan.bModal = true;
        CWizSheet sheet(scan);
        CWizardSheetDlg window(sheet);
        scan.pWindow = &window;
        sheet.SetWindow(&window);
        CCfgWizStep1 step1;
        sheet.AddPage(&step1);
        sheet.Start();
        QStringList walked;
        // Notes the page reached after each click. Six clicks give six entries, and CCfgFinish
        // comes twice because clicking Finish ends the sheet without leaving that page.
        auto click = [&](int nId)
        {
            QTest::mouseClick(window.Button(nId), Qt::LeftButton);
            walked << window.ActivePageWnd()->Page().ClassName();
        };
        QRect placed;
        QRect afterScan;
        // Run() blocks until the sheet ends, so the clicks are queued first and start once its
        // loop is running.
        QTimer::singleShot(0, &window,
                           [&]
                           {
                               // Moved as a window manager or the user moves it.
                               window.windowHandle()->setPosition(window.geometry().topLeft() +
                                                                  QPoint(37, 23));
                               // Lets the move arrive at the widget, so that the geometry read
                               // next is the new one.
                               QCoreApplication::processEvents();
                               placed = window.geometry();
                               click(kNext);
                               // The click has just brought up the television's cable page, which
                               // makes the cast valid. SetCheck() ticks the socket without a mouse
                               // click, and Next is then available.
                               static_cast<CCfgWizStep2Cable*>(sheet.GetActivePage())
                                   ->SetCheck(IDC_HEADPHONE, true);
                               click(kNext);
                               click(kNext);
                               // Returns only after the scan's own modal window has closed, so the
                               // timer armed next fires with the sheet back on screen.
                               click(kNext); // the scan
                               // The rest from the sheet's own loop, once the scan is over.
                               QTimer::singleShot(0, &window,
                                                  [&]
                                                  {
                                                      // Read before the next click, while the sheet is as
                                                      // the scan left it.
                                                      afterScan = window.geometry();
                                                      click(kNext);
                                                      click(kFinish);
                                                  });
                           });
        const QPoint centred = window.geometry().topLeft();
        QCOMPARE(window.Run(), 0x3025);
        // Proves that the sheet was really moved. Otherwise a sheet put back at its starting place
        // after the scan would pass the next comparison too.
        QVERIFY(placed.topLeft() != centred);
        QCOMPARE(afterScan, placed);
        QCOMPARE(walked, (QStringList{"CCfgWizStep2TV", "CCfgWizStep2BCable", "CCfgPreScanTVCable",
                                      "CCfgScanFinit1", "CCfgFinish", "CCfgFinish"}));
        QVERIFY(scan.bHiddenDuringScan);
        QCOMPARE(Selection(), (std::vector<LONG>{1, 0, 0}));
        // The window is destroyed before the sheet here as well, so it is detached first.
        sheet.SetWindow(nullptr);
    }

    // The scan window over the scripted source: status text, progress, Escape ends it early. It
    // is a titled dialog transient for the wizard's sheet, hidden while the scan runs.
    void ScanWindow()
    {
        CSimMixer sim = CSimMixer::FromText(kMixer);
        auto pBackend = std::make_shared<CScriptedWaveInBackend>();
        // The test keeps its own share of the backend, because the timer below feeds the very
        // object that the scan records from.
        SetWaveInBackend(pBackend);
        QDialog sheet;
        // The sheet is shown once because a widget that was never shown may have no window handle,
        // and the transient parent is compared with that handle below. It is then hidden, as it is
        // during a scan.
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.hide();
        CLineScanDlgRunner runner;
        runner.SetParentWindow(&sheet);
        QWidget* pDlg = nullptr;
        int nDelivered = 0;
        bool bSaved = false;
        // RunLineScan() blocks, so the sound is fed and the window inspected from a timer that
        // fires in the scan's event loop.
        QTimer feeder;
        connect(&feeder, &QTimer::timeout, this,
                [&]
                {
                    // Sound on the second line only, then Escape while the third is scanned.
                    const bool bSound = nDelivered >= 50 && nDelivered < 100;
                    // Equal bytes make a silent buffer. For sound every other byte is one lower,
                    // the smallest step a byte can take.
                    std::vector<std::uint8_t> bytes(256, 128);
                    if (bSound)
                        for (std::size_t i = 0; i < bytes.size(); i += 2)
                            bytes[i] = 127;
                    // Only buffers that were taken count, so nDelivered follows the progress of
                    // the scan and not the ticks of the timer.
                    if (pBackend->Deliver(bytes))
                        ++nDelivered;
                    // The count can stay at 70 for several ticks while Deliver() refuses, and
                    // bSaved keeps the inspection to one time. A failed check inside returns from
                    // this slot only, so the scan goes on and bSaved stays false.
                    if (nDelivered == 70 && !bSaved)
                    {
                        pDlg = QApplication::activeModalWidget();
                        QVERIFY(pDlg && pDlg->objectName() == QStringLiteral("154"));
                        QCOMPARE(pDlg->parentWidget(), &sheet);
                        QCOMPARE(pDlg->windowType(), Qt::Dialog);
                        QCOMPARE(pDlg->windowHandle()->transientParent(), sheet.windowHandle());
                        QCOMPARE(pDlg->windowTitle(),
                                 QStringLiteral("Zephra Configuration Wizard - Scanning"));
                        auto* pStatus = pDlg->findChild<QLabel*>(QStringLiteral("5000"));
                        // Buffers 50 to 99 belong to the second line, so at 70 the status has to
                        // name Microphone.
                        QCOMPARE(pStatus->text(), QStringLiteral("Scanning audioline: Microphone"));
                        Save(*pDlg, QStringLiteral("154-scan"));
                        bSaved = true;
                    }
                    // At 120 the third line is being scanned. Without a window found at 70 there
                    // is nothing to send the key to.
                    if (nDelivered == 120 && pDlg)
                        QTest::keyClick(pDlg, Qt::Key_Escape);
                });
        feeder.start(1);
        const std::vector<int> found = runner.RunLineScan();
        feeder.stop();
        // Done before the checks, since a failing one returns at once and would leave the scripted
        // source installed for the tests that follow.
        SetWaveInBackend(nullptr);
        QVERIFY(bSaved);
        // Ending the scan early does not discard what it had found: the second line, index 1, is
        // still reported.
        QCOMPARE(found, (std::vector<int>{1}));
        // The line under test (CD Audio) has no volume; Line In got its 9000 back.
        CWizMixer mixer;
        QVERIFY(mixer.Enumerate());
        int nVolume = -1;
        QVERIFY(mixer.GetLine(0)->GetVolume(nVolume));
        QCOMPARE(nVolume, 9000);
    }

    // The real library, loaded as the engine loads it, cancelled from its first page.
    void LibraryRunsAndCancels()
    {
        QLibrary library(QStringLiteral(ZEPHRA_WIZARD_LIBRARY));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        using FnRun = int (*)();
        // resolve() gives null if the library does not export the function under this plain name.
        auto fnRun = reinterpret_cast<FnRun>(library.resolve("RunConfigurationWizard"));
        QVERIFY(fnRun);
        QString strTitle;
        bool bWand = false;
        // The function blocks in the wizard's own loop, so the cancelling is armed before the
        // call.
        QTimer::singleShot(
            200, this,
            [&]
            {
                // The library creates the window itself and hands out no pointer, so it is looked
                // up by title among the visible top-level widgets.
                for (QWidget* pWidget : QApplication::topLevelWidgets())
                    if (pWidget->isVisible() &&
                        pWidget->windowTitle() == QStringLiteral("Zephra Configuration Wizard"))
                    {
                        strTitle = pWidget->windowTitle();
                        // The pictures are the library's own resources.
                        auto* pWand = pWidget->findChild<QLabel*>(QStringLiteral("176"));
                        bWand = pWand && !pWand->pixmap().isNull();
                        Save(*pWidget, QStringLiteral("library-141-step1"));
                        // The buttons are named by their id as well; 2 is the id of Cancel and
                        // also what the function returns for it.
                        auto* pCancel = pWidget->findChild<QPushButton*>(QStringLiteral("2"));
                        QTest::mouseClick(pCancel, Qt::LeftButton);
                    }
            });
        QCOMPARE(fnRun(), 2);
        QCOMPARE(strTitle, QStringLiteral("Zephra Configuration Wizard"));
        QVERIFY(bWand);
        QVERIFY(library.unload());
    }

    // The no-line page's list shows a line's whole name; a name too long for the page is whole in
    // the tooltip.
    void NoLineListShowsTheNames()
    {
        CSimMixer sim = CSimMixer::FromText(kMonitorMixer);
        SWizardWindow w;
        w.scan.results = {{}};
        w.Click(kNext);
        // The active page is the cable page for the television, the default source, so the cast is
        // valid.
        static_cast<CCfgWizStep2Cable*>(w.sheet.GetActivePage())->SetCheck(IDC_HEADPHONE, true);
        w.Click(kNext);
        w.Click(kNext);
        w.Click(kNext); // the scan finds nothing
        QCOMPARE(w.ActiveClass(), QStringLiteral("CScanFailCauseDlg"));
        w.ClickControl(1141);
        auto* pList = w.Control<QComboBox>(1030);
        QVERIFY(pList && pList->isEnabled());
        const QString strShort = QStringLiteral("Monitor of Null Output");
        // The list starts at the first line, although none has been picked yet.
        QCOMPARE(pList->currentText(), strShort);
        // What the name needs: a list of the same font sized to it.
        QComboBox fitted;
        fitted.setFont(pList->font());
        // The size hint then covers the frame and the arrow as well as the text, which measuring
        // the text alone would leave out.
        fitted.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        fitted.addItem(strShort);
        QVERIFY2(pList->width() >= fitted.sizeHint().width(),
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(pList->width()).arg(fitted.sizeHint().width())));
        QCOMPARE(pList->toolTip(), strShort);
        pList->setCurrentIndex(1);
        // Emitted by hand as a user's choice would do; the tooltip has to change to the name of
        // the newly chosen line.
        emit pList->activated(1);
        QCOMPARE(pList->toolTip(),
                 QStringLiteral("Monitor of Built-in Audio Analog Stereo Headphones"));
        // Each entry also carries its name as its own tooltip, for reading it in the open list.
        QCOMPARE(pList->itemData(1, Qt::ToolTipRole).toString(), pList->itemText(1));
        // Nothing of the page leaves it.
        QCOMPARE(pList->parentWidget(), w.window.ActivePageWnd());
        // geometry() is in the coordinates of the parent, so this comparison means something only
        // because the parent was just shown to be the page.
        QVERIFY(w.window.ActivePageWnd()->rect().contains(pList->geometry()));
        Save(w.window, QStringLiteral("157-no-line-monitors"));
    }

private:
    // The picture is drawn unscaled at the frame's top-left corner and clipped to the frame.
    void CheckCablePicture(SWizardWindow& w, int nBitmap)
    {
        // Declared outside the private slots, so Qt Test does not run this helper as a test. A
        // failure in it marks the calling test as failed but does not stop it.
        QWidget* pFrame = w.window.ActivePageWnd()->findChild<QWidget*>(QStringLiteral("1125"));
        QVERIFY(pFrame);
        const QImage shown = pFrame->grab().toImage();
        const QImage picture = WizBitmap(nBitmap).toImage();
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), QSize(225, 92));
        // This also keeps the loop within the picture, since y runs up to the height of the frame.
        QVERIFY(shown.height() < picture.height()); // clipped at the bottom
        // Counts the differing pixels among the fully opaque ones only, because elsewhere the
        // frame's background shows through. Pixel (x, y) of the frame must equal pixel (x, y) of
        // the picture, so scaling or an offset would show up as differences.
        int nDiffer = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) == 255 && shown.pixel(x, y) != picture.pixel(x, y))
                    ++nDiffer;
        QCOMPARE(nDiffer, 0);
    }
};

// The test class is declared in this source file, so the output of moc has to be included here for
// its slots to be found.
QTEST_MAIN(CWizardWindowsTest)
#include "WizardWindowsTest.moc"
