// The script's dialog engine over the loaded pages: Display Dialog binds and unbinds them here.
// Showing a page is the window layer's: until a run has one, a page is bound and answers Next
// at once, as in a silent run.
#pragma once

#include "dialogs/dialog_pages.h"
#include "dialogs/progress_display.h"
#include "script/script_host.h"

namespace velmora::dialogs {

class PageDialogEngine : public DialogEngine {
public:
    explicit PageDialogEngine(DialogPages& pages) : pages_(pages) {}

    void BindDialog(const std::string& key) override { pages_.BindDialog(key); }
    void UnbindDialog(const std::string& key) override { pages_.UnbindDialog(key); }
    std::intptr_t ShowDialog(const std::string& key, std::string&, bool modal) override {
        // A non-modal page stays the current one, so progress refreshes reach it.
        currentKey_ = modal ? std::string() : key;
        return modal ? std::intptr_t{kDialogNext} : 0;
    }
    void HideCurrentDialog(const std::string&) override { currentKey_.clear(); }
    void FreeDialogEngine() override { pages_.FreeDialogEngine(); }
    bool UpdateProgressDisplay(const std::string& text, bool writeCancel, std::int64_t minimum, std::int64_t maximum,
                               std::int64_t position) override {
        Form* page = currentKey_.empty() ? nullptr : pages_.Find(currentKey_);
        return dialogs::UpdateProgressDisplay(pages_, pages_.Variables(), page,
                                              {text, writeCancel, minimum, maximum, position}, false);
    }

private:
    DialogPages& pages_;
    std::string currentKey_;
};

} // namespace velmora::dialogs
