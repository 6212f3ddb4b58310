/*
 * Checks how decoded codes travel to client windows: CCodeDispatcher sorts a code by its prefix
 * and passes text and ordinary codes to CClientRegistry, which sends them to its records through
 * an IClientDelivery. Two test deliveries stand at the end of that path. One answers at once and
 * can refuse chosen windows; the other keeps the completion callbacks so that a test decides when,
 * and with what result, a window answers. With them the tests cover registration, limits, order of
 * delivery, and the dropping of windows that keep failing.
 */
#include "CClientRegistry.h"
#include "CCodeDispatcher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// Records every code message; windows in m_deadWindows cannot be reached.
class CRecordingDelivery : public IClientDelivery
{
public:
    // Holds copies, because the record passed in belongs to the registry and may be removed before
    // the test looks at the call.
    struct SCall
    {
        std::uint32_t hTarget;
        std::string strPeer;
        std::uint32_t hSender;
        std::uint32_t dwData;
        std::vector<std::uint8_t> data;
    };

    bool CopyData(const SClientRecord& target, std::uint32_t hSenderWindow, std::uint32_t dwData,
                  const std::vector<std::uint8_t>& data) override
    {
        // Refused before anything is recorded, so m_calls lists delivered messages and not
        // attempts.
        if (m_deadWindows.count(target.hWnd))
            return false;
        m_calls.push_back(SCall{target.hWnd, target.strPeer, hSenderWindow, dwData, data});
        return true;
    }

    std::vector<SCall> m_calls;
    std::set<std::uint32_t> m_deadWindows;
};

// Builds the payload a client should receive: the text and a closing zero byte, so "AB" becomes
// three bytes.
std::vector<std::uint8_t> Bytes(const std::string& strText)
{
    std::vector<std::uint8_t> data(strText.begin(), strText.end());
    data.push_back(0);
    return data;
}

TEST(ClientRegistry, KeepsRecordsInRegistrationOrderReplacingTheSameWindowOfTheSamePeer)
{
    CClientRegistry registry;
    EXPECT_EQ(registry.GetClientCount(), 0);
    // An index outside the list gives window 0, on an empty registry too.
    EXPECT_EQ(registry.GetClientWindow(0), 0u);

    registry.AddClient(0x1234, "ZPR 1.0", ":1.7");
    registry.AddClient(0x99, "other", ":1.9");
    registry.AddClient(0x1234, "again", ":1.7");   // replaces the first, in its place
    registry.AddClient(0x1234, "another", ":1.8"); // another connection: a record of its own
    // Four additions and three records, since the third took the place of the first.
    ASSERT_EQ(registry.GetClientCount(), 3);
    EXPECT_EQ(registry.GetClientWindow(0), 0x1234u);
    EXPECT_EQ(registry.GetClient(0)->strName, "again");
    EXPECT_EQ(registry.GetClientWindow(1), 0x99u);
    EXPECT_EQ(registry.GetClient(2)->strPeer, ":1.8");
    EXPECT_EQ(registry.GetClientWindow(3), 0u);
    EXPECT_EQ(registry.GetClientWindow(-1), 0u);
    EXPECT_EQ(registry.GetClient(3), nullptr);

    // Windows without a connection (tests, the logic alone) are never merged.
    registry.AddClient(5, "x");
    // Same window, same name and no peer, yet each call adds a record: 3 + 2 = 5.
    registry.AddClient(5, "x");
    EXPECT_EQ(registry.GetClientCount(), 5);
}

