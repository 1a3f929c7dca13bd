// The server-side commands that act at once on shares, access-control lists and .NET
// assemblies, and the deferred .NET and ODBC statements the package carries out. A share the
// system refuses is left as it is, and a .NET tool's exit code only decides whether the older
// framework's tool is tried; an access list the system refuses is reported (LASTERROR and the
// log), since a script that protects a key or folder must be able to learn it did not.
#include "msi/installer_session.h"
#include "msi/package_edits.h"
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/commands/deferred.h"
#include "script/commands/parameter_forms.h"
#include "script/commands/programs.h"
#include "script/commands/server_rules.h"
#include "script/interpreter.h"

namespace velmora::commands {
namespace {

using server::DotNetTool;
using server::FrameworkVersion;

// Runs a tool hidden in a folder and waits for it, handling window messages meanwhile.
std::int32_t runHidden(Interpreter& in, const std::string& tool, const std::string& parameters, const std::string& folder) {
    programs::ShellRequest request;
    request.file = tool;
    request.parameters = parameters;
    request.folder = folder;
    request.hidden = true;
    request.wait = true;
    return in.Services().programs.shellRun(request);
}

// The 2.0 tool, and the 1.1 tool when the 2.0 one reports anything but success.
void runDotNetTool(Interpreter& in, DotNetTool tool, const std::string& assembly, bool install) {
    const std::string windows = in.Services().system.windowsFolder();
    const std::string folder = programs::programFolder(assembly);
    for (const FrameworkVersion version : {FrameworkVersion::V2, FrameworkVersion::V1_1}) {
        const std::int32_t code = runHidden(in, server::dotNetToolPath(windows, tool, version),
                                            server::dotNetToolParameters(tool, version, install, assembly), folder);
        if (code == 0) return;
    }
}

// "assembly|flag", the flag TRUE when it is missing.
std::pair<std::string, bool> assemblyAndFlag(Interpreter& in, std::size_t statement, std::size_t k) {
    auto [assembly, flag] = server::splitAtBar(in.Param(statement, k));
    return {in.Vars().ExpandText(assembly), flag.empty() || ParseBool(flag)};
}

// A deferred statement that hands one parameter to the package as _1.
void deferredWithOneExport(Interpreter& in, std::size_t statement, std::size_t k) {
    const std::string header = deferred::header(in, statement);
    deferred::activate(in, statement, header);
    deferred::exportProperty(in, deferred::exported(header, 1), forms::textPath(in, statement, k));
}

} // namespace

void CreateShare(Interpreter& in, std::size_t statement) {
    using P = params::CreateShare;
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    const auto [folder, computer] = server::splitAtBar(in.Param(statement, P::kFolder));
    const std::string name = in.Vars().ExpandPath(deferred::localized(in, statement, P::kShareName, 1));
    const std::string remark = in.Vars().ExpandPath(deferred::localized(in, statement, P::kRemark, 2));
    in.Services().server.createShare(files.path(in.Vars().ExpandPath(folder)), name, remark, in.Vars().ExpandPath(computer));
}

void DeleteShare(Interpreter& in, std::size_t statement) {
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    const std::string prepared = in.Vars().ExpandPath(deferred::localized(in, statement, params::DeleteShare::kShare, 1));
    const auto [name, computer] = server::splitAtBar(prepared);
    in.Services().server.deleteShare(name, computer);
}

void SetAccessControl(Interpreter& in, std::size_t statement) {
    using P = params::SetAccessControl;
    const std::string object = in.Vars().ExpandPath(deferred::localized(in, statement, P::kObject, 1));
    const std::string account = in.Vars().ExpandPath(deferred::localized(in, statement, P::kAccountName, 2));
    const auto flag = [&](std::size_t k) { return forms::pathFlag(in, statement, k); };
    server::AccessFlags flags;
    flags.everyone = flag(P::kEveryone);
    flags.currentUser = flag(P::kCurrentUser);
    flags.authenticatedUsers = flag(P::kAuthenticatedUsers);
    flags.namedAccount = flag(P::kNamedAccount);
    flags.grantRead = flag(P::kGrantRead);
    flags.grantFull = flag(P::kGrantFull);
    flags.grant = flag(P::kGrant);
    flags.resetEmpty = flag(P::kResetToEmpty);
    flags.resetNone = flag(P::kResetToNone);
    flags.fileOrFolder = flag(P::kFileOrFolder);
    flags.share = flag(P::kShare);
    flags.registryKey = flag(P::kRegistryKey);
    flags.service = flag(P::kService);
    flags.printer = flag(P::kPrinter);
    auto change = server::accessChange(flags, object, account);
    if (!change) return;   // no kind of object chosen: nothing to change
    const platform::RegistryViewScope view(in.Switches(), in.Services().system.is64BitWindows());
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    if (change->kind == platform::SecurityObjectKind::FileOrFolder) change->object = files.path(change->object);
    if (in.Services().server.changeAccess(*change, platform::registryAccessView(in.Switches().registryView, in.Services().system.is64BitProcess())))
        return;
    const std::string failure = "The access list of \"" + change->object + "\" could not be changed";
    in.Setup().trace.WriteTraceMarker(failure);
    in.Vars().AssignVariable("LASTERROR", failure, AssignmentOrigin::Command);
}

void GenerateNativeImages(Interpreter& in, std::size_t statement) {
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    const auto [assembly, install] = assemblyAndFlag(in, statement, params::GenerateNativeImages::kAssembly);
    runDotNetTool(in, DotNetTool::NativeImages, assembly, install);
}

void RunDotNetInstallerClass(Interpreter& in, std::size_t statement) {
    using P = params::RunDotNetInstallerClass;
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    runDotNetTool(in, DotNetTool::InstallerClass, forms::text(in, statement, P::kAssembly),
                  forms::pathFlag(in, statement, P::kInstall));
}

void RegisterAssembly(Interpreter& in, std::size_t statement) {
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    const auto [assembly, install] = assemblyAndFlag(in, statement, params::RegisterAssembly::kAssembly);
    runDotNetTool(in, DotNetTool::RegisterAssembly, assembly, install);
}

void RemoveAssemblies(Interpreter& in, std::size_t) {
    msi::InstallerSession* session = in.Services().installer;
    if (!session) return;
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    const std::string windows = in.Services().system.windowsFolder();
    const auto run = [&](const std::string& tool, const std::string& parameters) {
        return runHidden(in, tool, parameters, programs::programFolder(tool));
    };
    for (const FrameworkVersion version : {FrameworkVersion::V2, FrameworkVersion::V1_1}) {
        const std::string tool = server::dotNetToolPath(windows, DotNetTool::InstallerClass, version);
        if (msi::RemovePackageAssemblies(session->api, in.PackagePath(), tool, run) == 0) return;
    }
}

// The package's assembly and ODBC rows are guarded by the activation property; their media were
// made present before the statement ran (AcquireStatementMedia).
void InstallAssembly(Interpreter& in, std::size_t statement) {
    constexpr std::size_t kAssemblyFolder = 3;   // the package's parameters: the third is the one it needs at run time
    deferredWithOneExport(in, statement, kAssemblyFolder);
}

void InstallOdbcDriver(Interpreter& in, std::size_t statement) {
    constexpr std::size_t kDriverFolder = 4;
    deferredWithOneExport(in, statement, kDriverFolder);
}

void CreateOdbcDsn(Interpreter& in, std::size_t statement) {
    deferred::activate(in, statement, deferred::header(in, statement));
}

} // namespace velmora::commands
