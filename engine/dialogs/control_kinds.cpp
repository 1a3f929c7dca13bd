/*
 * Describes every event handler and every control class in two constant tables indexed by
 * enumeration value. kHandlers gives a handler's name, the value its event carries and how it is
 * treated. kKinds gives a class's name, its published properties with defaults, its traits, the
 * handlers its events attach to, and how it binds, shows text and takes input. Compile-time
 * assertions keep both tables complete and in enumeration order, which lets HandlerOf and KindOf
 * index without searching. ClassName, RegisteredClass and IsA are answered from the kind rows.
 */
#include "dialogs/control_kinds.h"

#include "core/text.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;
using E = ControlEvent;
using H = Handler;
using V = EventValue;

// --- handlers ---

constexpr HandlerRow kHandlers[] = {
    {H::None, ""},
    {H::Label1Click, "Label1Click", V::Nothing, kRulesOnly, false, false, true},
    {H::Button1Click, "Button1Click", V::Nothing, kRulesOnly, false, false, true},
    {H::BitBtn1Click, "BitBtn1Click", V::Nothing, kRulesOnly, false, false, true},
    {H::SpeedButton1Click, "SpeedButton1Click", V::Nothing, kRulesOnly, false, false, true},
    {H::RzBmpButton1Click, "RzBmpButton1Click", V::Nothing, kRulesOnly, false, false, true},
    {H::Image1Click, "Image1Click", V::Nothing, kRulesOnly, false, false, true},
    {H::Shape1MouseUp, "Shape1MouseUp", V::Nothing, kRulesOnly, false, false, true},
    {H::Edit1Change, "Edit1Change", V::Text, kInfoTexts | kLiveControls | kAdvanceWhenFull},
    {H::MaskEdit1Change, "MaskEdit1Change", V::Text, kInfoTexts | kLiveControls},
    {H::MaskEdit1KeyUp, "MaskEdit1KeyUp", V::Nothing, kRulesOnly, false, true},
    {H::Memo1Change, "Memo1Change", V::Lines, kInfoTexts},
    {H::RichEdit1Change, "RichEdit1Change", V::Lines, kInfoTexts},
    {H::CheckBox1Click, "CheckBox1Click", V::Checked},
    {H::RadioButton1Click, "RadioButton1Click", V::RadioGroup},
    {H::ListBox1Click, "ListBox1Click", V::SelectedItem},
    {H::ComboBox1Change, "ComboBox1Change", V::Text},
    {H::ComboBox1Click, "ComboBox1Click", V::Text, kRulesOnly, true},
    {H::CheckListBox1Click, "CheckListBox1Click", V::SelectedComponent},
    {H::CheckListBox1ClickCheck, "CheckListBox1ClickCheck", V::CheckedItems, kRulesOnly, true, true},
    {H::TreeView1Change, "TreeView1Change", V::SelectedNode},
    {H::TreeView1MouseUp, "TreeView1MouseUp", V::Nothing, kRulesOnly, true, true},
    {H::TreeView1KeyUp, "TreeView1KeyUp", V::Nothing, kRulesOnly, true, true},
    {H::TrackBar1Change, "TrackBar1Change", V::Position},
    {H::FileListBox1Change, "FileListBox1Change", V::SelectedFile, kLiveControls | kTargetEdits},
    {H::DirectoryListBox1Change, "DirectoryListBox1Change", V::Folder, kLiveControls | kTargetEdits},
    {H::DriveComboBox1Change, "DriveComboBox1Change", V::Drive, kLiveControls | kTargetEdits},
    {H::PTShellTree1Change, "PTShellTree1Change", V::Folder, kLiveControls | kTargetEdits},
    {H::PTShellList1Change, "PTShellList1Change", V::SelectedShellItem, kLiveControls | kTargetEdits},
    {H::PTShellCombo1Change, "PTShellCombo1Change", V::Folder, kLiveControls | kTargetEdits},
    // The HTML viewer's events act in the window layer; here they only evaluate the rules.
    {H::HtmlHotSpotClick, "htmlLite1HotSpotClick"},
    {H::HtmlMetaRefresh, "htmlLite1MetaRefresh"},
};
// kHandlers must hold exactly kHandlerCount rows, so HandlerOf can index by the enum value. Fields
// after the name are positional, and any left out take HandlerRow's defaults, as in the None row
// and the two HTML rows. A row that sets a later field must also give every field before it, as
// Label1Click gives V::Nothing and kRulesOnly before its three flags. Flags combine with |.
// Edit1Change and MaskEdit1Change differ only in kAdvanceWhenFull, and the six file, folder, drive
// and shell handlers share kLiveControls | kTargetEdits.
static_assert(std::size(kHandlers) == kHandlerCount);