TEST(ClientRegistry, BoundsTheNameAndTheWindowsOfAConnectionAndForgetsOneThatLeft)
{
    CClientRegistry registry;
    // 1 MB names keep their first 255 bytes; a UTF-8 character is not cut in two.
    registry.AddClient(1, std::string(1 << 20, 'n'), ":1.1");
    EXPECT_EQ(registry.GetClient(0)->strName, std::string(CClientRegistry::kMaxNameLength, 'n'));
    // 254 letters and two characters of two bytes each. Byte 255 would be the first half of a
    // character, so the cut moves back to 254.
    std::string strUtf8(254, 'a');
    strUtf8 += "\xC3\xA9\xC3\xA9";
    registry.AddClient(2, strUtf8, ":1.1");
    EXPECT_EQ(registry.GetClient(1)->strName, std::string(254, 'a'));

    // A connection's earliest windows are kept; a kept one may register again, and the bound
    // is its own.
    int nAdded = 0;
    // Offers windows 100 to 1099 from one connection. AddClient returns false beyond the bound, so
    // nAdded counts the accepted ones.
    for (int i = 0; i < 1000; ++i)
        nAdded += registry.AddClient(static_cast<std::uint32_t>(100 + i), "gone", ":1.2") ? 1 : 0;
    EXPECT_EQ(nAdded, CClientRegistry::kMaxWindowsPerPeer);
    // Window 100 is already held, so it is replaced in place although the connection is at its
    // limit. It sits at index 2, behind the two windows of :1.1.
    EXPECT_TRUE(registry.AddClient(100, "again", ":1.2"));
    EXPECT_EQ(registry.GetClient(2)->strName, "again");
    // The last record of :1.2 carries the last window that fitted, which shows that late arrivals
    // were turned away and did not push out early ones.
    EXPECT_EQ(registry.GetClientWindow(2 + CClientRegistry::kMaxWindowsPerPeer - 1),
              static_cast<std::uint32_t>(100 + CClientRegistry::kMaxWindowsPerPeer - 1));
    EXPECT_TRUE(registry.AddClient(3, "stays", ":1.3"));
    EXPECT_EQ(registry.GetClientCount(), 3 + CClientRegistry::kMaxWindowsPerPeer);
    // Returns how many records went, so the second call, which finds none, gives 0.
    EXPECT_EQ(registry.RemovePeer(":1.2"), CClientRegistry::kMaxWindowsPerPeer);
    EXPECT_EQ(registry.RemovePeer(":1.2"), 0);
    ASSERT_EQ(registry.GetClientCount(), 3);
    EXPECT_EQ(registry.GetClient(2)->strName, "stays");
    // Once gone, the connection's windows count no more.
    EXPECT_TRUE(registry.AddClient(500, "back", ":1.2"));
}

TEST(ClientRegistry, SendsTextAndZeroToEveryRecordInOrderSkippingDeadWindows)
{
    CRecordingDelivery delivery;
    CClientRegistry registry(&delivery);
    registry.SetSenderWindow(4242);
    registry.AddClient(1, "a", ":1.1");
    registry.AddClient(2, "dead", ":1.2");
    registry.AddClient(3, "c", ":1.3");
    registry.AddClient(1, "a twice", ":1.4");
    delivery.m_deadWindows.insert(2);

    // The result counts the records addressed, the dead window included, while the delivery
    // recorded three messages. Window 1 is served twice because its two records belong to
    // different connections.
    EXPECT_EQ(registry.SendCodeToClients("0123456789"), 4);
    ASSERT_EQ(delivery.m_calls.size(), 3u);
    const std::uint32_t expected[] = {1, 3, 1};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(delivery.m_calls[i].hTarget, expected[i]);
        EXPECT_EQ(delivery.m_calls[i].hSender, 4242u);
        EXPECT_EQ(delivery.m_calls[i].dwData, 0u);
        EXPECT_EQ(delivery.m_calls[i].data, Bytes("0123456789"));
    }
    EXPECT_EQ(delivery.m_calls[1].strPeer, ":1.3");

    // A window that keeps failing is dropped; the others keep their place.
    for (int i = 1; i < CClientRegistry::kMaxFailures; ++i)
    {
        // The send above was the first failure, so the loop starts at 1 and adds the remaining
        // ones. The record must still be there before each of these sends and gone after the last.
        EXPECT_EQ(registry.GetClientCount(), 4);
        registry.SendCodeToClients("1");
    }
    ASSERT_EQ(registry.GetClientCount(), 3);
    EXPECT_EQ(registry.GetClientWindow(1), 3u);
    EXPECT_EQ(registry.GetPendingCount(), 0u);
}

