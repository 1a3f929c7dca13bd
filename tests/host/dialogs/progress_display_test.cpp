// The progress page's refresh: worker numbers with the 1 KiB scaling of large totals, marquee
// mode, percentage controls, texts, writes only on change, and the cancel write-back.
#include <gtest/gtest.h>

#include "cache_fakes.h"
#include "dialogs/progress_display.h"
#include "form_fixtures.h"
#include "state/worker_channel.h"

namespace velmora::dialogs {
namespace {

using test::num;
using test::object;
using test::str;

// The fixture wires DialogPages to an in-memory variable store, component model and cache files, a
// lambda that gives 0 for any text, and empty translations. It then registers and binds page "3";
// onChange counts every control write so that tests can tell whether a refresh wrote anything.
class Progress : public ::testing::Test {
protected:
    TVariableManager vars;
    ComponentModel components;
    testing::MemoryCacheSystem files;
    PageTranslations noLanguage;
    // pages holds the members declared above it, and members are built in declaration order, so
    // these declarations must stay ahead of it.
    DialogPages pages{PageServices{vars, components, files, [](const std::string&) { return std::int64_t{0}; }, noLanguage}};
    Form* page = nullptr;
    int changes = 0;

    void SetUp() override {
        // onChange is hooked only after BindDialog, so writes made while binding are not counted
        // in changes.
        pages.InitDialogEngine(R"(C:\Temp\kel1\)");
        // Bar, Gauge and Status carry Tag 1 and receive the worker's numbers and text; Percent,
        // tagged 100, reads the variable its Hint names; Title's caption holds $TITLE$ for
        // expansion.
        page = &pages.AddDialog(
            "3", Form::FromDefinition(
                     object("TPoolTemplate", "Progress", {},
                            {object("TProgressBar", "Bar", {{"Tag", num(1)}}),
                             object("TGauge", "Gauge", {{"Tag", num(1)}}),
                             object("TProgressBar", "Percent", {{"Tag", num(100)}, {"Hint", str("DOWNLOADED")}}),
                             object("TStaticText", "Status", {{"Tag", num(1)}}),
                             object("TLabel", "Title", {{"Caption", str("Installing $TITLE$")}})}),
                     "progress.dfm"));
        pages.BindDialog("3");
        page->onChange = [this](Control&, ControlChange) { ++changes; };
    }

    bool refresh(bool userCancelled = false) {
        // With the second field true, the numbers and text come from the worker channel in vars;
        // the last test passes false with its own text and range instead.
        return UpdateProgressDisplay(pages, vars, page, {"$QORV$", true, 0, 0, 0}, userCancelled);
    }
    Control& bar() { return *page->find("Bar"); }
};

TEST_F(Progress, WorkerNumbersAndLargeTotals) {
    WorkerChannel channel(vars);
    channel.SetProgress("Copying", 0, 3'000'000'000, 1'500'000'000);
    refresh();
    // A total beyond the int range is divided by 1024 and rounded down: 3,000,000,000 / 1024 =
    // 2,929,687.5 gives 2,929,687, and 1,500,000,000 / 1024 gives 1,464,843.
    EXPECT_EQ(bar().integer("Max"), 2'929'687);
    EXPECT_EQ(bar().integer("Position"), 1'464'843);
    EXPECT_EQ(page->find("Gauge")->integer("MaxValue"), 3'000'000'000);   // gauges get the values as they are
    EXPECT_EQ(page->find("Status")->text("Caption"), "Copying");

    // 2,147,483,647 still fits an int, so it is not scaled, and the text $IGNORE$ leaves the
    // status caption as it was.
    channel.SetProgress("$IGNORE$", 0, 2'147'483'647, 7);
    refresh();
    EXPECT_EQ(bar().integer("Max"), 2'147'483'647);
    EXPECT_EQ(bar().integer("Position"), 7);
    EXPECT_EQ(page->find("Status")->text("Caption"), "Copying");

    // A number a script overwrote with text shows the bar full.
    vars.StoreValue("QORV_thProgress", "lots");
    refresh();
    EXPECT_EQ(bar().integer("Position"), bar().integer("Max"));
}

TEST_F(Progress, MarqueeModeIsExactAndSticky) {
    // The mode is compared exactly: lower-case "marquee" leaves the bar normal, and only "MARQUEE"
    // switches it, with an interval of 100.
    vars.StoreValue("PROGRESSMODE", "marquee");
    refresh();
    EXPECT_EQ(bar().text("Style"), "pbstNormal");
    vars.StoreValue("PROGRESSMODE", "MARQUEE");
    refresh();
    EXPECT_EQ(bar().text("Style"), "pbstMarquee");
    EXPECT_EQ(bar().integer("MarqueeInterval"), 100);
    const int before = changes;
    refresh();
    EXPECT_EQ(changes, before);   // already marquee: left alone
    vars.StoreValue("PROGRESSMODE", "");
    refresh();
    EXPECT_EQ(bar().text("Style"), "pbstNormal");
}

TEST_F(Progress, PercentagesTextsAndQuietRefreshes) {
    // Percent's Position comes from the DOWNLOADED variable named by its Hint, and Title's $TITLE$
    // is replaced by the value of TITLE.
    vars.StoreValue("DOWNLOADED", "40");
    vars.StoreValue("TITLE", "Sample");
    refresh();
    Control& percent = *page->find("Percent");
    EXPECT_EQ(percent.integer("Position"), 40);
    EXPECT_EQ(page->find("Title")->text("Caption"), "Installing Sample");
    // Nothing changed: the second refresh writes nothing but the bars' worker numbers.
    WorkerChannel(vars).SetProgress("Copying", 0, 100, 5);
    // This refresh writes the new worker numbers; the next one sees the same values and must not
    // raise a single change.
    refresh();
    const int before = changes;
    refresh();
    EXPECT_EQ(changes - before, 0);
    vars.StoreValue("DOWNLOADED", "unknown");
    refresh();
    EXPECT_EQ(percent.integer("Position"), 100);   // not a number: full
}

TEST_F(Progress, CancelWriteBackAndSilentRuns) {
    // A cancelled refresh returns true and writes TRUE to QORV_thCancelled; without a page it
    // returns false and writes FALSE.
    EXPECT_TRUE(refresh(true));
    EXPECT_EQ(vars.FetchValue("QORV_thCancelled"), "TRUE");
    EXPECT_FALSE(UpdateProgressDisplay(pages, vars, nullptr, {"$QORV$", true, 0, 0, 0}, false));
    EXPECT_EQ(vars.FetchValue("QORV_thCancelled"), "FALSE");

    // In silent mode the cancel flag is still written, but neither the status text nor the bar
    // takes the worker's values.
    vars.SetSilentMode(true);
    WorkerChannel(vars).SetProgress("Hidden", 0, 100, 60);
    refresh(true);
    EXPECT_EQ(vars.FetchValue("QORV_thCancelled"), "TRUE");
    EXPECT_NE(page->find("Status")->text("Caption"), "Hidden");
    EXPECT_NE(bar().integer("Position"), 60);
}

TEST_F(Progress, ScriptProgressWithoutTheWorker) {
    UpdateProgressDisplay(pages, vars, page, {"Step 2", false, 0, 100, 40}, false);
    EXPECT_EQ(bar().integer("Position"), 40);
    EXPECT_EQ(page->find("Status")->text("Caption"), "Step 2");
    EXPECT_EQ(vars.FetchValue("QORV_thCancelled"), "");   // no cancel write requested
}

} // namespace
} // namespace velmora::dialogs
