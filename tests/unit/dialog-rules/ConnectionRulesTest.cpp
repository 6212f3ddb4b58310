/*
 * Checks the rules behind a connection choice and a firewall setting without building a dialog.
 * Opening turns the stored type and entry into a view of ticks, enabled flags and a selected
 * position, and may rewrite the stored values passed by reference. Taking a choice goes the other
 * way, from buttons and entry text back to the stored pair. The port tests cover the parser and
 * the refusal text that explains a rejected input.
 */
#include "ConnectionRules.h"

#include <gtest/gtest.h>

namespace
{

// Order matters: the tests expect positions in this list as nEntry, 0 for "Provider A" and 1 for
// "Provider B".
const std::vector<std::string> kTwoEntries = {"Provider A", "Provider B"};

TEST(ConnectionViewTest, FirstUseWithEntriesChoosesDialUpWithTheFirstEntry)
{
    std::int32_t nType = CONNECTION_NOT_CHOSEN;
    std::string strEntry;
    const SConnectionView view = OpenConnectionView(nType, strEntry, kTwoEntries);
    EXPECT_EQ(nType, CONNECTION_DIALUP);
    EXPECT_EQ(strEntry, "Provider A");
    EXPECT_EQ(view.nEntry, 0);
    EXPECT_TRUE(view.bDialUpChecked);
    EXPECT_FALSE(view.bLanChecked || view.bNoneChecked);
    EXPECT_TRUE(view.bPromptTicked);
    EXPECT_TRUE(view.bDialUpEnabled);
    EXPECT_TRUE(view.bPromptAndEntryEnabled);
}

TEST(ConnectionViewTest, FirstUseWithoutEntriesChoosesLanAndGreysDialUp)
{
    // With no entries there is nothing to dial, so the fallback is LAN, and nEntry is -1 for no
    // selection.
    std::int32_t nType = CONNECTION_NOT_CHOSEN;
    std::string strEntry;
    const SConnectionView view = OpenConnectionView(nType, strEntry, {});
    EXPECT_EQ(nType, CONNECTION_LAN);
    EXPECT_EQ(view.nEntry, -1);
    EXPECT_TRUE(view.bLanChecked);
    EXPECT_FALSE(view.bDialUpChecked || view.bPromptTicked || view.bDialUpEnabled ||
                 view.bPromptAndEntryEnabled);
}

TEST(ConnectionViewTest, StoredChoicesShowAsTheyAre)
{
    // nType holds raw stored numbers: 3 shows as dial-up, 2 as LAN, 1 as none. An empty stored
    // entry means no prompt, yet position 0 is still selected. "Old" is no longer in the list, so
    // position 0 is selected while the prompt stays ticked. With no entries, a stored 3 is shown
    // as LAN.
    struct
    {
        const char* pszName;
        std::int32_t nType;
        std::string strEntry;
        std::vector<std::string> entries;
        int nEntry;
        bool bDialUp, bLan, bNone, bPrompt, bDialUpEnabled;
    } cases[] = {
        {"dialUpSecondEntry", 3, "Provider B", kTwoEntries, 1, true, false, false, true, true},
        {"dialUpWithoutPrompt", 3, "", kTwoEntries, 0, true, false, false, false, true},
        {"dialUpEntryGone", 3, "Old", kTwoEntries, 0, true, false, false, true, true},
        {"lanWithEntries", 2, "", kTwoEntries, 0, false, true, false, false, true},
        {"noConnection", 1, "", kTwoEntries, 0, false, false, true, false, true},
        {"dialUpWithoutDialUpNetworking",
         3,
         "Provider A",
         {},
         -1,
         false,
         true,
         false,
         false,
         false},
    };
    for (const auto& c : cases)
    {
        std::int32_t nType = c.nType;
        std::string strEntry = c.strEntry;
        const SConnectionView view = OpenConnectionView(nType, strEntry, c.entries);
        SCOPED_TRACE(c.pszName);
        // Only a type never chosen is changed by the opening.
        EXPECT_EQ(nType, c.nType);
        // The view may fall back, but the stored entry must not: "Old" is still "Old" after
        // opening, although the view selects position 0.
        EXPECT_EQ(strEntry, c.strEntry);
        EXPECT_EQ(view.nEntry, c.nEntry);
        EXPECT_EQ(view.bDialUpChecked, c.bDialUp);
        EXPECT_EQ(view.bLanChecked, c.bLan);
        EXPECT_EQ(view.bNoneChecked, c.bNone);
        EXPECT_EQ(view.bPromptTicked, c.bPrompt);
        EXPECT_EQ(view.bDialUpEnabled, c.bDialUpEnabled);
        // The prompt and entry controls follow the dial-up button, not the presence of entries:
        // "lanWithEntries" has dial-up enabled but these two greyed.
        EXPECT_EQ(view.bPromptAndEntryEnabled, c.bDialUp);
    }
}

TEST(ConnectionChoiceTest, DialUpWithoutPromptKeepsNoEntry)
{
    std::int32_t nType = 0;
    std::string strEntry = "Provider A";
    // The three flags are dial-up, LAN and prompt, in that order. An unticked prompt is stored as
    // an empty entry, which the opening rules read back as unticked.
    TakeConnectionChoice(true, false, false, "Provider B", nType, strEntry);
    EXPECT_EQ(nType, CONNECTION_DIALUP);
    EXPECT_EQ(strEntry, "");
    TakeConnectionChoice(true, false, true, "Provider B", nType, strEntry);
    EXPECT_EQ(nType, CONNECTION_DIALUP);
    EXPECT_EQ(strEntry, "Provider B");
    // LAN and none leave the entry as it was.
    TakeConnectionChoice(false, true, true, "Provider A", nType, strEntry);
    EXPECT_EQ(nType, CONNECTION_LAN);
    EXPECT_EQ(strEntry, "Provider B");
    // With neither dial-up nor LAN set, the type becomes none.
    TakeConnectionChoice(false, false, false, "", nType, strEntry);
    EXPECT_EQ(nType, CONNECTION_NONE);
}

TEST(FirewallRulesTest, OpeningSelectsPasvModeWithoutAFirewall)
{
    EXPECT_FALSE(OpenFirewallView(0).bEnabled);
    EXPECT_EQ(OpenFirewallView(0).nSelectedType, 1);
    EXPECT_TRUE(OpenFirewallView(4).bEnabled);
    EXPECT_EQ(OpenFirewallView(4).nSelectedType, 4);
}

TEST(FirewallRulesTest, PortIsAnIntegerFrom0To65535)
{
    const struct
    {
        const char* pszText;
        bool bValid;
        std::int32_t nPort;
    } cases[] = {{"21", true, 21},       {"0", true, 0},
                 {"65535", true, 65535}, {" 8021 ", true, 8021},
                 {"+80", true, 80},      {"-0", true, 0},
                 {"65536", false, 0},    {"-1", false, 0},
                 {"", false, 0},         {"  ", false, 0},
                 {"21a", false, 0},      {"2 1", false, 0},
                 {"0x15", false, 0},     {"99999999999999999999", false, 0}};
    for (const auto& c : cases)
    {
        // -7 lies outside the valid range, so it shows that a refused text leaves the caller's
        // port untouched.
        std::int32_t nPort = -7;
        EXPECT_EQ(ParseFirewallPort(c.pszText, nPort), c.bValid) << '"' << c.pszText << '"';
        EXPECT_EQ(nPort, c.bValid ? c.nPort : -7) << '"' << c.pszText << '"';
    }
}

TEST(FirewallRulesTest, ARefusedPortSaysWhetherItWasNoIntegerOrOutOfRange)
{
    // The last text is too large even for 64 bits, but it consists of digits and so must be
    // reported as out of range, not as no integer.
    for (const char* pszText : {"65536", "-1", " 70000 ", "99999999999999999999"})
        EXPECT_STREQ(FirewallPortRefusal(pszText), kTextPortRange) << pszText;
    for (const char* pszText : {"", "  ", "21a", "2 1", "0x15", "+", "port"})
        EXPECT_STREQ(FirewallPortRefusal(pszText), kTextEnterInteger) << pszText;
}

} // namespace
