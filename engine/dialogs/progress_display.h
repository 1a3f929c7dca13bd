// The refresh of the page on screen from progress: the worker's (published in the store by
// SetWorkerProgress from any thread) or the script's own PROGRESS/PROGRESSTEXT. Bars and gauges
// with Tag 1 show the numbers (totals beyond 31 bits scaled by 1024; PROGRESSMODE "MARQUEE" makes
// bars indeterminate), Tag 100 ones a percentage variable named by their Hint, a Tag 1 static
// text the text; captions follow their templates, written only when they change so an idle page
// does not flicker. The user's cancel goes back to the worker here and nowhere else.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialog_pages.h"

namespace velmora::dialogs {

struct ProgressRequest {
    std::string text;              // "$QORV$": text and numbers from the worker
    bool writeCancel = false;      // publish the user's cancel to the worker
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::int64_t position = 0;
};

// Refreshes page (none: no page shown yet) and returns userCancelled as it was on entry.
bool UpdateProgressDisplay(DialogPages& pages, TVariableManager& vars, Form* page, const ProgressRequest& request,
                           bool userCancelled);

} // namespace velmora::dialogs