// Runs at compile time and fails on the first row whose handler differs from its position.
// Inserting a row or an enumerator on its own, or reordering rows, then stops the build below
// instead of letting HandlerOf return another handler's row.
constexpr bool handlersInOrder() {
    for (std::size_t i = 0; i < std::size(kHandlers); ++i)
        if (static_cast<std::size_t>(kHandlers[i].handler) != i) return false;
    return true;
}
static_assert(handlersInOrder(), "handler rows follow the Handler enumeration");

// --- property groups ---
// "Name:Type=Default" items separated by blanks, where Type is B(oolean), I(nteger),
// E(numeration), T(ext), S(et), L (string list), O(bject), R(eference); a blank inside a default
// is written "\ ". A later item of the same name overrides an earlier one, so a class can start
// from a shared group and change a default.

constexpr std::string_view kComponent = "Name:T Tag:I=0";
// The common items of every class that uses it, always listed right after kComponent; TVistaGlass
// is the only class without it and names Left and Top itself. An item without "=", such as Hint:T,
// Font:O or PopupMenu:R, has no default, while Visible:B=True is a Boolean defaulting to True.
// Color:E=clBtnFace holds unless a later group or a class's own items name Color again, as
// kEditCommon, kMemoCommon and kListCommon do with clWindow.
constexpr std::string_view kControl =
    "Left:I=0 Top:I=0 Width:I=0 Height:I=0 Hint:T Visible:B=True Enabled:B=True ShowHint:B=False "
    "ParentShowHint:B=True Cursor:E=crDefault Align:E=alNone Anchors:S=[akLeft,akTop] Font:O "
    "ParentFont:B=True Color:E=clBtnFace ParentColor:B=False HelpContext:I=0 Constraints:O "
    "DragMode:E=dmManual DragCursor:E=crDrag DragKind:E=dkDrag PopupMenu:R BiDiMode:E=bdLeftToRight "
    "ParentBiDiMode:B=True";
// Added for windowed classes right after kControl, and its TabStop:B=False is only the fallback.
// In TEdit's list {kComponent, kControl, kWinControl, kEditCommon}, the later TabStop:B=True wins.
// TGroupBox and TPanel add no TabStop and keep False. Classes without this group, such as TLabel,
// TImage and TSpeedButton, have neither TabOrder nor TabStop.
constexpr std::string_view kWinControl = "TabOrder:I=-1 TabStop:B=False";
// Shared by TEdit and TMaskEdit, the latter adding EditMask after it. Its TabStop and Color items
// replace those of kWinControl and kControl for both classes.
constexpr std::string_view kEditCommon =
    "Text:T MaxLength:I=0 ReadOnly:B=False PasswordChar:T=#0 CharCase:E=ecNormal AutoSelect:B=True "
    "AutoSize:B=True BorderStyle:E=bsSingle HideSelection:B=True TabStop:B=True Color:E=clWindow";
// Shared by TMemo and TRichEdit, the latter adding PlainText. A memo's text is the string list
// Lines, not the single Text item of the edit groups.
constexpr std::string_view kMemoCommon =
    "Lines:L MaxLength:I=0 ReadOnly:B=False ScrollBars:E=ssNone WordWrap:B=True "
    "Alignment:E=taLeftJustify WantReturns:B=True WantTabs:B=False BorderStyle:E=bsSingle "
    "HideSelection:B=True TabStop:B=True Color:E=clWindow";
