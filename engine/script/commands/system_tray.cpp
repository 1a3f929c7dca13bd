// System Tray: each of its four switches acts only when it is exactly "TRUE" as stored.
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/interpreter.h"

namespace velmora::commands {

void SystemTray(Interpreter& in, std::size_t n) {
    using P = params::SystemTray;
    const auto on = [&](std::size_t k) { return in.Param(n, k) == "TRUE"; };
    DialogEngine& dialogs = in.Services().dialogs;
    const std::string hint = in.Vars().FetchValue("TITLE");
    if (on(P::kHideToTray)) {
        if (!in.Silent()) dialogs.ShowTrayIcon(hint);
        dialogs.HideToTray(in.NonModalWindow());
    }
    if (on(P::kShowIcon) && !in.Silent()) dialogs.ShowTrayIcon(hint);
    if (on(P::kRestoreWindow)) dialogs.RestoreFromTray(in.NonModalWindow());
    if (on(P::kRemoveIcon)) {
        dialogs.HideTrayIcon();
        dialogs.RestoreFromTray(in.NonModalWindow());
    }
}

} // namespace velmora::commands
