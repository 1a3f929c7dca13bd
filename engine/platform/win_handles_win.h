// RAII owners for the Windows handles the engine holds: kernel objects and files, directory
// searches, service handles, device contexts, SIDs, local and COM memory, interfaces and
// strings, and the OLE initialisation of a thread. Registry keys are in registry_win.h,
// libraries in library_win.h. Windows builds only.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <winsvc.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace velmora::platform::win {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
// A kernel object handle (token, process, thread, file), closed once.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The process's own access token; empty when it cannot be opened with that access.
inline UniqueHandle processToken(DWORD access) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), access, &token)) return nullptr;
    return UniqueHandle(token);
}

// Owns what CreateFile returned: empty when it failed (INVALID_HANDLE_VALUE), so that
// "if (!file)" is the failure test for files as for every other handle.
inline UniqueHandle fileHandle(HANDLE h) { return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

// One FindFirstFile/FindNextFile enumeration over a mask; the search is closed once.
class FileSearch {
public:
    explicit FileSearch(const std::string& mask) : handle_(FindFirstFileA(mask.c_str(), &entry_)) {}
    ~FileSearch() {
        if (found()) FindClose(handle_);
    }
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // False when nothing matched (or the folder cannot be listed); entry() is then meaningless.
    bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
    const WIN32_FIND_DATAA& entry() const { return entry_; }
    // Moves to the next match; false at the end.
    bool next() { return FindNextFileA(handle_, &entry_) != 0; }

private:
    WIN32_FIND_DATAA entry_{};
    HANDLE handle_;
};

struct ServiceHandleCloser {
    void operator()(SC_HANDLE h) const { CloseServiceHandle(h); }
};
// A service manager or service handle (OpenSCManager, OpenService), closed once.
using UniqueServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
// A device context made by CreateDC.
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// The screen's device context (GetDC of no window), released on destruction.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

struct SidFreer {
    void operator()(PSID sid) const { FreeSid(sid); }
};
// A SID made by AllocateAndInitializeSid.
using UniqueSid = std::unique_ptr<void, SidFreer>;

struct CoTaskFreer {
    void operator()(void* p) const { CoTaskMemFree(p); }
};
// Memory handed out by the COM task allocator (the shell's item lists among it).
template <class T>
using CoTaskPtr = std::unique_ptr<T, CoTaskFreer>;
using UniqueCoTaskMemory = CoTaskPtr<void>;

struct LocalFreer {
    void operator()(void* p) const { LocalFree(p); }
};
// Memory from LocalAlloc, or handed out by a call that allocates with it (FormatMessage).
template <class T>
using LocalPtr = std::unique_ptr<T, LocalFreer>;

struct BstrFreer {
    void operator()(BSTR text) const { SysFreeString(text); }
};
// A string allocated by SysAllocString (or handed out by a COM call).
using UniqueBstr = std::unique_ptr<OLECHAR, BstrFreer>;

// A COM interface pointer, released once.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* get() const { return p_; }
    Interface* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For a call that hands out an interface: releases the current one first.
    Interface** out() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    Interface* p_ = nullptr;
};

// The process's current folder changed to folder for the scope's life and put back afterwards;
// an empty folder (or one that cannot be entered) leaves the current folder as it is.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const std::string& folder) {
        if (folder.empty()) return;
        char saved[MAX_PATH * 2] = {};
        const DWORD n = GetCurrentDirectoryA(sizeof saved, saved);
        if (n > 0 && n < sizeof saved) saved_.assign(saved, n);
        SetCurrentDirectoryA(folder.c_str());
    }
    ~CurrentFolderScope() {
        if (!saved_.empty()) SetCurrentDirectoryA(saved_.c_str());
    }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::string saved_;
};

// OLE initialised on the calling thread for the scope's life (uninitialised only when the
// initialisation succeeded, as the pairing rule requires).
class OleScope {
public:
    OleScope() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleScope() {
        if (initialised_) OleUninitialize();
    }
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;

private:
    bool initialised_;
};

} // namespace velmora::platform::win
