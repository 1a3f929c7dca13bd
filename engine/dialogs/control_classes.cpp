/*
 * Gives each ControlClass its registered name by its position in kNames. It finds a class from a
 * name ignoring case, and answers derivation with one fixed rule.
 */
#include "dialogs/control_classes.h"

#include <array>

#include "core/text.h"

namespace velmora::dialogs {
namespace {

// Must follow the ControlClass order, because ClassName indexes by the enum value; the extra last
// name belongs to the page form.
constexpr std::array<std::string_view, kRegisteredClassCount + 1> kNames = {
    "TLabel", "TEdit", "TMemo", "TButton", "TRzCheckBox", "TRzRadioButton", "TListBox", "TComboBox",
    "TGroupBox", "TPanel", "TBitBtn", "TSpeedButton", "TMaskEdit", "TImage", "TShape", "TBevel",
    "TStaticText", "TGauge", "TPageControl", "TTabSheet", "TRichEdit", "TTrackBar", "TProgressBar",
    "TUpDown", "TAnimate", "TCheckListBox", "TTreeView", "THTMLViewer", "TFileListBox",
    "TDirectoryListBox", "TDriveComboBox", "TFilterComboBox", "TPTShellTree", "TPTShellList",
    "TPTShellCombo", "TFlashFrame", "TRzFormShape", "TRzBmpButton", "TVistaGlass", "TPoolTemplate",
};

} // namespace

std::string_view ClassName(ControlClass kind) { return kNames[static_cast<std::size_t>(kind)]; }

std::optional<ControlClass> RegisteredClass(std::string_view name) {
    // Stops before the last name, so "TPoolTemplate" never matches and gives nullopt.
    for (std::size_t i = 0; i < kRegisteredClassCount; ++i)
        if (text::equalsIgnoreCase(kNames[i], name)) return static_cast<ControlClass>(i);
    return std::nullopt;
}

bool IsA(ControlClass actual, ControlClass tested) {
    // Among the registered classes only the bit button derives from another one of them.
    return actual == tested || (actual == ControlClass::BitBtn && tested == ControlClass::Button);
}

} // namespace velmora::dialogs
