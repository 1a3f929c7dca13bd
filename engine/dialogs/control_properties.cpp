#include "dialogs/control_properties.h"

#include <array>
#include <vector>

#include "core/integers.h"
#include "core/text.h"

namespace velmora::dialogs {
namespace {

// Property lists are written compactly: "Name:Type=Default" items separated by blanks, where
// Type is B(oolean), I(nteger), E(numeration), T(ext), S(et), L (string list), O(bject),
// R(eference). A later item of the same name overrides an earlier one, so a class list can
// start from a shared group and change a default.
constexpr std::string_view kComponent = "Name:T Tag:I=0";
constexpr std::string_view kControl =
    "Left:I=0 Top:I=0 Width:I=0 Height:I=0 Hint:T Visible:B=True Enabled:B=True ShowHint:B=False "
    "ParentShowHint:B=True Cursor:E=crDefault Align:E=alNone Anchors:S=[akLeft,akTop] Font:O "
    "ParentFont:B=True Color:E=clBtnFace ParentColor:B=False HelpContext:I=0 Constraints:O "
    "DragMode:E=dmManual DragCursor:E=crDrag DragKind:E=dkDrag PopupMenu:R BiDiMode:E=bdLeftToRight "
    "ParentBiDiMode:B=True";
constexpr std::string_view kWinControl = "TabOrder:I=-1 TabStop:B=False";
constexpr std::string_view kEditCommon =
    "Text:T MaxLength:I=0 ReadOnly:B=False PasswordChar:T=#0 CharCase:E=ecNormal AutoSelect:B=True "
    "AutoSize:B=True BorderStyle:E=bsSingle HideSelection:B=True TabStop:B=True Color:E=clWindow";
constexpr std::string_view kMemoCommon =
    "Lines:L MaxLength:I=0 ReadOnly:B=False ScrollBars:E=ssNone WordWrap:B=True "
    "Alignment:E=taLeftJustify WantReturns:B=True WantTabs:B=False BorderStyle:E=bsSingle "
    "HideSelection:B=True TabStop:B=True Color:E=clWindow";
constexpr std::string_view kButtonCommon =
    "Caption:T Default:B=False Cancel:B=False ModalResult:I=0 WordWrap:B=False TabStop:B=True";
constexpr std::string_view kListCommon =
    "Items:L ItemHeight:I=13 Sorted:B=False Style:E=lbStandard Columns:I=0 IntegralHeight:B=False "
    "BorderStyle:E=bsSingle TabStop:B=True Color:E=clWindow";
constexpr std::string_view kGlyph = "Glyph:O Layout:E=blGlyphLeft Margin:I=-1 Spacing:I=4 NumGlyphs:I=1";

struct ClassList {
    ControlClass kind;
    std::vector<std::string_view> groups;
};

std::vector<PropertyDef> expand(const std::vector<std::string_view>& groups) {
    std::vector<PropertyDef> out;
    for (std::string_view group : groups) {
        std::size_t pos = 0;
        while (pos < group.size()) {
            std::size_t end = group.find(' ', pos);
            if (end == std::string_view::npos) end = group.size();
            const std::string_view item = group.substr(pos, end - pos);
            pos = end + 1;
            if (item.empty()) continue;
            const std::size_t colon = item.find(':');
            const std::size_t equals = item.find('=', colon);
            PropertyDef def{std::string(item.substr(0, colon)), PropertyType::Text, ""};
            switch (item[colon + 1]) {
            case 'B': def.type = PropertyType::Boolean; def.defaultText = "False"; break;
            case 'I': def.type = PropertyType::Integer; def.defaultText = "0"; break;
            case 'E': def.type = PropertyType::Enumeration; break;
            case 'S': def.type = PropertyType::Set; def.defaultText = "[]"; break;
            case 'L': def.type = PropertyType::Strings; def.defaultText = "(TStrings)"; break;
            case 'O': def.type = PropertyType::Object; break;
            case 'R': def.type = PropertyType::Reference; break;
            default: break;
            }
            if (def.type == PropertyType::Object) def.defaultText = "(T" + def.name + ")";
            if (equals != std::string_view::npos) def.defaultText = std::string(item.substr(equals + 1));
            bool replaced = false;
            for (PropertyDef& existing : out)
                if (existing.name == def.name) {
                    existing = def;
                    replaced = true;
                }
            if (!replaced) out.push_back(std::move(def));
        }
    }
    return out;
}

using C = ControlClass;

const std::vector<ClassList>& classLists() {
    static const std::vector<ClassList> lists = {
        {C::Label, {kComponent, kControl, "Caption:T AutoSize:B=True WordWrap:B=False Alignment:E=taLeftJustify "
                                          "Layout:E=tlTop Transparent:B=False ShowAccelChar:B=True FocusControl:R"}},
        {C::Edit, {kComponent, kControl, kWinControl, kEditCommon}},
        {C::Memo, {kComponent, kControl, kWinControl, kMemoCommon}},
        {C::Button, {kComponent, kControl, kWinControl, kButtonCommon}},
        {C::RzCheckBox, {kComponent, kControl, kWinControl,
                         "Caption:T Checked:B=False State:E=cbUnchecked AllowGrayed:B=False "
                         "Alignment:E=taRightJustify WordWrap:B=False Transparent:B=False TabStop:B=True"}},
        {C::RzRadioButton, {kComponent, kControl, kWinControl,
                            "Caption:T Checked:B=False Alignment:E=taRightJustify WordWrap:B=False "
                            "Transparent:B=False"}},
        {C::ListBox, {kComponent, kControl, kWinControl, kListCommon, "MultiSelect:B=False ExtendedSelect:B=True"}},
        {C::ComboBox, {kComponent, kControl, kWinControl,
                       "Items:L Text:T Style:E=csDropDown ItemIndex:I=-1 MaxLength:I=0 Sorted:B=False "
                       "DropDownCount:I=8 CharCase:E=ecNormal ItemHeight:I=13 TabStop:B=True Color:E=clWindow"}},
        {C::GroupBox, {kComponent, kControl, kWinControl, "Caption:T"}},
        {C::Panel, {kComponent, kControl, kWinControl,
                    "Caption:T BevelInner:E=bvNone BevelOuter:E=bvRaised BevelWidth:I=1 BorderStyle:E=bsNone "
                    "BorderWidth:I=0 Alignment:E=taCenter FullRepaint:B=True Locked:B=False"}},
        {C::BitBtn, {kComponent, kControl, kWinControl, kButtonCommon, kGlyph, "Kind:E=bkCustom Style:E=bsAutoDetect"}},
        {C::SpeedButton, {kComponent, kControl, kGlyph,
                          "Caption:T Flat:B=False Down:B=False GroupIndex:I=0 AllowAllUp:B=False Transparent:B=True"}},
        {C::MaskEdit, {kComponent, kControl, kWinControl, kEditCommon, "EditMask:T"}},
        {C::Image, {kComponent, kControl, "Picture:O Stretch:B=False Center:B=False Proportional:B=False "
                                          "Transparent:B=False AutoSize:B=False IncrementalDisplay:B=False"}},
        {C::Shape, {kComponent, kControl, "Shape:E=stRectangle Brush:O Pen:O"}},
        {C::Bevel, {kComponent, kControl, "Shape:E=bsBox Style:E=bsLowered"}},
        {C::StaticText, {kComponent, kControl, kWinControl,
                         "Caption:T Alignment:E=taLeftJustify AutoSize:B=True BorderStyle:E=sbsNone "
                         "Transparent:B=True ShowAccelChar:B=True FocusControl:R"}},
        {C::Gauge, {kComponent, kControl,
                    "Progress:I=0 MinValue:I=0 MaxValue:I=100 Kind:E=gkHorizontalBar ShowText:B=True "
                    "ForeColor:E=clBlack BackColor:E=clWhite BorderStyle:E=bsSingle"}},
        {C::PageControl, {kComponent, kControl, kWinControl,
                          "ActivePage:R MultiLine:B=False TabPosition:E=tpTop Style:E=tsTabs TabHeight:I=0 "
                          "TabWidth:I=0 HotTrack:B=False TabStop:B=True"}},
        {C::TabSheet, {kComponent, kControl, kWinControl,
                       "Caption:T PageControl:R PageIndex:I=0 TabVisible:B=True ImageIndex:I=-1 Highlighted:B=False"}},
        {C::RichEdit, {kComponent, kControl, kWinControl, kMemoCommon, "PlainText:B=False"}},
        {C::TrackBar, {kComponent, kControl, kWinControl,
                       "Position:I=0 Min:I=0 Max:I=10 Orientation:E=trHorizontal Frequency:I=1 TickStyle:E=tsAuto "
                       "TickMarks:E=tmBottomRight PageSize:I=2 LineSize:I=1 SelStart:I=0 SelEnd:I=0 "
                       "ThumbLength:I=20 SliderVisible:B=True TabStop:B=True"}},
        {C::ProgressBar, {kComponent, kControl, kWinControl,
                          "Position:I=0 Min:I=0 Max:I=100 Smooth:B=False Step:I=10 Orientation:E=pbHorizontal "
                          "Style:E=pbstNormal MarqueeInterval:I=10"}},
        {C::UpDown, {kComponent, kControl, kWinControl,
                     "Associate:R Position:I=0 Min:I=0 Max:I=100 Increment:I=1 Orientation:E=udVertical "
                     "Wrap:B=False ArrowKeys:B=True Thousands:B=True AlignButton:E=udRight"}},
        {C::Animate, {kComponent, kControl,
                      "Active:B=False CommonAVI:E=aviNone FileName:T Center:B=True Transparent:B=True "
                      "Repetitions:I=0 StartFrame:I=1 StopFrame:I=0 Timers:B=False"}},
        {C::CheckListBox, {kComponent, kControl, kWinControl, kListCommon, "AllowGrayed:B=False Flat:B=True"}},
        {C::TreeView, {kComponent, kControl, kWinControl,
                       "Items:O ReadOnly:B=False ShowLines:B=True ShowRoot:B=True ShowButtons:B=True "
                       "HideSelection:B=True Indent:I=19 AutoExpand:B=False HotTrack:B=False RowSelect:B=False "
                       "SortType:E=stNone Images:R StateImages:R ToolTips:B=True BorderStyle:E=bsSingle "
                       "ChangeDelay:I=0 TabStop:B=True Color:E=clWindow"}},
        {C::HTMLViewer, {kComponent, kControl, kWinControl,
                         "DefFontName:T=Times\\ New\\ Roman DefFontSize:I=12 DefFontColor:E=clBtnText "
                         "DefBackground:E=clBtnFace DefHotSpotColor:E=clBlue BorderStyle:E=htFocused "
                         "ScrollBars:E=ssBoth NoSelect:B=False ViewImages:B=True MarginWidth:I=10 "
                         "MarginHeight:I=5 TabStop:B=True"}},
        {C::FileListBox, {kComponent, kControl, kWinControl,
                          "FileEdit:R FileType:S=[ftNormal] Mask:T=*.* ShowGlyphs:B=False MultiSelect:B=False "
                          "ItemHeight:I=16 TabStop:B=True Color:E=clWindow"}},
        {C::DirectoryListBox, {kComponent, kControl, kWinControl,
                               "DirLabel:R FileList:R ItemHeight:I=16 TabStop:B=True Color:E=clWindow"}},
        {C::DriveComboBox, {kComponent, kControl, kWinControl,
                            "DirList:R TextCase:E=tcLowerCase TabStop:B=True Color:E=clWindow"}},
        {C::FilterComboBox, {kComponent, kControl, kWinControl,
                             "Filter:T=All\\ files\\ (*.*)|*.* FileList:R TabStop:B=True Color:E=clWindow"}},
        {C::PTShellTree, {kComponent, kControl, kWinControl,
                          "HideSelection:B=True ShowLines:B=True ShowRoot:B=True ShowButtons:B=True "
                          "BorderStyle:E=bsSingle TabStop:B=True Color:E=clWindow"}},
        {C::PTShellList, {kComponent, kControl, kWinControl,
                          "HideSelection:B=True ViewStyle:E=vsReport BorderStyle:E=bsSingle TabStop:B=True "
                          "Color:E=clWindow"}},
        {C::PTShellCombo, {kComponent, kControl, kWinControl, "TabStop:B=True Color:E=clWindow"}},
        {C::FlashFrame, {kComponent, kControl, kWinControl,
                         "Caption:T AutoSize:B=False AutoRegisterFlash:B=True AutoScale:B=True Loop:B=False"}},
        {C::RzFormShape, {kComponent, kControl, "Picture:O Stretch:B=False"}},
        {C::RzBmpButton, {kComponent, kControl, kWinControl, "Caption:T Bitmaps:O TabStop:B=True"}},
        {C::VistaGlass, {kComponent, "Left:I=0 Top:I=0 GlassBottom:I=0 GlassTop:I=0 GlassLeft:I=0 GlassRight:I=0 "
                                     "GlassEnabled:B=False SheetofGlass:B=False"}},
        {C::PoolTemplate, {kComponent, kControl,
                           "Caption:T ClientWidth:I=0 ClientHeight:I=0 Position:E=poDesigned "
                           "BorderStyle:E=bsSizeable BorderIcons:S=[biSystemMenu,biMinimize,biMaximize] "
                           "FormStyle:E=fsNormal OldCreateOrder:B=False PixelsPerInch:I=96 TextHeight:I=13 "
                           "Scaled:B=True KeyPreview:B=False AutoScroll:B=True Visible:B=False Icon:O "
                           "WindowState:E=wsNormal ActiveControl:R"}},
    };
    return lists;
}

} // namespace

std::span<const PropertyDef> PublishedProperties(ControlClass kind) {
    static const auto table = [] {
        std::array<std::vector<PropertyDef>, kRegisteredClassCount + 1> out;
        for (const ClassList& list : classLists()) {
            out[static_cast<std::size_t>(list.kind)] = expand(list.groups);
            // Blanks inside a default are written "\ " in the lists above.
            for (PropertyDef& def : out[static_cast<std::size_t>(list.kind)]) {
                std::string unescaped;
                for (std::size_t i = 0; i < def.defaultText.size(); ++i) {
                    if (def.defaultText[i] == '\\' && i + 1 < def.defaultText.size() && def.defaultText[i + 1] == ' ')
                        continue;
                    unescaped += def.defaultText[i];
                }
                def.defaultText = std::move(unescaped);
            }
        }
        return out;
    }();
    return table[static_cast<std::size_t>(kind)];
}

bool NormalizePropertyText(PropertyType type, std::string_view text, std::string& canonical) {
    switch (type) {
    case PropertyType::Boolean:
        if (text::equalsIgnoreCase(text, "True")) canonical = "True";
        else if (text::equalsIgnoreCase(text, "False")) canonical = "False";
        else return false;
        return true;
    case PropertyType::Integer: {
        const auto value = parseInt64(text);
        if (!value) return false;
        canonical = text::decimal(*value);
        return true;
    }
    case PropertyType::Enumeration:
    case PropertyType::Reference:
        if (text.find_first_of(" \t\r\n") != std::string_view::npos) return false;
        if (type == PropertyType::Enumeration && text.empty()) return false;
        canonical = std::string(text);
        return true;
    case PropertyType::Set:
        if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
        canonical = std::string(text);
        return true;
    case PropertyType::Text:
        canonical = std::string(text);
        return true;
    case PropertyType::Strings:
    case PropertyType::Object:
        return false;   // edited through their own editors, never as one text
    }
    return false;
}

} // namespace velmora::dialogs
