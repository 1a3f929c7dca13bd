/*
 * Holds one process-wide table of the engine's own message texts, addressed by 1-based slot
 * numbers. Each slot starts with a built-in default text and can be replaced at run time. Every
 * slot also has a name used by translation sources, so a source can address a slot by name instead
 * of by number. Reads and writes of the texts go through one mutex, while the names are constant
 * and read without it. ResetMessageTable restores every default, and the download service's status
 * codes map onto a run of consecutive slots.
 */
#include "state/message_table.h"

#include <array>
#include <mutex>

namespace velmora {
namespace {

// The default texts, slot 1 first. Slots 91-111 exist in language files only; they are read
// and thrown away, so they have no text.
const std::array<const char*, kMessageSlots> kDefaults = {
    "Please install the common controls update from Microsoft before attempting to install this product.",
    "Setup resource not found",
    "Setup resource decompression failure",
    "Setup database not found",
    "Runtime error in install: ",
    "bytes",
    "KB",
    "MB",
    "Attempting to get value of undefined variable ",
    "Attempting to set value of undefined variable ",
    "Copying: ",
    "Unable to copy installation data to local folders",
    "Downloading Web Media: ",
    "Unable to download installation data from the web",
    "Extracting Web Media: ",
    "Unable to extract installation data downloaded from the web",
    "Please locate your original setup sources to continue operation",
    "Original setup sources required to complete operation, sources not found",
    "General setup failure",
    "Runtime error in setup script:",
    "% complete",
    "bytes received",
    "Velmora Wizard",
    "Velmora is preparing the Velmora Wizard which will install this application. Please wait.",
    "Retry Download?",
    "Downloading of installation data from the web has failed. Would you like to try again?",
    " Proxy Information (optional) ",
    "Proxy &Server:",
    "Proxy &Port:",
    "If you choose No, setup will exit. However, you will be able to resume your download from where it left off when you re-run setup.",
    "&Yes",
    "&No",
    "Retry Extraction?",
    "Extraction of installation data downloaded from the web has failed. What would you like to do?",
    "&Download a fresh copy of the installation data.",
    "Try to &extract the existing download data again.",
    "If you choose Cancel, setup will exit. Your existing download data will be preserved.",
    "&OK",
    "&Cancel",
    "Are you sure you want to cancel?",
    "Proxy &User:",
    "Proxy Pass&word:",
    "Fatal Error",
    "Error",
    "Warning",
    "Message",
    "Files in Use",
    "Out of Disk Space",
    "Downloading of installation data from the web has failed. Please make sure you are connected to the Internet.",
    "Would you like to:",
    "Try to &resume the broken download?",
    "Download a &new copy of the data instead?",
    "If you choose Cancel, setup will exit. However, you will be able to resume your download from where it left off when you re-run setup.",
    "",
    "Locating resource",
    "Connecting to",
    "Redirecting to",
    "Beginning data transfer",
    "Transferring data",
    "Finishing data transfer",
    "Beginning component download",
    "Installing components",
    "Finishing component download",
    "Resuming broken download",
    "Requesting data",
    "CLASSID available",
    "Download data recognized",
    "Saving download information",
    "Beginning synchronous operation",
    "Finishing synchronous operation",
    "Beginning data upload",
    "Uploading data",
    "Finishing data upload",
    "Protocol CLASSID",
    "Encoding",
    "Download data recognized and verified",
    "Class install location",
    "Decoding",
    "Loading data handler",
    "Content disposition attach",
    "Download data filtered",
    "CLSID can instantiate",
    "COM services unavailable",
    "Direct bind",
    "Unrecognized download data",
    "Detecting proxy information",
    "Accept ranges",
    "A previously executed setup still has pending operations on the system. Please restart your computer before attempting to install this product.",
    "Select Setup Language",
    "Please select the language to use during the installation:",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Unable to play Flash movie",
    "Will be &installed on local hard drive",
    "&Entire feature will be installed on local hard drive",
    "Entire feature will be &unavailable",};

// Each slot's name in translation sources: the Message enumerator's name; the download
// service's status texts by their code; none for the slots the file format only carries.
const std::array<const char*, kMessageSlots> kNames = {
    "CommonControlsMissing", "ResourceNotFound", "ResourceDecompressionFailure", "DatabaseNotFound",
    "RuntimeErrorInInstall", "SizeBytes", "SizeKilobytes", "SizeMegabytes", "UndefinedVariableRead",
    "UndefinedVariableWrite", "CopyingMedia", "MediaCopyFailed", "DownloadingWebMedia", "MediaDownloadFailed",
    "ExtractingWebMedia", "MediaExtractFailed", "LocateSetupSources", "SetupSourcesNotFound",
    "GeneralSetupFailure", "RuntimeErrorInScript", "PercentComplete", "BytesReceived", "WizardCaption",
    "PreparingWizard", "RetryDownloadCaption", "RetryDownloadText", "ProxyGroup", "ProxyServer", "ProxyPort",
    "RetryDownloadNote", "YesButton", "NoButton", "RetryExtractionCaption", "RetryExtractionText",
    "RetryFreshDownload", "RetryExtractAgain", "RetryExtractionNote", "OkButton", "CancelButton",
    "ConfirmCancel", "ProxyUser", "ProxyPassword", "FatalErrorCaption", "ErrorCaption", "WarningCaption",
    "MessageCaption", "FilesInUseCaption", "OutOfDiskSpaceCaption", "DownloadFailedOffline", "ResumeQuestion",
    "ResumeBrokenDownload", "DownloadNewCopy", "ResumeNote", "DownloadStatus0", "DownloadStatus1",
    "DownloadStatus2", "DownloadStatus3", "DownloadStatus4", "DownloadStatus5", "DownloadStatus6",
    "DownloadStatus7", "DownloadStatus8", "DownloadStatus9", "DownloadStatus10", "DownloadStatus11",
    "DownloadStatus12", "DownloadStatus13", "DownloadStatus14", "DownloadStatus15", "DownloadStatus16",
    "DownloadStatus17", "DownloadStatus18", "DownloadStatus19", "DownloadStatus20", "DownloadStatus21",
    "DownloadStatus22", "DownloadStatus23", "DownloadStatus24", "DownloadStatus25", "DownloadStatus26",
    "DownloadStatus27", "DownloadStatus28", "DownloadStatus29", "DownloadStatus30", "DownloadStatus31",
    "DownloadStatus32", "DownloadStatus33", "PendingRestart", "LanguageDialogCaption", "LanguageDialogPrompt",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "FlashMovieFailed",
    "ContextInstallNode", "ContextInstallFeature", "ContextFeatureUnavailable",
};

// Texts are stored by value, with slot n at index n - 1, and are guarded by lock.
struct Table {
    std::mutex lock;
    std::array<std::string, kMessageSlots> texts;
    // Starts with the defaults, so a read before any text is set still gets the built-in text.
    Table() { reset(); }
    // Overwrites every slot, including texts set through SetMessageText. Callers take the lock
    // before calling.
    void reset() {
        for (std::size_t i = 0; i < kMessageSlots; ++i) texts[i] = kDefaults[i];
    }
};

// A function-local static is created on first use, with thread-safe initialization, so the first
// caller on any thread builds the table exactly once.
Table& table() {
    static Table instance;
    return instance;
}

} // namespace

// Slot numbers are 1-based. Slot 0, or any slot past kMessageSlots, gives empty text rather than
// an error.
std::string MessageText(std::size_t line) {
    if (line < 1 || line > kMessageSlots) return {};
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Returns a copy, so the caller never holds a reference to the string after the lock is
    // released and another thread replaces it. Slot 1 reads index 0, the common controls text.
    return t.texts[line - 1];
}

// The enumerator's value is the slot number itself, with no offset applied.
std::string MessageText(Message slot) { return MessageText(static_cast<std::size_t>(slot)); }

// An out-of-range slot is ignored silently. The text is moved in while the lock is held.
void SetMessageText(std::size_t line, std::string text) {
    if (line < 1 || line > kMessageSlots) return;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.texts[line - 1] = std::move(text);
}

// Takes no lock, because kNames never changes. Slots without a name give empty text.
std::string MessageName(std::size_t line) {
    if (line < 1 || line > kMessageSlots) return {};
    return kNames[line - 1];
}

std::optional<std::size_t> MessageSlotByName(std::string_view name) {
    // Without this check, an empty name would match the first unnamed slot in kNames.
    if (name.empty()) return std::nullopt;
    // A linear search that returns the first match, converted back to a 1-based slot number.
    for (std::size_t i = 0; i < kMessageSlots; ++i)
        if (name == kNames[i]) return i + 1;
    return std::nullopt;
}

// Codes at or above kDownloadStatusCodes give empty text.
std::string DownloadStatusText(std::size_t code) {
    if (code >= kDownloadStatusCodes) return {};
    // Status code c reads slot DownloadStatusFirst + c, so code 3 is the fourth slot of the run
    // and picks up any replaced text through MessageText.
    return MessageText(static_cast<std::size_t>(Message::DownloadStatusFirst) + code);
}

// Drops every text set since start-up and puts all defaults back, under the same lock that readers
// take.
void ResetMessageTable() {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.reset();
}

} // namespace velmora
