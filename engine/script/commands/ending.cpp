// Commands that end the script: the normal end, optionally with a process exit code.
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "core/integers.h"
#include "script/interpreter.h"

namespace velmora::commands {

StatementFlow TerminateInstall(Interpreter&, std::size_t) { return StatementFlow::EndScript; }

StatementFlow TerminateWithExitCode(Interpreter& in, std::size_t n) {
    // A code that is not a whole number ends the setup with 0.
    in.Setup().exitCode = parseInt32(in.Vars().ExpandText(in.Param(n, params::TerminateWithExitCode::kExitCode))).value_or(0);
    return StatementFlow::EndScript;
}

} // namespace velmora::commands
