/*
 * Runs the mixer command-line tool as a child process and judges it by exit code, standard output
 * and standard error. The mixer comes from the environment: a private PulseAudio daemon, a JSON
 * description behind the "sim:" prefix, or a name that gives no mixer. Successive runs share no
 * memory, so a change seen by a later run must have been kept by the sound server. The expected
 * exit codes are 0 for success, 1 for bad arguments, 2 for no usable mixer and 3 for a line that
 * cannot do what was asked.
 */
#include "CPulseTestDaemon.h"
#include "ChildProcess.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zephra::test::CPulseTestDaemon;

namespace
{

using SRun = zephra::test::SProcessRun;

// An empty server or rules string means "not given": PULSE_SERVER is then left out of the changes,
// and QT_LOGGING_RULES is unset.
SRun RunTool(const QStringList& args, const QString& strMixer, const QString& strServer = QString(),
             const QString& strLoggingRules = QString())
{
    std::vector<std::string> argv = {ZEPHRA_MIXER_TOOL};
    for (const QString& strArg : args)
        argv.push_back(strArg.toStdString());
    // Logging rules set in the developer's own shell would put extra text on standard error, so
    // they are removed unless a test passes its own.
    zephra::test::EnvironmentChanges env = {{"ZEPHRA_MIXER", strMixer.toStdString()},
                                            {"QT_LOGGING_RULES", std::nullopt}};
    if (!strServer.isEmpty())
        env["PULSE_SERVER"] = strServer.toStdString();
    if (!strLoggingRules.isEmpty())
        env["QT_LOGGING_RULES"] = strLoggingRules.toStdString();
    return zephra::test::RunProcess(argv, env, 60000);
}

QString Fixture(const char* pszName)
{
    return QString("sim:") + ZEPHRA_MIXER_FIXTURES + "/" + pszName;
}

} // namespace

TEST(MixerTool, LinesSelectAndVolumeOnThePulseAudioServer)
{
    if (!CPulseTestDaemon::IsInstalled())
        GTEST_SKIP() << zephra::test::CPulseTestDaemon::NotInstalledReason();
    CPulseTestDaemon daemon;
    std::string strError;
    ASSERT_TRUE(daemon.Start(strError)) << strError;
    const QString strServer = QString::fromStdString(daemon.ServerAddress());

    SRun run = RunTool({"lines"}, "pulse", strServer);
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    // The columns are slot, selected flag, volume, component type and name, separated by tabs.
    // Line In has flag 1 because it is the source selected at the start.
    EXPECT_EQ(run.strOut, "0\t0\t65535\t0x1008\tMonitor of Null Output\n"
                          "1\t1\t65535\t0x1002\tLine In\n"
                          "2\t0\t65535\t0x1003\tMicrophone\n"
                          "3\t0\t65535\t0x1005\tCD Audio\n");

    ASSERT_EQ(RunTool({"select", "3"}, "pulse", strServer).nExit, 0);
    ASSERT_EQ(RunTool({"volume", "2", "30000"}, "pulse", strServer).nExit, 0);
    run = RunTool({"lines"}, "pulse", strServer);
    // Selecting slot 3 moved the flag there and cleared it on slot 1, and volume 30000 shows on
    // slot 2 alone.
    EXPECT_EQ(run.strOut, "0\t0\t65535\t0x1008\tMonitor of Null Output\n"
                          "1\t0\t65535\t0x1002\tLine In\n"
                          "2\t0\t30000\t0x1003\tMicrophone\n"
                          "3\t1\t65535\t0x1005\tCD Audio\n");
    // Asking pactl as well proves that the server's default source changed, not just what the tool
    // reports about itself.
    std::string strInfo;
    ASSERT_EQ(daemon.Pactl({"info"}, &strInfo), 0);
    EXPECT_NE(strInfo.find("Default Source: cd\n"), std::string::npos) << strInfo;

    run = RunTool({"model"}, "pulse", strServer);
    ASSERT_EQ(run.nExit, 0);
    EXPECT_NE(run.strOut.find("device 0: PulseAudio\n"
                              "  destination 0: Recording (component type 0x0007)\n"
                              "    control 0: Recording Source (kind 6, type 0x71010001, 4 items)"),
              std::string::npos)
        << run.strOut;
    EXPECT_NE(run.strOut.find("    source 3: CD Audio (component type 0x1005)\n"
                              "      control 0: Volume (kind 5, type 0x50030001)\n"
                              "      control 1: Mute (kind 25, type 0x20010002)\n"),
              std::string::npos)
        << run.strOut;
    // strServer keeps its own copy of the address, so the next run is pointed at a server that no
    // longer answers.
    daemon.Stop();

    // With the server gone there is no mixer, and the tool says so.
    run = RunTool({"lines"}, "pulse", strServer);
    EXPECT_EQ(run.nExit, 2);
    EXPECT_NE(run.strErr.find("no mixer device"), std::string::npos) << run.strErr;
}

