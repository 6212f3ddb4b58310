/*
 * Tests the settings sheet with its source and frequency pages on two levels. The page logic
 * (volume scale, meter bands, spectrum and trace drawing, timer decisions) is called directly with
 * numbers. The other tests start an engine through CSheetBed and put their checks in a lambda that
 * RunSheet runs inside the sheet's modal loop, with sound fed in by Deliver or, in the last test,
 * by a PulseAudio daemon. Controls are found by their number, which is their object name. The
 * display buffers belong to the process, so their contents outlive a single test.
 */
#include "CAudioInput.h"
#include "CDialogResource.h"
#include "CDisplayBuffers.h"
#include "CEngineFrame.h"
#include "CLevelMonitor.h"
#include "CPropFrequency.h"
#include "CPropVolume.h"
#include "CPulseTestDaemon.h"
#include "CRecordingLines.h"
#include "CSettings.h"
#include "CSheetBed.h"
#include "DialogUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QResource>
#include <QScopeGuard>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace zephra::platform;

namespace
{

// A card with a multiple-select recording selector over four lines; "selected" names the lines
// switched on, bNoVolume leaves "Line In" without a volume control.
std::string MixerJson(const QStringList& selected, bool bNoVolume = false)
{
    // Joins the names with quotes and commas, so Line In and CD Audio become "Line In", "CD
    // Audio"; an empty list leaves the JSON array empty.
    QString strSelected;
    for (const QString& str : selected)
        strSelected += (strSelected.isEmpty() ? "\"" : ", \"") + str + "\"";
    // Without a volume the line keeps a mute control, so it stays a line of the card. The usual
    // value 32768 is what the tests later see as slider position 16.
    const QString strLineControls =
        bNoVolume ? QStringLiteral("[ { \"type\": \"mute\" } ]")
                  : QStringLiteral("[ { \"type\": \"volume\", \"value\": 32768 } ]");
    // The order of the items fixes the line numbers the tests use: 0 Microphone, 1 Line In, 2 CD
    // Audio, 3 What U Hear. The sources below follow the same order. Both placeholders are filled
    // in one arg call, so inserted text is not searched for placeholders again.
    return QStringLiteral(R"({ "devices": [ { "name": "Sim Card for the sheet",
  "destinations": [ { "name": "Recording", "componentType": "wavein",
    "controls": [ { "type": "mixer", "name": "Recording Source",
      "items": [ "Microphone", "Line In", "CD Audio", "What U Hear" ], "selected": [ %1 ] } ],
    "sources": [
      { "name": "Microphone", "componentType": "microphone", "controls": [ { "type": "volume", "value": 2114 } ] },
      { "name": "Line In", "componentType": "line", "controls": %2 },
      { "name": "CD Audio", "componentType": "compactdisc", "controls": [ { "type": "volume", "value": 30000 } ] },
      { "name": "What U Hear", "componentType": "waveout", "controls": [ { "type": "volume", "value": 65535 } ] }
    ] } ] } ] })")
        .arg(strSelected, strLineControls)
        .toStdString();
}

// The QVERIFY leaves only this function when it fails; the test is marked failed, but the caller
// goes on.
void Save(QWidget& widget, const QString& strName)
{
    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
    QVERIFY(widget.grab().save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/") + strName + ".png"));
}

// Searches all descendants, so the sheet itself can be passed as well as a page. The result is
// null when no widget has both this number and this class.
template <typename T> T* Control(QWidget& parent, int nId)
{
    return parent.findChild<T*>(QString::number(nId));
}

// The colours across the middle row of a rectangle of a grabbed page.
QSet<QRgb> Colours(const QImage& image, const QRect& rect)
{
    // Alpha is masked off, so that colours compare with plain 0xRRGGBB values. The rectangle has
    // to lie inside the image, because each pixel from left to right inclusive is read.
    QSet<QRgb> colours;
    const int y = rect.center().y();
    for (int x = rect.left(); x <= rect.right(); ++x)
        colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours;
}

// Counts the page's paint events.
class CPaintCounter : public QObject
{
public:
    int m_nPaints = 0;
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            ++m_nPaints;
        // Returning false passes the event on, so the page still paints; it is only counted here.
        return false;
    }
};

// The level meter of the source page, as painted now, shows green.
bool MeterShowsGreen(CPropVolume& page)
{
    // The validity test comes first, so that no pixels are read before the meter has a place. The
    // grab renders the page at the moment of the call, so the result does not depend on what was
    // last shown on screen.
    return page.MeterRect().isValid() &&
           Colours(page.grab().toImage(), page.MeterRect()).contains(0x00FF00);
}

// The spectrum, as painted now, has the start pair's markers (bars 12 and 24) lit green.
bool MarkersLit(CPropFrequency& page)
{
    // Each marker is sampled in the middle of its bar's column at half height. With a bar width of
    // 11, bar 12 is read at 12 * 11 + 5 = 137 pixels from the spectrum's left edge. One marker
    // that is not green is enough for false.
    const QImage picture = page.grab().toImage();
    const QRect spectrum = page.SpectrumRect();
    const int u = page.BarWidth();
    for (int nBar : {12, 24})
        if ((picture.pixel(spectrum.left() + nBar * u + u / 2, spectrum.center().y()) & 0xFFFFFF) !=
            0x00FF00u)
            return false;
    return true;
}

} // namespace

