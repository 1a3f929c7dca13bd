// The start-up sequence: each step writes its trace markers; a start-up failure shows its
// message (unless silent) and ends the process with its exit code at once, leaving the support
// folder; any other failure is reported as a run-time failure (exit code 11) and the clean-up
// still runs.
#include "bootstrap/startup_sequence.h"

#include <optional>
#include <stdexcept>

#include "bootstrap/command_line.h"
#include "dialogs/dialog_pages.h"
#include "dialogs/page_dialog_engine.h"
#include "l10n/languages.h"
#include "l10n/user_language.h"
#include "media/worker_run.h"
#include "platform/file_utils.h"
#include "script/interpreter.h"
#include "script/setup_context.h"
#include "state/message_table.h"

namespace velmora {
namespace {

// A step's answer: nothing to go on, or the exit code that ends the process now.
using EarlyExit = std::optional<int>;

class StartupSequence {
public:
    StartupSequence(StartupSystem& system, const StartupTestHooks& hooks)
        : system_(system), files_(system.Files()), hooks_(hooks),
          pages_(dialogs::PageServices{vars_, ctx_.components, files_,
                                       [this](const std::string& path) { return files_.FreeBytes(path); },
                                       translations_}) {}
    ~StartupSequence() {
        // A media worker given up after a cancel may still be inside kel.lib: the library then
        // stays loaded, and the end of the process ends that thread.
        if (abandonedMediaWorkers() > 0) (void)archives_.release();
    }
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    int run();

private:
    void prepareProcess();
    EarlyExit readPayload();
    EarlyExit createSupportFolder();
    EarlyExit extractResources();
    EarlyExit copyPackage();
    EarlyExit preloadDialogs();
    EarlyExit runScript();
    void removeSupportFolder();

    void loadArchiveLibrary();
    void showStartupWindows();
    void closeStartupWindows() { windows_.reset(); }
    std::string readWholeFile(const std::string& path) const;
    void marker(const char* text);
    EarlyExit fail(int code, const std::string& message);
    void reportRuntimeFailure(const std::string& message);