TEST(ClientRegistry, CutsTextAtItsFirstZeroByteAndDropsWithoutClients)
{
    CRecordingDelivery delivery;
    CClientRegistry registry(&delivery);
    // A code sent while nobody is registered is not kept for later: the client added below
    // receives just the two codes that follow.
    EXPECT_EQ(registry.SendCodeToClients("123"), 0);
    EXPECT_TRUE(delivery.m_calls.empty());

    registry.AddClient(7, "x");
    // The explicit length keeps the embedded zero in the string; without it the string would end
    // at "AB" before the registry saw it.
    registry.SendCodeToClients(std::string("AB\0CD", 5));
    // An empty code is still a message, made of the zero byte alone.
    registry.SendCodeToClients("");
    ASSERT_EQ(delivery.m_calls.size(), 2u);
    EXPECT_EQ(delivery.m_calls[0].data, Bytes("AB"));
    EXPECT_EQ(delivery.m_calls[1].data, std::vector<std::uint8_t>{0});
}

// Holds every message until the test answers it, as a bus whose clients take their time.
class CPendingDelivery : public IClientDelivery
{
public:
    struct SCall
    {
        std::uint32_t hTarget;
        std::string strText;
        // Empty once the message has been answered, which is how Answer finds the first one still
        // open.
        FnDone fnDone;
    };

    bool CopyData(const SClientRecord&, std::uint32_t, std::uint32_t,
                  const std::vector<std::uint8_t>&) override
    {
        // Reaching this means that the registry used the call that blocks until the client
        // answers.
        ADD_FAILURE() << "the registry waited for an answer";
        return false;
    }
    void CopyDataAsync(const SClientRecord& target, std::uint32_t, std::uint32_t,
                       const std::vector<std::uint8_t>& data, FnDone fnDone) override
    {
        // Reading the data as a C string relies on the zero byte that the registry appends.
        m_calls.push_back(SCall{target.hWnd,
                                std::string(reinterpret_cast<const char*>(data.data())),
                                std::move(fnDone)});
    }
    // Answers the first open message of window hWnd; false when it has none.
    bool Answer(std::uint32_t hWnd, bool bDelivered)
    {
        for (SCall& call : m_calls)
            if (call.hTarget == hWnd && call.fnDone)
            {
                // The callback is taken out before it runs, because an answer can make the
                // registry send the next code. That appends to m_calls and may move its elements,
                // so call must not be touched afterwards and the loop is left at once.
                FnDone fnDone = std::move(call.fnDone);
                // Cleared explicitly, as moving from it need not leave it empty, and a second
                // answer would then find it again.
                call.fnDone = nullptr;
                fnDone(bDelivered);
                return true;
            }
        return false;
    }
    // Includes answered messages, so this is the full sequence sent to the window.
    std::vector<std::string> Texts(std::uint32_t hWnd) const
    {
        std::vector<std::string> texts;
        for (const SCall& call : m_calls)
            if (call.hTarget == hWnd)
                texts.push_back(call.strText);
        return texts;
    }

    std::vector<SCall> m_calls;
};

