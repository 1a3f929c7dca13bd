// The control classes a page definition may use: the 39 registered classes in registration
// order, plus the page form itself. Class tests respect derivation (a bit button is a button).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::dialogs {

enum class ControlClass : std::uint8_t {
    Label, Edit, Memo, Button, RzCheckBox, RzRadioButton, ListBox, ComboBox, GroupBox, Panel,
    BitBtn, SpeedButton, MaskEdit, Image, Shape, Bevel, StaticText, Gauge, PageControl, TabSheet,
    RichEdit, TrackBar, ProgressBar, UpDown, Animate, CheckListBox, TreeView, HTMLViewer,
    FileListBox, DirectoryListBox, DriveComboBox, FilterComboBox, PTShellTree, PTShellList,
    PTShellCombo, FlashFrame, RzFormShape, RzBmpButton, VistaGlass,
    PoolTemplate,   // the page form; not registered (a definition's root is read into it)
};

inline constexpr std::size_t kRegisteredClassCount = 39;

// "TLabel", ..., "TPoolTemplate".
std::string_view ClassName(ControlClass kind);
// The registered class of that name (ignoring case, as the class registry looks names up).
std::optional<ControlClass> RegisteredClass(std::string_view name);
// Whether a control of class actual is of class tested or derived from it.
bool IsA(ControlClass actual, ControlClass tested);

} // namespace velmora::dialogs