    StartupSystem& system_;
    FileSystem& files_;
    const StartupTestHooks& hooks_;
    SetupContext ctx_;
    TVariableManager vars_;
    std::unique_ptr<ArchiveUnpacker> archives_;
    std::string archiveLibraryError_;
    dialogs::LanguageTableTranslations translations_{ctx_.translations};
    dialogs::DialogPages pages_;
    std::unique_ptr<StartupWindows> windows_;
};

std::string StartupSequence::readWholeFile(const std::string& path) const {
    std::optional<std::string> bytes = files_.ReadWholeFile(path);
    if (!bytes) throw std::runtime_error("Cannot open file \"" + path + "\"");
    return std::move(*bytes);
}

void StartupSequence::marker(const char* text) {
    ctx_.trace.WriteTraceMarker(text);
    if (hooks_.atMarker) hooks_.atMarker(text);
}

// The start-up's message boxes belong to the initialization window while it is there.
EarlyExit StartupSequence::fail(int code, const std::string& message) {
    if (!ctx_.silent()) system_.ShowErrorMessage(message, ctx_.WindowCaption(), windows_ ? windows_->Owner() : 0);
    return code;
}

void StartupSequence::reportRuntimeFailure(const std::string& message) {
    if (!ctx_.silent())
        system_.ShowErrorMessage(MessageText(Message::RuntimeErrorInInstall) + message, ctx_.WindowCaption(),
                                 windows_ ? windows_->Owner() : 0);
    ctx_.exitCode = kExitRuntimeFailure;
}

void StartupSequence::showStartupWindows() {
    const std::string splash = ctx_.exeDir + "setup.bmp";
    windows_ = system_.ShowStartupWindows(files_.FileExists(splash) ? splash : std::string());
}

// kel.lib beside the engine: its exports unpack every archive, and the bytes appended to its
// file are the language file. A library that cannot be loaded is reported when the resource
// archive needs it; a language file that cannot be read leaves the setup in its own language.
// The language file is read from memory: a copy in TEMP would be a file another setup (or
// anyone who can write there) could replace between the write and the read.
void StartupSequence::loadArchiveLibrary() {
    try {
        archives_ = system_.LoadArchiveLibrary(ctx_.exeDir);
    } catch (const std::exception& e) {
        archiveLibraryError_ = e.what();
        return;
    }
    try {
        const std::string language = archives_->appendedData();
        if (!language.empty()) l10n::LoadLanguageFile(language, l10n::ReadUserLanguages().language);
    } catch (const std::exception&) {
    }
}

void StartupSequence::prepareProcess() {
    system_.RestrictToFirstProcessor();
    ctx_.exePath = system_.ExePath();
    ctx_.exeDir = platform::folderPart(ctx_.exePath);
    ctx_.exeName = platform::nameWithoutExtension(ctx_.exePath);
    ctx_.tempDir = system_.TempFolder();
    // Without a path of its own the engine would look for kel.lib in the current folder.
    if (!ctx_.exePath.empty()) loadArchiveLibrary();
    ctx_.resourceArchive = ctx_.exeDir + ctx_.exeName + ".res";
    ctx_.commandLine = parseCommandLine(system_.RawCommandLine());
    ctx_.trace = TraceLog(ctx_.commandLine.logFile);
}

EarlyExit StartupSequence::readPayload() {
    marker("    <StubSize>");
    // kel.lib, the resource archive and the package beside the engine are all reached by ANSI
    // paths: a folder that none names is refused by name rather than changed into another.
    if (ctx_.exePath.empty())
        return fail(kExitRuntimeFailure, "Setup cannot run from \"" + platform::folderPart(system_.ExePathForMessage()) +
                                             "\": the system's code page cannot express its name, and the drive gives it "
                                             "no short name. Copy the setup into a folder with another name.");
    std::string image = readWholeFile(ctx_.exePath);
    const std::uint64_t stubSize = peStubSize(image);
    if (stubSize >= image.size()) return fail(kExitNoPayload, fixed_text::kNoPayload);
    marker("    </StubSize>");

    // The payload is parsed where it lies in the image: no copy in TEMP, which another setup
    // started at the same moment (or anyone who can write there) could replace or block.
    marker("    <StubData>");
    const std::string_view text = std::string_view(image).substr(stubSize);
    marker("    </StubData>");

    marker("    <GlobalLists>");
    ctx_.payload = parsePayload(text);
    image.clear();
    image.shrink_to_fit();
    marker("    </GlobalLists>");
    return {};
}

EarlyExit StartupSequence::createSupportFolder() {
    marker("    <SupportDir>");
    // The first kel<n> that nothing holds yet, made by this run with the private access list:
    // a folder or file planted under a name is passed over, never adopted.
    const std::optional<std::string> folder = files_.CreatePrivateFolder(ctx_.tempDir, {"kel", "", false});
    if (!folder)
        throw std::runtime_error(ctx_.tempDir.empty() ? "The temporary folder has no path the system's code page can express"
                                                      : "Unable to create directory " + ctx_.tempDir + "kel<n>");
    ctx_.supportDir = *folder;
    marker("    </SupportDir>");
    return {};
}

EarlyExit StartupSequence::extractResources() {
    marker("    <ExtractArchive>");
    if (!files_.FileExists(ctx_.resourceArchive)) return fail(kExitNoResourceArchive, MessageText(Message::ResourceNotFound));
    const ArchiveExtractResult extracted = archives_ ? archives_->extract(ctx_.resourceArchive, ctx_.supportDir, "", true)
                                                     : ArchiveExtractResult{false, archiveLibraryError_};
    if (!extracted.success) return fail(kExitResourceExtractionFailed, MessageText(Message::ResourceDecompressionFailure));
    marker("    </ExtractArchive>");
    return {};
}

EarlyExit StartupSequence::copyPackage() {
    marker("    <ExtractResource>");
    const std::string base = ctx_.exeDir + ctx_.exeName;
    if (!files_.FileExists(base + ".msi") && !files_.FileExists(base + ".msp"))
        return fail(kExitNoPackage, MessageText(Message::DatabaseNotFound));
    marker("    </ExtractResource>");
    marker("    <ResourcePath>");
    for (const char* ext : {".msi", ".msp"})
        if (files_.FileExists(base + ext) && !files_.CopyOneFile(base + ext, ctx_.supportDir + ctx_.exeName + ext))
            throw std::runtime_error("Cannot copy \"" + base + ext + "\" to the support folder");
    marker("    </ResourcePath>");
    ctx_.dataDir = ctx_.initialDataDir = ctx_.exeDir + "data\\";
    return {};
}

EarlyExit StartupSequence::preloadDialogs() {
    marker("    <Dialogs>");
    // Every page is read once, keyed by its statement's index; a page that cannot be read ends
    // the run here, before anything was changed.
    const SetupPayload& payload = ctx_.payload;
    const auto active = [&payload](std::size_t i) {
        return payload.statementNames[i] == "Display Dialog" &&
               !(i < payload.statementFlags.size() && payload.statementFlags[i] == "C");
    };
    if (windows_) {
        int count = 0;
        for (std::size_t i = 0; i < payload.statementNames.size(); ++i) count += active(i) ? 1 : 0;
        windows_->SetPreloadRange(count);
    }
    pages_.InitDialogEngine(ctx_.supportDir);
    for (std::size_t i = 0; i < payload.statementNames.size(); ++i) {
        if (!active(i)) continue;
        const std::string guid = i < payload.statementIds.size() ? payload.statementIds[i] : std::string();
        const std::string name = statementParameter(payload.parameterLists(), guid, 1);
        pages_.LoadDialog(std::to_string(i), ctx_.supportDir + name + ".dfm");
        if (windows_) windows_->AdvancePreload();
    }
    marker("    </Dialogs>");
    closeStartupWindows();
    marker("  </SetupSplash>");
    return {};
}

EarlyExit StartupSequence::runScript() {
    marker("  <RunScript>");
    ScriptSystemParts parts = system_.CreateScriptSystemParts(ScriptPartSources{pages_, vars_, ctx_});
    if (!parts.dialogs) parts.dialogs = std::make_unique<dialogs::PageDialogEngine>(pages_);
    msi::InstallerSession installer(*parts.installerApi, *parts.installerHost);
    installer.injectedCancel = hooks_.installerCancel;
    // The real run's seams: the system's parts, the start-up's file system and kel.lib, and this
    // process's queries, programs, task scheduler, server side and plug-in loader.
    const ScriptServices services{*parts.platform,
                                  *parts.dialogs,
                                  *parts.system,
                                  files_,
                                  files_,
                                  *parts.registry,
                                  *parts.products,
                                  commands::queries::systemQueries(),
                                  commands::programs::systemPrograms(),
                                  commands::tasks::systemTasks(),
                                  commands::server::systemServer(),
                                  plugins::systemPlugins(),
                                  archives_.get(),
                                  &installer};
    Interpreter interpreter(ctx_, vars_, services, ctx_.supportDir + ctx_.exeName + ".msi");
    parts.dialogs->WatchBackgroundWork([&installer] { return installer.backgroundBusy; });
    // The pages ask the installer only while it exists.
    struct Unwatch {
        DialogEngine& dialogs;
        ~Unwatch() { dialogs.WatchBackgroundWork({}); }
    } unwatch{*parts.dialogs};

    // The script-run wrapper: the selections and persistent variables are saved into the
    // installation cache however the script ended (a script that does not compile never ran).
    ScriptOutcome outcome;
    try {
        outcome = interpreter.RunScript();
    } catch (const std::exception&) {
        interpreter.Cache().SaveAfterScriptRun();
        throw;
    }
    switch (outcome) {
    case ScriptOutcome::CompileFailed:
        // A script that does not compile ends the process at once: nothing shown, nothing removed.
        return kExitScriptDoesNotCompile;
    case ScriptOutcome::Failed:
    case ScriptOutcome::MediaFailed:
        // The user was told; deployment tools learn it from the exit code.
        ctx_.exitCode = ctx_.failureExitCode != 0 ? ctx_.failureExitCode : kExitRuntimeFailure;
        break;
    case ScriptOutcome::Completed:
    case ScriptOutcome::NotStarted:
        break;
    }
    interpreter.Cache().SaveAfterScriptRun();
    marker("  </RunScript>");
    return {};
}

void StartupSequence::removeSupportFolder() {
    marker("  <CachedSupportDir>");
    // Files still held by a finished program may need a moment; three passes are enough.
    if (!ctx_.supportDir.empty() && files_.FolderExists(ctx_.supportDir)) {
        for (int pass = 0; pass < 3; ++pass) files_.ClearFolder(ctx_.supportDir);
        files_.RemoveFolder(platform::removeTrailingBackslash(ctx_.supportDir));
    }
    marker("  </CachedSupportDir>");
    marker("</Velmora>");
}

int StartupSequence::run() {
    prepareProcess();
    marker("<Velmora>");
    marker("  <SetupSplash>");
    if (!ctx_.quietStart()) showStartupWindows();
    try {
        using Step = EarlyExit (StartupSequence::*)();
        for (const Step step : {&StartupSequence::readPayload, &StartupSequence::createSupportFolder,
                                &StartupSequence::extractResources, &StartupSequence::copyPackage,
                                &StartupSequence::preloadDialogs, &StartupSequence::runScript})
            if (const EarlyExit early = (this->*step)()) return *early;
        marker("  <Free>");
        ctx_.payload = SetupPayload{};
        marker("  </Free>");
    } catch (const std::exception& e) {
        reportRuntimeFailure(e.what());
    }
    closeStartupWindows();
    removeSupportFolder();
    return ctx_.exitCode;
}

} // namespace

int runSetup(StartupSystem& system, const StartupTestHooks& hooks) {
    StartupSequence sequence(system, hooks);
    return sequence.run();
}

} // namespace velmora
