/*
 * Writes worker progress into the QORV_th* store variables as free functions, with the same
 * special texts as WorkerChannel but their own reading rules.
 */
#include "state/worker_progress.h"

#include "state/variables.h"

namespace velmora {
namespace {

std::int64_t number(const TVariableManager& vars, const char* name) {
    try {
        // std::stoll skips leading blanks and ignores trailing text, so "12abc" reads 12; text
        // with no number, or out of range, throws and gives 0.
        return std::stoll(vars.FetchValue(name));
    } catch (...) {
        return 0;
    }
}

} // namespace

void SetWorkerProgress(TVariableManager& vars, const std::string& text, std::int64_t minimum, std::int64_t maximum,
                       std::int64_t position) {
    std::string shown = text;
    if (text == "$QORV$") {
        shown = vars.FetchValue("QORV_thProgressText");
        position = number(vars, "QORV_thProgress");
        maximum = number(vars, "QORV_thMax");
        minimum = number(vars, "QORV_thMin");
    }
    if (position != -1) {
        vars.StoreValue("QORV_thMax", std::to_string(maximum));
        vars.StoreValue("QORV_thMin", std::to_string(minimum));
        vars.StoreValue("QORV_thProgress", std::to_string(position));
    }
    if (shown != "$IGNORE$") vars.StoreValue("QORV_thProgressText", shown);
}

bool PublishProgress(TVariableManager& vars, const std::string& text, std::int64_t minimum, std::int64_t total,
                     std::int64_t position) {
    vars.StoreValue("QORV_thProgress", std::to_string(position));
    vars.StoreValue("QORV_thMax", std::to_string(total));
    vars.StoreValue("QORV_thMin", std::to_string(minimum));
    vars.StoreValue("QORV_thProgressText", text);
    // Only the exact text FALSE means go on: an absent flag, "false" or "-1" all stop the caller.
    return vars.FetchValue("QORV_thCancelled") == "FALSE";
}

} // namespace velmora
