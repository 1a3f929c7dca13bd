// velmora-gui-driver: drives a program's windows from outside, as a user would, for the
// integration tests and the screenshot script. It finds a visible top-level window by its
// title, lists its controls, reads a control's text and state, clicks, types, scrolls and
// presses keys. A control is named by its text (accelerator marks "&" left out) or as
// CLASS#N, the N-th control of that window class (1-based, in tab order).
//
//   wait TITLE [CONTROL] [SECONDS]   until a visible window TITLE (showing CONTROL) exists
//   gone TITLE [SECONDS]             until no visible window has that title
//   list TITLE                       one line per control: class|text|enabled|visible|checked
//   get TITLE CONTROL                enabled=0/1 visible=0/1 checked=0/1 focused=0/1 text=...
//   focus TITLE                      the focused control as class|text
//   click TITLE CONTROL              refuses a control that is missing, hidden or disabled
//   type TITLE CONTROL TEXT [SHOWN]  replaces an edit box's text, key by key, and waits until it
//                                    shows SHOWN (the typed text when not given; masked boxes
//                                    show their literals and blanks too)
//   scroll TITLE CONTROL             scrolls a control to its end
//   key TITLE enter|escape|tab       a key pressed on the focused control
//   close TITLE                      the Close command (what Alt+F4 sends)
//   rect TITLE                       left top width height of the window
//   choose TITLE COMBO TEXT          chooses the combo box's entry TEXT (its whole text) as the
//                                    keyboard does: selected, then reported to its parent
//   listclick TITLE LIST ROW [double]  clicks (or double-clicks) a list box's or list view's
//                                    ROW-th row (0-based)
//   clickat TITLE CONTROL X Y        clicks a control at a point of its client area
//   menu TITLE TREE NODE ITEM        selects the NODE-th visible node (1-based) of a tree view,
//                                    opens its context menu with the menu key and chooses the
//                                    ITEM-th entry (1-based) with the arrow keys and Enter
//   watch TITLE BAR [STATUS]         waits (1 min at most) for progress bar BAR, then samples it
//                                    until its page goes (3 min at most): "position/maximum
//                                    [status text] @ms" at each change
//
// Exit code 0 on success, 1 when the window or control is not as asked, 2 for bad usage.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Failure {
    std::string message;
};

