/*
 * Starts a complete engine on Qt's offscreen platform, with test doubles for its services and a
 * simulated mixer, and points its program directory at a folder holding a resource library. It
 * then compares what the engine shows with what the library replaces. Strings and icons are
 * checked in pairs, one replaced and one not, so both the lookup and its fallback are covered.
 */
#include "AutomationNames.h"
#include "CEngineApp.h"
#include "CEngineArtwork.h"
#include "CTestSignalDlg.h"
#include "EngineTestDoubles.h"
#include "audio/mixer/MixerApi.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

using namespace zephra::platform;

// A resource library beside the program replaces strings, the tray menu, icons and dialogs;
// everything it does not hold still comes from the program itself.
TEST(EngineResourceLibrary, IsSearchedFirstForStringsMenuIconsAndDialogs)
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast it.
    static int argc = 1;
    static char name[] = "test_engine_resources";
    static char* argv[] = {name, nullptr};
    // Must be set before QApplication is constructed, because that is when the platform plugin is
    // chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    {
        // The closing brace destroys this object and so writes the value to disk before the engine
        // reads its settings.
        QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Engine"));
        settings.setValue(QStringLiteral("Settings/HasSeenWizard"), 1);
    }
    std::string strError;
    auto pMixers = CMixerSystem::Create(
        std::string("sim:") + ZEPHRA_MIXER_FIXTURES + "/mux-reordered.json", strError);
    CScopedMixerSystem mixerScope(pMixers.get());
    CRecordingMessageService messages;
    CScopedMessageService messageScope(&messages);

    // The services struct holds plain pointers to these doubles, so they are declared before the
    // engine and outlive it.
    CTestUi ui;
    CTestTray tray;
    CTestWizard wizard;
    CTestDelivery delivery;
    CEngineApp::SServices services;
    services.pUi = &ui;
    services.pTray = &tray;
    services.pWizard = &wizard;
    services.pDelivery = &delivery;
    services.strProgram = QStringLiteral("/opt/zephra/Engine");
    services.strProgramDirectory = QStringLiteral(ZEPHRA_RESOURCE_LIBRARY_DIR);
    CEngineApp engine(services);
    ASSERT_TRUE(engine.InitInstance({"/q", "/lock"}));

    EXPECT_EQ(tray.m_strTip, "Other Engine - Locked!"); // replaced
    engine.SetTrayBusy();
    EXPECT_EQ(tray.m_strTip, "Zephra Engine - Busy ..."); // the program's own
    std::vector<std::string> labels;
    for (const STrayMenuItem& item : engine.GetFrame()->TrayMenu())
        labels.push_back(std::to_string(item.nCommand) + " " + item.strLabel);
    EXPECT_EQ(labels, (std::vector<std::string>{"40025 Listen again", "0 -",
                                                "40001 About this engine..."}));

    const QImage replaced = CEngineArtwork::IconPixmap(31236, 16).toImage();
    EXPECT_EQ(replaced.pixelColor(8, 8), QColor(255, 0, 0));
    const QImage own = CEngineArtwork::IconPixmap(31237, 16).toImage();
    // Without this check a missing icon would pass the next line too, since a null image has no
    // red pixel.
    EXPECT_FALSE(own.isNull());
    EXPECT_NE(own.pixelColor(8, 8), QColor(255, 0, 0));

    const CTestSignalDlg testSignal;
    EXPECT_EQ(testSignal.windowTitle(), QStringLiteral("Signal heard"));
    EXPECT_EQ(testSignal.size(), QSize(240, 80));
    engine.ExitInstance();
}
