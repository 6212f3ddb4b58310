/*
 * Tests how CEngineCmdTarget turns client calls into work on an engine host, with CFakeEngineHost
 * standing in for the engine. A test sets the host's state flags, calls the target directly or
 * through InvokeById, then checks the return value, the host's fields and its ordered text log.
 * The log carries much of the proof: an exact match shows which host actions ran and in what
 * order, and an empty log shows that a refused call left no trace there. State matters before each
 * call, since the same method initialises, acts or refuses depending on whether the host is
 * uninitialised, initialising or running.
 */
#include "AutomationNames.h"
#include "CEngineCmdTarget.h"
#include "FakeEngineHost.h"

#include <gtest/gtest.h>

#include <QDBusVariant>

using namespace zephra::engine;

namespace
{

using Log = std::vector<std::string>;

// Each test gets a new fixture, so logs, clients and counters start afresh. The target holds the
// host's address and its callback writes to nFinalReleases, so both are declared before it and are
// destroyed after it.
struct CmdTargetTest : ::testing::Test
{
    CFakeEngineHost host;
    int nFinalReleases = 0;
    CEngineCmdTarget target{&host, QString(), [this](CEngineCmdTarget*) { ++nFinalReleases; }};

    // Puts the host in the running state by setting flags alone. Initialize is not called, so the
    // log stays empty and later log checks see only the calls under test.
    void Initialised()
    {
        host.m_bInitialized = true;
        host.m_bHasFrame = true;
    }
};

TEST_F(CmdTargetTest, RegisterClientAppOnFreshEngineAddsWindowAndInitialisesWithWizardCheck)
{
    // The name ends in U+00E9, which must reach the host as the two UTF-8 bytes C3 A9.
    EXPECT_TRUE(target.RegisterClientApp(0x5a5a, QStringLiteral("ZPR 1.0 \u00e9"), false, true));
    ASSERT_EQ(host.m_clients.size(), 1u);
    EXPECT_EQ(host.m_clients[0].hWnd, 0x5a5au);
    EXPECT_EQ(host.m_clients[0].strName, "ZPR 1.0 \xc3\xa9");
    EXPECT_FALSE(host.m_bShowSplash);
    EXPECT_TRUE(host.m_bStartLocked);
    EXPECT_TRUE(host.m_bCheckWizard);
    // The exact log fixes the order: the start flags must be set before Initialize runs.
    EXPECT_EQ(host.m_log, (Log{"flags", "Initialize"}));

    // The first call left the engine initialised. Clearing the flag sends the second call down the
    // initialising path again, where a failed Initialize must come back as false.
    host.m_bInitialized = false;
    host.m_bInitializeSucceeds = false;
    EXPECT_FALSE(target.RegisterClientApp(1, QStringLiteral("x"), true, false));
}

TEST_F(CmdTargetTest, RegisterClientAppOnRunningEngine)
{
    Initialised();
    // Window 0 adds nothing; unlocked start leaves capture alone.
    EXPECT_TRUE(target.RegisterClientApp(0, QStringLiteral("none"), false, false));
    EXPECT_TRUE(host.m_clients.empty());
    EXPECT_TRUE(host.m_log.empty());
    // A locked start on a running engine stops capture; a negative long is the 32-bit handle.
    EXPECT_TRUE(target.RegisterClientApp(-2, QStringLiteral("n"), true, true));
    // One client after two calls: window 0 was skipped, and -2 became 2^32 - 2, or 0xFFFFFFFE.
    ASSERT_EQ(host.m_clients.size(), 1u);
    EXPECT_EQ(host.m_clients[0].hWnd, 0xFFFFFFFEu);
    EXPECT_EQ(host.m_log, (Log{"StopCapture"}));
}

TEST_F(CmdTargetTest, InitEngineSetsFlagsAndRecordsWizardSeenWhenCheckIsSkipped)
{
    EXPECT_TRUE(target.InitEngine(true, true, false));
    EXPECT_TRUE(host.m_bShowSplash);
    EXPECT_TRUE(host.m_bStartLocked);
    EXPECT_FALSE(host.m_bCheckWizard);
    EXPECT_EQ(host.m_nHasSeenWizard, 1);
    EXPECT_EQ(host.m_nWizardSeenWrites, 1);
    EXPECT_EQ(host.m_log, (Log{"flags", "Initialize"}));

    // Already initialised: only the lock request acts.
    host.m_log.clear();
    EXPECT_TRUE(target.InitEngine(false, false, true));
    EXPECT_TRUE(host.m_log.empty());
    EXPECT_TRUE(target.InitEngine(false, true, true));
    EXPECT_EQ(host.m_log, (Log{"StopCapture"}));
}

TEST_F(CmdTargetTest, InitEngineWithWizardCheckLeavesWizardFlag)
{
    host.m_nHasSeenWizard = 0;
    EXPECT_TRUE(target.InitEngine(false, false, true));
    // Counts writes instead of reading the value, because a needless write of 0 would leave the
    // value unchanged.
    EXPECT_EQ(host.m_nWizardSeenWrites, 0);
}

TEST_F(CmdTargetTest, CallsDuringARunningInitialisationStartNoSecondOne)
{
    host.m_bInitializing = true;
    EXPECT_FALSE(target.RegisterClientApp(9, QStringLiteral("late"), true, false));
    EXPECT_FALSE(target.InitEngine(true, false, true));
    EXPECT_EQ(host.m_clients.size(), 1u); // the window is still added
    EXPECT_TRUE(host.m_log.empty());      // no flags changed, no Initialize
}

TEST_F(CmdTargetTest, FrameMethodsSendTheirCommands)
{
    Initialised();
    EXPECT_TRUE(target.Lock());
    EXPECT_TRUE(target.UnLock());
    target.SettingsDialog();
    target.SetAutoAdjustVolume(true, -20, -3);
    EXPECT_TRUE(target.SetInputToLine());
    EXPECT_EQ(host.m_nHasSeenWizard, 1);
    EXPECT_TRUE(target.LockInputToCD());
    // The log tells sends from posts: lock and unlock are sent, while the settings dialog is
    // posted. The true flag is logged as 1.
    EXPECT_EQ(host.m_log,
              (Log{"send 40025", "send 40033", "post 40008", "SetAutoAdjustVolume 1 -20 -3",
                   "SelectLineInput", "LockInputToCD"}));

    // With a frame but no such input, the host's lack of a device alone makes both calls return
    // false.
    host.m_bHasLineInput = false;
    host.m_bHasCd = false;
    EXPECT_FALSE(target.SetInputToLine());
    EXPECT_FALSE(target.LockInputToCD());
}

TEST_F(CmdTargetTest, CallsBeforeInitialisationAreRefusedWithoutTouchingTheFrame)
{
    EXPECT_FALSE(target.Lock());
    EXPECT_FALSE(target.UnLock());
    EXPECT_FALSE(target.SetInputToLine());
    EXPECT_FALSE(target.LockInputToCD());
    target.SettingsDialog();
    target.SetAutoAdjustVolume(true, -1, -2);
    QVariant result;
    QString strName, strText;
    // InvokeById returns true because the dispatch itself worked. The refusal by Lock shows only
    // in result, which holds false.
    EXPECT_TRUE(target.InvokeById(DISPID_LOCK, {}, result, strName, strText));
    EXPECT_EQ(result, QVariant(false));
    EXPECT_TRUE(host.m_log.empty());
    EXPECT_EQ(host.m_nHasSeenWizard, 0);
}

// One InvokeById call and its expected outcome. The log is compared for failing rows too, so
// rejected arguments must not reach the host.
struct SInvokeCase
{
    const char* pszName;
    int nDispId;
    QVariantList args;
    bool bOk;
    QVariant result;      // when bOk
    const char* pszError; // when not
    Log log;
};

TEST_F(CmdTargetTest, InvokeDispatchesByIdentifierAndChecksArguments)
{
    // Expected from the settings and auto adjust rows, which have no success flag to return.
    const QVariant none = QVariant(QString());
    // The rows mark the limits of argument conversion. Handle 0xFFFFFFFF fits in 32 bits and
    // passes, but 1 << 33 is 8589934592 and overflows; 40000 overflows a short, whose maximum is
    // 32767. Integers 0 and 1 pass as booleans, while a string does not. In the second row the
    // final 1 asks for a locked start, hence StopCapture on the running engine.
    const SInvokeCase cases[] = {
        {"register by id with D-Bus wrapped values",
         DISPID_REGISTERCLIENTAPP,
         {QVariant::fromValue(QDBusVariant(7)),
          QVariant::fromValue(QDBusVariant(QStringLiteral("c"))),
          QVariant::fromValue(QDBusVariant(false)), QVariant::fromValue(QDBusVariant(false))},
         true,
         QVariant(true),
         nullptr,
         {}},
        {"register with unsigned handle and integer booleans",
         DISPID_REGISTERCLIENTAPP,
         {QVariant(0xFFFFFFFFu), QVariant(QStringLiteral("c")), QVariant(0), QVariant(1)},
         true,
         QVariant(true),
         nullptr,
         {"StopCapture"}},
        {"register with too few arguments",
         DISPID_REGISTERCLIENTAPP,
         {QVariant(7), QVariant(QStringLiteral("c"))},
         false,
         {},
         "QX7REngine.Error.BadParamCount",
         {}},
        {"register with a number as name",
         DISPID_REGISTERCLIENTAPP,
         {QVariant(7), QVariant(8), QVariant(false), QVariant(false)},
         false,
         {},
         "QX7REngine.Error.TypeMismatch",
         {}},
        {"register with a handle beyond 32 bits",
         DISPID_REGISTERCLIENTAPP,
         {QVariant(qlonglong(1) << 33), QVariant(QStringLiteral("c")), QVariant(false),
          QVariant(false)},
         false,
         {},
         "QX7REngine.Error.Overflow",
         {}},
        {"lock", DISPID_LOCK, {}, true, QVariant(true), nullptr, {"send 40025"}},
        {"lock with an argument",
         DISPID_LOCK,
         {QVariant(1)},
         false,
         {},
         "QX7REngine.Error.BadParamCount",
         {}},
        {"unlock", DISPID_UNLOCK, {}, true, QVariant(true), nullptr, {"send 40033"}},
        {"line input",
         DISPID_SETINPUTTOLINE,
         {},
         true,
         QVariant(true),
         nullptr,
         {"SelectLineInput"}},
        {"settings", DISPID_SETTINGSDIALOG, {}, true, none, nullptr, {"post 40008"}},
        {"auto adjust",
         DISPID_SETAUTOADJUSTVOLUME,
         {QVariant(true), QVariant(short(-12)), QVariant(-4)},
         true,
         none,
         nullptr,
         {"SetAutoAdjustVolume 1 -12 -4"}},
        {"auto adjust limit out of short range",
         DISPID_SETAUTOADJUSTVOLUME,
         {QVariant(true), QVariant(40000), QVariant(-4)},
         false,
         {},
         "QX7REngine.Error.Overflow",
         {}},
        {"auto adjust with a string flag",
         DISPID_SETAUTOADJUSTVOLUME,
         {QVariant(QStringLiteral("yes")), QVariant(1), QVariant(2)},
         false,
         {},
         "QX7REngine.Error.TypeMismatch",
         {}},
        {"init engine on running engine",
         DISPID_INITENGINE,
         {QVariant(false), QVariant(false), QVariant(false)},
         true,
         QVariant(true),
         nullptr,
         {}},
        {"cd", DISPID_LOCKINPUTTOCD, {}, true, QVariant(true), nullptr, {"LockInputToCD"}},
        {"identifier 0", 0, {}, false, {}, "QX7REngine.Error.MemberNotFound", {}},
        {"identifier 9", 9, {}, false, {}, "QX7REngine.Error.MemberNotFound", {}},
    };
    for (const SInvokeCase& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        // A host and target per row keep one row's log out of the next. Both flags are set because
        // Lock and the other frame calls would otherwise be refused.
        CFakeEngineHost caseHost;
        caseHost.m_bInitialized = true;
        caseHost.m_bHasFrame = true;
        CEngineCmdTarget caseTarget(&caseHost, QString(), {});
        QVariant result;
        QString strError, strText;
        // A mismatch here ends the whole test, so later rows do not run; the trace gives the row's
        // name.
        ASSERT_EQ(caseTarget.InvokeById(row.nDispId, row.args, result, strError, strText), row.bOk)
            << strText.toStdString();
        // pszError is null in successful rows, so it may be compared only in the failing branch.
        if (row.bOk)
            EXPECT_EQ(result, row.result);
        else
            EXPECT_EQ(strError.toStdString(), row.pszError);
        EXPECT_EQ(caseHost.m_log, row.log);
    }
}

TEST_F(CmdTargetTest, FinalReleaseHappensOnceAndThenRefusesCalls)
{
    Initialised();
    // The first Release runs the callback, and the second must not run it again.
    target.Release();
    target.Release();
    EXPECT_EQ(nFinalReleases, 1);
    // Whether the engine ends is the class factory's: only with its last object.
    EXPECT_TRUE(host.m_log.empty());
    EXPECT_TRUE(target.IsReleased());
    // The host is still running with a frame, so only the released state can explain this refusal;
    // otherwise "send 40025" would be logged.
    EXPECT_FALSE(target.Lock());
    EXPECT_TRUE(host.m_log.empty());
}

TEST_F(CmdTargetTest, FinalReleaseWithoutFrameSendsNothing)
{
    // Calls the handler directly, without Release and without Initialised, and the callback must
    // still run once.
    target.OnFinalRelease();
    EXPECT_EQ(nFinalReleases, 1);
    EXPECT_TRUE(host.m_log.empty());
}

} // namespace
