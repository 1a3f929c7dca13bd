// Controls the page paints itself: the containers (the page, panels, group boxes, tab sheets),
// bevels, shapes, gauges and images, and the frames of the kinds that have no window of their
// own yet. Windows builds only.
#pragma once

#include <windows.h>

#include "dialogs/control_model.h"
#include "dialogs/page_resources_win.h"

namespace velmora::dialogs {

// Whether the kind is drawn by PaintControl (a window that only paints and reports clicks).
bool IsPaintedKind(const Control& control);
// Whether the kind holds other controls in a window of its own, painted by PaintContainer.
bool IsContainerKind(const Control& control);

void PaintControl(HDC dc, const RECT& client, const Control& control, PageResources& resources);
void PaintContainer(HDC dc, const RECT& client, const Control& control, PageResources& resources);

} // namespace velmora::dialogs