// QtTest runs each private slot as a test, except that those ending in _data supply the rows for
// the slot they are named after. The class has no members: each test that needs an engine builds
// its own bed, which is torn down when the function returns, also after a failed check.
class SettingsSheetTest : public QObject
{
    Q_OBJECT

private slots:
    // The expected volumes are position * 65536 / 31, rounded. Position 10 gives 21140.6 and so
    // 21141; position 31 would give 65536 and is held at 65535, the largest volume.
    void volumeScale_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<uint>("volume");
        for (auto [p, v] : std::initializer_list<std::pair<int, uint>>{{0, 0},
                                                                       {5, 10570},
                                                                       {10, 21141},
                                                                       {15, 31711},
                                                                       {20, 42281},
                                                                       {25, 52852},
                                                                       {30, 63422},
                                                                       {31, 65535}})
            QTest::addRow("position %d", p) << p << v;
    }
    void volumeScale()
    {
        QFETCH(int, position);
        QFETCH(uint, volume);
        QCOMPARE(CVolumePageLogic::VolumeFromPosition(position), volume);
        // Every volume set from a position shows that position again.
        QCOMPARE(CVolumePageLogic::PositionFromVolume(volume), position);
    }

    // The reverse direction, for volumes that need not come from a position: volume * 31 / 65536
    // rounded, halves up. 32768 is exactly 15.5 and shows as 16. 1057 lies just below one half and
    // shows as 0, while 1058 lies just above and shows as 1.
    void volumesShownAsPositions()
    {
        const std::pair<uint, int> rows[] = {{2114, 1}, {30000, 14}, {32768, 16}, {65535, 31},
                                             {1057, 0}, {1058, 1},   {0, 0}};
        for (auto [v, p] : rows)
        {
            QCOMPARE(CVolumePageLogic::PositionFromVolume(v), p);
        }
    }

    // The lit part is (level + 42) units long, and a unit is the width divided by 42, rounded.
    // Each row lists the expected bands from left to right; whatever is not lit is black up to the
    // full width.
    void meterBands_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("capturing");
        QTest::addColumn<QString>("bands");
        // 270 pixels: a unit of 6, green to 162, yellow to 192, red beyond.
        QTest::newRow("silence") << 270 << -42 << true << "0-270:000000";
        // 22 units of 6 pixels make 132, which is short of the end of green at 162.
        QTest::newRow("-20 dB") << 270 << -20 << true << "0-132:00ff00 132-270:000000";
        // 30 units make 180. Green ends at 27 units and yellow at 32, which correspond to -15 and
        // -10 dB.
        QTest::newRow("-12 dB, into yellow")
            << 270 << -12 << true << "0-162:00ff00 162-180:ffff00 180-270:000000";
        QTest::newRow("0 dB, all three")
            << 270 << 0 << true << "0-162:00ff00 162-192:ffff00 192-252:ff0000 252-270:000000";
        // The same level as in the row before, but the whole width has to be black, because the
        // capturing flag decides before the level does.
        QTest::newRow("not capturing") << 270 << 0 << false << "0-270:000000";
        // 21 / 42 is one half and rounds up to a unit of 1. The bar would be 42 pixels long and is
        // cut at 21, before green ends at 27.
        QTest::newRow("unit rounds up: 21/42") << 21 << 0 << true << "0-21:00ff00";
        // 20 / 42 rounds down to 0, so the meter stays black even at the top level.
        QTest::newRow("too narrow for a unit") << 20 << 0 << true << "0-20:000000";
    }
    void meterBands()
    {
        QFETCH(int, width);
        QFETCH(int, level);
        QFETCH(bool, capturing);
        QFETCH(QString, bands);
        QStringList parts;
        // The bands are joined into one text, so that a mismatch prints them all at once. The
        // colour is padded to six hex digits, so black reads 000000 rather than 0.
        for (const auto& band : CVolumePageLogic::MeterBands(width, level, capturing))
            parts << QStringLiteral("%1-%2:%3")
                         .arg(band.nLeft)
                         .arg(band.nRight)
                         .arg(band.nRgb, 6, 16, QLatin1Char('0'));
        QCOMPARE(parts.join(' '), bands);
    }

    void sheetButtonsAndPages()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Line In"}), false, strError), strError.c_str());
        const int nResult = bed.RunSheet(
            [&](CSettings& sheet)
            {
                QCOMPARE(sheet.windowTitle(), QStringLiteral("Settings"));
                QCOMPARE(sheet.Pages()->count(), 2);
                QCOMPARE(sheet.Pages()->tabText(0), QStringLiteral("Source"));
                QCOMPARE(sheet.Pages()->tabText(1), QStringLiteral("Frequency"));
                QCOMPARE(sheet.GetActiveIndex(), 0);
                // Button 1 exists but is hidden; button 2 carries the text "Close" and is the one
                // RunSheet clicks to end the sheet.
                QVERIFY(!Control<QPushButton>(sheet, 1)->isVisible());
                QCOMPARE(Control<QPushButton>(sheet, 2)->text(), QStringLiteral("Close"));
                QVERIFY(!sheet.findChild<QPushButton*>(QStringLiteral("Apply")));
                QVERIFY(sheet.VolumePage().IsTimerActive());
                // A second request brings the open sheet forward; no second sheet.
                bed.Frame().OnCommand(40008);
                const QWidgetList windows = QApplication::topLevelWidgets();
                // All top-level windows are counted, not just the active one, so a second sheet
                // lying behind the first would be found too.
                QCOMPARE(std::count_if(windows.begin(), windows.end(),
                                       [](QWidget* p)
                                       { return qobject_cast<CSettings*>(p) != nullptr; }),
                         1);
                QCOMPARE(QApplication::activeModalWidget(), &sheet);
                // Return has to accept the sheet although button 1 is hidden. The sheet is then no
                // longer visible, so RunSheet does not click "Close" and the result stays
                // Accepted.
                QTest::keyClick(&sheet, Qt::Key_Return);
            });
        QCOMPARE(nResult, int(QDialog::Accepted));
    }

    void twoLinesSelectedLeaveOnlyLineZero_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("1 and 2") << QStringList{"Line In", "CD Audio"};
        QTest::newRow("0 and 3") << QStringList{"Microphone", "What U Hear"};
        QTest::newRow("2 and 3") << QStringList{"CD Audio", "What U Hear"};
    }
    void twoLinesSelectedLeaveOnlyLineZero()
    {
        QFETCH(QStringList, selected);
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson(selected), false, strError), strError.c_str());
        // The engine's start must leave the double selection alone, or the sheet would have
        // nothing to warn about.
        QVERIFY(bed.Lines().IsMultipleSelected());
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                // Start cleared the earlier messages, so this one was raised while the sheet
                // opened. It is recorded instead of shown, which is why nobody has to answer it
                // before this body runs.
                QCOMPARE(bed.Messages().Entries().size(), std::size_t(1));
                QCOMPARE(QString::fromStdString(bed.Messages().Entries()[0].strText),
                         QStringLiteral("Multiple lines are selected for recording, please choose "
                                        "the correct line, or run the Configuration Wizard."));
                // The mask keeps only the bits for the buttons, so an icon flag in the type does
                // not matter.
                QCOMPARE(bed.Messages().Entries()[0].nType & MB_TYPEMASK, unsigned(MB_OK));
                QCOMPARE(bed.Lines().GetSelectedCount(), 1);
                QCOMPARE(bed.Lines().GetSelectedIndex(), 0);
                QCOMPARE(Control<QComboBox>(sheet.VolumePage(), 4000)->currentIndex(), 0);
                // The engine may have raised the line's volume when it was selected at start.
                QCOMPARE(Control<QSlider>(sheet.VolumePage(), 1088)->value(),
                         CVolumePageLogic::PositionFromVolume(bed.Lines().GetVolume(0)));
            });
    }

    void limitedCardWarnsAndSkipsTheMultipleCheck()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Line In", "CD Audio"}, true), false, strError),
                 strError.c_str());
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                // Both conditions hold at once: Line In has no volume control and two lines are
                // switched on. Exactly one message shows that the warning about volumes takes the
                // place of the one about multiple lines.
                QCOMPARE(bed.Messages().Entries().size(), std::size_t(1));
                QVERIFY(QString::fromStdString(bed.Messages().Entries()[0].strText)
                            .startsWith("Zephra is not able to adjust the input volumes"));
                // No message 45: the list takes the first selected line, which alone stays on;
                // it has no volume, so "Automatic" is off limits and the slider shows 0.
                QCOMPARE(bed.Lines().GetSelectedCount(), 1);
                QCOMPARE(bed.Lines().GetSelectedIndex(), 1);
                CPropVolume& page = sheet.VolumePage();
                QCOMPARE(Control<QComboBox>(page, 4000)->currentIndex(), 1);
                QVERIFY(!Control<QCheckBox>(page, 1093)->isEnabled());
                QCOMPARE(Control<QSlider>(page, 1088)->value(), 0);
            });
    }

    void lineChoiceAndSlider()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Microphone"}), false, strError), strError.c_str());
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                CPropVolume& page = sheet.VolumePage();
                auto* pList = Control<QComboBox>(page, 4000);
                auto* pSlider = Control<QSlider>(page, 1088);
                QCOMPARE(Control<QLabel>(page, 1110)->text(),
                         QStringLiteral("Sim Card for the sheet"));
                QCOMPARE(pList->count(), 4);
                QCOMPARE(pList->itemText(1), QStringLiteral("Line In"));
                QCOMPARE(pSlider->maximum(), 31);

                // Choosing a line switches the card at once; 32768 shows as 16.
                pList->setFocus();
                // A real key press makes the combo box report a user's choice, which
                // setCurrentIndex alone would not do.
                QTest::keyClick(pList, Qt::Key_Down);
                QCOMPARE(pList->currentIndex(), 1);
                QCOMPARE(bed.Lines().GetSelectedIndex(), 1);
                QCOMPARE(bed.Lines().GetSelectedCount(), 1);
                QCOMPARE(pSlider->value(), 16);

                // End: the bottom code, position 31, volume 65535.
                pSlider->setFocus();
                QTest::keyClick(pSlider, Qt::Key_End);
                QCOMPARE(pSlider->value(), 31);
                QCOMPARE(bed.Lines().GetVolume(1), 65535u);
                // Home: 0; a key step moves two, the control's and the page's.
                QTest::keyClick(pSlider, Qt::Key_Home);
                QCOMPARE(bed.Lines().GetVolume(1), 0u);
                QTest::keyClick(pSlider, Qt::Key_Right);
                QCOMPARE(pSlider->value(), 2);
                // Position 2 is 2 * 65536 / 31 = 4228.1, stored as 4228.
                QCOMPARE(bed.Lines().GetVolume(1), 4228u);
                QTest::keyClick(pSlider, Qt::Key_Left);
                QCOMPARE(pSlider->value(), 0);

                // The card changed behind the page's back: the timer shows it.
                bed.Lines().SetVolume(1, 42281);
                QVERIFY(WaitUntil([&] { return pSlider->value() == 20; }, 5000));
                // No line selected any more: the timer selects the list's line again.
                bed.Lines().SelectLine(1, {0, 0, 0, 0});
                QVERIFY(WaitUntil([&] { return bed.Lines().GetSelectedIndex() == 1; }, 5000));
            });
    }

    // The two ways to end the sheet. "Automatic" is on in the running engine after either, but
    // only Enter may store it in the settings.
    void automaticClosedOrConfirmed_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Close") << false;
        QTest::newRow("Enter") << true;
    }
    void automaticClosedOrConfirmed()
    {
        QFETCH(bool, confirm);
        CSheetBed bed;
        std::string strError;
        // The setting goes in through the callback, which runs once the bed's settings folder is
        // in place but before the engine is created. Written before Start it would miss that
        // folder, and written afterwards it would come too late for start-up.
        QVERIFY2(bed.Start(MixerJson({"Line In"}), false, strError,
                           [] { CSheetBed::SetSetting("Advanced/AutoAdjustVolume", 0); }),
                 strError.c_str());
        QVERIFY(!bed.App().IsAutoAdjust());
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                CPropVolume& page = sheet.VolumePage();
                auto* pBox = Control<QCheckBox>(page, 1093);
                auto* pSlider = Control<QSlider>(page, 1088);
                QVERIFY(pBox->isEnabled());
                QVERIFY(pSlider->isEnabled());
                // Three clicks in all: on, off and on again. The first two show that the slider is
                // locked exactly while "Automatic" is checked, and that the application follows at
                // once rather than when the sheet closes. The third leaves it on for the checks
                // after the sheet.
                QTest::mouseClick(pBox, Qt::LeftButton);
                QVERIFY(pBox->isChecked());
                QVERIFY(!pSlider->isEnabled());
                QVERIFY(bed.App().IsAutoAdjust());
                QTest::mouseClick(pBox, Qt::LeftButton);
                QVERIFY(pSlider->isEnabled());
                QVERIFY(!bed.App().IsAutoAdjust());
                QTest::mouseClick(pBox, Qt::LeftButton);
                // The keypad's Enter, where sheetButtonsAndPages uses Return. Without it the sheet
                // is still open when the body ends, and RunSheet closes it with "Close".
                if (confirm)
                    QTest::keyClick(&sheet, Qt::Key_Enter, Qt::KeypadModifier);
            });
        QVERIFY(bed.App().IsAutoAdjust());
        // The 0 written before the start must still be there after "Close", although the running
        // engine has the option switched on.
        QCOMPARE(CSheetBed::Setting("Advanced/AutoAdjustVolume").toInt(), confirm ? 1 : 0);
    }

    void lockedToCompactDisc()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Line In"}), false, strError), strError.c_str());
        // The lock is set before the sheet opens, so the page has to come up in the locked state.
        QVERIFY(bed.App().LockInputToCD());
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                CPropVolume& page = sheet.VolumePage();
                QVERIFY(!Control<QComboBox>(page, 4000)->isEnabled());
                QVERIFY(!Control<QCheckBox>(page, 1093)->isEnabled());
                QCOMPARE(Control<QComboBox>(page, 4000)->currentIndex(), 2);
                QCOMPARE(Control<QComboBox>(page, 4000)->itemText(2),
                         QStringLiteral("Internal Radio connection"));
            });
    }

    void meterFollowsTheLevelAndIsBlackWhileLocked()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Line In"}), false, strError), strError.c_str());
        const std::vector<std::uint8_t> sound = CSheetBed::Broadcast({"1234"});
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                CPropVolume& page = sheet.VolumePage();
                // The meter gets its place only once the sheet is up, so its rectangle is waited
                // for before it is used.
                QVERIFY(QTest::qWaitForWindowExposed(&sheet));
                QVERIFY(WaitUntil([&] { return page.MeterRect().isValid(); }, 5000));
                // Kept for later, so that the same stretch of pixels is sampled while the sound
                // plays and after the lock.
                const QRect meter = page.MeterRect();
                CLevelMonitor& monitor = *bed.Frame().GetAudioInput()->GetLevelMonitor();
                // Delivery stops at the first buffer that lifts the level above -30, so that the
                // page is grabbed while the sound still counts. A level of -30 already lights 12
                // of the 42 units, all of them green.
                bed.Deliver(sound, 0, [&] { return monitor.GetLevel() > -30; });
                QVERIFY(monitor.GetLevel() > -30);
                QSet<QRgb> colours = Colours(page.grab().toImage(), meter);
                QVERIFY2(colours.contains(0x00FF00), "no green while a broadcast plays");

                bed.Frame().OnCommand(40025); // lock
                QVERIFY(bed.Frame().IsLocked());
                QVERIFY2(WaitUntil(
                             [&]
                             {
                                 // The set has to hold black and nothing else, so a single lit
                                 // pixel in the row keeps the wait going.
                                 colours = Colours(page.grab().toImage(), meter);
                                 return colours == QSet<QRgb>{0x000000};
                             },
                             5000),
                         "the meter is not black while the engine is locked");
            });
    }

    void hiddenSourcePageFollowsMixerChanges()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Line In"}), false, strError), strError.c_str());
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                auto* pSlider = Control<QSlider>(sheet.VolumePage(), 1088);
                QCOMPARE(pSlider->value(), 16);
                sheet.Pages()->setCurrentIndex(1);
                // With the page's own timer stopped, the slider can only move because the change
                // is passed on to the hidden page. 63422 below is position 30.
                QVERIFY(!sheet.VolumePage().IsTimerActive());
                bed.Lines().SetVolume(1, 63422);
                // The mixer's control change reaches the engine's frame, which passes it on.
                QVERIFY(WaitUntil([&] { return pSlider->value() == 30; }, 5000));
            });
    }

    void frequencyPageActivation()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Line In"}), false, strError), strError.c_str());
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                CPropFrequency& page = sheet.FrequencyPage();
                QCOMPARE(DisplayBuffers().m_nCopyFlag, 0);
                // The page is not set up when the sheet opens, only when its tab is first chosen.
                QVERIFY(!page.IsInitialised());
                sheet.Pages()->setCurrentIndex(1);
                // The copy flag follows the page: 1 while it is the active one, 0 before and
                // after.
                QCOMPARE(DisplayBuffers().m_nCopyFlag, 1);
                QVERIFY(page.IsTimerActive());
                QCOMPARE(page.RawRect().width(), 128);
                for (int nId : {1118, 1119, 1120})
                    QVERIFY(Control<QCheckBox>(page, nId)->isChecked());
                sheet.Pages()->setCurrentIndex(0);
                QCOMPARE(DisplayBuffers().m_nCopyFlag, 0);
                QVERIFY(!page.IsTimerActive());
                // The sheet is left on this page on purpose: the check after RunSheet then shows
                // that closing the sheet clears the flag, without a change of tab.
                sheet.Pages()->setCurrentIndex(1);
            });
        QCOMPARE(DisplayBuffers().m_nCopyFlag, 0);
    }

    void spectrumDrawing()
    {
        // The background colour; where a bar is not drawn, this is what has to show through.
        const QColor face(0xD4, 0xD0, 0xC8);
        const QSize size(352, 65);
        const int u = CFrequencyPageLogic::BarWidth(size.width());
        QCOMPARE(u, 11);
        // 65536 stands for one pixel of height, and bar n shows bin 15 + n. Bin 27 is therefore
        // bar 12, at 20 pixels, and bin 39 is bar 24, at 10 pixels.
        int spectrum[256] = {};
        spectrum[15 + 12] = 20 * 65536; // bin 27 reaches the threshold
        spectrum[15 + 24] = 10 * 65536; // bin 39 does not
        spectrum[15 + 3] = 30 * 65536;
        spectrum[15 + 5] = 500 * 65536; // taller than the area
        // Drawn with and without the bars. The threshold line, the frame and the markers have to
        // be the same in both passes; only the bar outlines differ.
        for (bool bShow : {true, false})
        {
            const QImage image =
                CFrequencyPageLogic::DrawSpectrum(size, spectrum, 15 * 65536, u, 12, bShow, face);
            const int h = size.height();
            // Threshold 15: the yellow line 15 pixels above the bottom.
            QCOMPARE(image.pixel(100, h - 15) & 0xFFFFFF, 0xFFFF00u);
            QCOMPARE(image.pixel(0, 30) & 0xFFFFFF, 0u);
            // Markers in the columns of bars 12 and 24.
            QCOMPARE(image.pixel(12 * u + 5, 10) & 0xFFFFFF, 0x00FF00u);
            // A marker is green when its bar reaches the threshold and red otherwise: bar 12 has
            // 20 of the 15 needed, bar 24 only 10.
            QCOMPARE(image.pixel(24 * u + 5, 10) & 0xFFFFFF, 0xFF0000u);
            // Bar 3: its left side 30 pixels high, its top; bar 5 cut at the top edge.
            const int x3 = 1 + 3 * u, x5 = 1 + 5 * u;
            // The outline is black when bars are shown; otherwise the same pixels carry the
            // background.
            const QRgb expected = bShow ? 0u : face.rgb() & 0xFFFFFF;
            QCOMPARE(image.pixel(x3, h - 10) & 0xFFFFFF, expected);
            QCOMPARE(image.pixel(x3 + 5, h - 30) & 0xFFFFFF, expected);
            // One pixel above the top there is background in both passes, which pins the bar's
            // height to exactly 30.
            QCOMPARE(image.pixel(x3 + 5, h - 31) & 0xFFFFFF, face.rgb() & 0xFFFFFF);
            QCOMPARE(image.pixel(x5 + 5, 0) & 0xFFFFFF, 0u); // frame or bar top: black either way
            // The left side of bar 5 is still there near the top edge, so a bar taller than the
            // area is cut and not left out.
            QCOMPARE(image.pixel(x5, 5) & 0xFFFFFF, expected);
        }
    }

    void rawTrace_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<int>("deviation");
        // Silence is byte 128, and the deviation is recorded - offset - 128.
        QTest::newRow("no offset, mid") << 0 << 128 << 0;
        QTest::newRow("no offset, above") << 0 << 160 << 32;
        QTest::newRow("offset +10 at the mean") << 10 << 138 << 0;
        // 250 + 10 = 260 does not fit a byte and is stored as 4. The deviation must still come out
        // as 260 - 128 = 132.
        QTest::newRow("offset -10, peak wraps on correction") << -10 << 250 << 132;
        // 5 - 20 = -15 is stored as 241. The deviation must still come out as -15 - 128 = -143.
        QTest::newRow("offset +20, trough wraps on correction") << 20 << 5 << -143;
    }
    void rawTrace()
    {
        QFETCH(int, offset);
        QFETCH(int, recorded);
        QFETCH(int, deviation);
        // The byte as the engine leaves it: the offset subtracted modulo 256.
        const auto bCorrected = static_cast<std::uint8_t>(recorded - offset);
        QCOMPARE(CFrequencyPageLogic::Deviation(bCorrected, offset), deviation);

        std::uint8_t raw[256];
        // A constant buffer draws a level trace, so any column can be sampled.
        std::fill(std::begin(raw), std::end(raw), bCorrected);
        const QImage image =
            CFrequencyPageLogic::DrawRaw(QSize(128, 113), raw, offset, true, QColor(Qt::white));
        // The trace at its height (held within the image), the centre line drawn over it.
        const int y = std::clamp(56 - deviation, 0, 113);
        // The trace's colour can be read only where nothing hides it. A deviation of 32 puts it at
        // 56 - 32 = 24. A deviation of 0 lies under the centre line at 56, and 132 and -143 are
        // held at 0 and 113, at the edge of the 113 rows or just past them.
        if (y > 0 && y < 112 && y != 56)
            QCOMPARE(image.pixel(60, y) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(image.pixel(60, 56) & 0xFFFFFF, 0u);
    }

    void frequencyTimerAndSpeedIndex()
    {
        CFrequencyPageLogic logic;
        const QRect spectrum(36, 24, 352, 65), raw(10, 136, 128, 113);
        // The spectrum's part to repaint starts one pixel further right and is three pixels
        // narrower than its rectangle: 36 becomes 37 and 352 becomes 349. The trace is repainted
        // whole.
        QCOMPARE(logic.TimerInvalidation(spectrum, raw),
                 (std::vector<QRect>{QRect(37, 24, 349, 65), raw}));
        logic.m_bShowRaw = false;
        QCOMPARE(logic.TimerInvalidation(spectrum, raw),
                 std::vector<QRect>{QRect(37, 24, 349, 65)});
        logic.m_bShowSpectrum = false;
        // With both drawings switched off there is nothing to repaint, which
        // frequencyPageWithEverythingCleared checks on the real page.
        QVERIFY(logic.TimerInvalidation(spectrum, raw).empty());

        QVERIFY(!logic.TakeSpeedIndex(0)); // 0 is never shown
        // The answer is true only when the label has to change, so the same index is refused the
        // second time.
        QVERIFY(logic.TakeSpeedIndex(23));
        QVERIFY(!logic.TakeSpeedIndex(23));
        logic.m_bShowSpeed = false;
        // While the speed is hidden, a new index is neither shown nor remembered: the last one
        // stays 23, not 25.
        QVERIFY(!logic.TakeSpeedIndex(25));
        QCOMPARE(logic.LastSpeedIndex(), 23);
    }

    void frequencyPageWithEverythingCleared()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Line In"}), false, strError), strError.c_str());
        const std::vector<std::uint8_t> sound = CSheetBed::Broadcast({"1234"});
        // The display buffers belong to the program: as a fresh engine has them.
        DisplayBuffers().m_nSpeedIndex.store(0);
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                CPropFrequency& page = sheet.FrequencyPage();
                sheet.Pages()->setCurrentIndex(1);
                QVERIFY(QTest::qWaitForWindowExposed(&sheet));
                auto* pSpeed = Control<QLabel>(page, 1117);
                // An index of 0 is not shown, so the label is empty until the paced buffers
                // produce another one.
                QVERIFY(pSpeed->text().isEmpty());
                // The speed index is the time between buffers: they come in paced.
                bed.Deliver(std::vector<std::uint8_t>(sound.begin(), sound.begin() + 256 * 60), 23,
                            [&] { return !pSpeed->text().isEmpty(); });
                // The 60 buffers take about 1.4 seconds at 23 ms each. The label may follow a
                // little later than the last of them, so the wait goes on without more sound.
                QVERIFY(WaitUntil([&] { return !pSpeed->text().isEmpty(); }, 5000));
                QVERIFY(pSpeed->text().toInt() > 0);

                CPaintCounter counter;
                page.installEventFilter(&counter);
                // Shows first that the counter does see the timer's paints; without this a count
                // of 0 further down would prove nothing.
                QVERIFY2(WaitUntil([&] { return counter.m_nPaints > 0; }, 5000),
                         "the page's timer paints nothing while everything is shown");
                for (int nId : {1118, 1119, 1120})
                    QTest::mouseClick(Control<QCheckBox>(page, nId), Qt::LeftButton);
                // The clicks' own repaints, done now rather than waited for.
                sheet.repaint();
                QCoreApplication::processEvents();
                // Reset only after the repaints caused by the clicks are done, so that from here
                // on any paint would be the timer's.
                counter.m_nPaints = 0;
                const QString strShown = pSpeed->text();
                // An index 7 above the shown one is sure to be new, so the label would change if
                // the page still took it.
                DisplayBuffers().m_nSpeedIndex.store(strShown.toInt() + 7);
                // A fixed wait, because nothing is expected to happen that could be waited for.
                QTest::qWait(300);
                QCOMPARE(counter.m_nPaints, 0);
                QCOMPARE(pSpeed->text(), strShown);
                page.removeEventFilter(&counter);
            });
    }

    void pagesWhileABroadcastPlays()
    {
        CSheetBed bed;
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Line In"}), false, strError), strError.c_str());
        const std::vector<std::uint8_t> sound = CSheetBed::Broadcast({"1234", "5678"});
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                QVERIFY(QTest::qWaitForWindowExposed(&sheet));
                CLevelMonitor& monitor = *bed.Frame().GetAudioInput()->GetLevelMonitor();
                // 23 ms is about the playing time of one buffer: 256 samples at 11025 per second
                // last 23.2 ms.
                bed.Deliver(sound, 23, [&] { return monitor.GetLevel() > -30; });
                QVERIFY(monitor.GetLevel() > -30);
                // The level is already high enough here, but the painted meter may follow a moment
                // later.
                QVERIFY2(WaitUntil([&] { return MeterShowsGreen(sheet.VolumePage()); }, 5000),
                         "no green on the meter while a broadcast plays");
                Save(sheet, QStringLiteral("source-page-sim"));
                sheet.Pages()->setCurrentIndex(1);
                // On until the start pair is heard, so that the picture shows both markers lit,
                // with sound in the part of the buffer that the trace shows.
                const auto startPairHeard = []
                {
                    // Bins 27 and 39 are bars 12 and 24, and 15 * 65536 is the threshold used in
                    // spectrumDrawing. The last condition asks for a swing of more than 40 steps
                    // within the first 128 bytes, so that the trace in the picture is not nearly
                    // flat.
                    const auto* pRaw = DisplayBuffers().m_abRaw;
                    const auto [lo, hi] = std::minmax_element(pRaw, pRaw + 128);
                    return DisplayBuffers().m_anSpectrum[27] >= 15 * 65536 &&
                           DisplayBuffers().m_anSpectrum[39] >= 15 * 65536 && *hi - *lo > 40;
                };
                // Delivery stops as soon as the condition holds, so later sound does not replace
                // what the buffers show.
                bed.Deliver(sound, 23, startPairHeard);
                // Asked again because Deliver also returns when the sound runs out.
                QVERIFY2(startPairHeard(), "the start pair never showed in the spectrum");
                QVERIFY2(WaitUntil([&] { return MarkersLit(sheet.FrequencyPage()); }, 5000),
                         "the start pair's markers are not lit in the spectrum");
                Save(sheet, QStringLiteral("frequency-page-sim"));
            });
    }

    // Forms for the pages in a resource library beside the program: complete ones replace the
    // pages' layouts, and the meter, the spectrum and the trace take the places of the forms'
    // frames; a form lacking a control its page binds leaves that page as it is. Either way the
    // pages work on the controls they find by number.
    void pagesFromTheResourceLibrary_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("fromForms");
        // The flag says which layout the pages must end up with; the same checks then run on both.
        QTest::newRow("complete forms") << QStringLiteral(ZEPHRA_PAGE_LIBRARY) << true;
        QTest::newRow("a control missing, one of another class")
            << QStringLiteral(ZEPHRA_PAGE_LIBRARY_INCOMPLETE) << false;
    }
    void pagesFromTheResourceLibrary()
    {
        QFETCH(QString, library);
        QFETCH(bool, fromForms);
        CSheetBed bed;
        // This folder is also the program directory Start hands to the engine, so the library lies
        // beside the program. It has to be there before the engine starts.
        const QString strBeside = bed.ConfigDir() + QStringLiteral("/engine_l.rcc");
        QVERIFY(QFile::copy(library, strBeside));
        // The engine keeps its library for the life of the process; the next tests run without.
        const auto unregister = qScopeGuard([&] { QResource::unregisterResource(strBeside); });
        std::string strError;
        QVERIFY2(bed.Start(MixerJson({"Microphone"}), false, strError), strError.c_str());
        // Shows that the library was loaded and has a form for dialog 119. Without this the
        // incomplete case would pass even if no library had been found.
        QVERIFY(QFile::exists(CDialogResource::Path(119)));
        if (!fromForms)
        {
            // Announced before the sheet opens. Besides keeping the warning out of the output,
            // QtTest fails the test if an announced message does not come.
            QTest::ignoreMessage(QtWarningMsg, "engine_l.rcc: dialog 119 lacks control 1088 "
                                               "(QSlider); its own layout is used");
            QTest::ignoreMessage(QtWarningMsg, "engine_l.rcc: dialog 120 lacks control 1117 "
                                               "(QLabel); its own layout is used");
        }
        const std::vector<std::uint8_t> sound = CSheetBed::Broadcast({"1234", "5678"});
        bed.RunSheet(
            [&](CSettings& sheet)
            {
                CPropVolume& volume = sheet.VolumePage();
                CPropFrequency& frequency = sheet.FrequencyPage();
                // The forms bring their own titles, different from the built-in ones, so the tabs
                // tell which layout is in use.
                QCOMPARE(sheet.Pages()->tabText(0), fromForms ? "Quelle" : "Source");
                QCOMPARE(sheet.Pages()->tabText(1), fromForms ? "Frequenz" : "Frequency");
                // The caption labels exist only in the forms; they must be missing when a page
                // keeps its own layout.
                QCOMPARE(volume.findChild<QLabel*>(QStringLiteral("lineCaption")) != nullptr,
                         fromForms);
                QCOMPARE(frequency.findChild<QLabel*>(QStringLiteral("spectrumCaption")) != nullptr,
                         fromForms);
                // A form's minimum size is given in pixels, while the page's own is converted from
                // dialog units.
                QCOMPARE(volume.minimumSize(), fromForms ? QSize(460, 230) : DluSize(284, 143));
                QCOMPARE(frequency.minimumSize(), fromForms ? QSize(460, 300) : DluSize(284, 161));
                // Each control once: the form's or the page's own, never both.
                for (int nId : {1109, 1110, 4000, 1093, 1069, 1088})
                    QVERIFY2(volume.findChildren<QWidget*>(QString::number(nId)).size() == 1,
                             qPrintable(QString::number(nId)));
                for (int nId : {1117, 1118, 1119, 1120, 1018, 1115})
                    QVERIFY2(frequency.findChildren<QWidget*>(QString::number(nId)).size() == 1,
                             qPrintable(QString::number(nId)));

                QVERIFY(QTest::qWaitForWindowExposed(&sheet));
                auto* pList = Control<QComboBox>(volume, 4000);
                auto* pSlider = Control<QSlider>(volume, 1088);
                QCOMPARE(Control<QLabel>(volume, 1110)->text(),
                         QStringLiteral("Sim Card for the sheet"));
                QCOMPARE(pList->count(), 4);
                QCOMPARE(pList->currentIndex(), 0);
                pList->setFocus();
                QTest::keyClick(pList, Qt::Key_Down);
                QCOMPARE(bed.Lines().GetSelectedIndex(), 1);
                QCOMPARE(pSlider->value(), 16);
                pSlider->setFocus();
                QTest::keyClick(pSlider, Qt::Key_End);
                QCOMPARE(bed.Lines().GetVolume(1), 65535u);
                // Comes after the slider checks, because "Automatic" disables the slider.
                QTest::mouseClick(Control<QCheckBox>(volume, 1093), Qt::LeftButton);
                QVERIFY(bed.App().IsAutoAdjust());
                QVERIFY(!pSlider->isEnabled());

                // The meter is drawn where the frame lies, which stays hidden but keeps its place.
                const auto placeOf = [](QWidget& page, int nId)
                {
                    const QWidget* pFrame = Control<QWidget>(page, nId);
                    // The difference of global positions gives the frame's place within the page,
                    // even if it sits in a nested widget, where pos() would be relative to that
                    // parent.
                    return QRect(pFrame->mapToGlobal(QPoint(0, 0)) - page.mapToGlobal(QPoint(0, 0)),
                                 pFrame->size());
                };
                QVERIFY(!Control<QWidget>(volume, 1069)->isVisible());
                QVERIFY(WaitUntil([&] { return volume.MeterRect().isValid(); }, 5000));
                QCOMPARE(volume.MeterRect(), placeOf(volume, 1069));
                if (fromForms)
                    QVERIFY(volume.MeterRect().width() >= 400 && volume.MeterRect().height() == 24);
                CLevelMonitor& monitor = *bed.Frame().GetAudioInput()->GetLevelMonitor();
                bed.Deliver(sound, 0, [&] { return monitor.GetLevel() > -30; });
                QVERIFY2(WaitUntil([&] { return MeterShowsGreen(volume); }, 5000),
                         "no green on the meter while a broadcast plays");
                // Each row saves under its own name, so the second picture does not replace the
                // first.
                Save(sheet, fromForms ? QStringLiteral("source-page-library")
                                      : QStringLiteral("source-page-library-incomplete"));

                sheet.Pages()->setCurrentIndex(1);
                QVERIFY(WaitUntil([&] { return frequency.SpectrumRect().isValid(); }, 5000));
                QCOMPARE(frequency.SpectrumRect(), placeOf(frequency, 1018));
                const QRect raw = placeOf(frequency, 1115);
                // The trace takes its corner and height from the frame, but its width stays 128
                // however wide the frame is.
                QCOMPARE(frequency.RawRect(), QRect(raw.topLeft(), QSize(128, raw.height())));
                QVERIFY(!Control<QWidget>(frequency, 1018)->isVisible());
                for (int nId : {1118, 1119, 1120})
                    QVERIFY(Control<QCheckBox>(frequency, nId)->isChecked());
                // With sound in the traced half of the buffer, for the picture.
                const auto startPairHeard = []
                {
                    const auto* pRaw = DisplayBuffers().m_abRaw;
                    const auto [lo, hi] = std::minmax_element(pRaw, pRaw + 128);
                    return DisplayBuffers().m_anSpectrum[27] >= 15 * 65536 &&
                           DisplayBuffers().m_anSpectrum[39] >= 15 * 65536 && *hi - *lo > 40;
                };
                bed.Deliver(sound, 23, startPairHeard);
                QVERIFY2(startPairHeard(), "the start pair never showed in the spectrum");
                // Both markers lit in their bars' columns, inside the frame's place.
                QVERIFY2(WaitUntil([&] { return MarkersLit(frequency); }, 5000),
                         "the start pair's markers are not lit in the spectrum");
                // The sound was delivered at a pace, so an index must have reached the label by
                // now.
                QVERIFY(!Control<QLabel>(frequency, 1117)->text().isEmpty());
                Save(sheet, fromForms ? QStringLiteral("frequency-page-library")
                                      : QStringLiteral("frequency-page-library-incomplete"));
            });
    }

    void onThePulseAudioDaemon()
    {
        // A machine without the daemon skips the test instead of failing it.
        if (!zephra::test::CPulseTestDaemon::IsInstalled())
            QSKIP(zephra::test::CPulseTestDaemon::NotInstalledReason().c_str());
        zephra::test::CPulseTestDaemon daemon;
        std::string strError;
        QVERIFY2(daemon.Start(strError), strError.c_str());
        // Has to come before the bed starts, because its mixer and recording connect to the server
        // named in the environment.
        daemon.ExportServer();
        {
            // The inner scope ends the engine, and with it the use of the server, before the
            // daemon is stopped.
            CSheetBed bed;
            QVERIFY2(bed.Start(std::string(), true, strError), strError.c_str());
            // At least 8 seconds of sound, since it plays in real time while the checks below run.
            const std::vector<std::uint8_t> sound = CSheetBed::Broadcast({"1234", "5678"}, 8);
            std::atomic<bool> bPlaying{true};
            // The sound is written from a second thread because this one is held in the sheet's
            // modal loop until RunSheet returns.
            std::thread player(
                [&]
                {
                    daemon.WriteToLine("line_in", sound, true);
                    bPlaying = false;
                });
            bed.RunSheet(
                [&](CSettings& sheet)
                {
                    CPropVolume& page = sheet.VolumePage();
                    QCOMPARE(Control<QLabel>(page, 1110)->text(), QStringLiteral("PulseAudio"));
                    QVERIFY(!Control<QLabel>(page, 1109)->text().isEmpty());
                    auto* pList = Control<QComboBox>(page, 4000);
                    QVERIFY(pList->findText(QStringLiteral("Line In")) >= 0);
                    QCOMPARE(pList->currentText(), QStringLiteral("Line In"));

                    // Another line becomes the default source at once, and back.
                    const int nMic = pList->findText(QStringLiteral("Microphone"));
                    // Line numbers are looked up by name here, as the order of the daemon's
                    // sources is not taken for granted.
                    QVERIFY(nMic >= 0);
                    pList->setFocus();
                    // Setting the index from code does not emit activated, so the signal that a
                    // user's choice would send is emitted by hand.
                    pList->setCurrentIndex(nMic);
                    emit pList->activated(nMic);
                    std::string strDefault;
                    QVERIFY(WaitUntil(
                        [&]
                        {
                            daemon.Pactl({"get-default-source"}, &strDefault);
                            // Tests only how the name begins, so a line end after it does not
                            // matter.
                            return strDefault.rfind("microphone", 0) == 0;
                        },
                        5000));
                    const int nLine = pList->findText(QStringLiteral("Line In"));
                    // Back to Line In, because the broadcast is played into that source; on the
                    // microphone the later waits would not hear it.
                    pList->setCurrentIndex(nLine);
                    emit pList->activated(nLine);
                    QVERIFY(WaitUntil(
                        [&]
                        {
                            daemon.Pactl({"get-default-source"}, &strDefault);
                            return strDefault.rfind("line_in", 0) == 0;
                        },
                        5000));

                    auto* pSlider = Control<QSlider>(page, 1088);
                    pSlider->setFocus();
                    QVERIFY(pSlider->isEnabled());
                    QTest::keyClick(pSlider, Qt::Key_End);
                    QCOMPARE(bed.Lines().GetVolume(nLine), 65535u);
                    std::string strVolume;
                    daemon.Pactl({"get-source-volume", "line_in"}, &strVolume);
                    // PulseAudio writes full volume as 65536, where the engine's scale ends at
                    // 65535.
                    QVERIFY2(strVolume.find("65536") != std::string::npos, strVolume.c_str());
                    // The picture once the broadcast is heard on the meter.
                    QVERIFY(WaitUntil(
                        [&] {
                            return bed.Frame().GetAudioInput()->GetLevelMonitor()->GetLevel() > -30;
                        },
                        10000));
                    Save(sheet, QStringLiteral("source-page-pulse"));

                    sheet.Pages()->setCurrentIndex(1);
                    // The picture at the start pair (both markers lit), with sound in the part of
                    // the buffer that the trace shows.
                    QVERIFY(WaitUntil(
                        [&]
                        {
                            // The player thread supplies the sound, so nothing is delivered here;
                            // the wait polls the buffers for the same condition as in
                            // pagesWhileABroadcastPlays.
                            const auto* pRaw = DisplayBuffers().m_abRaw;
                            const auto [lo, hi] = std::minmax_element(pRaw, pRaw + 128);
                            return DisplayBuffers().m_anSpectrum[27] >= 15 * 65536 &&
                                   DisplayBuffers().m_anSpectrum[39] >= 15 * 65536 &&
                                   *hi - *lo > 40;
                        },
                        15000));
                    Save(sheet, QStringLiteral("frequency-page-pulse"));
                });
            // The thread uses the sound and the daemon by reference, so it has to end before they
            // go away. Destroying an unjoined std::thread would end the program. A failed check
            // leaves only the body above, so this line is still reached.
            player.join();
        }
        daemon.Stop();
    }
};

// The include below is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(SettingsSheetTest)
#include "SettingsSheetTest.moc"
