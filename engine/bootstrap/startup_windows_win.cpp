// The start-up windows on screen: a borderless splash window that paints setup.bmp, and the
// initialization window (a picture, the "preparing" text and a progress bar) placed beside it.
// The main thread is busy unpacking and loading while they stand, so each step paints them and
// handles what is waiting in the queue: the windows stay drawn and answer the system.
#include "bootstrap/startup_windows_win.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/resource_ids.h"
#include "dialogs/control_windows_win.h"
#include "platform/system_info.h"
#include "platform/window_handles_win.h"
#include "platform/window_messages_win.h"
#include "state/message_table.h"

namespace velmora {
namespace {

namespace win = platform::win;

// Class names registered once by registerClasses; createSplash and createInitWindow make their
// windows from them.
constexpr const char* kSplashClass = "VelmoraSplash";
constexpr const char* kInitClass = "VelmoraStartup";

// Draws the bitmap whose handle createSplash stored in GWLP_USERDATA; with no handle stored, the
// paint is taken without drawing anything.
LRESULT CALLBACK splashProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        win::PaintScope paint(window);
        if (auto picture = reinterpret_cast<HBITMAP>(GetWindowLongPtrA(window, GWLP_USERDATA))) {
            const win::UniqueMemoryDc memory(CreateCompatibleDC(paint.dc()));
            win::SelectionScope selected(memory.get(), picture);
            RECT client{};
            GetClientRect(window, &client);
            // The window was created at exactly the bitmap's size, so copying the client rectangle
            // shows the whole picture.
            BitBlt(paint.dc(), 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The initialization window has no close box; Alt+F4 does not end the start-up either.
LRESULT CALLBACK initProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerClasses() {
    // The function-local static runs the lambda only once, so a second WindowsStartupWindows
    // reuses the classes instead of registering them again.
    static const bool registered = [] {
        WNDCLASSEXA splash{};
        splash.cbSize = sizeof splash;
        splash.lpfnWndProc = splashProcedure;
        splash.hInstance = GetModuleHandleA(nullptr);
        splash.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_APPSTARTING));
        splash.lpszClassName = kSplashClass;
        RegisterClassExA(&splash);
        // The init class copies the splash's instance and cursor. Only the procedure, background
        // brush and name differ; the splash has no brush because its WM_PAINT covers its whole
        // client area.
        WNDCLASSEXA init = splash;
        init.lpfnWndProc = initProcedure;
        init.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        init.lpszClassName = kInitClass;
        RegisterClassExA(&init);
        return true;
    }();
    (void)registered;
}

// Handles what waits in the queue without waiting for more.
void handlePendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Reposting WM_QUIT leaves it for an outer message loop to end on; returning at once stops
        // the next PeekMessageA from picking it up again forever.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        win::dispatchWindowMessage(message);
    }
}

win::UniqueFont messageFont() {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    // On failure the font stays empty and the label keeps its default font.
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
    return win::UniqueFont(CreateFontIndirectA(&metrics.lfMessageFont));
}

HICON startupPicture() {
    const platform::OsVersion version = platform::createSystemInfo()->osVersion();
    const int id = UsesNewerPicture(version.major, version.minor) ? VELMORA_ICON_STARTUP_NEWER : VELMORA_ICON_STARTUP_OLDER;
    // Shared icons from the module's resources are not destroyed by their user.
    HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, LR_SHARED));
    // Falls back to the stock application icon when the module has no such resource.
    return icon ? icon : LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
}

class WindowsStartupWindows final : public StartupWindows {
public:
    // Order matters: the control libraries must be ready before the progress bar is made, the
    // classes before any window, and the splash before the init window, whose place depends on the
    // splash rectangle.
    explicit WindowsStartupWindows(const std::string& splashPicture) {
        dialogs::PrepareControlLibraries();
        registerClasses();
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        ScreenRect splash{};
        // A missing, unreadable or zero-sized picture leaves the init window centred on the
        // screen.
        const bool hasSplash = !splashPicture.empty() && createSplash(splashPicture, screenWidth, screenHeight, splash);
        createInitWindow(hasSplash ? &splash : nullptr, screenWidth, screenHeight);
    }

    // Both windows are hidden before either is destroyed. font_ is declared before init_, so it is
    // destroyed after the label that uses it.
    ~WindowsStartupWindows() override {
        if (init_) ShowWindow(init_.get(), SW_HIDE);
        if (splash_) ShowWindow(splash_.get(), SW_HIDE);
        init_.reset();
        splash_.reset();   // before its picture goes
    }

