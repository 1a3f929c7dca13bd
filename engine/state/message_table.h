// The engine's own user-interface texts: the 115-slot message table of the setup language.
// The defaults (English) are compiled in; the localization layer replaces slots from language
// files. Every engine text shown to a user comes from here: code names the slot, never the text.
// The table is process-wide and guarded, so workers may read it while the main thread loads a
// language.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Slots by their line number in a language block. The download service's status texts (54-87)
// are reached by number through DownloadStatusText.
enum class Message : std::size_t {
    CommonControlsMissing = 1,
    ResourceNotFound = 2,
    ResourceDecompressionFailure = 3,
    DatabaseNotFound = 4,
    RuntimeErrorInInstall = 5,          // "Runtime error in install: " + the error
    SizeBytes = 6,
    SizeKilobytes = 7,
    SizeMegabytes = 8,
    UndefinedVariableRead = 9,          // followed by the variable's name
    UndefinedVariableWrite = 10,
    CopyingMedia = 11,                  // progress prefix, followed by the media name
    MediaCopyFailed = 12,
    DownloadingWebMedia = 13,           // progress prefix, followed by the media name
    MediaDownloadFailed = 14,
    ExtractingWebMedia = 15,            // progress prefix, followed by the media name
    MediaExtractFailed = 16,
    LocateSetupSources = 17,
    SetupSourcesNotFound = 18,
    GeneralSetupFailure = 19,
    RuntimeErrorInScript = 20,          // "Runtime error in setup script:" + line and error
    PercentComplete = 21,               // "% complete", after a percentage
    BytesReceived = 22,
    WizardCaption = 23,
    PreparingWizard = 24,
    RetryDownloadCaption = 25,
    RetryDownloadText = 26,
    ProxyGroup = 27,
    ProxyServer = 28,
    ProxyPort = 29,
    RetryDownloadNote = 30,
    YesButton = 31,
    NoButton = 32,
    RetryExtractionCaption = 33,
    RetryExtractionText = 34,
    RetryFreshDownload = 35,
    RetryExtractAgain = 36,
    RetryExtractionNote = 37,
    OkButton = 38,
    CancelButton = 39,
    ConfirmCancel = 40,
    ProxyUser = 41,
    ProxyPassword = 42,
    FatalErrorCaption = 43,
    ErrorCaption = 44,
    WarningCaption = 45,
    MessageCaption = 46,
    FilesInUseCaption = 47,
    OutOfDiskSpaceCaption = 48,
    DownloadFailedOffline = 49,
    ResumeQuestion = 50,
    ResumeBrokenDownload = 51,
    DownloadNewCopy = 52,
    ResumeNote = 53,
    DownloadStatusFirst = 54,           // status code 0; codes 1-33 follow
    PendingRestart = 88,
    LanguageDialogCaption = 89,
    LanguageDialogPrompt = 90,
    FlashMovieFailed = 112,             // a Flash frame without a usable player
    ContextInstallNode = 113,           // the component tree's selection menu
    ContextInstallFeature = 114,
    ContextFeatureUnavailable = 115,
};

inline constexpr std::size_t kMessageSlots = 115;
inline constexpr std::size_t kDownloadStatusCodes = 34;   // codes 0..33

// The slot's name as translation sources write it ("ConfirmCancel"), and back; none for a
// slot without a name (the status texts are "DownloadStatus" + code).
std::string MessageName(std::size_t line);
std::optional<std::size_t> MessageSlotByName(std::string_view name);
// The download service's text for a status code; empty for a code outside 0..33.
std::string DownloadStatusText(std::size_t code);

// The text of a slot in the setup language.
std::string MessageText(Message slot);
// Slot numbers 1..115; other numbers are ignored / give an empty text.
std::string MessageText(std::size_t line);
void SetMessageText(std::size_t line, std::string text);
// Back to the compiled-in defaults.
void ResetMessageTable();

// Texts of the engine that a language file cannot replace (they are not in the file format).
namespace fixed_text {
inline constexpr const char* kNoPayload = "For internal use only";
// The caption of the engine's windows is made of these.
inline constexpr const char* kEngineName = "Velmora";
inline constexpr const char* kWizardSuffix = " Wizard";
// What a page shows where a support file the project did not ship would be.
inline constexpr const char* kAddFile = "Add a ";
inline constexpr const char* kAddFileTail = " file to your project as a support file/creative to display it here.";
inline constexpr const char* kAddIndexPage =
    "Add an index.htm file to your project to display it here, along with any other additional support/linked files.";
inline constexpr const char* kAddMovie = "Add a movie.swf file to your project to display it here.";
} // namespace fixed_text

} // namespace velmora
