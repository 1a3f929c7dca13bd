// Where pages and their controls go, without windows: the placement of a page when it is shown,
// the order in which a parent's controls are created (which is also the keyboard's tab order),
// the controls a full fixed-length edit box hands the focus to, and when a watched memo counts
// as read to its end.
#pragma once

#include <vector>

#include "dialogs/control_model.h"

namespace velmora::dialogs {

struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The first page of a run is centred on the screen; a later page of the same size appears
// exactly where the previous page stood (also after the user moved it); a page of another size
// is centred again.
class PagePlacement {
public:
    // Where a page of that size goes.
    ScreenRect Place(int width, int height, const ScreenRect& workArea);
    // Where the page shown last stands now.
    void Remember(int left, int top) {
        left_ = left;
        top_ = top;
    }
    // The next page is centred whatever its size.
    void Recentre() { recentre_ = true; }

private:
    bool recentre_ = true;
    int width_ = 0, height_ = 0, left_ = 0, top_ = 0;
};

// Kinds shown as a window of their own that can take the focus and have a tab order; the
// others (labels, bevels, shapes, images, ...) are painted by their parent's side.
bool HasTabOrder(const Control& control);

// A parent's controls in the order their windows are made: those with a tab order by TabOrder
// (the definition's order among equals), then the others in the definition's order. The
// keyboard steps through the first group in this order.
std::vector<Control*> CreationOrder(const Control& parent);

// The controls that receive the focus when the edit box is full: the page's own children whose
// TabOrder is the edit's plus one.
std::vector<Control*> FocusAdvanceTargets(const Control& edit);

// Whether a vertical scroll position shows the end of the text: the range's last line is on the
// page (a position past the range counts as the end).
bool ShowsEnd(int maximum, int position, unsigned page);

} // namespace velmora::dialogs