// Used by TButton, and by TBitBtn, which follows it with kGlyph and its own Kind and Style items.
// TRzBmpButton does not use it and lists Caption and TabStop itself.
constexpr std::string_view kButtonCommon =
    "Caption:T Default:B=False Cancel:B=False ModalResult:I=0 WordWrap:B=False TabStop:B=True";
// Shared by TListBox and TCheckListBox, each appending its own items. The file and folder list
// classes do not use it and set ItemHeight:I=16 instead of this 13.
constexpr std::string_view kListCommon =
    "Items:L ItemHeight:I=13 Sorted:B=False Style:E=lbStandard Columns:I=0 IntegralHeight:B=False "
    "BorderStyle:E=bsSingle TabStop:B=True Color:E=clWindow";
// Used by TBitBtn and TSpeedButton. A speed button takes it without kWinControl, so it has no
// TabOrder or TabStop items, and its row also turns tabOrder off among its traits.
constexpr std::string_view kGlyph = "Glyph:O Layout:E=blGlyphLeft Margin:I=-1 Spacing:I=4 NumGlyphs:I=1";

// --- kinds ---

constexpr KindTraits kPaintedTraits{.tabOrder = false};
// Each preset sets only the trait it names, and every other KindTraits field keeps its default. A
// row needing two traits, such as TLabel with tabOrder off and seeThrough on, writes them inline
// instead of using a preset.
constexpr KindTraits kSeeThrough{.seeThrough = true};
// Given to edits, lists and pick lists. TMemo, TRichEdit, TMaskEdit and TCheckListBox write
// inputColours inline together with hooked.
constexpr KindTraits kInput{.inputColours = true};

