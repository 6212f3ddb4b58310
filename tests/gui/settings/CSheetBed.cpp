/*
 * Runs a real engine inside the test process on a temporary settings folder, with either a
 * simulated mixer and scripted sound or a PulseAudio server. Start has to succeed first, because
 * Frame, Lines, Deliver and RunSheet work through what it creates. Broadcast makes the sound
 * bytes, Deliver feeds them to the scripted source, and RunSheet opens the settings sheet and runs
 * a test's checks inside its modal loop. The recording backend is installed globally through
 * SetWaveInBackend and taken out again by the destructor.
 */
#include "CSheetBed.h"

#include "AutomationNames.h"
#include "CAudioInput.h"
#include "CEngineFrame.h"
#include "CRecordingLines.h"
#include "CSettings.h"
#include "CSignalEncoder.h"
#include "audio/wavein/WaveIn.h"

#include "WaitUntil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace zephra::platform;

// Answers each tray call with success, so the engine runs without a desktop tray.
class CQuietTray : public ITrayIcon
{
public:
    bool Add(int, const std::string&) override { return true; }
    bool Modify(int, const std::string&) override { return true; }
    bool Delete() override { return true; }
};

class CNoWizard : public IWizardLibrary
{
public:
    EResult Run() override { return kRan; }
};

// One object stands in for both interfaces: Start passes the same pointer as pDelivery and as
// pWindows. Records are dropped and reported as delivered.
class CNoClients : public IClientDelivery, public IClientWindowControl
{
public:
    bool CopyData(const SClientRecord&, std::uint32_t, std::uint32_t,
                  const std::vector<std::uint8_t>&) override
    {
        return true;
    }
    bool ShowWindow(const SClientRecord&, int) override { return true; }
    bool SetForegroundWindow(const SClientRecord&) override { return true; }
};

CSheetBed::CSheetBed()
    : m_pTray(std::make_unique<CQuietTray>()), m_pWizard(std::make_unique<CNoWizard>()),
      m_pClients(std::make_unique<CNoClients>())
{
}

CSheetBed::~CSheetBed()
{
    // m_pApp is null if Start gave up early. The application is ended here explicitly, while the
    // tray, wizard, clients and mixer it was given pointers to are still alive.
    if (m_pApp)
    {
        m_pApp->ExitInstance();
        m_pApp.reset();
    }
    SetWaveInBackend(nullptr);
}

bool CSheetBed::Start(const std::string& strMixerJson, bool bPulse, std::string& strError,
                      const std::function<void()>& fnBeforeStart)
{
    if (!m_dir.isValid())
    {
        strError = "no temporary folder";
        return false;
    }
    // These variables change the whole process and are not put back; the next bed overwrites them
    // with its own folder.
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
    // QSettings keeps the folder it found first; every bed has its own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    // Written after setPath, so that it lands in this bed's folder, and before the engine exists,
    // so that it is there at start-up.
    SetSetting("Settings/HasSeenWizard", 1);

    if (bPulse)
    {
        m_pMixers = CMixerSystem::Create("pulse", strError);
        std::shared_ptr<IWaveInBackend> pPulse = CreateWaveInBackend("pulse", strError);
        if (!pPulse)
            return false;
        SetWaveInBackend(pPulse);
    }
    else
    {
        const QString strPath = m_dir.path() + "/mixer.json";
        QFile file(strPath);
        if (!file.open(QIODevice::WriteOnly))
        {
            strError = "cannot write the mixer description";
            return false;
        }
        file.write(strMixerJson.data(), static_cast<qint64>(strMixerJson.size()));
        // Closed before the mixer is created from the path, since the text may sit in QFile's
        // buffer until then.
        file.close();
        m_pMixers = CMixerSystem::Create("sim:" + strPath.toStdString(), strError);
        m_pScripted = std::make_shared<CScriptedWaveInBackend>();
        SetWaveInBackend(m_pScripted);
    }
    // The text is the test for failure here, so callers pass strError in empty; leftover text
    // would make a good start fail.
    if (!strError.empty())
        return false;
    m_pMixerScope = std::make_unique<CScopedMixerSystem>(m_pMixers.get());
    if (fnBeforeStart)
        fnBeforeStart();

    CEngineApp::SServices services;
    services.pUi = &m_ui;
    services.pTray = m_pTray.get();
    services.pWizard = m_pWizard.get();
    services.pDelivery = m_pClients.get();
    services.pWindows = m_pClients.get();
    services.strProgram = m_dir.path() + "/Engine";
    services.strProgramDirectory = m_dir.path();
    services.fnExit = [](int) {};
    m_pApp = std::make_unique<CEngineApp>(services);
    if (!m_pApp->InitInstance({}) || !m_pApp->HasFrame())
    {
        strError = "the engine did not start";
        return false;
    }
    if (!WaitUntil([&] { return !Frame().IsLocked(); }))
    {
        strError = "the engine does not listen";
        return false;
    }
    // Drops what start-up recorded, so that tests count only the messages that come after it.
    m_messages.Clear();
    return true;
}

