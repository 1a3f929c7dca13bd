// The native window of each control kind: which window class and styles show it, and how its
// content (text, items, check marks, tree nodes, ranges, a rich-text document) is written into
// the window from the model. Windows builds only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "dialogs/control_model.h"

namespace velmora::dialogs {

// The window classes the page registers for itself.
inline constexpr const char* kPageClass = "VelmoraPage";
inline constexpr const char* kContainerClass = "VelmoraContainer";
inline constexpr const char* kPaintedClass = "VelmoraPainted";

struct NativeWindow {
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
};

// Loads the common controls (progress bar, track bar, tree view, up-down, tab control) and a
// rich-edit library once per process; the rich-edit window class to use ("" when none loads).
const std::string& PrepareControlLibraries();

// Kinds shown as a list box / a combo box whose items are the control's lines.
bool IsListKind(const Control& control);
bool IsComboKind(const Control& control);
// Kinds shown as a push button (the default and cancel buttons are among them).
bool IsPushButtonKind(const Control& control);

// The window class and styles of a control's window (child, clipping and visibility included).
NativeWindow NativeWindowFor(const Control& control);

// Whether the window's text is the control's Caption / Text / lines, and that text.
bool ShowsText(const Control& control);
std::string ShownText(const Control& control);

// The whole text of a window.
std::string WindowText(HWND window);

// Content writers: each compares with what the window shows where that is cheap and writes only
// what differs, so a refresh from the model does not fire the window's change notifications.
void WriteText(HWND window, const Control& control);
void WriteItems(HWND window, const Control& control);
void WriteSelection(HWND window, const Control& control);
void WriteTree(HWND window, const Control& control);
void WriteTreeSelection(HWND window, const Control& control);
void WriteRange(HWND window, const Control& control);
void WriteRichText(HWND window, const Control& control);
void WriteStates(HWND window, const Control& control);

// The model's check state of a check box or radio button as BST_* value.
WPARAM CheckState(const Control& control);

// The node index a tree item stands for (its lParam), -1 for none.
std::ptrdiff_t TreeItemNode(HWND tree, HTREEITEM item);

} // namespace velmora::dialogs
