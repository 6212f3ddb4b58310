/*
 * These tests walk through the configuration wizard without a window or a real scan. SWizard
 * builds the sheet with its first page and turns short texts such as "tick 1128" into user
 * actions, while CScriptedScan supplies the scan results. After an action the tests look at the
 * active page, the enabled buttons, the number of pages and, on the result pages, which mixer line
 * became selected. Pages are made on the way forward, so a page pointer holds only until the walk
 * replaces that page.
 */
#include "CCfgWizStep1.h"
#include "WizardSim.h"

#include <deque>
#include <functional>

using namespace zephra::platform;

namespace
{

// Answers each scan with the next scripted result and notes whether the sheet was hidden.
class CScriptedScan : public IScanRunner
{
public:
    std::vector<int> RunLineScan() override
    {
        // Counts calls even when the script has run out, so a scan too many shows up as a
        // difference from the scripted number.
        ++nScans;
        if (pSheet && pSheet->IsVisible())
            ++nVisibleDuringScan;
        // A used-up script reads as a scan that found nothing. The result is copied before its
        // entry is removed, as front() would not survive the pop.
        std::vector<int> found = results.empty() ? std::vector<int>{} : results.front();
        if (!results.empty())
            results.pop_front();
        return found;
    }
    std::deque<std::vector<int>> results;
    CWizSheet* pSheet = nullptr;
    int nScans = 0;
    int nVisibleDuringScan = 0;
};

// The sheet as RunConfigurationWizard builds it, without a window.
struct SWizard
{
    // The sheet receives the scan in its constructor, so the scan is declared first. The way back,
    // from scan to sheet, can only be set here, once both exist.
    SWizard() : sheet(scan)
    {
        scan.pSheet = &sheet;
        sheet.AddPage(&step1);
        sheet.Start();
    }
    CScriptedScan scan;
    CWizSheet sheet;
    CCfgWizStep1 step1; // destroyed first: it deletes every page made during the run

    std::string Active() const { return sheet.GetActivePage()->ClassName(); }
    // Null when another kind of page is active. A base class matches as well: CCfgWizStep2Cable
    // covers both the television and the radio page with check boxes.
    template <class T> T* ActiveAs() const { return dynamic_cast<T*>(sheet.GetActivePage()); }

    // One user action: "next", "back", "finish", "cancel", "source N", "connection N",
    // "tick N", "clear N" (a check box of a step-2 page), "manual" (the no-line page's box).
    bool Do(const std::string& strAction)
    {
        // Returns false for an unknown action, for a box that the active page does not have as its
        // kind, and for a button press the sheet refuses. Without a blank the argument is 0; text
        // after the blank must start with a number, or std::stoi throws.
        const std::size_t nBlank = strAction.find(' ');
        const std::string strVerb = strAction.substr(0, nBlank);
        const int nArg = nBlank == std::string::npos ? 0 : std::stoi(strAction.substr(nBlank + 1));
        if (strVerb == "next")
            return sheet.PressNext();
        if (strVerb == "back")
            return sheet.PressBack();
        if (strVerb == "finish")
            return sheet.PressFinish();
        if (strVerb == "cancel")
        {
            sheet.PressCancel();
            return true;
        }
        // Source and connection go straight to step 1, whichever page is active, so they only make
        // sense while that page is shown.
        if (strVerb == "source")
            step1.SetSource(nArg);
        else if (strVerb == "connection")
            step1.SetConnection(nArg);
        else if (strVerb == "tick" || strVerb == "clear")
        {
            auto* pPage = ActiveAs<CCfgWizStep2Cable>();
            if (!pPage)
                return false;
            pPage->SetCheck(nArg, strVerb == "tick");
        }
        else if (strVerb == "manual")
        {
            auto* pPage = ActiveAs<CScanFailCauseDlg>();
            if (!pPage)
                return false;
            pPage->SetManual(true);
        }
        else
            return false;
        return true;
    }
};

struct SStep
{
    std::string strAction;
    std::string strActive; // the active page's class after it
    // The exact set of enabled buttons: B alone also states that Next is off.
    std::uint32_t dwButtons;
    // Counts every page in the sheet, also those after the active one, so it does not drop right
    // after a step back.
    int nPages; // pages in the sheet after it
};

struct SWalk
{
    const char* pszName;
    // One entry per scan; an empty entry is a scan that found no line. The number of entries must
    // match the scans the steps cause.
    std::deque<std::vector<int>> scans;
    std::vector<SStep> steps;
    int nResult; // 0: still running
};

constexpr std::uint32_t B = PSWIZB_BACK, N = PSWIZB_NEXT, F = PSWIZB_FINISH;

} // namespace

