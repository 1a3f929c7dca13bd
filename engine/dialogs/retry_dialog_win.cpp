// The dialog is built from an in-memory template (no resource to ship or translate): its texts
// come from the message table, so they follow the setup language.
#include "dialogs/retry_dialog_win.h"

#include <windows.h>

#include <optional>
#include <string>

#include "dialogs/dialog_template_win.h"
#include "state/message_table.h"

namespace velmora::dialogs {
namespace {

// Identifiers of the template items; kFirst and kSecond also serve as dialog results.
constexpr int kText = 100, kFirst = 101, kSecond = 102, kNote = 103, kQuestion = 104;
constexpr UINT_PTR kTimeoutTimer = 1;
constexpr UINT kTimeoutMs = 60 * 1000;

// The edit fields' identifiers, in the same order as the labels and the four-string value array.
constexpr int kProxyFields[] = {201, 202, 203, 204};   // server, port, user, password

// Centred on the page it belongs to (the screen's centre when there is none).
void centreOnOwner(HWND dialog) {
    const HWND owner = GetWindow(dialog, GW_OWNER);
    RECT area{};
    // With no owner, a hidden owner, or no owner rectangle, the dialog keeps the position its
    // template gives it.
    if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &area)) return;
    RECT own{};
    GetWindowRect(dialog, &own);
    // For example, an owner 800 wide at left 100 and a dialog 400 wide give x = 100 + 200 = 300.
    const int x = area.left + ((area.right - area.left) - (own.right - own.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (own.bottom - own.top)) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The two-choice retry dialogs: the first choice is selected at start; a minute without an
// answer closes the dialog as OK, with the first choice when timeoutTakesFirst (a fresh
// download after a failed extraction), else with the choice shown.
struct TwoChoices {
    bool timeoutTakesFirst;
};

INT_PTR CALLBACK twoChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // lParam points to the TwoChoices on askTwoChoices' stack, which lives for the whole modal
        // call. It is kept in DWLP_USER for WM_TIMER to read.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        centreOnOwner(dialog);
        CheckRadioButton(dialog, kFirst, kSecond, kFirst);
        SetTimer(dialog, kTimeoutTimer, kTimeoutMs, nullptr);
        return TRUE;
    case WM_TIMER: {
        // Timers other than the timeout fall through and return FALSE.
        if (wParam != kTimeoutTimer) break;
        const auto* choices = reinterpret_cast<const TwoChoices*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // When timeoutTakesFirst is false, whichever choice the user left checked stands.
        if (choices->timeoutTakesFirst) CheckRadioButton(dialog, kFirst, kSecond, kFirst);
        KillTimer(dialog, kTimeoutTimer);
        // Sending IDOK reuses the WM_COMMAND path, which kills the timer again and ends the
        // dialog.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            KillTimer(dialog, kTimeoutTimer);
            // Cancel wins regardless of the choice. Otherwise the result is the checked choice's
            // identifier, and kFirst when the second is not checked.
            const bool second = IsDlgButtonChecked(dialog, kSecond) == BST_CHECKED;
            EndDialog(dialog, LOWORD(wParam) == IDCANCEL ? IDCANCEL : second ? kSecond : kFirst);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

// The texts of a two-choice dialog; a question line between the text and the choices is optional.
struct TwoChoiceTexts {
    Message caption, text;
    std::optional<Message> question;
    Message first, second, note;
};

// kFirst, kSecond or IDCANCEL.
INT_PTR askTwoChoices(std::intptr_t owner, const TwoChoiceTexts& texts, bool timeoutTakesFirst) {
    // The optional question line pushes every later item down by 14 units and makes the dialog 14
    // taller.
    const short shift = texts.question ? 14 : 0;
    DialogTemplate t(MessageText(texts.caption), 260, static_cast<short>(132 + shift));
    t.item(kStatic, SS_LEFT, 8, 8, 244, 20, kText, MessageText(texts.text));
    if (texts.question) t.item(kStatic, SS_LEFT, 8, 32, 244, 10, kQuestion, MessageText(*texts.question));
    // WS_GROUP on the first radio button and on OK makes the two auto radio buttons one group, so
    // each click toggles only between them.
    t.item(kButton, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, static_cast<short>(32 + shift), 236, 12, kFirst,
           MessageText(texts.first));
    t.item(kButton, BS_AUTORADIOBUTTON, 16, static_cast<short>(46 + shift), 236, 12, kSecond, MessageText(texts.second));
    t.item(kStatic, SS_LEFT, 8, static_cast<short>(66 + shift), 244, 30, kNote, MessageText(texts.note));
    t.item(kButton, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 140, static_cast<short>(108 + shift), 54, 16, IDOK,
           MessageText(Message::OkButton));
    t.item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 198, static_cast<short>(108 + shift), 54, 16, IDCANCEL,
           MessageText(Message::CancelButton));
    TwoChoices choices{timeoutTakesFirst};
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.get(), reinterpret_cast<HWND>(owner), twoChoiceProc,
                                   reinterpret_cast<LPARAM>(&choices));
}

INT_PTR CALLBACK proxyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        centreOnOwner(dialog);
        // lParam is the four-string array from askDownloadRetryWindow, in kProxyFields order.
        const auto* values = reinterpret_cast<const std::string*>(lParam);
        for (int i = 0; i < 4; ++i) SetDlgItemTextA(dialog, kProxyFields[i], values[i].c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDYES) {
            auto* values = reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER));
            for (int i = 0; i < 4; ++i) {
                char buffer[1024] = {};
                // Each field is read into a 1024-byte buffer, so longer text is truncated.
                GetDlgItemTextA(dialog, kProxyFields[i], buffer, sizeof buffer);
                values[i] = buffer;
            }
            EndDialog(dialog, IDYES);
            return TRUE;
        }
        // Closing the dialog counts as No.
        if (LOWORD(wParam) == IDNO || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDNO);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

} // namespace

