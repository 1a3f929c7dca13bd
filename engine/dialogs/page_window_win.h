// A page on screen: a top-level window with a child window per control of the page model. The
// model stays the state: user input is written into it and reported to the page's handlers
// (DialogPages::RaiseEvent), and every change of the model, whoever made it (binding, rules,
// handlers), is written back into the windows through Form::onChange. Windows builds only.
//
// The class is defined over several files, one per concern: page_window_win.cpp (the page
// window, its message routing, the focus and the colours), page_window_create_win.cpp (making
// the child windows), page_window_sync_win.cpp (model to window), page_window_input_win.cpp
// (window notifications to model changes and events); the folder and shell controls are
// FolderControlWindows (folder_controls_win).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <optional>
#include <unordered_map>

#include "dialogs/dialog_pages.h"
#include "dialogs/flash_player_win.h"
#include "dialogs/folder_controls_win.h"
#include "dialogs/html_viewer_win.h"
#include "dialogs/page_glass.h"
#include "dialogs/page_resources_win.h"
#include "dialogs/wizard_engine.h"
#include "platform/window_handles_win.h"

namespace velmora::dialogs {

class PageWindow final : public PageSurface {
public:
    PageWindow(Form& form, DialogPages& pages, PageEvents& events);
    ~PageWindow() override;
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    std::intptr_t Handle() const override { return reinterpret_cast<std::intptr_t>(window_.get()); }
    ScreenRect Bounds() const override;
    void MoveTo(int left, int top) override;
    bool Visible() const override;
    void Present() override;
    void Hide() override;
    void SetDoubleBuffered(bool on) override;

private:
    // The window property that leads a hooked control's window procedure to its page.
    static constexpr const char* kSelfProperty = "VelmoraPageWindow";
    static HINSTANCE instance() { return GetModuleHandleA(nullptr); }

    static LRESULT CALLBACK pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK containerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK paintedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK htmlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK hookedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void registerClasses();
    static PageWindow* owningPage(HWND window, UINT message, LPARAM lParam);

    // Messages a parent window (the page, a panel, a group box, a tab sheet) gets from its
    // controls; true when handled, with the result in result.
    bool parentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool pageMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    LRESULT hookedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void createChildren(Control& parent, HWND parentWindow);
    void createControl(Control& control, HWND parentWindow, bool groupStart);
    void createSheets(Control& pageControl, HWND tabWindow);
    void showActiveSheet(Control& pageControl);
    void refreshAll(Control& control);
    void modelChanged(Control& control, ControlChange change);
    void syncProperties(Control& control, HWND window);
    RECT boundsOf(const Control& control) const;

    void command(HWND from, WORD code);
    void notified(const NMHDR& header);
    void treeNotified(Control& tree, const NMHDR& header);
    void shellTreeNotified(Control& tree, const NMHDR& header);
    void shellListNotified(Control& list, const NMHDR& header);
    void scrolled(HWND from);
    void showComponentMenu(Control& tree, std::size_t node, POINT at);
    bool fillFolderControl(Control& control);
    void openFolder(Control& control, std::string folder);
    void createHtmlViewer(Control& control, HWND window);
    void showDocument(Control& control);
    bool showSupportDocument(Control& control, HWND window);
    void showMovie(Control& control);
    void showGlyph(Control& control, HWND window);
    void openAnimation(Control& control, HWND window);
    void playAnimation(Control& control, HWND window);
    void applyGlass();
    void click(Control& control);
    void userInput(Control& control, ControlEvent event);
    void toggleCheck(Control& list, std::ptrdiff_t item);
    void checkReadToEnd(Control& control);
    bool maskedKey(Control& control, HWND window, UINT message, WPARAM wParam, WNDPROC previous, LRESULT& result);
    void selectMaskPosition(Control& control, HWND window);
    void advanceFocus(Control& edit);
    void drawCheckItem(const DRAWITEMSTRUCT& item);
    LRESULT colors(HWND control, HDC dc);
    HWND defaultButton(bool cancel) const;
    void focusFirst();

    Control* controlOf(HWND window) const;
    HWND windowOf(const Control& control) const;

    Form& form_;
    DialogPages& pages_;
    PageEvents& events_;
    PageResources resources_;
    platform::win::UniqueWindow window_;
    std::unordered_map<HWND, Control*> controls_;
    std::unordered_map<const Control*, HWND> windows_;
    std::unordered_map<HWND, platform::win::WindowProcedureHook> hooks_;
    // While the user's input in a control's window is written into the model, the model's echo
    // back to that window is skipped: the control is named here for the guard's lifetime.
    class EchoGuard {
    public:
        EchoGuard(const Control*& slot, const Control& control) : slot_(slot) { slot_ = &control; }
        ~EchoGuard() { slot_ = nullptr; }
        EchoGuard(const EchoGuard&) = delete;
        EchoGuard& operator=(const EchoGuard&) = delete;

    private:
        const Control*& slot_;
    };
    // Model-to-window writes in progress for the guard's lifetime: the notifications they cause
    // are not user input.
    class SyncScope {
    public:
        explicit SyncScope(int& depth) : depth_(depth) { ++depth_; }
        ~SyncScope() { --depth_; }
        SyncScope(const SyncScope&) = delete;
        SyncScope& operator=(const SyncScope&) = delete;

    private:
        int& depth_;
    };
    const Control* fromWindow_ = nullptr;
    int syncing_ = 0;
    bool destroying_ = false;
    HWND lastFocus_ = nullptr;
    FolderControlWindows folders_;
    // The index-page viewers, by window.
    std::unordered_map<HWND, std::unique_ptr<HtmlViewer>> viewers_;
    bool glassActive_ = false;
    // Whether each animation's clip is playing, by window.
    std::unordered_map<HWND, bool> animating_;
    // The Flash frames' players, by frame window.
    std::unordered_map<HWND, std::unique_ptr<FlashPlayerHost>> players_;
};

} // namespace velmora::dialogs
