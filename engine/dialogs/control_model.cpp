/*
 * Builds a page's control tree from a parsed form definition and holds each control's live state:
 * property text, item lines, checks, selection, tree nodes, folder and document.
 * Form::FromDefinition makes the page's own control and loads its stored properties, then
 * addChildren walks the child objects recursively, creating, loading and linking each one, with
 * the form owning them all. A control starts with its kind's published property slots and
 * defaults; load overwrites these with canonical text, keeps structured or dotted values as design
 * data and adds unmodelled scalars as new slots. Setters that really change something call notify,
 * which passes the control and the change to the form's onChange callback when one is set.
 */
#include "dialogs/control_model.h"

#include <cstdio>
#include <cstring>

#include "core/integers.h"
#include "core/text.h"

namespace velmora::dialogs {
namespace {

using forms::FormError;
using forms::FormValue;
using forms::ValueKind;

// The inspector's text of a stored scalar value; none for values that are not one text.
std::optional<std::string> scalarText(const FormValue& value) {
    // Each scalar kind gets one text. A set with elements a and b gives "[a,b]". Currency is a
    // count of ten-thousandths, so 12345 gives "1.2345". Floating kinds and dates print with up to
    // 15 significant digits.
    switch (value.kind) {
    case ValueKind::Integer: return text::decimal(value.integer);
    case ValueKind::Boolean: return std::string(value.integer ? "True" : "False");
    case ValueKind::Identifier: return value.text;
    case ValueKind::String:
    case ValueKind::WideString:
    case ValueKind::Utf8String: return value.text;
    case ValueKind::Nil: return std::string();
    case ValueKind::Set: {
        std::string out = "[";
        for (std::size_t i = 0; i < value.elements.size(); ++i) out += (i ? "," : "") + value.elements[i];
        return out + "]";
    }
    case ValueKind::Extended:
    case ValueKind::Single:
    case ValueKind::Double:
    case ValueKind::Date: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.15g", value.number);
        return std::string(buffer);
    }
    case ValueKind::Currency: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value.integer) / 10000.0);
        return std::string(buffer);
    }
    // Any other kind has no single text, and load reports it as an invalid property value.
    default: return std::nullopt;
    }
}

// Accepts only a list whose items are all text; where names the control and property in the error.
std::vector<std::string> stringList(const FormValue& value, const std::string& where) {
    if (value.kind != ValueKind::List) throw FormError("Error reading " + where + ": Invalid property value");
    std::vector<std::string> out;
    for (const FormValue& item : value.list) {
        if (!item.isText()) throw FormError("Error reading " + where + ": Invalid property value");
        out.push_back(item.text);
    }
    return out;
}

// Tree nodes as a tree view stores them ("Items.Data"): a 32-bit count of top-level nodes,
// then each node as a 32-bit record size, the record (image, selected, state and overlay
// indexes, data, child count, a short string) and its children.
class NodeReader {
public:
    // Nodes are appended to out in pre-order, and each one's parent is its parent's index in out,
    // or -1 at the top level.
    NodeReader(std::string_view bytes, std::vector<TreeNode>& out) : bytes_(bytes), out_(out) {}

    void read() {
        // The count covers only top-level nodes; each node reads its own children.
        const std::int32_t count = int32();
        for (std::int32_t i = 0; i < count; ++i) node(-1, 1);
    }

private:
    // Six 32-bit fields (image, selected, state, overlay, data, child count) and the string's
    // length byte: 24 + 1 = 25 bytes.
    static constexpr std::size_t kFixed = 4 * 4 + 4 + 4 + 1;

    std::int32_t int32() {
        // pos_ never passes the end, so the subtraction cannot wrap. Negative values are rejected,
        // so later casts to size_t are sound.
        if (bytes_.size() - pos_ < 4) throw FormError("Tree node data is damaged");
        std::int32_t v;
        std::memcpy(&v, bytes_.data() + pos_, 4);
        pos_ += 4;
        if (v < 0) throw FormError("Tree node data is damaged");
        return v;
    }

