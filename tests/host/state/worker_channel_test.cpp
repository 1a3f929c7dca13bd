// The worker channel as the script and the pages see it: the QORV_th* variables.
#include <gtest/gtest.h>

#include "state/variables.h"
#include "state/worker_channel.h"

using namespace velmora;

// SetProgress stores each argument as text in its own variable, so a script or page reads the
// numbers back as decimal strings.
TEST(WorkerChannel, ProgressMarkersAndOrder) {
    TVariableManager vars;
    WorkerChannel channel(vars);
    channel.SetProgress("Copying", 1, 200, 20);
    EXPECT_EQ(vars.FetchValue("QORV_thProgressText"), "Copying");
    EXPECT_EQ(vars.FetchValue("QORV_thMin"), "1");
    EXPECT_EQ(vars.FetchValue("QORV_thMax"), "200");
    EXPECT_EQ(vars.FetchValue("QORV_thProgress"), "20");
    // The text "$IGNORE$" keeps the stored text while the three numbers are still written.
    channel.SetProgress("$IGNORE$", 0, 100, 30);
    EXPECT_EQ(vars.FetchValue("QORV_thProgressText"), "Copying");
    EXPECT_EQ(vars.FetchValue("QORV_thProgress"), "30");
    channel.SetProgress("", 0, 0, -1);   // the text only
    EXPECT_EQ(vars.FetchValue("QORV_thProgressText"), "");
    // The maximum still holds 100 from the "$IGNORE$" call, so the zero range passed with the
    // empty text was not stored.
    EXPECT_EQ(vars.FetchValue("QORV_thMax"), "100");
    // With "$QORV$" as the text, the position 5 is not stored and the earlier 30 stays.
    channel.SetProgress("$QORV$", 5, 5, 5);
    EXPECT_EQ(vars.FetchValue("QORV_thProgress"), "30");
    // A script that overwrote a number with text: read as 0, never an exception.
    vars.StoreValue("QORV_thMax", "lots");
    EXPECT_EQ(channel.Progress().maximum, 0);
}

TEST(WorkerChannel, EveryReaderAgreesOnCancel) {
    // The installer's progress callback and the worker's polls read the flag with one rule.
    struct Case {
        const char* value;
        bool cancelled;
    };
    // "TRUE" in either letter case and "-1" count as a cancel request; "FALSE", "0" and the empty
    // string do not.
    const Case cases[] = {{"FALSE", false}, {"TRUE", true}, {"true", true}, {"-1", true}, {"", false}, {"0", false}};
    for (const Case& c : cases) {
        TVariableManager vars;
        WorkerChannel channel(vars);
        vars.StoreValue("QORV_thCancelled", c.value);
        EXPECT_EQ(channel.CancelRequested(), c.cancelled) << c.value;
        // Publish stores the progress even when a cancel is pending, as the next check shows. It
        // returns false exactly when cancel is requested, so a worker can stop on its result.
        EXPECT_EQ(channel.Publish("t", 0, 10, 3), !c.cancelled) << c.value;
        EXPECT_EQ(vars.FetchValue("QORV_thProgress"), "3");
    }
}

TEST(WorkerChannel, RunsBeginUnfinishedAndClearResetsTheDisplay) {
    TVariableManager vars;
    WorkerChannel channel(vars);
    // BeginRun writes "FALSE" to both flags, even after a finished run.
    channel.SetFinished(true);
    channel.BeginRun();
    EXPECT_EQ(vars.FetchValue("QORV_thFinished"), "FALSE");
    EXPECT_EQ(vars.FetchValue("QORV_thCancelled"), "FALSE");
    // Passing true starts the run with cancel already requested.
    channel.BeginRun(true);
    EXPECT_TRUE(channel.CancelRequested());
    channel.SetProgress("x", 1, 2, 2);
    // Clear puts the display back to empty text and a 0 to 100 range at position 0, and clears
    // both flags.
    channel.Clear();
    const WorkerProgress p = channel.Progress();
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(p.minimum, 0);
    EXPECT_EQ(p.maximum, 100);
    EXPECT_EQ(p.position, 0);
    EXPECT_FALSE(channel.Finished());
    EXPECT_FALSE(channel.CancelRequested());
}
