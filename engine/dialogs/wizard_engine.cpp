#include "dialogs/wizard_engine.h"

#include <stdexcept>

#include "dialogs/page_rules.h"
#include "dialogs/progress_display.h"
#include "state/message_table.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;

// The click actions a control's Tag selects.
enum class ClickTag : std::int64_t { Next = 1, Back = 2, Cancel = 3, BrowseTarget = 4, Named = 5, BrowseCustom = 6 };

} // namespace

WizardDialogEngine::WizardDialogEngine(DialogPages& pages, TVariableManager& vars, RunContext& run,
                                       std::unique_ptr<PageScreen> screen)
    : pages_(pages), vars_(vars), run_(run), screen_(std::move(screen)) {
    run_.userCancelled = false;
}

WizardDialogEngine::~WizardDialogEngine() {
    // The windows go before the pages they show.
    windows_.clear();
}

WizardDialogEngine::Page* WizardDialogEngine::pageOf(const Form& form) {
    const auto found = windows_.find(&form);
    return found == windows_.end() ? nullptr : &found->second;
}

WizardDialogEngine::Page& WizardDialogEngine::pageFor(Form& form) {
    Page& page = windows_[&form];
    if (!page.surface) page.surface = screen_->CreateSurface(form, *this);
    return page;
}

void WizardDialogEngine::remember(const Page& page) {
    const ScreenRect bounds = page.surface->Bounds();
    placement_.Remember(bounds.left, bounds.top);
}

std::intptr_t WizardDialogEngine::ShowDialog(const std::string& key, std::string& resultName, bool modal) {
    run_.userCancelled = false;
    currentKey_ = key;
    // A silent run shows nothing. A non-modal page answers 0 rather than a made-up window
    // handle, which the script would keep and later hand to windows as their owner.
    if (vars_.SilentMode()) return modal ? std::intptr_t{kDialogNext} : 0;
    // A page works in the support folder, where its files are, and gives the folder back when
    // it returns. (A silent run does not change folders at all: the process must not be left
    // in the support folder, which the clean-up removes.)
    const std::string previousFolder = screen_->WorkingFolder();
    screen_->SetWorkingFolder(pages_.SupportFolder());
    struct FolderBack {
        PageScreen& screen;
        const std::string& folder;
        ~FolderBack() { screen.SetWorkingFolder(folder); }
    } folderBack{*screen_, previousFolder};
    Form* form = pages_.Find(key);
    if (!form) throw std::runtime_error("The page of dialog " + key + " was not loaded");
    Page& page = pageFor(*form);

    const ScreenRect bounds = page.surface->Bounds();
    const ScreenRect placed = placement_.Place(bounds.width, bounds.height, screen_->WorkArea());
    page.surface->MoveTo(placed.left, placed.top);
    run_.userCancelled = false;

    page.hiding = false;
    if (!modal) {
        switchTo(*form, page);
        remember(page);
        return page.surface->Handle();
    }
    page.result = -1;
    switchTo(*form, page);
    while (page.result == -1 && !vars_.SilentMode()) screen_->HandleOneEvent();
    resultName = page.result == kDialogNamedButton ? page.resultName : std::string();
    currentKey_.clear();
    remember(page);
    return page.result;
}

void WizardDialogEngine::present(Form& form, Page& page) {
    if (!page.surface->Visible()) pages_.FormShown(form);
    page.surface->Present();
    visibleWindow_ = page.surface->Handle();
    screen_->ProcessPendingEvents();
}

// The new page is shown before the previous one is hidden, so the screen never shows neither,
// and drawn double-buffered meanwhile so that it does not flicker.
void WizardDialogEngine::switchTo(Form& form, Page& page) {
    const bool wasVisible = page.surface->Visible();
    present(form, page);
    if (!wasVisible) page.surface->SetDoubleBuffered(true);
    if (lastShown_ && lastShown_ != &page) {
        lastShown_->hiding = true;
        lastShown_->surface->Hide();
        hideWindows(*lastShown_);
        screen_->ProcessPendingEvents();
    }
    lastShown_ = &page;
    present(form, page);
    page.surface->SetDoubleBuffered(false);
}

// The windows hidden with a page: the page shown last and the page unbound last, which the
// script may have left on screen.
void WizardDialogEngine::hideWindows(Page& page) {
    screen_->HideWindow(page.surface->Handle());
    if (lastShown_) screen_->HideWindow(lastShown_->surface->Handle());
    if (Form* unbound = pages_.Find(pages_.UnboundForm()))
        if (Page* p = pageOf(*unbound); p && p->surface) screen_->HideWindow(p->surface->Handle());
}

void WizardDialogEngine::HideCurrentDialog(const std::string& extraKey) {
    for (const std::string& key : {currentKey_, extraKey}) {
        if (key.empty()) continue;
        Form* form = pages_.Find(key);
        Page* page = form ? pageOf(*form) : nullptr;
        if (!page || !page->surface) continue;
        page->hiding = true;
        page->surface->Hide();
        visibleWindow_ = 0;
        hideWindows(*page);
        screen_->ProcessPendingEvents();
        if (lastShown_ == page) lastShown_ = nullptr;
        currentKey_.clear();
        remember(*page);
    }
}