    void node(std::ptrdiff_t parent, int depth) {
        if (depth > forms::kMaxFormDepth) throw FormError("Tree node data is nested too deeply");
        // The declared size covers the whole record, string included. It must hold the fixed part
        // and fit in the bytes that remain.
        const std::size_t size = static_cast<std::size_t>(int32());
        if (size < kFixed || size > bytes_.size() - pos_) throw FormError("Tree node data is damaged");
        const char* record = bytes_.data() + pos_;
        std::int32_t fields[6];
        std::memcpy(fields, record, sizeof fields);
        // A one-byte length, 0 to 255, which must fit in the record: with size 30, a length of 5
        // fits exactly (25 + 5).
        const std::size_t length = static_cast<unsigned char>(record[kFixed - 1]);
        if (kFixed + length > size) throw FormError("Tree node data is damaged");
        TreeNode n;
        n.text.assign(record + kFixed, length);
        n.parent = parent;
        n.imageIndex = fields[0];
        n.selectedIndex = fields[1];
        n.stateIndex = fields[2];
        n.data = fields[4];
        // Advancing by the declared size skips any record bytes past the string.
        pos_ += size;
        out_.push_back(std::move(n));
        // Taken after the push, so this node's children point at it.
        const std::ptrdiff_t self = static_cast<std::ptrdiff_t>(out_.size()) - 1;
        // Every child needs at least its size field: a count beyond the data is damage.
        if (fields[5] < 0 || static_cast<std::size_t>(fields[5]) > (bytes_.size() - pos_) / 4)
            throw FormError("Tree node data is damaged");
        for (std::int32_t i = 0; i < fields[5]; ++i) node(self, depth + 1);
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::vector<TreeNode>& out_;
};

// Lines belongs to memo and rich-edit kinds and Items to list, combo and check-list kinds, each
// tested with IsA.
bool isStringsProperty(ControlClass kind, std::string_view name) {
    if (text::equalsIgnoreCase(name, prop::LinesStrings)) return IsA(kind, ControlClass::Memo) || IsA(kind, ControlClass::RichEdit);
    if (text::equalsIgnoreCase(name, prop::ItemsStrings))
        return IsA(kind, ControlClass::ListBox) || IsA(kind, ControlClass::ComboBox) || IsA(kind, ControlClass::CheckListBox);
    return false;
}

// Only combo boxes keep ItemIndex outside the slots, in itemIndex_, where it stays consistent with
// the items.
bool hasItemIndex(ControlClass kind) {
    return kind == ControlClass::ComboBox;
}

} // namespace

std::string_view HandlerName(Handler handler) { return HandlerOf(handler).name; }

// Slots start from the kind's published properties and their defaults, and the Name slot, if the
// kind has one, takes the control's name.
Control::Control(Form& form, ControlClass kind, std::string name) : form_(&form), kind_(kind), name_(std::move(name)) {
    for (const PropertyDef& def : PublishedProperties(kind)) slots_.push_back({def.name, def.type, def.defaultText});
    if (Slot* slot = findSlot(prop::Name)) slot->value = name_;
}

Control::Slot* Control::findSlot(std::string_view name) {
    for (Slot& slot : slots_)
        if (text::equalsIgnoreCase(slot.name, name)) return &slot;
    return nullptr;
}

const Control::Slot* Control::findSlot(std::string_view name) const {
    return const_cast<Control*>(this)->findSlot(name);
}

std::optional<std::string> Control::property(std::string_view name) const {
    // A combo box's ItemIndex is read from itemIndex_, and -1 means no item.
    if (hasItemIndex(kind_) && text::equalsIgnoreCase(name, prop::ItemIndex)) return text::decimal(itemIndex_);
    const Slot* slot = findSlot(name);
    if (!slot) return std::nullopt;
    return slot->value;
}

// Returns false for an unknown name, a value that does not normalise to the slot's type, or Name.
// Returns true when the value is stored or already equal, and notifies only on a real change.
bool Control::setProperty(std::string_view name, std::string_view value) {
    if (hasItemIndex(kind_) && text::equalsIgnoreCase(name, prop::ItemIndex)) {
        // An out-of-range index becomes -1 in setItemIndex: "7" with three items selects nothing.
        const auto index = parseInt64(value);
        if (!index) return false;
        setItemIndex(static_cast<std::ptrdiff_t>(*index));
        return true;
    }
    Slot* slot = findSlot(name);
    if (!slot) return false;
    std::string canonical;
    if (!NormalizePropertyText(slot->type, value, canonical)) return false;
    if (text::equalsIgnoreCase(slot->name, prop::Name)) return false;   // names are fixed at load
    // An unchanged value returns early, so unchecking siblings that are already False neither
    // notifies nor recurses.
    if (slot->value == canonical) return true;
    slot->value = std::move(canonical);
    notify(ControlChange::Property);
    // Radio buttons of one parent form a group: checking one unchecks the others, whoever
    // checks it (the user, a binding, a rule).
    if (kind_ == ControlClass::RzRadioButton && parent_ && text::equalsIgnoreCase(slot->name, "Checked") &&
        slot->value == "True")
        for (Control* sibling : parent_->children_)
            if (sibling != this && sibling->kind_ == ControlClass::RzRadioButton) sibling->setProperty(prop::Checked, "False");
    return true;
}