CEngineFrame& CSheetBed::Frame()
{
    return *m_pApp->GetFrame();
}

CRecordingLines& CSheetBed::Lines()
{
    CRecordingLines& lines = *Frame().GetAudioInput()->GetRecordingLines();
    // As the card has it now.
    lines.RereadSelection();
    return lines;
}

void CSheetBed::Deliver(const std::vector<std::uint8_t>& bytes, int nPaceMs,
                        const std::function<bool()>& fnStop)
{
    for (std::size_t i = 0; i < bytes.size(); i += 256)
    {
        // The last buffer may be short: 600 bytes go out as 256, 256 and 88.
        const std::size_t n = std::min<std::size_t>(256, bytes.size() - i);
        m_pScripted->Deliver(std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + n));
        // With a pace the event loop runs for that long, so page timers go on; with 0 only pending
        // events are handled.
        if (nPaceMs > 0)
            QTest::qWait(nPaceMs);
        else
            QCoreApplication::processEvents();
        if (fnStop && fnStop())
            break;
    }
    QCoreApplication::processEvents();
}

int CSheetBed::RunSheet(const std::function<void(CSettings&)>& fnInside)
{
    // -1 remains if the sheet does not report its end; QDialog's own results are 0 and 1.
    int nResult = -1;
    bool bRan = false;
    QString strFound;
    // Owns the timer: if the command returns without a modal loop, the timer dies with this call
    // instead of firing later into a test that has moved on.
    QObject scope;
    // OnCommand does not return while the sheet is open, so the body is queued beforehand and runs
    // from the sheet's own event loop.
    QTimer::singleShot(
        0, &scope,
        [&]
        {
            QWidget* pModal = QApplication::activeModalWidget();
            auto* pSheet = qobject_cast<CSettings*>(pModal);
            if (!pSheet)
            {
                strFound = pModal ? QString::fromLatin1(pModal->metaObject()->className())
                                  : QStringLiteral("no modal window");
                // Whatever holds the loop is ended, so that the command returns.
                if (pModal)
                    pModal->close();
                return;
            }
            bRan = true;
            QObject::connect(pSheet, &QDialog::finished, [&nResult](int n) { nResult = n; });
            fnInside(*pSheet);
            // A failed check leaves only fnInside, so the sheet is still closed here. If the body
            // ended the sheet itself, the click is skipped and its result stands.
            if (pSheet->isVisible())
                pSheet->findChild<QPushButton*>(QStringLiteral("2"))->click();
        });
    Frame().OnCommand(zephra::engine::ID_APP_SETTINGS);
    if (!bRan)
    {
        if (strFound.isEmpty())
            strFound = QStringLiteral("the command returned without a modal loop");
        // The test's checks were not made: the test fails, whatever its caller does next.
        QTest::qFail(
            qPrintable(QStringLiteral("the settings sheet did not run the test's body (%1)")
                           .arg(strFound)),
            __FILE__, __LINE__);
    }
    return nResult;
}

std::vector<std::uint8_t> CSheetBed::Broadcast(const std::vector<std::string>& codes,
                                               double dSeconds)
{
    zephra::CSignalEncoder encoder(zephra::SSignalTiming{}, 11025, 0.5);
    std::vector<std::string> symbols;
    for (const std::string& strCode : codes)
    {
        std::string strSymbols, strError;
        if (zephra::CSignalEncoder::CodeToSymbols(strCode, false, strSymbols, strError))
            symbols.push_back(strSymbols);
    }
    std::vector<float> sound;
    // Appends whole broadcasts until the length is reached, and at least one even for 0 seconds; 8
    // seconds need 88200 samples.
    do
        encoder.AppendBroadcast(symbols, sound);
    while (sound.size() < dSeconds * 11025);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(sound.size());
    // Maps -1..1 to unsigned bytes around 128: -1 gives 1, 0 gives 128 and 1 gives 255.
    for (float f : sound)
        bytes.push_back(static_cast<std::uint8_t>(std::lround(128.0 + 127.0 * f)));
    return bytes;
}

QVariant CSheetBed::Setting(const char* pszKey)
{
    QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Engine"));
    return settings.value(QLatin1String(pszKey));
}

void CSheetBed::SetSetting(const char* pszKey, const QVariant& value)
{
    // The object writes its changes out when destroyed, so the value is stored on return.
    QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Engine"));
    settings.setValue(QLatin1String(pszKey), value);
}
