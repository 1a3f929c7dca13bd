// The table of predefined variables, in the order the prologue defines them.
#include "script/predefined_variables.h"

namespace velmora {
namespace {

using Phase = PredefinedPhase;
using Source = PredefinedSource;

// Builds a row of the pre-initialization phase, which startStore defines before the cache
// bootstrap runs. The compile pass declares the same spelling the run defines.
constexpr PredefinedVariable pre(std::string_view name, Source source, std::string_view literal = {}) {
    return {name, name, Phase::PreInitialization, source, literal};
}
// A Bootstrap row only reserves the name, so that the compile pass declares it. Neither prologue
// pass defines it, and predefinedValue gives it no value, because its source is SetElsewhere.
constexpr PredefinedVariable bootstrap(std::string_view name) { return {name, name, Phase::Bootstrap, Source::SetElsewhere}; }
// Builds a row of the initialization phase, which defineInitializationVariables defines after the
// cache bootstrap. The compile-time name is again the run-time name.
constexpr PredefinedVariable init(std::string_view name, Source source, std::string_view literal = {}) {
    return {name, name, Phase::Initialization, source, literal};
}
// Shorthand for an initialization row with fixed text: text("SELECTED", "0") becomes {"SELECTED",
// "SELECTED", Initialization, Literal, "0"}.
constexpr PredefinedVariable text(std::string_view name, std::string_view literal) {
    return init(name, Source::Literal, literal);
}

// Both prologue passes walk this array front to back and filter it by phase, so moving a row
// changes the order in which it is defined within its phase. Rows whose compile-time name differs
// from the run-time name are written out in full rather than through a helper.
constexpr PredefinedVariable kVariables[] = {
    pre("TARGETDIR", Source::Literal, ""),   // the cache bootstrap computes the default folder
    pre("STARTMENU", Source::Title),
    pre("ALLUSERS", Source::AllUsers),

    bootstrap("PRODUCTCODE"),
    bootstrap("REVISIONCODE"),
    bootstrap("UNINSTALLLINK"),
    bootstrap("ENGINECACHE"),
    bootstrap("DATADIR"),
    bootstrap("NEEDSUPGRADE"),
    bootstrap("MAINTENANCE"),
    bootstrap("NEWINSTANCE"),

    {"QORV_COMPRESS_INSTALLER_CACHE", "QORV_COMPRESSCACHE", Phase::Initialization, Source::Literal, "TRUE"},
    {"QORV_DISABLE_ROLLBACK", "QORV_DISABLEROLLBACK", Phase::Initialization, Source::Literal, "FALSE"},
    {"QORV_DISABLE_VISTA_RESTART_MANAGER", "QORV_DISABLEVISTARESTARTMANAGER", Phase::Initialization, Source::Literal,
     "FALSE"},
    text("IISHOST", "localhost"),
    init("OVERRIDECACHE", Source::KeepOrEmpty),
    text("QORVLOGO", ""),
    text("SELECTED", "0"),
    text("WINDOWHANDLE", "0"),
    init("EXEFILE", Source::ExeFile),
    init("EXEDIR", Source::ExeDir),
    text("PROGRESSTEXT", ""),
    text("PROGRESSMODE", ""),
    text("ABORT", "FALSE"),
    text("PROGRESS", "0"),
    text("LASTERROR", ""),
    text("LICENSE", "FALSE"),
    init("USERNAME", Source::RegisteredOwner),
    init("USERCOMPANY", Source::RegisteredOrganization),
    text("COPYWEBLOCK", ""),
    text("REBOOTCOMPUTER", "FALSE"),
    text("RUNAPP", "TRUE"),
    text("WIZARD", "NEXT"),
    init("VERSION", Source::Version),
    init("SILENT", Source::Silent),
    init("LOGGED", Source::LogFile),
    init("CMDLINE", Source::CommandTail),
    text("REBOOTNOW", "OK"),
    init("SFXPATH", Source::SelfExtractorFolder),
    init("SFXFILE", Source::SelfExtractorFile),
    {"GPOPATH", "", Phase::Initialization, Source::GroupPolicyFolder},   // not declared for the compile pass
    text("COMPLETE", "TRUE"),
    text("NEWLINE", "\r\n"),
    text("MINIMUM", "FALSE"),
    text("PERSONALIZED", "FALSE"),
    text("MODIFY", "TRUE"),
    text("REPAIR", "FALSE"),
    text("REMOVE", "FALSE"),
    init("ROOTDIR", Source::RootDir),
    init("TITLE", Source::Title),
    init("COMPANY", Source::Company),
    text("ADVERTISE", "FALSE"),
    init("DATE", Source::Date),
    init("TIME", Source::Time),
    init("TEMPDIR", Source::TempDir),
    init("SUPPORTDIR", Source::SupportDir),
    init("MSIFILE", Source::PackagePath),
    init("LANGUAGE", Source::Language),
};

} // namespace

// The span views the static constexpr array itself, so it stays valid for the whole program and no
// rows are copied.
std::span<const PredefinedVariable> predefinedVariables() { return kVariables; }

} // namespace velmora
