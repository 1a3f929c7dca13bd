// The script's dialog engine over the loaded pages: Display Dialog binds and unbinds them here.
// Showing a page is the window layer's: until a run has one, a page is bound and answers Next
// at once, as in a silent run.
#pragma once

#include "dialogs/dialog_pages.h"
#include "script/script_host.h"

namespace velmora::dialogs {

class PageDialogEngine : public DialogEngine {
public:
    explicit PageDialogEngine(DialogPages& pages) : pages_(pages) {}

    void BindDialog(const std::string& key) override { pages_.BindDialog(key); }
    void UnbindDialog(const std::string& key) override { pages_.UnbindDialog(key); }
    std::intptr_t ShowDialog(const std::string&, std::string&, bool modal) override {
        return modal ? std::intptr_t{kDialogNext} : 0;
    }
    void HideCurrentDialog(const std::string&) override {}
    void FreeDialogEngine() override { pages_.FreeDialogEngine(); }

private:
    DialogPages& pages_;
};

} // namespace velmora::dialogs
