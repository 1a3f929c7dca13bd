// The caption of the engine's windows and message boxes from the script's title and logo flag.
#include <gtest/gtest.h>

#include "state/run_context.h"

namespace velmora {
namespace {

TEST(WindowCaption, FollowsTitleAndLogoFlag) {
    struct Case {
        const char* title;
        bool titleAlone;
        const char* caption;
    };
    for (const Case& c : {Case{"", false, "Velmora Wizard"}, Case{"Sample", false, "Sample - Velmora Wizard"},
                          Case{"Sample", true, "Sample"}, Case{"", true, ""}}) {
        RunContext run;
        run.title = c.title;
        run.captionFlag = c.titleAlone;
        EXPECT_EQ(run.WindowCaption(), c.caption) << "title \"" << c.title << "\", alone " << c.titleAlone;
    }
}

} // namespace
} // namespace velmora