constexpr ControlKindRow kKinds[] = {
    {.kind = C::Label, .name = "TLabel",
     .properties = {kComponent, kControl, "Caption:T AutoSize:B=True WordWrap:B=False Alignment:E=taLeftJustify "
                                          "Layout:E=tlTop Transparent:B=False ShowAccelChar:B=True FocusControl:R"},
     .traits = {.tabOrder = false, .seeThrough = true}, .textTemplate = TextTemplate::Caption,
     .handlers = {{{E::Click, H::Label1Click}}},
     .window = WindowShape::Label, .shown = TextShown::Caption, .input = InputRule::Click},
    {.kind = C::Edit, .name = "TEdit", .properties = {kComponent, kControl, kWinControl, kEditCommon},
     .traits = kInput, .handlers = {{{E::Change, H::Edit1Change}}},
     .binding = BindRule::EditText, .live = LiveRule::Text,
     .window = WindowShape::Edit, .shown = TextShown::Text, .input = InputRule::EditText},
    {.kind = C::Memo, .name = "TMemo", .properties = {kComponent, kControl, kWinControl, kMemoCommon},
     .traits = {.inputColours = true, .hooked = true}, .handlers = {{{E::Change, H::Memo1Change, Attach::Bound}}},
     .binding = BindRule::Memo, .window = WindowShape::Memo, .shown = TextShown::Lines, .input = InputRule::MemoText},
    {.kind = C::Button, .name = "TButton", .properties = {kComponent, kControl, kWinControl, kButtonCommon},
     .textTemplate = TextTemplate::Caption, .handlers = {{{E::Click, H::Button1Click}}},
     .window = WindowShape::PushButton, .shown = TextShown::Caption, .input = InputRule::Click},
    {.kind = C::RzCheckBox, .name = "TRzCheckBox",
     .properties = {kComponent, kControl, kWinControl,
                    "Caption:T Checked:B=False State:E=cbUnchecked AllowGrayed:B=False "
                    "Alignment:E=taRightJustify WordWrap:B=False Transparent:B=False TabStop:B=True"},
     .traits = kSeeThrough, .textTemplate = TextTemplate::Caption, .handlers = {{{E::Click, H::CheckBox1Click}}},
     .binding = BindRule::Checked, .window = WindowShape::CheckBox, .shown = TextShown::Caption,
     .input = InputRule::CheckBox},
    {.kind = C::RzRadioButton, .name = "TRzRadioButton",
     .properties = {kComponent, kControl, kWinControl,
                    "Caption:T Checked:B=False Alignment:E=taRightJustify WordWrap:B=False Transparent:B=False"},
     .traits = kSeeThrough, .textTemplate = TextTemplate::Caption, .handlers = {{{E::Click, H::RadioButton1Click}}},
     .binding = BindRule::Checked, .window = WindowShape::RadioButton, .shown = TextShown::Caption,
     .input = InputRule::RadioButton},
    {.kind = C::ListBox, .name = "TListBox",
     .properties = {kComponent, kControl, kWinControl, kListCommon, "MultiSelect:B=False ExtendedSelect:B=True"},
     .traits = kInput, .textTemplate = TextTemplate::Items, .handlers = {{{E::Click, H::ListBox1Click}}},
     .binding = BindRule::SelectItem, .window = WindowShape::ListBox, .input = InputRule::ItemClick},
    {.kind = C::ComboBox, .name = "TComboBox",
     .properties = {kComponent, kControl, kWinControl,
                    "Items:L Text:T Style:E=csDropDown ItemIndex:I=-1 MaxLength:I=0 Sorted:B=False "
                    "DropDownCount:I=8 CharCase:E=ecNormal ItemHeight:I=13 TabStop:B=True Color:E=clWindow"},
     .traits = kInput, .textTemplate = TextTemplate::Items,
     .handlers = {{{E::Change, H::ComboBox1Change}, {E::Click, H::ComboBox1Click, Attach::Bound}}},
     .binding = BindRule::ComboText, .window = WindowShape::ComboBox, .shown = TextShown::EditableComboText,
     .input = InputRule::ComboChoice},
    {.kind = C::GroupBox, .name = "TGroupBox", .properties = {kComponent, kControl, kWinControl, "Caption:T"},
     .traits = {.container = true, .seeThrough = true}, .textTemplate = TextTemplate::Caption,
     .window = WindowShape::Container, .shown = TextShown::Caption},
    {.kind = C::Panel, .name = "TPanel",
     .properties = {kComponent, kControl, kWinControl,
                    "Caption:T BevelInner:E=bvNone BevelOuter:E=bvRaised BevelWidth:I=1 BorderStyle:E=bsNone "
                    "BorderWidth:I=0 Alignment:E=taCenter FullRepaint:B=True Locked:B=False"},
     .traits = {.container = true}, .textTemplate = TextTemplate::Caption,
     .window = WindowShape::Container, .shown = TextShown::Caption},
    {.kind = C::BitBtn, .name = "TBitBtn",
     .properties = {kComponent, kControl, kWinControl, kButtonCommon, kGlyph, "Kind:E=bkCustom Style:E=bsAutoDetect"},
     .base = C::Button, .textTemplate = TextTemplate::Caption, .handlers = {{{E::Click, H::BitBtn1Click}}},
     .window = WindowShape::PushButton, .shown = TextShown::Caption, .input = InputRule::Click},
    {.kind = C::SpeedButton, .name = "TSpeedButton",
     .properties = {kComponent, kControl, kGlyph,
                    "Caption:T Flat:B=False Down:B=False GroupIndex:I=0 AllowAllUp:B=False Transparent:B=True"},
     .traits = {.tabOrder = false, .seeThrough = true}, .textTemplate = TextTemplate::Caption,
     .handlers = {{{E::Click, H::SpeedButton1Click}}},
     .window = WindowShape::PushButton, .shown = TextShown::Caption, .input = InputRule::Click},
    {.kind = C::MaskEdit, .name = "TMaskEdit", .properties = {kComponent, kControl, kWinControl, kEditCommon, "EditMask:T"},
     .traits = {.inputColours = true, .hooked = true},
     .handlers = {{{E::Change, H::MaskEdit1Change}, {E::KeyUp, H::MaskEdit1KeyUp}}},
     .binding = BindRule::MaskedText, .live = LiveRule::Text,
     .window = WindowShape::Edit, .shown = TextShown::MaskedText, .input = InputRule::EditText},
    {.kind = C::Image, .name = "TImage",
     .properties = {kComponent, kControl, "Picture:O Stretch:B=False Center:B=False Proportional:B=False "
                                          "Transparent:B=False AutoSize:B=False IncrementalDisplay:B=False"},
     .traits = {.tabOrder = false, .seeThrough = true}, .handlers = {{{E::Click, H::Image1Click}}},
     .window = WindowShape::Painted},
    {.kind = C::Shape, .name = "TShape", .properties = {kComponent, kControl, "Shape:E=stRectangle Brush:O Pen:O"},
     .traits = {.tabOrder = false, .seeThrough = true}, .handlers = {{{E::MouseUp, H::Shape1MouseUp}}},
     .window = WindowShape::Painted},
    {.kind = C::Bevel, .name = "TBevel", .properties = {kComponent, kControl, "Shape:E=bsBox Style:E=bsLowered"},
     .traits = {.tabOrder = false, .seeThrough = true}, .window = WindowShape::Painted},
    {.kind = C::StaticText, .name = "TStaticText",
     .properties = {kComponent, kControl, kWinControl,
                    "Caption:T Alignment:E=taLeftJustify AutoSize:B=True BorderStyle:E=sbsNone "
                    "Transparent:B=True ShowAccelChar:B=True FocusControl:R"},
     .traits = kSeeThrough, .textTemplate = TextTemplate::Caption, .binding = BindRule::ProgressText,
     .window = WindowShape::StaticText, .shown = TextShown::Caption, .input = InputRule::Click},
    {.kind = C::Gauge, .name = "TGauge",
     .properties = {kComponent, kControl,
                    "Progress:I=0 MinValue:I=0 MaxValue:I=100 Kind:E=gkHorizontalBar ShowText:B=True "
                    "ForeColor:E=clBlack BackColor:E=clWhite BorderStyle:E=bsSingle"},
     .traits = kPaintedTraits, .binding = BindRule::ProgressGauge, .window = WindowShape::Painted},
    {.kind = C::PageControl, .name = "TPageControl",
     .properties = {kComponent, kControl, kWinControl,
                    "ActivePage:R MultiLine:B=False TabPosition:E=tpTop Style:E=tsTabs TabHeight:I=0 "
                    "TabWidth:I=0 HotTrack:B=False TabStop:B=True"},
     .window = WindowShape::Tabs, .input = InputRule::Tabs},
    {.kind = C::TabSheet, .name = "TTabSheet",
     .properties = {kComponent, kControl, kWinControl,
                    "Caption:T PageControl:R PageIndex:I=0 TabVisible:B=True ImageIndex:I=-1 Highlighted:B=False"},
     .traits = {.container = true}, .textTemplate = TextTemplate::Caption,
     .window = WindowShape::Container, .shown = TextShown::Caption},
    {.kind = C::RichEdit, .name = "TRichEdit", .properties = {kComponent, kControl, kWinControl, kMemoCommon, "PlainText:B=False"},
     .traits = {.inputColours = true, .hooked = true}, .handlers = {{{E::Change, H::RichEdit1Change, Attach::Bound}}},
     .binding = BindRule::RichEdit, .window = WindowShape::RichEdit, .input = InputRule::MemoText},
    {.kind = C::TrackBar, .name = "TTrackBar",
     .properties = {kComponent, kControl, kWinControl,
                    "Position:I=0 Min:I=0 Max:I=10 Orientation:E=trHorizontal Frequency:I=1 TickStyle:E=tsAuto "
                    "TickMarks:E=tmBottomRight PageSize:I=2 LineSize:I=1 SelStart:I=0 SelEnd:I=0 "
                    "ThumbLength:I=20 SliderVisible:B=True TabStop:B=True"},
     .traits = kSeeThrough, .handlers = {{{E::Change, H::TrackBar1Change}}}, .binding = BindRule::Position,
     .window = WindowShape::TrackBar, .input = InputRule::TrackBar},
    {.kind = C::ProgressBar, .name = "TProgressBar",
     .properties = {kComponent, kControl, kWinControl,
                    "Position:I=0 Min:I=0 Max:I=100 Smooth:B=False Step:I=10 Orientation:E=pbHorizontal "
                    "Style:E=pbstNormal MarqueeInterval:I=10"},
     .binding = BindRule::ProgressBar, .window = WindowShape::ProgressBar},
    {.kind = C::UpDown, .name = "TUpDown",
     .properties = {kComponent, kControl, kWinControl,
                    "Associate:R Position:I=0 Min:I=0 Max:I=100 Increment:I=1 Orientation:E=udVertical "
                    "Wrap:B=False ArrowKeys:B=True Thousands:B=True AlignButton:E=udRight"},
     .window = WindowShape::UpDown, .input = InputRule::UpDown},
    {.kind = C::Animate, .name = "TAnimate",
     .properties = {kComponent, kControl,
                    "Active:B=False CommonAVI:E=aviNone FileName:T Center:B=True Transparent:B=True "
                    "Repetitions:I=0 StartFrame:I=1 StopFrame:I=0 Timers:B=False"},
     .traits = kPaintedTraits, .binding = BindRule::Animation, .window = WindowShape::Animation},
    {.kind = C::CheckListBox, .name = "TCheckListBox",
     .properties = {kComponent, kControl, kWinControl, kListCommon, "AllowGrayed:B=False Flat:B=True"},
     .traits = {.inputColours = true, .hooked = true}, .textTemplate = TextTemplate::Items,
     .handlers = {{{E::Click, H::CheckListBox1Click}, {E::ClickCheck, H::CheckListBox1ClickCheck, Attach::Tag1OrBound}}},
     .binding = BindRule::CheckItems, .window = WindowShape::CheckListBox, .input = InputRule::ItemClick},
    {.kind = C::TreeView, .name = "TTreeView",
     .properties = {kComponent, kControl, kWinControl,
                    "Items:O ReadOnly:B=False ShowLines:B=True ShowRoot:B=True ShowButtons:B=True "
                    "HideSelection:B=True Indent:I=19 AutoExpand:B=False HotTrack:B=False RowSelect:B=False "
                    "SortType:E=stNone Images:R StateImages:R ToolTips:B=True BorderStyle:E=bsSingle "
                    "ChangeDelay:I=0 TabStop:B=True Color:E=clWindow"},
     .traits = {.inputColours = true, .showsSelection = true},
     .handlers = {{{E::Change, H::TreeView1Change}, {E::MouseUp, H::TreeView1MouseUp, Attach::Tag1},
                   {E::KeyUp, H::TreeView1KeyUp, Attach::Tag1}}},
     .binding = BindRule::Tree, .window = WindowShape::TreeView, .input = InputRule::Tree},
    {.kind = C::HTMLViewer, .name = "THTMLViewer",
     .properties = {kComponent, kControl, kWinControl,
                    "DefFontName:T=Times\\ New\\ Roman DefFontSize:I=12 DefFontColor:E=clBtnText "
                    "DefBackground:E=clBtnFace DefHotSpotColor:E=clBlue BorderStyle:E=htFocused "
                    "ScrollBars:E=ssBoth NoSelect:B=False ViewImages:B=True MarginWidth:I=10 "
                    "MarginHeight:I=5 TabStop:B=True"},
     .handlers = {{{E::MetaRefresh, H::HtmlMetaRefresh}, {E::HotSpotClick, H::HtmlHotSpotClick}}},
     .binding = BindRule::IndexPage, .window = WindowShape::HtmlViewer},
    {.kind = C::FileListBox, .name = "TFileListBox",
     .properties = {kComponent, kControl, kWinControl,
                    "FileEdit:R FileType:S=[ftNormal] Mask:T=*.* ShowGlyphs:B=False MultiSelect:B=False "
                    "ItemHeight:I=16 TabStop:B=True Color:E=clWindow"},
     .traits = kInput, .handlers = {{{E::Change, H::FileListBox1Change}}},
     .binding = BindRule::FileFolder, .live = LiveRule::FileOrFolder,
     .window = WindowShape::FolderList, .input = InputRule::FileItem},
    {.kind = C::DirectoryListBox, .name = "TDirectoryListBox",
     .properties = {kComponent, kControl, kWinControl, "DirLabel:R FileList:R ItemHeight:I=16 TabStop:B=True Color:E=clWindow"},
     .traits = kInput, .handlers = {{{E::Change, H::DirectoryListBox1Change}}},
     .binding = BindRule::BrowsedFolder, .live = LiveRule::Folder,
     .window = WindowShape::FolderList, .input = InputRule::FolderRows},
    {.kind = C::DriveComboBox, .name = "TDriveComboBox",
     .properties = {kComponent, kControl, kWinControl, "DirList:R TextCase:E=tcLowerCase TabStop:B=True Color:E=clWindow"},
     .traits = kInput, .handlers = {{{E::Change, H::DriveComboBox1Change}}},
     .binding = BindRule::Drive, .live = LiveRule::Drive,
     .window = WindowShape::PickList, .input = InputRule::DriveChoice},
    {.kind = C::FilterComboBox, .name = "TFilterComboBox",
     .properties = {kComponent, kControl, kWinControl, "Filter:T=All\\ files\\ (*.*)|*.* FileList:R TabStop:B=True Color:E=clWindow"},
     .traits = kInput, .window = WindowShape::PickList, .input = InputRule::FilterChoice},
    {.kind = C::PTShellTree, .name = "TPTShellTree",
     .properties = {kComponent, kControl, kWinControl,
                    "HideSelection:B=True ShowLines:B=True ShowRoot:B=True ShowButtons:B=True "
                    "BorderStyle:E=bsSingle TabStop:B=True Color:E=clWindow"},
     .traits = {.inputColours = true, .showsSelection = true}, .handlers = {{{E::Change, H::PTShellTree1Change}}},
     .binding = BindRule::BrowsedFolder, .live = LiveRule::Folder,
     .window = WindowShape::ShellTree, .input = InputRule::ShellTree},
    {.kind = C::PTShellList, .name = "TPTShellList",
     .properties = {kComponent, kControl, kWinControl,
                    "HideSelection:B=True ViewStyle:E=vsReport BorderStyle:E=bsSingle TabStop:B=True Color:E=clWindow"},
     .traits = {.showsSelection = true}, .handlers = {{{E::Change, H::PTShellList1Change}}},
     .binding = BindRule::FileFolder, .live = LiveRule::Folder,
     .window = WindowShape::ShellList, .input = InputRule::ShellList},
    {.kind = C::PTShellCombo, .name = "TPTShellCombo",
     .properties = {kComponent, kControl, kWinControl, "TabStop:B=True Color:E=clWindow"},
     .traits = kInput, .handlers = {{{E::Change, H::PTShellCombo1Change}}},
     .binding = BindRule::Folder, .live = LiveRule::Folder,
     .window = WindowShape::PickList, .input = InputRule::FolderRows},
    {.kind = C::FlashFrame, .name = "TFlashFrame",
     .properties = {kComponent, kControl, kWinControl,
                    "Caption:T AutoSize:B=False AutoRegisterFlash:B=True AutoScale:B=True Loop:B=False"},
     .binding = BindRule::Movie, .window = WindowShape::Painted},
    {.kind = C::RzFormShape, .name = "TRzFormShape", .properties = {kComponent, kControl, "Picture:O Stretch:B=False"},
     .traits = {.tabOrder = false, .seeThrough = true}, .window = WindowShape::Painted},
    {.kind = C::RzBmpButton, .name = "TRzBmpButton",
     .properties = {kComponent, kControl, kWinControl, "Caption:T Bitmaps:O TabStop:B=True"},
     .textTemplate = TextTemplate::Caption, .handlers = {{{E::Click, H::RzBmpButton1Click}}},
     .window = WindowShape::PushButton, .shown = TextShown::Caption, .input = InputRule::Click},
    {.kind = C::VistaGlass, .name = "TVistaGlass",
     .properties = {kComponent, "Left:I=0 Top:I=0 GlassBottom:I=0 GlassTop:I=0 GlassLeft:I=0 GlassRight:I=0 "
                                "GlassEnabled:B=False SheetofGlass:B=False"},
     .traits = kPaintedTraits},
    {.kind = C::PoolTemplate, .name = "TPoolTemplate",
     .properties = {kComponent, kControl,
                    "Caption:T ClientWidth:I=0 ClientHeight:I=0 Position:E=poDesigned "
                    "BorderStyle:E=bsSizeable BorderIcons:S=[biSystemMenu,biMinimize,biMaximize] "
                    "FormStyle:E=fsNormal OldCreateOrder:B=False PixelsPerInch:I=96 TextHeight:I=13 "
                    "Scaled:B=True KeyPreview:B=False AutoScroll:B=True Visible:B=False Icon:O "
                    "WindowState:E=wsNormal ActiveControl:R"},
     .traits = {.tabOrder = false, .container = true}, .textTemplate = TextTemplate::Caption},
};
// Exactly 40 rows, the 39 registered classes and the page form, matching the 40 ControlClass
// enumerators so that KindOf can index with any of them.
static_assert(std::size(kKinds) == kRegisteredClassCount + 1);