TEST(ClientRegistry, ASlowWindowHoldsUpNobodyAndGetsItsCodesInOrder)
{
    CPendingDelivery delivery;
    CClientRegistry registry(&delivery);
    registry.AddClient(1, "slow", ":1.1");
    registry.AddClient(2, "quick", ":1.2");

    for (const char* pszCode : {"11", "22", "33"})
    {
        registry.SendCodeToClients(pszCode);
        ASSERT_TRUE(delivery.Answer(2, true)); // the quick window had each code at once
    }
    using Texts = std::vector<std::string>;
    EXPECT_EQ(delivery.Texts(2), (Texts{"11", "22", "33"}));
    // One message at a time per window: the slow one has only its first so far.
    EXPECT_EQ(delivery.Texts(1), (Texts{"11"}));
    // The message that is out counts along with those behind it: "11" unanswered, "22" and "33"
    // waiting.
    EXPECT_EQ(registry.GetPendingCount(), 3u);

    // Its answers, one time-out among them, release the rest in the order decoded.
    ASSERT_TRUE(delivery.Answer(1, false));
    // The time-out before this did not repeat "11"; it just let "22" go out. One failure followed
    // by a success also leaves the record registered.
    ASSERT_TRUE(delivery.Answer(1, true));
    ASSERT_TRUE(delivery.Answer(1, true));
    EXPECT_FALSE(delivery.Answer(1, true));
    EXPECT_EQ(delivery.Texts(1), (Texts{"11", "22", "33"}));
    EXPECT_EQ(registry.GetClientCount(), 2);
    EXPECT_EQ(registry.GetPendingCount(), 0u);
}

TEST(ClientRegistry, AWindowThatNeverAnswersIsBoundedThenDroppedAndLateAnswersAreIgnored)
{
    CPendingDelivery delivery;
    std::vector<CPendingDelivery::SCall> kept;
    {
        // The inner scope ends the registry while the delivery still holds an open callback for
        // window 3.
        CClientRegistry registry(&delivery);
        registry.AddClient(1, "stuck", ":1.1");
        registry.AddClient(2, "gone", ":1.2");
        for (std::size_t i = 0; i < CClientRegistry::kMaxPendingCodes + 10; ++i)
            registry.SendCodeToClients(std::to_string(i));
        // Ten codes more than the bound went to each of two windows, and each keeps no more than
        // the bound.
        EXPECT_EQ(registry.GetPendingCount(), 2 * CClientRegistry::kMaxPendingCodes);

        // Time-outs in a row drop it, with what it still had waiting.
        for (int i = 0; i < CClientRegistry::kMaxFailures; ++i)
            ASSERT_TRUE(delivery.Answer(1, false));
        // Each failure released the next waiting code until the limit was reached. The record then
        // went together with its queue, so no further message to window 1 is open.
        ASSERT_EQ(registry.GetClientCount(), 1);
        EXPECT_EQ(registry.GetClientWindow(0), 2u);
        EXPECT_FALSE(delivery.Answer(1, true));

        // A record removed while its message is out: the answer finds nothing.
        registry.RemovePeer(":1.2");
        // True says only that the test's delivery still had an open message. The count that
        // follows shows that the answer did not bring the record back.
        EXPECT_TRUE(delivery.Answer(2, true));
        EXPECT_EQ(registry.GetClientCount(), 0);
        registry.AddClient(3, "new", ":1.3");
        registry.SendCodeToClients("x");
        // This message is left unanswered on purpose, for the answer given after the registry has
        // gone.
        EXPECT_EQ(delivery.Texts(3).size(), 1u);
    }
    // And one that arrives after the registry is gone.
    EXPECT_TRUE(delivery.Answer(3, true));
}

struct SRouteCase
{
    const char* pszName;
    std::string strCode;
    CCodeDispatcher::EKind kind;
    std::string strDelivered; // what the client receives (without the 0 byte)
};

