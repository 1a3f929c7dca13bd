// The integration tests' hands on a setup's windows: runs velmora-gui-driver.exe under wine64
// on the test display and reads what it prints. Each call acts on the visible top-level
// window with the driver's title; controls are named by their text without "&" or as CLASS#N.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

struct ControlState {
    bool found = false;
    bool enabled = false, visible = false, checked = false, focused = false;
    std::string text;
};

class GuiDriver {
public:
    explicit GuiDriver(std::string title) : title_(std::move(title)) {}

    // Makes sure the Windows programs of the test have an X display (Xvfb, scripts/display.sh).
    static void ensureDisplay();

    // Until the window shows the control (any window of the title when control is empty).
    bool wait(const std::string& control, int seconds = 30) const;
    // Until no visible window has the title.
    bool gone(int seconds = 30) const;
    ControlState get(const std::string& control) const;
    // The focused control as "class|text".
    std::string focus() const;
    bool click(const std::string& control) const;
    // shown: what the box shows afterwards when it differs from the typed text (input masks).
    bool type(const std::string& control, const std::string& text, const std::string& shown = {}) const;
    bool scroll(const std::string& control) const;
    bool key(const std::string& name) const;
    // Clicks a list box's row (0-based), twice for a double click.
    bool listClick(const std::string& list, int row, bool twice = false) const;
    // Chooses a combo box's entry by its whole text, as the keyboard does.
    bool choose(const std::string& combo, const std::string& entry) const;
    // Clicks a control at a point of its client area.
    bool clickAt(const std::string& control, int x, int y) const;
    // Opens the context menu of a tree view's node-th visible node and chooses its item-th entry.
    bool menu(const std::string& tree, int node, int item) const;
    // Samples a progress bar until its page goes away: one "position/maximum [status]" per
    // change seen; empty when the bar was not found.
    std::vector<std::string> watch(const std::string& bar, const std::string& status = {}) const;
    // The Close command, as Alt+F4 gives it.
    bool close() const;

    // The driver's output and exit code for any command on this title.
    std::pair<int, std::string> run(const std::vector<std::string>& arguments) const;

private:
    std::string title_;
};

} // namespace velmora::testing
