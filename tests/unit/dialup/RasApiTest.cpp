/*
 * Checks the layer between the dial-up dialogs and the service that dials. CRasApi runs over a
 * scripted service to show how it lists entries, detects connections and copes with having no
 * service. The NetworkManager part passes plain numbers, names and settings to the mapping
 * functions and compares the resulting RAS states, errors and yes/no answers, so those tests start
 * no dial.
 */
#include "CRasApi.h"

#include "ras/CNetworkManagerRas.h"
#include "ras/CScriptedRas.h"

#include <gtest/gtest.h>

using namespace zephra::platform;

namespace
{

TEST(RasApiTest, EntriesBeyondTheFirstRoomAreAskedForAgainAndKeepTheirOrder)
{
    auto pScripted = std::make_unique<CScriptedRas>();
    // Taken before the pointer is moved away. The object itself stays where it is, so the
    // reference holds as long as api lives.
    CScriptedRas& ras = *pScripted;
    // Twelve entries are more than the first request has room for. They run from "Entry 12" down
    // to "Entry 1", so a list sorted on the way would not match.
    for (int i = 12; i > 0; --i)
        ras.m_entries.push_back("Entry " + std::to_string(i));
    CRasApi api(std::move(pScripted));
    ASSERT_TRUE(api.EnumEntries());
    EXPECT_EQ(api.Entries(), ras.m_entries);
    // The first call finds too little room, and the second one fetches the whole list.
    EXPECT_EQ(ras.m_nEnumEntriesCalls, 2);

    // A refill replaces the list.
    ras.m_entries = {"Only"};
    // If the refill only appended, the twelve old names would still be there.
    ASSERT_TRUE(api.EnumEntries());
    EXPECT_EQ(api.Entries(), std::vector<std::string>{"Only"});
}

TEST(RasApiTest, AnyConnectionCountsAlsoWhenMoreThanOneIsUp)
{
    auto pScripted = std::make_unique<CScriptedRas>();
    CScriptedRas& ras = *pScripted;
    CRasApi api(std::move(pScripted));
    EXPECT_FALSE(api.HasActiveConnection());
    ras.m_foreign = {{7, "Other", "pppoe"}};
    EXPECT_TRUE(api.HasActiveConnection());
    // Two connections are tried separately, because more than one must not be mistaken for a
    // failed query.
    ras.m_foreign.push_back({8, "Third", "vpn"});
    EXPECT_TRUE(api.HasActiveConnection());
}

TEST(RasApiTest, WithoutTheServiceNothingIsAvailable)
{
    // A null service is a valid state: each question gets "no" or an empty list.
    CRasApi api(nullptr);
    EXPECT_FALSE(api.IsAvailable());
    EXPECT_FALSE(api.EnumEntries());
    EXPECT_TRUE(api.Entries().empty());
    EXPECT_FALSE(api.HasActiveConnection());
}

// The NetworkManager mapping of docs/dialup.md.
TEST(NetworkManagerMappingTest, DeviceStatesReasonsAndErrorsMapAsDocumented)
{
    // A result of -1 means that the device state has no RAS state to report. For example, 40 gives
    // RASCS_ConnectDevice, while 80 and 90 give -1.
    const std::pair<unsigned, int> devices[] = {{10, -1},
                                                {30, -1},
                                                {40, RASCS_ConnectDevice},
                                                {50, RASCS_DeviceConnected},
                                                {60, RASCS_Authenticate},
                                                {70, RASCS_LogonNetwork},
                                                {80, -1},
                                                {90, -1},
                                                {100, RASCS_AllDevicesConnected},
                                                {120, -1}};
    for (const auto& [nDevice, nState] : devices)
        EXPECT_EQ(CNetworkManagerRas::StateOfDevice(nDevice), nState) << nDevice;

    // Several reasons share one error, so the mapping cannot be reversed: 6 and 7 both become a
    // timeout, and 9 and 10 both an authentication failure.
    const std::pair<unsigned, unsigned> reasons[] = {{0, RAS_ERROR_PORT_DISCONNECTED},
                                                     {1, RAS_ERROR_PORT_DISCONNECTED},
                                                     {2, RAS_ERROR_USER_DISCONNECTION},
                                                     {3, RAS_ERROR_PORT_DISCONNECTED},
                                                     {4, RAS_ERROR_PORT_DISCONNECTED},
                                                     {5, RAS_ERROR_NO_IP_CONFIGURATION},
                                                     {6, RAS_ERROR_PPP_TIMEOUT},
                                                     {7, RAS_ERROR_PPP_TIMEOUT},
                                                     {8, RAS_ERROR_REQUEST_REFUSED},
                                                     {9, RAS_ERROR_AUTHENTICATION_FAILURE},
                                                     {10, RAS_ERROR_AUTHENTICATION_FAILURE},
                                                     {11, RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY},
                                                     {12, RAS_ERROR_PORT_DISCONNECTED},
                                                     {13, RAS_ERROR_PORT_NOT_AVAILABLE},
                                                     {14, RAS_ERROR_PORT_NOT_AVAILABLE}};
    for (const auto& [nReason, nError] : reasons)
    {
        EXPECT_EQ(CNetworkManagerRas::ErrorOfReason(nReason), nError) << nReason;
        // Each error a reason can lead to needs a text, or there would be no words to show for it.
        EXPECT_NE(CNetworkManagerRas::ErrorText(nError), nullptr) << nError;
    }

    // A failed D-Bus call brings an error name instead of a reason number, so names have their own
    // mapping. It ends in the same errors: an unknown connection gives what reason 11 gives.
    EXPECT_EQ(CNetworkManagerRas::ErrorOfDbusError(
                  QStringLiteral("org.freedesktop.NetworkManager.UnknownConnection")),
              RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
    EXPECT_EQ(CNetworkManagerRas::ErrorOfDbusError(
                  QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice")),
              RAS_ERROR_PORT_NOT_AVAILABLE);
    EXPECT_EQ(CNetworkManagerRas::ErrorOfDbusError(
                  QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied")),
              RAS_ERROR_REQUEST_REFUSED);
}

TEST(NetworkManagerMappingTest, DialUpKindsAreTheProfilesAPersonDials)
{
    // Builds the smallest settings map that names a kind. The bluetooth section is added only when
    // a type for it is given.
    const auto profile = [](const char* pszKind, const char* pszBluetooth = nullptr)
    {
        NmSettings settings;
        settings[QStringLiteral("connection")][QStringLiteral("type")] =
            QString::fromLatin1(pszKind);
        if (pszBluetooth)
            settings[QStringLiteral("bluetooth")][QStringLiteral("type")] =
                QString::fromLatin1(pszBluetooth);
        return settings;
    };
    for (const char* pszKind : {"gsm", "cdma", "pppoe", "vpn"})
        EXPECT_TRUE(IsDialUpProfile(profile(pszKind))) << pszKind;
    // For bluetooth the kind alone does not decide: "dun" is dial-up networking over a phone,
    // while "panu" joins a personal area network.
    EXPECT_TRUE(IsDialUpProfile(profile("bluetooth", "dun")));
    EXPECT_FALSE(IsDialUpProfile(profile("bluetooth", "panu")));
    // The empty kind shows that a profile without a usable type is not taken for dial-up.
    for (const char* pszKind : {"802-3-ethernet", "802-11-wireless", "bridge", ""})
        EXPECT_FALSE(IsDialUpProfile(profile(pszKind))) << pszKind;
}

} // namespace