TEST(CodeDispatcher, RoutesTextCodesTestSignalsAndOrdinaryCodes)
{
    // After the prefix 546 the digits are read in groups of three, each one character: 072 is H
    // and 069 is E. A group that comes to 0 ends the text, and a rest shorter than three digits is
    // ignored. In "5467?2065" the group "7?2" counts as 7 because reading stops at the question
    // mark, and 065 gives A.
    const SRouteCase cases[] = {
        {"hello", "546072069076076079", CCodeDispatcher::kText, "HELLO"},
        {"only prefix", "546", CCodeDispatcher::kOrdinary, "546"},
        {"one digit after prefix", "5461", CCodeDispatcher::kText, ""},
        {"trailing partial group ignored", "54607206", CCodeDispatcher::kText, "H"},
        {"zero group ends text", "546072000069", CCodeDispatcher::kText, "H"},
        {"256 wraps to 0 and ends text", "546072256069", CCodeDispatcher::kText, "H"},
        {"low 8 bits kept", "546328", CCodeDispatcher::kText, "H"}, // 328 & 0xFF = 72
        {"high byte value", "546255", CCodeDispatcher::kText, "\xFF"},
        {"leading non-digit gives 0", "546?72065", CCodeDispatcher::kText, ""},
        {"digits up to first non-digit", "5467?2065", CCodeDispatcher::kText,
         std::string("\x07", 1) + "A"},
        {"test signal", "15901234", CCodeDispatcher::kTestSignal, ""},
        {"test signal exactly four", "1590", CCodeDispatcher::kTestSignal, ""},
        {"short 159 is ordinary", "159", CCodeDispatcher::kOrdinary, "159"},
        {"repeat marker unchanged", "?5461234", CCodeDispatcher::kOrdinary, "?5461234"},
        {"ordinary", "0123456789", CCodeDispatcher::kOrdinary, "0123456789"},
    };
    for (const SRouteCase& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        CRecordingDelivery delivery;
        CClientRegistry registry(&delivery);
        registry.AddClient(5, "client");
        int nTestSignals = 0;
        CCodeDispatcher dispatcher(&registry, [&] { ++nTestSignals; });

        EXPECT_EQ(CCodeDispatcher::Classify(row.strCode), row.kind);
        dispatcher.DispatchCode(row.strCode);
        if (row.kind == CCodeDispatcher::kTestSignal)
        {
            EXPECT_EQ(nTestSignals, 1);
            // A test signal stays inside the engine. A text code goes out even when it decodes to
            // nothing, and the client then gets a single zero byte.
            EXPECT_TRUE(delivery.m_calls.empty());
        }
        else
        {
            EXPECT_EQ(nTestSignals, 0);
            ASSERT_EQ(delivery.m_calls.size(), 1u);
            EXPECT_EQ(delivery.m_calls[0].data, Bytes(row.strDelivered));
        }
    }
}

TEST(CodeDispatcher, TextCodeBeyond255GroupsKeepsTheFirst255Characters)
{
    // 300 groups of "065" ('A') and then one 'B' that lies beyond the buffer.
    std::string strCode = "546";
    // More groups than the 255 characters that are kept. The final B would show up in the result
    // if later groups overwrote earlier ones.
    for (int i = 0; i < 300; ++i)
        strCode += "065";
    strCode += "066";
    const std::string strText = CCodeDispatcher::DecodeTextCode(strCode);
    EXPECT_EQ(strText, std::string(255, 'A'));

    // Exactly 255 groups fill the buffer.
    std::string strFull = "546";
    for (int i = 0; i < 255; ++i)
        strFull += "066";
    EXPECT_EQ(CCodeDispatcher::DecodeTextCode(strFull), std::string(255, 'B'));
}

TEST(CodeDispatcher, TestSignalWithoutClientsStillShowsAndCodesAreDroppedSilently)
{
    CClientRegistry registry; // no delivery, no clients
    int nTestSignals = 0;
    CCodeDispatcher dispatcher(&registry, [&] { ++nTestSignals; });
    // The callback does not depend on clients, so the signal is counted, while the ordinary code
    // after it has nowhere to go.
    dispatcher.DispatchCode("15900000");
    dispatcher.DispatchCode("12345");
    EXPECT_EQ(nTestSignals, 1);
}

} // namespace
