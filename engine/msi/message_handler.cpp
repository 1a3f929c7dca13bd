/*
 * Answers the installer's messages during a run. The message kind picks one of two paths: a
 * message box (fatal exit, error, warning, user prompt, disk space) shown through boxes_ with the
 * request's owner window and title, or an update of the request's progress state. After every
 * message the progress is published. Errors and fatal exits also keep their text in
 * request_.lastMessage.
 */
#include "msi/message_handler.h"

#include "state/message_table.h"

namespace velmora::msi {
namespace {

constexpr std::uint32_t kIconStop = 0x10;
constexpr std::uint32_t kIconQuestion = 0x20;
constexpr std::uint32_t kIconExclamation = 0x30;

std::string captioned(Message caption, const std::string& text) { return MessageText(caption) + "\r\r" + text; }

} // namespace

int InstallerMessageHandler::box(const std::string& text, std::uint32_t style, bool languageNeutral) {
    return boxes_.ShowMessageBox(request_.ownerWindow, text, request_.title, style, languageNeutral);
}

int InstallerMessageHandler::OnInstallerMessage(std::uint32_t word, const std::string& text) {
    // The high byte selects the message kind; the low 24 bits carry the box style bits, which get
    // an icon ORed in.
    const std::uint32_t type = word >> 24;
    const std::uint32_t style = word & 0x00FFFFFF;
    // In a silent run no box appears: a fatal exit answers 0 and the other box kinds answer 1.
    const bool silent = request_.silent;
    ProgressState& progress = request_.progress;
    int answer = 1;
    switch (type) {
    case kMessageFatalExit:
        request_.lastMessage = text;
        answer = silent ? 0 : box(captioned(Message::FatalErrorCaption, text), style | kIconStop);
        break;
    case kMessageError:
        request_.lastMessage = text;
        answer = silent ? 1 : box(captioned(Message::ErrorCaption, text), style | kIconStop, true);
        break;
    case kMessageWarning:
        answer = silent ? 1 : box(captioned(Message::WarningCaption, text), style | kIconExclamation);
        break;
    case kMessageUser:
        answer = silent ? 1 : box(text, style | kIconQuestion);
        break;
    case kMessageOutOfDiskSpace:
        answer = silent ? 1 : box(captioned(Message::OutOfDiskSpaceCaption, text), style | kIconStop);
        break;
    case kMessageResolveSource:
        answer = 0;   // the installer resolves its source itself
        break;
    case kMessageActionStart:
        progress.text = ActionStartText(text);
        break;
    case kMessageActionData:
        progress.text = text;
        // Each action-data message moves the position on by one step.
        progress.position += progress.step;
        break;
    case kMessageProgress:
        if (!text.empty()) ApplyProgressFields(progress, ParseProgressFields(text));
        break;
    case kMessageInfo:
    case kMessageCommonData:
    case kMessageInitialize:
    case kMessageTerminate:
    case kMessageShowDialog:
        break;
    default:
        answer = 0;
        break;
    }
    // This runs after every kind, so a refused publish turns even a box's answer into 2.
    if (publish_ && !publish_(progress.text, progress.minimum, progress.total, progress.position)) answer = 2;
    return answer;
}

} // namespace velmora::msi
