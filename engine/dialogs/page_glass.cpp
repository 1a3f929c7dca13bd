// The glass component's settings read from the page model.
#include "dialogs/page_glass.h"

namespace velmora::dialogs {

std::optional<GlassFrame> PageGlass(const Form& form) {
    // Only the first glass component is read; any later one is ignored.
    for (const auto& component : form.components()) {
        const Control& c = *component;
        if (!c.is(ControlClass::VistaGlass)) continue;
        GlassFrame glass;
        // A Tag of 1 on the page itself switches glass off even when the component enables it.
        glass.enabled = c.flag(prop::GlassEnabled) && form.self().tag() != 1;
        glass.sheet = c.flag(prop::SheetofGlass);
        glass.left = static_cast<int>(c.integer(prop::GlassLeft));
        glass.right = static_cast<int>(c.integer(prop::GlassRight));
        glass.top = static_cast<int>(c.integer(prop::GlassTop));
        glass.bottom = static_cast<int>(c.integer(prop::GlassBottom));
        return glass;
    }
    return std::nullopt;
}

bool IsGlassActive(const std::optional<GlassFrame>& glass, unsigned osMajor) {
    // No glass component, a disabled one, or a major version below 6 all give false.
    return osMajor >= 6 && glass && glass->enabled;
}

} // namespace velmora::dialogs