bool askDownloadRetryWindow(std::intptr_t owner, DownloadSettings& settings) {
    DialogTemplate t(MessageText(Message::RetryDownloadCaption), 260, 170);
    t.item(kStatic, SS_LEFT, 8, 8, 244, 20, kText, MessageText(Message::RetryDownloadText));
    t.item(kButton, BS_GROUPBOX, 8, 30, 244, 84, -1, MessageText(Message::ProxyGroup));
    const Message labels[] = {Message::ProxyServer, Message::ProxyPort, Message::ProxyUser, Message::ProxyPassword};
    for (int i = 0; i < 4; ++i) {
        // Rows are 17 units apart starting at 44, with each label 2 lower so it lines up with its
        // edit's text.
        const short y = static_cast<short>(44 + i * 17);
        t.item(kStatic, SS_LEFT, 16, static_cast<short>(y + 2), 70, 10, -1, MessageText(labels[i]));
        t.item(kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 90, y, 154, 13, kProxyFields[i], "");
    }
    t.item(kStatic, SS_LEFT, 8, 120, 244, 24, kNote, MessageText(Message::RetryDownloadNote));
    t.item(kButton, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 140, 148, 54, 16, IDYES, MessageText(Message::YesButton));
    t.item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 198, 148, 54, 16, IDNO, MessageText(Message::NoButton));
    // The settings are copied into the array, so No or Close leaves them unchanged.
    std::string values[4] = {settings.proxyServer, settings.proxyPort, settings.proxyUser, settings.proxyPassword};
    const INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.get(), reinterpret_cast<HWND>(owner),
                                                   proxyProc, reinterpret_cast<LPARAM>(values));
    if (answer != IDYES) return false;
    settings.proxyServer = values[0];
    settings.proxyPort = values[1];
    settings.proxyUser = values[2];
    settings.proxyPassword = values[3];
    return true;
}

ExtractRetryChoice askExtractRetryWindow(std::intptr_t owner) {
    const INT_PTR answer = askTwoChoices(owner,
                                         {Message::RetryExtractionCaption, Message::RetryExtractionText, std::nullopt,
                                          Message::RetryFreshDownload, Message::RetryExtractAgain, Message::RetryExtractionNote},
                                         true);
    if (answer == kSecond) return ExtractRetryChoice::ExtractAgain;
    if (answer == kFirst) return ExtractRetryChoice::FreshDownload;
    // IDCANCEL, or any other result of the dialog call, becomes Cancel.
    return ExtractRetryChoice::Cancel;
}

bool askResumeRetryWindow(std::intptr_t owner, bool& resume) {
    const INT_PTR answer = askTwoChoices(owner,
                                         {Message::RetryDownloadCaption, Message::DownloadFailedOffline, Message::ResumeQuestion,
                                          Message::ResumeBrokenDownload, Message::DownloadNewCopy, Message::ResumeNote},
                                         false);
    // On cancel, resume is left unchanged. A timeout keeps the choice that was shown.
    if (answer != kFirst && answer != kSecond) return false;
    resume = answer == kFirst;
    return true;
}

} // namespace velmora::dialogs