// Compile-time check that row i describes the class whose value is i. Without it, a row out of
// place would make KindOf, ClassName, RegisteredClass and IsA report another class's data.
constexpr bool kindsInOrder() {
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
    return true;
}
static_assert(kindsInOrder(), "kind rows follow the ControlClass enumeration");

} // namespace

// Indexes without a bounds check, so the value must be one of Handler's enumerators. For example,
// HandlerOf(Handler::Edit1Change) is the row named "Edit1Change", whose event carries
// EventValue::Text.
const HandlerRow& HandlerOf(Handler handler) { return kHandlers[static_cast<std::size_t>(handler)]; }

// Indexes the same way for classes: KindOf(ControlClass::Memo) is the TMemo row, and
// KindOf(ControlClass::PoolTemplate) is the last row, the page form's.
const ControlKindRow& KindOf(ControlClass kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// Returns the name stored in the kind row, so ClassName(ControlClass::PoolTemplate) gives
// "TPoolTemplate" even though RegisteredClass never returns that class.
std::string_view ClassName(ControlClass kind) { return KindOf(kind).name; }

// A linear, case-insensitive search over the first kRegisteredClassCount rows. "tedit" gives
// ControlClass::Edit, while "TPoolTemplate" gives nullopt because the page form's row lies past
// the loop. The result is the row's own kind field, which the order check makes equal to its
// position, and the first match wins.
std::optional<ControlClass> RegisteredClass(std::string_view name) {
    for (std::size_t i = 0; i < kRegisteredClassCount; ++i)
        if (text::equalsIgnoreCase(kKinds[i].name, name)) return kKinds[i].kind;
    // An empty or unknown name ends here, since no row name is empty.
    return std::nullopt;
}

// Checks one step only: the class itself, or the base its row names. IsA(BitBtn, Button) is true
// through TBitBtn's .base, and a base's own base is never consulted.
bool IsA(ControlClass actual, ControlClass tested) { return actual == tested || KindOf(actual).base == tested; }

} // namespace velmora::dialogs