void WizardDialogEngine::ShowTrayIcon(const std::string& hint) {
    // A click on the icon brings back the page on screen; nothing without one.
    screen_->ShowTrayIcon(hint, [this] {
        hiddenToTray_ = false;
        if (visibleWindow_) screen_->BringBack(visibleWindow_);
    });
}

void WizardDialogEngine::ShowBalloon(const std::string& hint, const Balloon& balloon) {
    ShowTrayIcon(hint);
    screen_->ShowTrayBalloon(balloon);
}

void WizardDialogEngine::HideToTray(std::intptr_t window) {
    screen_->HideWindow(window);
    hiddenToTray_ = true;
}

void WizardDialogEngine::RestoreFromTray(std::intptr_t window) {
    screen_->BringBack(window);
    hiddenToTray_ = false;
}

void WizardDialogEngine::FreeDialogEngine() {
    // The tray icon goes with the script.
    screen_->HideTrayIcon();
    hiddenToTray_ = false;
    lastShown_ = nullptr;
    visibleWindow_ = 0;
    currentKey_.clear();
    windows_.clear();
    pages_.FreeDialogEngine();
}

void WizardDialogEngine::LockWindowUpdates(std::intptr_t window, bool locked) {
    if (!vars_.SilentMode()) screen_->LockWindowUpdates(window, locked);
}

// The retry dialogs are owned by the page last shown, so they stay above the wizard.
std::intptr_t WizardDialogEngine::retryOwner() const { return lastShown_ && lastShown_->surface ? lastShown_->surface->Handle() : 0; }
ExtractRetryChoice WizardDialogEngine::AskExtractRetry() { return screen_->AskExtractRetry(retryOwner()); }
bool WizardDialogEngine::AskDownloadRetry(DownloadSettings& settings, DownloadRetryDialog dialog) {
    return screen_->AskDownloadRetry(retryOwner(), settings, dialog);
}

bool WizardDialogEngine::UpdateProgressDisplay(const std::string& text, bool writeCancel, std::int64_t minimum,
                                               std::int64_t maximum, std::int64_t position) {
    // The page shown non-modal (or still waiting) is the one progress reaches; its windows
    // follow the model's changes on their own.
    Form* page = currentKey_.empty() ? nullptr : pages_.Find(currentKey_);
    return dialogs::UpdateProgressDisplay(pages_, vars_, page, {text, writeCancel, minimum, maximum, position},
                                          run_.userCancelled);
}

void WizardDialogEngine::ClickAction(Control& control) {
    Form& form = control.form();
    Page* page = pageOf(form);
    if (!page) return;
    page->result = -1;
    if (pages_.Binding()) return;
    switch (static_cast<ClickTag>(control.tag())) {
    case ClickTag::Next:
        // A destination that cannot be handed on as written is refused here, where the user
        // can still change it: the page says why and stays.
        if (const std::string refusal = pages_.FolderRefusal(form); !refusal.empty()) {
            screen_->ShowError(*page->surface, refusal, run_.WindowCaption());
            break;
        }
        // The installer runs after the pages: a selection that does not fit is refused while the
        // user can still choose another folder or fewer components.
        if (const auto shortage = pages_.SpaceShortageMessage(form)) {
            screen_->ShowError(*page->surface, *shortage, MessageText(Message::OutOfDiskSpaceCaption));
            break;
        }
        page->result = kDialogNext;
        break;
    case ClickTag::Back: page->result = kDialogBack; break;
    case ClickTag::Cancel: {
        // A worker's next step waits while the question is open; a Yes reaches the worker before
        // the question closes, so that step is the one that is cancelled.
        const CancelQuestion::Asking asking(run_.cancelQuestion);
        if (screen_->AskYesNo(*page->surface, MessageText(Message::ConfirmCancel), run_.WindowCaption())) {
            run_.userCancelled = true;
            TimerTick();
            control.setFlag(prop::Enabled, false);
            page->result = kDialogCancel;
        }
        break;
    }
    case ClickTag::BrowseTarget: browseTargetFolder(control, *page); break;
    case ClickTag::Named:
        page->result = kDialogNamedButton;
        page->resultName = control.name();
        break;
    case ClickTag::BrowseCustom:
        if (const auto folder = screen_->BrowseForFolder(*page->surface); folder && !folder->empty())
            pages_.SetCustomDirectoryEditText(form, *folder, control.name());
        break;
    default: break;
    }
    EvaluateRules(form);
}

void WizardDialogEngine::browseTargetFolder(Control& control, Page& page) {
    const auto folder = screen_->BrowseForFolder(*page.surface);
    if (!folder) return;
    // Buttons insist on a folder; the other kinds pass an empty choice on, which empties the
    // target edit boxes.
    if ((control.is(C::Button) || control.is(C::RzBmpButton)) && folder->empty()) return;
    pages_.SetTargetDirectoryEditText(control.form(), *folder);
}

// Every shown page has a one-second timer; while a command waits for a worker each tick shows
// the worker's progress on the current page and hands the user's cancel to the worker.
void WizardDialogEngine::TimerTick() {
    if (backgroundBusy_ && backgroundBusy_()) UpdateProgressDisplay("$QORV$", true, 0, 0, 0);
}

bool WizardDialogEngine::CloseQuery(Form& form) {
    Page* page = pageOf(form);
    if (page && page->hiding) return true;
    screen_->BringBack(visibleWindow_ ? visibleWindow_ : (page ? page->surface->Handle() : 0));
    return false;
}

} // namespace velmora::dialogs
