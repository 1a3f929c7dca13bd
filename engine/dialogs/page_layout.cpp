/*
 * Window-free rules for placing pages and ordering their controls. PagePlacement keeps the last
 * page's size and position between calls, while the other functions only read TabOrder and the
 * scroll values they are given.
 */
#include "dialogs/page_layout.h"

#include <algorithm>

namespace velmora::dialogs {

ScreenRect PagePlacement::Place(int width, int height, const ScreenRect& area) {
    // Every Place clears a pending recentre; without one, the position comes from Remember.
    if (width != width_ || height != height_) recentre_ = true;
    ScreenRect placed{left_, top_, width, height};
    if (recentre_) {
        placed.left = area.left + (area.width - width) / 2;
        placed.top = area.top + (area.height - height) / 2;
        width_ = width;
        height_ = height;
    }
    recentre_ = false;
    return placed;
}

bool HasTabOrder(const Control& c) { return KindOf(c.kind()).traits.tabOrder; }

std::vector<Control*> CreationOrder(const Control& parent) {
    std::vector<Control*> windowed, painted;
    for (Control* child : parent.children()) (HasTabOrder(*child) ? windowed : painted).push_back(child);
    // A control without a stored tab order goes after those that have one.
    auto order = [](const Control* c) {
        const std::int64_t tab = c->integer(prop::TabOrder);
        return tab < 0 ? INT64_MAX : tab;
    };
    std::stable_sort(windowed.begin(), windowed.end(),
                     [&](const Control* a, const Control* b) { return order(a) < order(b); });
    windowed.insert(windowed.end(), painted.begin(), painted.end());
    return windowed;
}

std::vector<Control*> FocusAdvanceTargets(const Control& edit) {
    std::vector<Control*> out;
    const std::int64_t next = edit.integer(prop::TabOrder) + 1;
    for (Control* child : edit.form().self().children())
        if (child != &edit && HasTabOrder(*child) && child->integer(prop::TabOrder) == next) out.push_back(child);
    return out;
}

bool ShowsEnd(int maximum, int position, unsigned page) {
    // long long keeps maximum - position from overflowing: maximum 100, position 90, page 10
    // leaves 10, which counts as the end.
    const long long left = static_cast<long long>(maximum) - position;
    return left < 0 || static_cast<long long>(page) >= left;
}

} // namespace velmora::dialogs