std::vector<std::string> Control::propertyNames() const {
    std::vector<std::string> out;
    for (const Slot& slot : slots_) out.push_back(slot.name);
    return out;
}

// A missing property or one that is not an integer reads as 0.
std::int64_t Control::integer(std::string_view name) const {
    const auto value = property(name);
    if (!value) return 0;
    return parseInt64(*value).value_or(0);
}

void Control::setInteger(std::string_view name, std::int64_t value) { setProperty(name, text::decimal(value)); }

// Looks up design data by its full stored name ("Font.Name"), ignoring case, and returns the first
// match.
const forms::FormValue* Control::design(std::string_view dottedName) const {
    for (const forms::FormProperty& p : design_)
        if (text::equalsIgnoreCase(p.name, dottedName)) return &p.value;
    return nullptr;
}

// New lines clear every check, and a selection past the new end becomes -1.
void Control::setLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    checks_.assign(lines_.size(), false);
    if (itemIndex_ >= static_cast<std::ptrdiff_t>(lines_.size())) itemIndex_ = -1;
    notify(ControlChange::Items);
}

// Lines are joined with CR LF and no final break.
std::string Control::joinedLines() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += "\r\n";
        out += lines_[i];
    }
    return out;
}

// For example, "a\r\nb\n\nc\r" gives a, b, an empty line and c.
void Control::setJoinedLines(std::string_view textValue) {
    // The string list's own splitting: CR LF, CR or LF end a line; a final line break adds none.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < textValue.size()) {
        std::size_t end = textValue.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(textValue.substr(pos));
            break;
        }
        lines.emplace_back(textValue.substr(pos, end - pos));
        pos = end + 1;
        if (textValue[end] == '\r' && pos < textValue.size() && textValue[pos] == '\n') ++pos;
    }
    setLines(std::move(lines));
}

// An item without a check slot is ignored.
void Control::setChecked(std::size_t item, bool checked) {
    if (item >= checks_.size() || checks_[item] == checked) return;
    checks_[item] = checked;
    notify(ControlChange::Checks);
}

// Any index below -1 or past the last item means no selection.
void Control::setItemIndex(std::ptrdiff_t index) {
    if (index < -1 || index >= static_cast<std::ptrdiff_t>(lines_.size())) index = -1;
    if (itemIndex_ == index) return;
    itemIndex_ = index;
    notify(ControlChange::Selection);
}

void Control::setSelectedNode(std::ptrdiff_t node) {
    if (node < -1 || node >= static_cast<std::ptrdiff_t>(nodes_.size())) node = -1;
    if (selectedNode_ == node) return;
    selectedNode_ = node;
    notify(ControlChange::Selection);
}

// Callers change nodes_ directly, then call this to drop a selection past the end and notify.
void Control::nodesChanged() {
    if (selectedNode_ >= static_cast<std::ptrdiff_t>(nodes_.size())) selectedNode_ = -1;
    notify(ControlChange::Nodes);
}

void Control::setFolder(std::string folder) {
    if (folder_ == folder) return;
    folder_ = std::move(folder);
    notify(ControlChange::Folder);
}

// Notifies even when the path is unchanged, unlike setFolder.
void Control::setDocument(std::string path) {
    document_ = std::move(path);
    notify(ControlChange::Document);
}

void Control::notify(ControlChange change) {
    if (form_->onChange) form_->onChange(*this, change);
}