TEST(MixerTool, SimulatedMixersAndBadInput)
{
    SRun run = RunTool({"lines"}, Fixture("no-volume.json"));
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    // A "-" stands where a line has no volume control. Slots 1 and 2 are both selected, so this
    // mixer lets several lines record at once.
    EXPECT_EQ(run.strOut, "0\t0\t1000\t0x1003\tMicrophone\n"
                          "1\t1\t-\t0x1002\tLine In\n"
                          "2\t1\t3000\t0x1009\tAuxiliary\n"
                          "3\t0\t-\t0x1005\tCD Audio\n");

    // The model shows the multiplexer's own item order, and no control of an unknown type.
    run = RunTool({"model"}, Fixture("mux-reordered.json"));
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    EXPECT_NE(run.strOut.find("    control 1: Recording Source (kind 8, type 0x70010001, 5 items)\n"
                              "      item 0: source 2 CD Audio\n"
                              "      item 1: source 3 Auxiliary\n"
                              "      item 2: source 1 Line In\n"
                              "      item 3: source 4 What U Hear\n"
                              "      item 4: source 0 Microphone\n"),
              std::string::npos)
        << run.strOut;
    EXPECT_EQ(run.strOut.find("Vendor knob"), std::string::npos);

    struct SCase
    {
        const char* pszName;
        QStringList args;
        const char* pszFixture;
        int nExit;
        const char* pszMessage;
    };
    // The numbers sit just past the limits: no-volume.json has slots 0 to 3, so 4 is the first bad
    // slot, and 65536 is one above the largest volume. The volume case uses slot 0, which has a
    // volume control, so the value alone causes the refusal. Slot 1 has none, which is a failure
    // of the line (3) and not of the arguments (1).
    const SCase cases[] = {
        {"no mixer at all", {"lines"}, "no-mixer.json", 2, "no mixer device"},
        {"no mixer for the model", {"model"}, "no-mixer.json", 2, "no mixer device"},
        {"slot out of range", {"select", "4"}, "no-volume.json", 1, "is not a recording line"},
        {"slot not a number", {"volume", "x", "5"}, "no-volume.json", 1, "is not a recording line"},
        {"volume too large", {"volume", "0", "65536"}, "no-volume.json", 1, "is not a volume"},
        {"line without volume", {"volume", "1", "5"}, "no-volume.json", 3, "no volume control"},
        {"line that cannot be selected", {"select", "1"}, "limited.json", 3, "cannot be selected"},
        {"unknown command", {"mute", "1"}, "no-volume.json", 1, "usage:"},
        {"missing argument", {"select"}, "no-volume.json", 1, "usage:"},
        {"unreadable description", {"lines"}, "missing.json", 2, "cannot read"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        run = RunTool(c.args, Fixture(c.pszFixture));
        EXPECT_EQ(run.nExit, c.nExit);
        // Only a part of the message is compared, so its wording may grow around that part without
        // breaking the case.
        EXPECT_NE(run.strErr.find(c.pszMessage), std::string::npos) << run.strErr;
    }
    EXPECT_EQ(RunTool({"lines"}, "none").nExit, 2);
    // --mixer wins over the environment.
    run = RunTool({"--mixer", Fixture("mute-only.json"), "lines"}, "none");
    // The environment names "none", which the run before showed to end with 2, so an exit code of
    // 0 can only come from the mixer given by the option.
    EXPECT_EQ(run.nExit, 0);
    EXPECT_EQ(run.strOut.substr(0, run.strOut.find('\n')), "0\t1\t10000\t0x1003\tMicrophone");
}

// A name is outside input (any client of the sound server can set a description): a line break
// or tab in it must not make up records of its own.
TEST(MixerTool, NamesWithControlCharactersStayOnOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("odd-names.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In a raw string the \n and \t stay as two characters each; the JSON reader turns them into a
    // real line break and real tabs. The item, the selected entry and the source carry the same
    // odd name.
    file.write(R"({ "devices": [ { "name": "Card\nTwo", "destinations": [ {
        "name": "Recording", "componentType": "wavein",
        "controls": [ { "type": "mixer", "name": "Source", "items": [ "Line In\n1\t0\t0\t0x1005\tFake CD" ],
                        "selected": [ "Line In\n1\t0\t0\t0x1005\tFake CD" ] } ],
        "sources": [ { "name": "Line In\n1\t0\t0\t0x1005\tFake CD", "componentType": "line",
                       "controls": [ { "type": "volume", "value": 7 } ] } ] } ] } ] })");
    // Closing writes out what is still buffered, so the child process finds the whole description.
    file.close();

    SRun run = RunTool({"lines"}, "sim:" + file.fileName());
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    // Each control character has become one blank. The whole output is compared, so a made-up
    // record for slot 1 would fail here.
    EXPECT_EQ(run.strOut, "0\t1\t7\t0x1002\tLine In 1 0 0 0x1005 Fake CD\n");

    run = RunTool({"model"}, "sim:" + file.fileName());
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    EXPECT_NE(run.strOut.find("device 0: Card Two\n"), std::string::npos) << run.strOut;
    // A tab in this output could only have come from a name, as the model listing indents with
    // blanks.
    EXPECT_EQ(run.strOut.find("\t"), std::string::npos) << run.strOut;
}

// "No mixer device" alone does not say why; the diagnostics channel does, when it is asked.
TEST(MixerTool, ReasonsOnTheDiagnosticsChannel)
{
    // Turns on the logging categories whose names begin with "zephra.", for the child process
    // only.
    const QString strRules = QStringLiteral("zephra.*=true");
    SRun run = RunTool({"lines"}, "pulse", "unix:/nonexistent/zephra-test/native", strRules);
    EXPECT_EQ(run.nExit, 2);
    EXPECT_NE(run.strErr.find("zephra.mixer: no PulseAudio server: "), std::string::npos)
        << run.strErr;

    run = RunTool({"lines"}, "oss", QString(), strRules);
    EXPECT_EQ(run.nExit, 2);
    EXPECT_NE(run.strErr.find("zephra.mixer: unknown mixer backend \"oss\""), std::string::npos)
        << run.strErr;

    // Off unless asked for.
    run = RunTool({"lines"}, "oss");
    EXPECT_EQ(run.nExit, 2);
    EXPECT_EQ(run.strErr.find("zephra.mixer:"), std::string::npos) << run.strErr;
}
