// One row per control class, read by every layer that treats kinds differently: the published
// properties, what binding does with a control, which handlers it gets and what they write back
// into the variables, and how the window layer shows it and decodes its input. A new kind is a
// row here (and its enumerator); the rules behind the columns live once, where they are used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dialogs/control_classes.h"

namespace velmora::dialogs {

// The events a control can raise, and the engine's handlers that binding attaches to them.
enum class ControlEvent : std::uint8_t { Click, Change, MouseUp, KeyUp, ClickCheck, HotSpotClick, MetaRefresh };
inline constexpr std::size_t kControlEventCount = 7;

enum class Handler : std::uint8_t {
    None,
    Label1Click, Button1Click, BitBtn1Click, SpeedButton1Click, RzBmpButton1Click, Image1Click,
    Shape1MouseUp,
    Edit1Change, MaskEdit1Change, MaskEdit1KeyUp, Memo1Change, RichEdit1Change,
    CheckBox1Click, RadioButton1Click, ListBox1Click, ComboBox1Change, ComboBox1Click,
    CheckListBox1Click, CheckListBox1ClickCheck,
    TreeView1Change, TreeView1MouseUp, TreeView1KeyUp, TrackBar1Change,
    FileListBox1Change, DirectoryListBox1Change, DriveComboBox1Change,
    PTShellTree1Change, PTShellList1Change, PTShellCombo1Change,
    HtmlHotSpotClick, HtmlMetaRefresh,
};
inline constexpr std::size_t kHandlerCount = 32;

// --- the handlers ---

// What a handler writes into the control's bound variable.
enum class EventValue : std::uint8_t {
    Nothing,
    Text,                // the Text property
    Lines,               // the lines, line breaks as $NEWLINE$ markers
    Checked,             // TRUE / FALSE
    RadioGroup,          // every bound radio button of the page writes its own TRUE / FALSE
    SelectedItem,        // the selected item, followed by $NEWLINE$
    CheckedItems,        // each checked item followed by $NEWLINE$; a component list (Tag 1) applies its checks
    SelectedComponent,   // nothing written; a component list (Tag 1) selects the item's component
    SelectedNode,        // the selected node's text; a component tree (Tag 1) selects the node's component
    Position,            // the Position property
    SelectedFile,        // the file list's folder and selected file
    Folder,              // the folder the control shows
    SelectedShellItem,   // the folder or file selected in a shell list
    Drive,               // the root of the drive the control shows ("C:\")
};

// What follows the write, in this order, before the page's rules are evaluated (which always
// happens) and the focus moves on.
enum AfterEvent : std::uint8_t {
    kRulesOnly = 0,
    kInfoTexts = 1,         // the component information texts
    kLiveControls = 2,      // the controls that show a variable live (Tag 100)
    kTargetEdits = 4,       // a Tag 1 folder control refills the page's Tag 2 target folder edits
    kAdvanceWhenFull = 8,   // a full fixed-length edit hands the focus on
};

struct HandlerRow {
    Handler handler;
    std::string_view name;    // also the caller label of the variable assignments it makes
    EventValue writes = EventValue::Nothing;
    std::uint8_t after = kRulesOnly;
    bool staysAttached = false;     // after the page is unbound
    bool runsWhileBinding = false;  // also while the page is being bound
    bool clickAction = false;       // the window layer runs the page's click action
};

const HandlerRow& HandlerOf(Handler handler);

// --- the kinds ---

// A text binding fills from the page's templates (and the active language's translations).
enum class TextTemplate : std::uint8_t { None, Caption, Items };

// When binding attaches a handler.
enum class Attach : std::uint8_t { Always, Bound, Tag1, Tag1OrBound };

struct HandlerBinding {
    ControlEvent event = ControlEvent::Click;
    Handler handler = Handler::None;
    Attach when = Attach::Always;
};

// What binding does beyond the templates and handlers: how a bound variable's value (or the
// run's progress, or a support file) shows in the control.
enum class BindRule : std::uint8_t {
    None,
    ProgressText,     // a Tag 1 static text shows PROGRESSTEXT
    ProgressBar,      // a Tag 1 bar shows PROGRESS
    ProgressGauge,    // a Tag 1 gauge shows PROGRESS
    Position,         // an integer value moves the position
    Checked,          // the value as a boolean
    SelectItem,       // the item equal to the value is selected
    CheckItems,       // the items among the value's lines are checked; Tag 1 lists the components
    ComboText,        // the value selects an item (drop-down list) or is the text
    EditText,         // template, translation, value, then the Tag's default
    MaskedText,       // as EditText, values expanded without tidying them as paths
    Memo,             // lines from the value (or the template); Tag 1 / 2 read a support file
    RichEdit,         // as Memo, rich text support files first
    IndexPage,        // a Tag 1 viewer loads the support folder's index page
    Movie,            // a Tag 1 frame loads the support folder's movie
    Animation,        // starts playing
    Tree,             // node texts expanded; Tag 1 lists the components
    FileFolder,       // the folder of the value's file; Tag 1 the nearest existing target folder
    BrowsedFolder,    // the value's folder; Tag 1 the nearest target folder or its parent
    Folder,           // the value's folder; Tag 1 the nearest target folder
    Drive,            // the value's drive; Tag 1 the nearest target folder's drive
};

// How a Tag 100 control follows its variable (RefreshLiveControls).
enum class LiveRule : std::uint8_t { None, Text, FileOrFolder, Folder, Drive };

// The native window that shows the kind; the window layer maps each to a class and styles.
enum class WindowShape : std::uint8_t {
    None,   // no child window of its own (the page form, the glass setting)
    Painted, Label, StaticText, PushButton, CheckBox, RadioButton, Edit, Memo, RichEdit, ListBox,
    CheckListBox, FolderList, PickList, ComboBox, Container, Tabs, ProgressBar, TrackBar, UpDown,
    ShellTree, ShellList, HtmlViewer, Animation, TreeView,
};

// What the window's own text is.
enum class TextShown : std::uint8_t { None, Caption, Text, MaskedText, Lines, EditableComboText };

// How the window layer turns the window's notifications into changes of the model.
enum class InputRule : std::uint8_t {
    None,
    Click,          // a click runs the click action
    CheckBox,       // a click steps the check state
    RadioButton,    // a click checks it
    EditText,       // the typed text (through the edit mask) is the Text
    MemoText,       // the typed text is the lines
    ItemClick,      // the selected item
    FileItem,       // the selected file
    FolderRows,     // a chosen row opens its folder
    FilterChoice,   // the chosen filter becomes the file list's mask
    DriveChoice,    // the chosen drive opens
    ComboChoice,    // the chosen item or the typed text
    Tree,           // selection, node icon clicks, the context-menu key
    ShellTree,      // opening and selecting folders
    ShellList,      // selecting and opening items
    Tabs,           // the chosen sheet becomes ActivePage
    TrackBar,       // the position
    UpDown,         // the position
};

struct KindTraits {
    bool tabOrder = true;        // a window that takes the focus and has a tab order
    bool container = false;      // holds other controls in a window of its own
    bool seeThrough = false;     // the parent's background while the class's default colour is kept
    bool inputColours = false;   // the window colour behind its text (inputs, lists)
    bool hooked = false;         // the page sees the window's own messages (keys, scrolling)
    bool showsSelection = false; // binding keeps the selection shown without the focus
};

struct ControlKindRow {
    ControlClass kind;
    std::string_view name;
    // Property groups, in the compact form PublishedProperties reads.
    std::array<std::string_view, 6> properties{};
    std::optional<ControlClass> base{};   // the registered class it derives from
    KindTraits traits{};
    TextTemplate textTemplate = TextTemplate::None;
    std::array<HandlerBinding, 3> handlers{};
    BindRule binding = BindRule::None;
    LiveRule live = LiveRule::None;
    WindowShape window = WindowShape::None;
    TextShown shown = TextShown::None;
    InputRule input = InputRule::None;
};

const ControlKindRow& KindOf(ControlClass kind);

} // namespace velmora::dialogs