    void SetPreloadRange(int count) override {
        // PBM_SETRANGE32 takes the low bound in wParam and the high bound in lParam, giving
        // 0..count; the position then starts at 1.
        SendMessageA(bar_, PBM_SETRANGE32, 0, count);
        SendMessageA(bar_, PBM_SETPOS, 1, 0);
        repaint();
    }

    void AdvancePreload() override {
        // Adds 1 to the position; the control clamps it at the top of its range.
        SendMessageA(bar_, PBM_DELTAPOS, 1, 0);
        repaint();
    }

    // This is 0 when the init window could not be created, so message boxes then have no owner.
    std::intptr_t Owner() const override { return reinterpret_cast<std::intptr_t>(init_.get()); }

private:
    bool createSplash(const std::string& path, int screenWidth, int screenHeight, ScreenRect& placed) {
        // Resetting releases any earlier bitmap; picture_ owns the loaded one.
        picture_.reset(static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
        BITMAP info{};
        if (!picture_ || !GetObjectA(picture_.get(), sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
            return false;
        // Centred: a 400x300 bitmap on a 1024x768 screen is placed at 312,234.
        placed = {(screenWidth - info.bmWidth) / 2, (screenHeight - info.bmHeight) / 2, info.bmWidth, info.bmHeight};
        // WS_POPUP has no frame, so the client area equals the bitmap size; WS_EX_TOOLWINDOW keeps
        // it off the taskbar.
        splash_.reset(CreateWindowExA(WS_EX_TOOLWINDOW, kSplashClass, "", WS_POPUP, placed.left, placed.top, placed.width,
                                      placed.height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
        if (!splash_) return false;
        // The handle is stored before the window is shown, so the first WM_PAINT from UpdateWindow
        // already finds it.
        SetWindowLongPtrA(splash_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture_.get()));
        // SW_SHOWNA shows the splash without activating it.
        ShowWindow(splash_.get(), SW_SHOWNA);
        UpdateWindow(splash_.get());
        return true;
    }

    void createInitWindow(const ScreenRect* splash, int screenWidth, int screenHeight) {
        constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;   // single border, no system buttons
        RECT outer{0, 0, kInitWindowClientWidth, kInitWindowClientHeight};
        // Grows the client rectangle to the outer size, caption and border included, which the
        // placement rule needs.
        AdjustWindowRectEx(&outer, style, FALSE, 0);
        const ScreenRect at = PlaceInitializationWindow(splash, outer.right - outer.left, outer.bottom - outer.top,
                                                        screenWidth, screenHeight);
        HINSTANCE module = GetModuleHandleA(nullptr);
        init_.reset(CreateWindowExA(0, kInitClass, MessageText(Message::WizardCaption).c_str(), style, at.left, at.top,
                                    at.width, at.height, nullptr, nullptr, module, nullptr));
        // Without the window no children are made, and bar_ stays null.
        if (!init_) return;
        font_ = messageFont();
        // Child coordinates are client pixels: a 32x32 icon at 16,16, the text from x 56 and the
        // bar from x 16, both ending at x 353, 16 short of the 369-pixel client width.
        HWND picture = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 16, 16, 32, 32, init_.get(),
                                       nullptr, module, nullptr);
        // The icon is loaded shared, so nothing here destroys it.
        SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(startupPicture()), 0);
        HWND label = CreateWindowExA(0, "STATIC", MessageText(Message::PreparingWizard).c_str(),
                                     WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 56, 16, 297, 33, init_.get(), nullptr,
                                     module, nullptr);
        if (font_) SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 16, 56, 337, 17, init_.get(), nullptr,
                               module, nullptr);
        ShowWindow(init_.get(), SW_SHOWNORMAL);
        repaint();
    }

    // UpdateWindow paints at once only where an update region is pending; draining the queue
    // afterwards lets the windows answer the system while the caller keeps the thread busy.
    void repaint() {
        if (init_) UpdateWindow(init_.get());
        if (splash_ && IsWindowVisible(splash_.get())) UpdateWindow(splash_.get());
        handlePendingMessages();
    }

    win::UniqueBitmap picture_;
    win::UniqueFont font_;
    win::UniqueWindow splash_;
    win::UniqueWindow init_;
    // Not owned here: it goes when its parent init_ is destroyed.
    HWND bar_ = nullptr;   // a child of init_
};

} // namespace

// The constructor reports no failure; windows that could not be made leave an object whose calls
// act on null handles.
std::unique_ptr<StartupWindows> showWindowsStartupWindows(const std::string& splashPicture) {
    return std::make_unique<WindowsStartupWindows>(splashPicture);
}

} // namespace velmora