TEST(WizardFlow, Walks)
{
    // The scan result picks the next page: no line leads to CScanFailCauseDlg, one to
    // CCfgScanFinit1, several to CScanFailMulti. A step back keeps just one page behind the active
    // one. In the walk with two scans, going back from page 4 to page 3 drops the result page and
    // leaves 4 pages, and the next step back leaves 3. A refused "next" shows as a step that
    // changes nothing.
    const std::vector<SWalk> walks = {
        {"video recorder and microphone is a dead end",
         {},
         {{"source 1033", "CCfgWizStep1", N, 1},
          {"connection 1124", "CCfgWizStep1", N, 1},
          {"next", "CCfgWizStep2VCRMic", B, 2},
          {"next", "CCfgWizStep2VCRMic", B, 2},
          {"back", "CCfgWizStep1", N, 2},
          {"cancel", "CCfgWizStep1", N, 2}},
         ID_WIZCANCEL},
        {"boxes enable Next",
         {},
         {{"next", "CCfgWizStep2TV", B, 2},
          {"next", "CCfgWizStep2TV", B, 2},
          {"tick 1128", "CCfgWizStep2TV", B | N, 2},
          {"tick 1129", "CCfgWizStep2TV", B | N, 2},
          {"clear 1128", "CCfgWizStep2TV", B | N, 2},
          {"clear 1129", "CCfgWizStep2TV", B, 2}},
         0},
        {"back to step 1 gives a fresh step-2 page",
         {},
         {{"next", "CCfgWizStep2TV", B, 2},
          {"tick 1130", "CCfgWizStep2TV", B | N, 2},
          {"back", "CCfgWizStep1", N, 2},
          {"next", "CCfgWizStep2TV", B, 2}},
         0},
        {"television by cable to one line, finished",
         {{1}},
         {{"next", "CCfgWizStep2TV", B, 2},
          {"tick 1128", "CCfgWizStep2TV", B | N, 2},
          {"next", "CCfgWizStep2BCable", B | N, 3},
          {"next", "CCfgPreScanTVCable", B | N, 4},
          {"next", "CCfgScanFinit1", B | N, 5},
          {"next", "CCfgFinish", B | F, 6},
          {"back", "CCfgScanFinit1", B | N, 6},
          {"next", "CCfgFinish", B | F, 6},
          {"finish", "CCfgFinish", B | F, 6}},
         ID_WIZFINISH},
        {"a new scan replaces the result page",
         {{}, {0, 3}},
         {{"source 1122", "CCfgWizStep1", N, 1},
          {"next", "CCfgWizStep2RADIO", B, 2},
          {"tick 1129", "CCfgWizStep2RADIO", B | N, 2},
          {"next", "CCfgWizStep2BCable", B | N, 3},
          {"next", "CCfgPreScanRADIOCable", B | N, 4},
          {"next", "CScanFailCauseDlg", B, 5},
          {"back", "CCfgPreScanRADIOCable", B | N, 5},
          {"next", "CScanFailMulti", B | N, 5},
          {"back", "CCfgPreScanRADIOCable", B | N, 5},
          {"back", "CCfgWizStep2BCable", B | N, 4},
          {"back", "CCfgWizStep2RADIO", B | N, 3},
          {"back", "CCfgWizStep1", N, 2}},
         0},
        {"microphone path to the no-line page and the manual choice",
         {{}},
         {{"connection 1124", "CCfgWizStep1", N, 1},
          {"next", "CCfgWizStep2TVMic", B | N, 2},
          {"next", "CCfgPreScanTVVCRMic", B | N, 3},
          {"back", "CCfgWizStep2TVMic", B | N, 3},
          {"next", "CCfgPreScanTVVCRMic", B | N, 3},
          {"next", "CScanFailCauseDlg", B, 4},
          {"manual", "CScanFailCauseDlg", B | N, 4},
          {"next", "CCfgFinish", B | F, 5},
          {"cancel", "CCfgFinish", B | F, 5}},
         ID_WIZCANCEL},
        {"radio by microphone",
         {{2}},
         {{"source 1122", "CCfgWizStep1", N, 1},
          {"connection 1124", "CCfgWizStep1", N, 1},
          {"next", "CCfgWizStep2RADIOMic", B | N, 2},
          {"next", "CCfgPreScanRADIOMic", B | N, 3},
          {"next", "CCfgScanFinit1", B | N, 4}},
         0},
    };
    for (const SWalk& walk : walks)
    {
        SCOPED_TRACE(walk.pszName);
        CSimMixer sim = CSimMixer::FromText(kWizardMixer);
        SWizard wizard;
        // The script is used up from this copy, so walk.scans keeps its size for the count below.
        wizard.scan.results = walk.scans;
        EXPECT_EQ(wizard.Active(), "CCfgWizStep1");
        EXPECT_EQ(wizard.sheet.GetWizardButtons(), N);
        for (const SStep& step : walk.steps)
        {
            SCOPED_TRACE(step.strAction);
            // The result is not checked, because some walks press a disabled Next on purpose; the
            // state after the step is what counts.
            wizard.Do(step.strAction);
            EXPECT_EQ(wizard.Active(), step.strActive);
            EXPECT_EQ(wizard.sheet.GetWizardButtons(), step.dwButtons);
            EXPECT_EQ(wizard.sheet.GetPageCount(), step.nPages);
        }
        EXPECT_EQ(wizard.sheet.IsEnded(), walk.nResult != 0);
        if (walk.nResult)
        {
            EXPECT_EQ(wizard.sheet.Result(), walk.nResult);
        }
        EXPECT_EQ(wizard.scan.nScans, static_cast<int>(walk.scans.size()));
        // The sheet must be hidden during every scan and visible again afterwards, even when the
        // walk ended with finish or cancel.
        EXPECT_EQ(wizard.scan.nVisibleDuringScan, 0);
        EXPECT_TRUE(wizard.sheet.IsVisible());
    }
}