std::string withoutAccelerators(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// WM_GETTEXT works across processes (GetWindowText does not for controls).
std::string textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    std::string out(length + 1, '\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(out.data()), SMTO_ABORTIFHUNG, 5000, &got);
    out.resize(got);
    return out;
}

std::string classOf(HWND window) {
    char name[128] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool visible(HWND window) { return IsWindowVisible(window) != FALSE; }

BOOL CALLBACK collect(HWND window, LPARAM found) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> topWindows(const std::string& title) {
    std::vector<HWND> all, found;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
    for (HWND window : all)
        if (visible(window) && textOf(window) == title) found.push_back(window);
    return found;
}

std::vector<HWND> controlsOf(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND findControl(HWND window, const std::string& name) {
    const std::size_t hash = name.rfind('#');
    if (hash != std::string::npos && hash + 1 < name.size() && name.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        const std::string wantedClass = name.substr(0, hash);
        int wanted = std::atoi(name.c_str() + hash + 1);
        for (HWND child : controlsOf(window))
            if (lstrcmpiA(classOf(child).c_str(), wantedClass.c_str()) == 0 && --wanted == 0) return child;
        return nullptr;
    }
    HWND hidden = nullptr;
    for (HWND child : controlsOf(window)) {
        if (withoutAccelerators(textOf(child)) != name) continue;
        if (visible(child)) return child;
        if (!hidden) hidden = child;
    }
    return hidden;
}

// The titles of the visible top-level windows, for a failure's message.
std::string visibleTitles() {
    std::vector<HWND> all;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
    std::string out;
    for (HWND w : all)
        if (visible(w)) out += (out.empty() ? "\"" : ", \"") + textOf(w) + "\"";
    return out.empty() ? "none" : out;
}

// The topmost visible window with that title; with a control name, the topmost one showing it.
HWND window(const std::string& title, const std::string& control = {}) {
    for (HWND w : topWindows(title)) {
        if (control.empty()) return w;
        if (HWND c = findControl(w, control); c && visible(c)) return w;
    }
    throw Failure{"no visible window \"" + title + "\"" + (control.empty() ? "" : " showing \"" + control + "\"") +
                  " (visible: " + visibleTitles() + ")"};
}

HWND control(HWND top, const std::string& name) {
    HWND c = findControl(top, name);
    if (!c) throw Failure{"no control \"" + name + "\""};
    return c;
}

HWND focusOf(HWND top) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool checked(HWND c) {
    if (lstrcmpiA(classOf(c).c_str(), "Button") != 0) return false;
    DWORD_PTR state = 0;
    SendMessageTimeoutA(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return state == BST_CHECKED;
}

template <class Condition>
void waitFor(double seconds, Condition condition, const std::string& what) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
    for (;;) {
        try {
            if (condition()) return;
        } catch (const Failure&) {
        }
        if (static_cast<LONG>(GetTickCount() - until) > 0) throw Failure{"timed out waiting for " + what};
        Sleep(50);
    }
}

void postClick(HWND c) {
    const std::string cls = classOf(c);
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        PostMessageA(c, BM_CLICK, 0, 0);
        return;
    }
    PostMessageA(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageA(c, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

void pressKey(HWND target, UINT key) {
    const UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    PostMessageA(target, WM_KEYDOWN, key, 1 | (scan << 16));
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB)
        PostMessageA(target, WM_CHAR, key == VK_RETURN ? '\r' : key == VK_ESCAPE ? 27 : '\t', 1 | (scan << 16));
    PostMessageA(target, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
}

int run(const std::vector<std::string>& a) {
    if (a.size() < 2) return 2;
    const std::string& command = a[0];
    const std::string& title = a[1];
    auto arg = [&](std::size_t i) -> const std::string& {
        if (i >= a.size()) throw Failure{"missing argument for " + command};
        return a[i];
    };
    if (command == "wait") {
        const std::string wanted = a.size() > 2 ? a[2] : std::string();
        const double seconds = a.size() > 3 ? std::atof(a[3].c_str()) : 30.0;
        waitFor(seconds, [&] { return window(title, wanted) != nullptr; }, "\"" + title + "\"");
        // Once its thread is back in its message loop, the window is fully shown (focus set).
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(window(title, wanted), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    } else if (command == "gone") {
        const double seconds = a.size() > 2 ? std::atof(a[2].c_str()) : 30.0;
        waitFor(seconds, [&] { return topWindows(title).empty(); }, "\"" + title + "\" to go");
    } else if (command == "list") {
        for (HWND c : controlsOf(window(title)))
            std::printf("%s|%s|%d|%d|%d\n", classOf(c).c_str(), textOf(c).c_str(), IsWindowEnabled(c) ? 1 : 0,
                        visible(c) ? 1 : 0, checked(c) ? 1 : 0);
    } else if (command == "get") {
        HWND top = window(title, arg(2));
        HWND c = control(top, arg(2));
        std::printf("enabled=%d visible=%d checked=%d focused=%d text=%s\n", IsWindowEnabled(c) ? 1 : 0,
                    visible(c) ? 1 : 0, checked(c) ? 1 : 0, focusOf(top) == c ? 1 : 0, textOf(c).c_str());
    } else if (command == "focus") {
        HWND focus = focusOf(window(title));
        if (!focus) throw Failure{"nothing has the focus"};
        std::printf("%s|%s\n", classOf(focus).c_str(), textOf(focus).c_str());
    } else if (command == "click") {
        HWND c = control(window(title, arg(2)), arg(2));
        if (!visible(c)) throw Failure{"\"" + arg(2) + "\" is hidden"};
        if (!IsWindowEnabled(c)) throw Failure{"\"" + arg(2) + "\" is disabled"};
        postClick(c);
    } else if (command == "type") {
        HWND c = control(window(title), arg(2));
        const std::string typed = arg(3);
        const std::string wanted = a.size() > 4 ? a[4] : typed;
        if (!IsWindowEnabled(c)) throw Failure{"\"" + arg(2) + "\" is disabled"};
        PostMessageA(c, EM_SETSEL, 0, -1);
        PostMessageA(c, WM_CHAR, VK_BACK, 1);
        for (unsigned char ch : typed) PostMessageA(c, WM_CHAR, ch, 1);
        waitFor(10, [&] { return textOf(c) == wanted; }, "the typed text");
    } else if (command == "choose") {
        HWND c = control(window(title, arg(2)), arg(2));
        const std::string wanted = arg(3);
        if (!IsWindowEnabled(c)) throw Failure{"\"" + arg(2) + "\" is disabled"};
        DWORD_PTR found = 0;
        SendMessageTimeoutA(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str()),
                            SMTO_ABORTIFHUNG, 5000, &found);
        if (static_cast<int>(found) < 0) throw Failure{"no entry \"" + wanted + "\""};
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(c, CB_SETCURSEL, found, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        const WPARAM notice = MAKEWPARAM(GetDlgCtrlID(c), CBN_SELCHANGE);
        SendMessageTimeoutA(GetParent(c), WM_COMMAND, notice, reinterpret_cast<LPARAM>(c), SMTO_ABORTIFHUNG, 5000, &ignored);
        waitFor(10, [&] { return textOf(c) == wanted; }, "the chosen entry");
    } else if (command == "scroll") {
        HWND c = control(window(title), arg(2));
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(c, WM_VSCROLL, SB_BOTTOM, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    } else if (command == "key") {
        HWND top = window(title);
        HWND target = focusOf(top);
        const std::string& name = arg(2);
        const UINT key = name == "enter" ? VK_RETURN : name == "escape" ? VK_ESCAPE : name == "tab" ? VK_TAB : 0;
        if (!key) return 2;
        pressKey(target ? target : top, key);
    } else if (command == "close") {
        PostMessageA(window(title), WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (command == "listclick") {
        HWND list = control(window(title, arg(2)), arg(2));
        const int row = std::atoi(arg(3).c_str());
        const bool twice = a.size() > 4 && a[4] == "double";
        int top = 0, height = 0, offset = 0;
        if (lstrcmpiA(classOf(list).c_str(), WC_LISTVIEWA) == 0) {
            // A list view's row height is not readable from outside: its client height (below
            // the header, when it shows one) over the rows it shows per page.
            top = static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
            const int perPage = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
            RECT client{}, header{};
            GetClientRect(list, &client);
            if (HWND h = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0)); h && IsWindowVisible(h)) {
                GetWindowRect(h, &header);
                offset = header.bottom - header.top;
            }
            height = perPage > 0 ? (client.bottom - offset) / perPage : 0;
        } else {
            top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
            height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        }
        if (row < top || height <= 0) throw Failure{"row " + arg(3) + " is not on screen"};
        const LPARAM at = MAKELPARAM(24, offset + (row - top) * height + height / 2);
        PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(list, WM_LBUTTONUP, 0, at);
        if (twice) {
            PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            PostMessageA(list, WM_LBUTTONUP, 0, at);
        }
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(list, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    } else if (command == "clickat") {
        HWND target = control(window(title, arg(2)), arg(2));
        const LPARAM at = MAKELPARAM(std::atoi(arg(3).c_str()), std::atoi(arg(4).c_str()));
        PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(target, WM_LBUTTONUP, 0, at);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    } else if (command == "menu") {
        HWND tree = control(window(title, arg(2)), arg(2));
        const int node = std::atoi(arg(3).c_str());
        const int item = std::atoi(arg(4).c_str());
        if (node < 1 || item < 1) return 2;
        auto item_at = [tree](int n) {
            auto at = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            while (at && --n > 0) at = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE,
                                                                                reinterpret_cast<LPARAM>(at)));
            return at;
        };
        HTREEITEM chosen = item_at(node);
        if (!chosen) throw Failure{"no node " + arg(3)};
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
        pressKey(tree, VK_APPS);
        auto menuShown = [] { return FindWindowA("#32768", nullptr) && IsWindowVisible(FindWindowA("#32768", nullptr)); };
        waitFor(10, menuShown, "the context menu");
        // The menu's loop takes every key of its thread, whichever window it is posted to.
        for (int i = 0; i < item; ++i) pressKey(tree, VK_DOWN);
        pressKey(tree, VK_RETURN);
        waitFor(10, [&] { return !menuShown(); }, "the context menu to close");
    } else if (command == "watch") {
        // Samples a progress bar until its page goes away: prints "position/maximum" and the
        // window's status text each time either changes, so a test can see a bar move.
        waitFor(60, [&] { return window(title, arg(2)) != nullptr; }, "\"" + arg(2) + "\"");
        HWND top = window(title, arg(2));
        HWND bar = control(top, arg(2));
        const std::string status = a.size() > 3 ? a[3] : std::string();
        const DWORD until = GetTickCount() + 180000;
        std::string last;
        while (IsWindow(bar) && visible(bar) && static_cast<LONG>(GetTickCount() - until) < 0) {
            DWORD_PTR position = 0, maximum = 0;
            SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position);
            SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 5000, &maximum);
            std::string line = std::to_string(position) + "/" + std::to_string(maximum);
            if (!status.empty())
                if (HWND s = findControl(top, status)) line += " " + textOf(s);
            if (line != last) {
                std::printf("%s @%lu\n", line.c_str(), GetTickCount() - (until - 180000));
                std::fflush(stdout);
                last = line;
            }
            Sleep(20);
        }
    } else if (command == "rect") {
        RECT r;
        GetWindowRect(window(title), &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const int code = run(args);
        if (code == 2) std::fprintf(stderr, "usage: see the top of gui_driver.cpp\n");
        return code;
    } catch (const Failure& f) {
        std::fprintf(stderr, "%s\n", f.message.c_str());
        return 1;
    }
}
