/*
 * Drives the DDE client and its conversations against a recording transport, then against the
 * default one, and finally a Qt-based tick timer. The transport is set through a free function
 * rather than handed to the client, so it has to be in place before the client is created and
 * cleared again afterwards. Conversations are heap objects that delete themselves when their
 * reference count falls to zero.
 */
#include "CBrowserClient.h"
#include "CQtTickTimer.h"
#include "TestApplication.h"

#include "dde/DdeLayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zephra::platform;

namespace
{
// Counts its destruction, to see who deletes a conversation.
class CCountedConv : public CBrowserConv
{
public:
    CCountedConv(CBrowserClient* pClient, int* pDeleted)
        : CBrowserConv(pClient), m_pDeleted(pDeleted)
    {
    }
    ~CCountedConv() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};
} // namespace

TEST(DdeLayer, ConversationsLiveByTheirCountAndCutRepliesToTheBuffer)
{
    CRecordingDdeTransport transport;
    // The reply is 600 bytes, longer than the 512-byte buffer offered below, so the request has to
    // cut it: the size comes back as 512 and index 511 is the last byte filled.
    transport.AddServer("NETSCAPE", "WWW_OpenURL", std::vector<unsigned char>(600, 'r'));
    SetDdeTransport(&transport);
    {
        CBrowserClient client;
        client.Create("ZPR 1.0");
        client.Status("%s %d", "status text", 1); // formatted and dropped

        int nDeleted = 0;
        auto* pConv = new CCountedConv(&client, &nDeleted);
        // A new conversation starts at count zero, so the creator must call AddRef before relying
        // on Release.
        EXPECT_EQ(pConv->AddRef(), 1);
        EXPECT_EQ(pConv->AddRef(), 2);
        // A topic the server lacks is refused, yet the attempt is still recorded, which is why the
        // successful link is later found at index 1.
        EXPECT_FALSE(pConv->ConnectTo("NETSCAPE", "WWW_Activate"));
        ASSERT_TRUE(pConv->ConnectTo("netscape", "www_openurl"));
        EXPECT_FALSE(pConv->ConnectTo("NETSCAPE", "WWW_OpenURL")); // already connected
        void* pData = nullptr;
        // Goes in as the capacity and comes out as the length delivered.
        unsigned long dwSize = 512;
        EXPECT_TRUE(pConv->Request("item", &pData, &dwSize));
        EXPECT_EQ(dwSize, 512u);
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(static_cast<unsigned char*>(pData)[511], 'r');
        EXPECT_TRUE(pConv->AdviseData(1, "NETSCAPE", "WWW_OpenURL", "item", {}));
        EXPECT_TRUE(pConv->Terminate());
        // After Terminate a request fails and also resets both outputs, so no stale pointer or
        // size remains.
        EXPECT_FALSE(pConv->Request("item", &pData, &dwSize));
        EXPECT_EQ(dwSize, 0u);
        EXPECT_EQ(pData, nullptr);

        EXPECT_EQ(pConv->Release(), 1);
        EXPECT_EQ(nDeleted, 0);
        EXPECT_EQ(pConv->Release(), 0);
        EXPECT_EQ(nDeleted, 1);
        EXPECT_EQ(transport.OpenLinks(), 0);
        ASSERT_EQ(transport.Conversations().size(), 2u);
        EXPECT_EQ(transport.Conversations()[1].operations,
                  (std::vector<std::string>{"Request item", "Terminate"}));
    }
    // Checked only after the scope has closed, because the client's destruction is what withdraws
    // its service name.
    EXPECT_TRUE(transport.RegisteredServices().empty());
    SetDdeTransport(nullptr);
}

TEST(DdeLayer, TheSystemTransportConnectsToNothing)
{
    CBrowserClient client;
    EXPECT_TRUE(client.Create("ZPR 1.0"));
    auto* pConv = new CBrowserConv(&client);
    pConv->AddRef();
    EXPECT_FALSE(pConv->ConnectTo("NETSCAPE", "WWW_OpenURL"));
    EXPECT_FALSE(pConv->ConnectTo("IExplore", "WWW_OpenURL"));
    EXPECT_EQ(pConv->Release(), 0);
}

TEST(QtTickTimer, TicksUntilStoppedFromItsOwnTick)
{
    TestApplication("test_browser");
    CQtTickTimer& timer = CQtTickTimer::Instance();
    int nTicks = 0;
    unsigned nId = 0;
    // The callback captures nId by reference; a copy would hold 0, the value before Start returns.
    nId = timer.Start(5,
                      [&]
                      {
                          if (++nTicks == 3)
                              timer.Stop(nId);
                      });
    EXPECT_NE(nId, 0u);
    QElapsedTimer elapsed;
    elapsed.start();
    // The 30-second limit turns a timer that doesn't tick into a failed check instead of an
    // endless loop.
    while (nTicks < 3 && elapsed.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(nTicks, 3);
    // A stopped timer stays stopped, and stopping it again is harmless: twenty of its intervals
    // in a running event loop bring no tick.
    QEventLoop loop;
    QTimer::singleShot(100, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(nTicks, 3);
    timer.Stop(nId);
}
