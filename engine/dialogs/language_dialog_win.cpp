/*
 * Asks the user for one of the caller's languages in a modal dialog built in memory.
 * chooseLanguageWindow lays out the template, then passes a LanguageRequest to languageProc
 * through the creation parameter. On OK the procedure writes the list's selection back into the
 * request, and the function returns it.
 */
#include "dialogs/language_dialog_win.h"

#include <windows.h>

#include "dialogs/dialog_template_win.h"
#include "state/message_table.h"

namespace velmora::dialogs {
namespace {

constexpr int kLanguageList = 100;

// Lives on chooseLanguageWindow's stack for as long as the modal dialog runs; the procedure
// reaches it through DWLP_USER.
struct LanguageRequest {
    const std::vector<std::string>* languages;
    std::size_t selected;
};

INT_PTR CALLBACK languageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        const auto* request = reinterpret_cast<const LanguageRequest*>(lParam);
        const HWND list = GetDlgItem(dialog, kLanguageList);
        for (const std::string& language : *request->languages)
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(language.c_str()));
        // Selects the start entry.
        SendMessageA(list, CB_SETCURSEL, request->selected, 0);
        SetFocus(list);
        // Returning FALSE keeps the dialog manager from moving the focus off the list.
        return FALSE;   // the focus is set
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* request = reinterpret_cast<LanguageRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
            const LRESULT selected = SendDlgItemMessageA(dialog, kLanguageList, CB_GETCURSEL, 0, 0);
            // With no selection, the start index stays the answer.
            if (selected != CB_ERR) request->selected = static_cast<std::size_t>(selected);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

} // namespace

std::optional<std::size_t> chooseLanguageWindow(const std::vector<std::string>& languages, std::size_t start) {
    // About 241 x 127 pixels of client area in the dialog font; the list keeps the order it is
    // given (no sorting), so the entries stay those of the caller's indexes.
    DialogTemplate t(MessageText(Message::LanguageDialogCaption), 160, 78);
    t.item(kStatic, SS_LEFT, 8, 8, 144, 18, -1, MessageText(Message::LanguageDialogPrompt));
    t.item(kComboBox, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 8, 30, 144, 96, kLanguageList, "");
    t.item(kButton, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 44, 56, 52, 14, IDOK, MessageText(Message::OkButton));
    t.item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 100, 56, 52, 14, IDCANCEL, MessageText(Message::CancelButton));
    // A start past the end falls back to the first entry.
    LanguageRequest request{&languages, start < languages.size() ? start : 0};
    const INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.get(), nullptr, languageProc,
                                                   reinterpret_cast<LPARAM>(&request));
    if (answer != IDOK) return std::nullopt;
    return request.selected;
}

} // namespace velmora::dialogs
