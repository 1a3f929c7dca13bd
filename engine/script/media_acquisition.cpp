// The media host of a script run: the cache folder comes from the installation cache, the
// waits go through the script platform's event loop, the retry dialog through the dialog seam,
// the download through the web media download.
#include "script/media_acquisition.h"

#include "core/errors.h"
#include "media/acquire_media.h"
#include "media/media_session.h"
#include "media/system_download.h"
#include "media/web_download.h"
#include "msi/installer_session.h"
#include "script/interpreter.h"
#include "state/message_table.h"

namespace velmora {
namespace {

// Decides whether a statement needs its media present before it runs. Plug-in statements always
// do, otherwise only the four listed installing commands do. Any other command, including kNone
// for a statement beyond the command list, answers false.
bool needsMedia(Interpreter& in, std::size_t statement) {
    if (in.IsPluginStatement(statement)) return true;
    switch (in.Command(statement)) {
    case CommandId::InstallFiles:
    case CommandId::InstallAssembly:
    case CommandId::InstallOdbcDriver:
    case CommandId::InstallService: return true;
    default: return false;
    }
}

} // namespace

ScriptMediaHost::ScriptMediaHost(Interpreter& in) : in_(in) {}
// Each call asks a fresh InstallationCache of the run for the all-users or per-user cache folder.
std::string ScriptMediaHost::dataFolderFor(bool allUsers) { return in_.Cache().CacheFolder(allUsers); }
bool ScriptMediaHost::silent() const { return in_.Silent(); }
bool ScriptMediaHost::userCancelled() const { return in_.Setup().userCancelled; }
void ScriptMediaHost::setBackgroundBusy(bool busy) {
    // Without an installer session there is nowhere to record the busy flag, so it is dropped.
    if (msi::InstallerSession* session = in_.Services().installer) session->backgroundBusy = busy;
}
void ScriptMediaHost::handleOneEvent() { in_.Services().platform.HandleOneEvent(); }
std::function<void()> ScriptMediaHost::mainThreadWaker() { return in_.Services().programs.mainThreadWaker(); }
ExtractRetryChoice ScriptMediaHost::askExtractRetry() { return in_.Services().dialogs.AskExtractRetry(); }
bool ScriptMediaHost::askDownloadRetry(DownloadSettings& settings, DownloadRetryDialog dialog) {
    return in_.Services().dialogs.AskDownloadRetry(settings, dialog);
}

void AcquireNamedMedia(Interpreter& in, const std::string& mediaName) {
    ScriptMediaHost host(in);
    // The environment is rebuilt on every call. Only the MediaSession family state carries over
    // from one acquisition to the next; it is made on first use.
    MediaEnvironment env{in.Setup(), in.Vars(), in.Services().files, in.Services().archives, host, in.FamilyState<MediaSession>(), &systemWebTransport(),
                         &systemDownloadService()};
    AcquireMedia(env, mediaName);
}

void AcquireStatementMedia(Interpreter& in, std::size_t statement) {
    const SetupPayload& payload = in.payload();
    // Only builds that keep their media in the installation cache acquire media per statement. A
    // statement beyond the media list has no media.
    if (payload.buildKind != BuildKind::MediaInCache || statement >= payload.statementMedia.size()) return;
    const std::string& mediaName = payload.statementMedia[statement];
    // An empty media name means the statement has no media folder, so there is nothing to acquire.
    if (mediaName.empty() || !needsMedia(in, statement)) return;
    AcquireNamedMedia(in, mediaName);
}

} // namespace velmora