// Each stored property goes to the first place that takes it: the string list, tree data, design
// data, the skipped Name, the combo's ItemIndex, an existing slot, and otherwise a new slot.
void Control::load(const forms::FormObject& object) {
    for (const forms::FormProperty& p : object.properties) {
        const std::string where = name_ + "." + p.name;
        if (isStringsProperty(kind_, p.name)) {
            // Loading fills the items and clears their checks without notifying.
            lines_ = stringList(p.value, where);
            checks_.assign(lines_.size(), false);
            continue;
        }
        if (kind_ == ControlClass::TreeView && text::equalsIgnoreCase(p.name, prop::ItemsData)) {
            if (p.value.kind != ValueKind::Binary) throw FormError("Error reading " + where + ": Invalid property value");
            NodeReader(p.value.text, nodes_).read();
            continue;
        }
        // Dotted names and binary, list or collection values are kept whole, for design() to
        // return later.
        if (p.name.find('.') != std::string::npos || p.value.kind == ValueKind::Binary ||
            p.value.kind == ValueKind::List || p.value.kind == ValueKind::Collection) {
            design_.push_back(p);   // design data: fonts, pictures, glyphs, column collections
            continue;
        }
        // Name was set by the constructor; skipping it here keeps it fixed.
        if (text::equalsIgnoreCase(p.name, prop::Name)) continue;
        const auto value = scalarText(p.value);
        if (!value) throw FormError("Error reading " + where + ": Invalid property value");
        if (hasItemIndex(kind_) && text::equalsIgnoreCase(p.name, prop::ItemIndex)) {
            // Stored raw and bounded against the items after the loop, since Items may come later
            // in the object.
            itemIndex_ = static_cast<std::ptrdiff_t>(p.value.integer);
            continue;
        }
        Slot* slot = findSlot(p.name);
        if (!slot) {
            // A property this engine does not model is kept as stored: rules can still read and
            // assign it, and the renderer ignores it.
            slots_.push_back({p.name, p.value.kind == ValueKind::Boolean ? PropertyType::Boolean
                                      : p.value.kind == ValueKind::Integer ? PropertyType::Integer
                                      : p.value.kind == ValueKind::Identifier ? PropertyType::Enumeration
                                      : p.value.kind == ValueKind::Set ? PropertyType::Set
                                                                         : PropertyType::Text,
                              *value});
            continue;
        }
        std::string canonical;
        if (!NormalizePropertyText(slot->type, *value, canonical))
            throw FormError("Error reading " + where + ": Invalid property value");
        slot->value = std::move(canonical);
    }
    // For example, ItemIndex 4 with three items becomes -1.
    if (itemIndex_ >= static_cast<std::ptrdiff_t>(lines_.size())) itemIndex_ = -1;
}

// Grayed only for an RzCheckBox that allows it and whose State is cbGrayed; otherwise Checked
// decides.
CheckMark CheckBoxMark(const Control& box) {
    if (box.is(ControlClass::RzCheckBox) && box.flag(prop::AllowGrayed) && box.text(prop::State) == "cbGrayed")
        return CheckMark::Grayed;
    return box.flag(prop::Checked) ? CheckMark::Checked : CheckMark::Unchecked;
}

// With AllowGrayed a click cycles unchecked, checked, grayed and back to unchecked, keeping
// Checked true only in the checked state. Otherwise it flips Checked and sets State to match.
void ClickCheckBox(Control& box) {
    if (box.flag(prop::AllowGrayed)) {
        const bool grayed = box.text(prop::State) == "cbGrayed";
        const bool checked = !grayed && box.flag(prop::Checked);
        box.setText(prop::State, grayed ? "cbUnchecked" : checked ? "cbGrayed" : "cbChecked");
        box.setFlag(prop::Checked, !grayed && !checked);
    } else {
        box.setFlag(prop::Checked, !box.flag(prop::Checked));
        box.setText(prop::State, box.flag(prop::Checked) ? "cbChecked" : "cbUnchecked");
    }
}

// The page's own control is a PoolTemplate. Hint is set to the file name after load, so it
// replaces any stored Hint.
std::unique_ptr<Form> Form::FromDefinition(const forms::FormObject& root, std::string_view fileName) {
    auto form = std::make_unique<Form>(Key{});
    form->fileName_ = std::string(fileName);
    form->self_ = std::make_unique<Control>(*form, ControlClass::PoolTemplate, root.name);
    form->self_->load(root);
    form->self_->setProperty(prop::Hint, fileName);
    form->addChildren(root, form->self_.get(), 1);
    return form;
}

void Form::addChildren(const forms::FormObject& object, Control* parent, int depth) {
    if (depth > forms::kMaxFormDepth) throw FormError("The page definition is nested too deeply");
    for (const forms::FormObject& child : object.children) {
        // The designer component and everything under it are left out of the page.
        if (child.name == "cmpFormDesigner") continue;
        const auto kind = RegisteredClass(child.className);
        if (!kind) throw FormError("Class " + child.className + " not found");
        // Names are unique across the form, ignoring case; find searches owned_ only, so the
        // page's own control is not part of this check.
        if (find(child.name)) throw FormError("A component named " + child.name + " already exists");
        auto control = std::make_unique<Control>(*this, *kind, child.name);
        // Loaded before it is linked or owned: if load throws, the control is discarded and the
        // error passes to the caller.
        control->load(child);
        control->parent_ = parent;
        parent->children_.push_back(control.get());
        Control* raw = control.get();
        owned_.push_back(std::move(control));
        // Children are added after their parent, so owned_ is in pre-order.
        addChildren(child, raw, depth + 1);
    }
}

Control* Form::find(std::string_view name) const {
    // An empty name never matches a control.
    if (name.empty()) return nullptr;
    for (const auto& control : owned_)
        if (text::equalsIgnoreCase(control->name(), name)) return control.get();
    return nullptr;
}

} // namespace velmora::dialogs
