// The wizard of a real run: pages shown as Win32 windows, the message loop they wait in, the
// cancel question and the shell's folder browser. Windows builds only.
#pragma once

#include <memory>

#include "dialogs/dialog_pages.h"
#include "script/script_host.h"
#include "state/run_context.h"

namespace velmora::dialogs {

std::unique_ptr<DialogEngine> CreateWindowsWizard(DialogPages& pages, TVariableManager& vars, RunContext& run);

} // namespace velmora::dialogs
