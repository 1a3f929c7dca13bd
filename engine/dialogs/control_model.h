// The state of a page and its controls, without windows: the form read from its definition,
// every owned control with its published properties (in the inspector's text form), its
// items, check marks, tree nodes and the event handlers the engine attached. The wizard's
// windows render this state and write the user's changes back into it; rules and binding
// only ever act on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/control_classes.h"
#include "dialogs/control_kinds.h"
#include "dialogs/control_properties.h"
#include "dialogs/property_names.h"
#include "forms/form_object.h"

namespace velmora::dialogs {

// The handler's name, also the caller label of the variable assignments it makes.
std::string_view HandlerName(Handler handler);

// What changed, for the window that shows a control.
enum class ControlChange : std::uint8_t { Property, Items, Checks, Selection, Nodes, Folder, Document };

struct TreeNode {
    std::string text;
    std::ptrdiff_t parent = -1;     // index of the parent node, -1 at the top
    int imageIndex = -1;
    int selectedIndex = -1;
    int stateIndex = -1;
    std::intptr_t data = 0;
    bool expanded = false;
};

class Form;

class Control {
public:
    Control(Form& form, ControlClass kind, std::string name);

    ControlClass kind() const { return kind_; }
    bool is(ControlClass tested) const { return IsA(kind_, tested); }
    const std::string& name() const { return name_; }
    Form& form() const { return *form_; }
    Control* parent() const { return parent_; }
    const std::vector<Control*>& children() const { return children_; }

    // --- published properties, by name ignoring case, in the inspector's text form ---
    // None when the class has no such property (and the definition stored none).
    std::optional<std::string> property(std::string_view name) const;
    // False when there is no such property or the text is not a value of its type.
    bool setProperty(std::string_view name, std::string_view value);
    // The names in the inspector's order.
    std::vector<std::string> propertyNames() const;

    // Typed shortcuts for the properties the engine itself reads and writes.
    std::string text(std::string_view name) const { return property(name).value_or(std::string()); }
    std::int64_t integer(std::string_view name) const;
    bool flag(std::string_view name) const { return text(name) == "True"; }
    void setText(std::string_view name, std::string_view value) { setProperty(name, value); }
    void setInteger(std::string_view name, std::int64_t value);
    void setFlag(std::string_view name, bool value) { setProperty(name, value ? "True" : "False"); }

    std::int64_t tag() const { return integer(prop::Tag); }
    std::string hint() const { return text(prop::Hint); }

    // Design data beyond the published values (Font.Name, Picture.Data, Items.Data, ...), as
    // stored in the definition, for the renderer.
    const forms::FormValue* design(std::string_view dottedName) const;

    // --- content ---
    // Lines of a memo or rich edit, items of a list, combo or check-list box.
    const std::vector<std::string>& lines() const { return lines_; }
    void setLines(std::vector<std::string> lines);
    // Whole text with CR LF between lines (the memo's Text).
    std::string joinedLines() const;
    void setJoinedLines(std::string_view text);
    const std::vector<bool>& checks() const { return checks_; }
    void setChecked(std::size_t item, bool checked);
    // The selected item of a list or combo box, -1 for none.
    std::ptrdiff_t itemIndex() const { return itemIndex_; }
    void setItemIndex(std::ptrdiff_t index);
    // Tree nodes in creation order (a parent before its children).
    std::vector<TreeNode>& nodes() { return nodes_; }
    const std::vector<TreeNode>& nodes() const { return nodes_; }
    std::ptrdiff_t selectedNode() const { return selectedNode_; }
    void setSelectedNode(std::ptrdiff_t node);
    void nodesChanged();
    // The folder (or drive, or file list path) a folder control shows.
    const std::string& folder() const { return folder_; }
    void setFolder(std::string folder);
    // A document loaded into a rich edit (rich text), HTML viewer or Flash frame: its path.
    const std::string& document() const { return document_; }
    void setDocument(std::string path);

    // --- handlers ---
    Handler handler(ControlEvent event) const { return handlers_[static_cast<std::size_t>(event)]; }
    void attach(ControlEvent event, Handler handler) { handlers_[static_cast<std::size_t>(event)] = handler; }
    void detach(ControlEvent event) { attach(event, Handler::None); }

    // Runtime flags the windows follow.
    bool animationActive = false;

private:
    friend class Form;
    struct Slot {
        std::string name;
        PropertyType type;
        std::string value;
    };
    Slot* findSlot(std::string_view name);
    const Slot* findSlot(std::string_view name) const;
    void notify(ControlChange change);
    void load(const forms::FormObject& object);

    Form* form_;
    ControlClass kind_;
    std::string name_;
    Control* parent_ = nullptr;
    std::vector<Control*> children_;
    std::vector<Slot> slots_;
    std::vector<forms::FormProperty> design_;
    std::vector<std::string> lines_;
    std::vector<bool> checks_;
    std::ptrdiff_t itemIndex_ = -1;
    std::vector<TreeNode> nodes_;
    std::ptrdiff_t selectedNode_ = -1;
    std::string folder_;
    std::string document_;
    std::array<Handler, kControlEventCount> handlers_{};
};

// The mark a check box or radio button shows.
enum class CheckMark : std::uint8_t { Unchecked, Checked, Grayed };
CheckMark CheckBoxMark(const Control& box);
// The user clicked a check box: unchecked, checked, grayed (where AllowGrayed) and round again.
// Checked and State follow the mark.
void ClickCheckBox(Control& box);

// A page: the form itself (a control of class TPoolTemplate) and the components it owns, in
// ownership order (the order the definition lists them, depth first).
class Form {
public:
    // Builds the page from a definition's tree; fileName (e.g. "welcome.dfm") becomes the
    // form's Hint. A class outside the registered ones is a forms::FormError. The authoring
    // tool's own designer component ("cmpFormDesigner") is not part of the page.
    static std::unique_ptr<Form> FromDefinition(const forms::FormObject& root, std::string_view fileName);

    Control& self() { return *self_; }
    const Control& self() const { return *self_; }
    const std::string& fileName() const { return fileName_; }
    // Owned components in ownership order (not the form itself).
    const std::vector<std::unique_ptr<Control>>& components() const { return owned_; }
    // The first owned component of that name ignoring case; none for the form itself.
    Control* find(std::string_view name) const;

    // The page's rules as the comma text of their lines.
    std::string rules;
    // The name path the user selected in a component view (Tag 1 tree or check-list box).
    std::string selectedComponent;
    // The read-only memo and rich edit whose scrolling to the end is watched (by name).
    std::string readToEndMemo;
    std::string readToEndRichEdit;

    // Called after every change of a control's state; the window layer sets it.
    std::function<void(Control&, ControlChange)> onChange;
    // Asks the window layer to move the focus on from a full fixed-length edit box.
    std::function<void(Control&)> onAdvanceFocus;

private:
    struct Key {
        explicit Key() = default;
    };

public:
    explicit Form(Key) {}

private:
    void addChildren(const forms::FormObject& object, Control* parent, int depth);

    std::unique_ptr<Control> self_;
    std::vector<std::unique_ptr<Control>> owned_;
    std::string fileName_;
};

} // namespace velmora::dialogs