TEST(WizardFlow, CablePageFollowsTheBoxesOnEveryNext)
{
    CSimMixer sim = CSimMixer::FromText(kWizardMixer);
    SWizard wizard;
    wizard.Do("next");
    wizard.Do("tick 1128");
    wizard.Do("next");
    auto* pCable = wizard.ActiveAs<CCfgWizStep2BCable>();
    ASSERT_NE(pCable, nullptr);
    EXPECT_EQ(pCable->Heading(),
              "You need a cable like the one pictured here to use the socket you selected.");
    // A single ticked box gives a single cable, which is selected at once: its picture and its own
    // description are shown without a call to SelectEntry.
    EXPECT_EQ(pCable->Entries(), (std::vector<int>{CCfgWizStep2BCable::kScartToJack}));
    EXPECT_EQ(pCable->Picture(), 168);
    EXPECT_EQ(pCable->Description1(),
              "To use your SCART socket, you need a cable that has a mini-jack plug in the other "
              "end.");

    wizard.Do("back");
    // Box 1128 is still ticked after the step back, so together with these two all three cables
    // are listed.
    wizard.Do("tick 1129");
    wizard.Do("tick 1130");
    wizard.Do("next");
    // The page object is reused, so its content has to be worked out on each arrival and not when
    // the page is made.
    ASSERT_EQ(wizard.ActiveAs<CCfgWizStep2BCable>(), pCable); // the same page, new flags
    EXPECT_EQ(pCable->Heading(), "These cables can be used with the selected sockets.");
    EXPECT_EQ(pCable->Entries(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pCable->Picture(), 160);
    EXPECT_EQ(pCable->Description1(), "If you have a cable like this, just continue.");
    pCable->SelectEntry(1);
    EXPECT_EQ(pCable->Picture(), 159);
    EXPECT_STREQ(CCfgWizStep2BCable::CableText(pCable->Entries()[1]), "Phono --> Jack / Mini-Jack");

    // The radio page has no SCART box: ticking it changes nothing.
    SWizard radio;
    radio.Do("source 1122");
    radio.Do("next");
    radio.Do("tick 1128");
    // Next stays off, which shows that the tick was not stored; the list below then holds only the
    // cable for box 1130.
    EXPECT_EQ(radio.sheet.GetWizardButtons(), B);
    radio.Do("tick 1130");
    radio.Do("next");
    EXPECT_EQ(radio.ActiveAs<CCfgWizStep2BCable>()->Entries(), (std::vector<int>{0}));
}

TEST(WizardFlow, ResultPagesShowAndSelectLines)
{
    CSimMixer sim = CSimMixer::FromText(kWizardMixer);
    {
        SWizard wizard;
        wizard.scan.results = {{2}};
        // The five actions lead to the television page, tick a box, then pass the cable page and
        // the page before the scan. The last "next" runs the scan and shows its result.
        for (const char* psz : {"next", "tick 1130", "next", "next", "next"})
            wizard.Do(psz);
        auto* pPage = wizard.ActiveAs<CCfgScanFinit1>();
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(pPage->LineText(), "CD Audio");
        // The line is switched when the result page is left with Next, not when it is shown.
        wizard.Do("next");
        EXPECT_EQ(Selection(sim), (std::vector<LONG>{0, 0, 1, 0}));
    }
    {
        // Two lines of the same name: either entry selects the first line of that name.
        SWizard wizard;
        wizard.scan.results = {{3, 0}};
        for (const char* psz : {"next", "tick 1130", "next", "next", "next"})
            wizard.Do(psz);
        auto* pPage = wizard.ActiveAs<CScanFailMulti>();
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(pPage->Entries(), (std::vector<std::string>{"Line In", "Line In"}));
        EXPECT_EQ(pPage->Selected(), 0);
        pPage->SetSelected(0);
        wizard.Do("next");
        EXPECT_EQ(Selection(sim), (std::vector<LONG>{1, 0, 0, 0}));
    }
    {
        // A found line that no longer exists is left out of the list.
        SWizard wizard;
        wizard.scan.results = {{1, 9}};
        for (const char* psz : {"next", "tick 1130", "next", "next", "next"})
            wizard.Do(psz);
        auto* pPage = wizard.ActiveAs<CScanFailMulti>();
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(pPage->Entries(), (std::vector<std::string>{"Microphone"}));
    }
    for (const bool bCable : {true, false})
    {
        SCOPED_TRACE(bCable ? "cable" : "microphone");
        SWizard wizard;
        wizard.scan.results = {{}};
        wizard.Do(bCable ? "connection 1123" : "connection 1124");
        // The microphone way has no page with boxes that must be ticked, so it reaches the scan
        // with three presses instead of five.
        for (const char* psz :
             bCable ? std::vector<const char*>{"next", "tick 1130", "next", "next", "next"}
                    : std::vector<const char*>{"next", "next", "next"})
            wizard.Do(psz);
        auto* pPage = wizard.ActiveAs<CScanFailCauseDlg>();
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(pPage->Item2Text(),
                  bCable ? CScanFailCauseDlg::kCableItem : CScanFailCauseDlg::kMicrophoneItem);
        // Nothing was found, so this page offers all lines of the mixer for a choice by hand.
        EXPECT_EQ(pPage->Entries(),
                  (std::vector<std::string>{"Line In", "Microphone", "CD Audio", "Line In"}));
        EXPECT_FALSE(pPage->Manual());
        EXPECT_FALSE(wizard.Do("next")); // the box is clear
        pPage->SetManual(true);
        pPage->SetSelected(3);
        wizard.Do("next");
        EXPECT_EQ(Selection(sim), (std::vector<LONG>{0, 0, 0, 1}));
        // A later visit starts with the box cleared.
        wizard.Do("back");
        // The step back from the last page returns to the same page object, so pPage is still
        // valid. Its box has to be cleared on arrival, and Next goes off with it.
        EXPECT_FALSE(pPage->Manual());
        EXPECT_EQ(wizard.sheet.GetWizardButtons(), B);
    }
}

TEST(WizardFlow, NoLinePageWithoutMixerLeavesTheSelectionAlone)
{
    CSimMixer sim = CSimMixer::FromText(kWizardMixer);
    SWizard wizard;
    wizard.scan.results = {{}};
    for (const char* psz : {"next", "tick 1130", "next", "next", "next"})
        wizard.Do(psz);
    auto* pPage = wizard.ActiveAs<CScanFailCauseDlg>();
    ASSERT_NE(pPage, nullptr);
    // The mixer went away before the page was shown: the list is empty.
    {
        // Stands in for the first mixer until the end of this block. The step back and the new
        // scan then build the result page while no device is present.
        CSimMixer none = CSimMixer::FromText(R"({ "devices": [] })");
        wizard.Do("back");
        wizard.scan.results = {{}};
        wizard.Do("next");
        // The new scan replaces the result page, so the pointer from before must not be used any
        // more.
        pPage = wizard.ActiveAs<CScanFailCauseDlg>();
        ASSERT_NE(pPage, nullptr);
        EXPECT_TRUE(pPage->Entries().empty());
        pPage->SetManual(true);
        // With an empty list there is no line to select, but Next must still lead on to the last
        // page.
        wizard.Do("next");
        EXPECT_EQ(wizard.Active(), "CCfgFinish");
    }
    EXPECT_EQ(Selection(sim), (std::vector<LONG>{0, 1, 0, 0}));
}
