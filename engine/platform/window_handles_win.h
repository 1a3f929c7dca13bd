// RAII owners for the user interface's handles: windows, GDI objects (fonts, brushes, pens,
// bitmaps), a paint cycle, an object selected into a device context for a scope, and a window
// procedure replaced for the life of its owner. Windows builds only.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace velmora::platform::win {

struct WindowDestroyer {
    void operator()(HWND window) const {
        if (window) DestroyWindow(window);
    }
};
// A window this code created, destroyed once (with its child windows).
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const {
        if (object) DeleteObject(object);
    }
};
template <class Handle>
using UniqueGdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;
using UniqueFont = UniqueGdiObject<HFONT>;
using UniqueBrush = UniqueGdiObject<HBRUSH>;
using UniquePen = UniqueGdiObject<HPEN>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;

struct MenuDestroyer {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
// A menu this code created (a popup menu), destroyed once.
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

struct MemoryDcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
// A memory device context (CreateCompatibleDC), deleted once.
using UniqueMemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, MemoryDcDeleter>;

// BeginPaint .. EndPaint of one WM_PAINT.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    ~PaintScope() { EndPaint(window_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// An object selected into a device context until the scope ends.
class SelectionScope {
public:
    SelectionScope(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~SelectionScope() {
        if (previous_) SelectObject(dc_, previous_);
    }
    SelectionScope(const SelectionScope&) = delete;
    SelectionScope& operator=(const SelectionScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A window's procedure replaced by another until the owner goes; the replacement passes what
// it does not handle to previous().
class WindowProcedureHook {
public:
    WindowProcedureHook() = default;
    WindowProcedureHook(HWND window, WNDPROC procedure)
        : window_(window),
          previous_(reinterpret_cast<WNDPROC>(
              SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)))) {}
    ~WindowProcedureHook() { restore(); }
    WindowProcedureHook(WindowProcedureHook&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
    WindowProcedureHook& operator=(WindowProcedureHook&& other) noexcept {
        if (this != &other) {
            restore();
            window_ = std::exchange(other.window_, nullptr);
            previous_ = std::exchange(other.previous_, nullptr);
        }
        return *this;
    }
    WindowProcedureHook(const WindowProcedureHook&) = delete;
    WindowProcedureHook& operator=(const WindowProcedureHook&) = delete;

    explicit operator bool() const { return window_ != nullptr; }
    WNDPROC previous() const { return previous_; }

private:
    void restore() {
        if (window_ && previous_ && IsWindow(window_))
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        window_ = nullptr;
    }
    HWND window_ = nullptr;
    WNDPROC previous_ = nullptr;
};

} // namespace velmora::platform::win
