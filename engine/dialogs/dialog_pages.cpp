/*
 * Loads dialog pages and ties their controls to setup variables. LoadDialog reads a page
 * definition and its ".kelf" rules file and registers the page under an uppercased key. BindDialog
 * attaches each control's handlers from its kind's table, applies cached and translated texts,
 * fills the control from its bound variable, then refreshes the information texts and evaluates
 * the page rules. RaiseEvent runs the other way: it writes a control's value back to its variable,
 * then does the follow-up work its handler row asks for. While binding_ is set, through
 * BindingScope, only handlers marked to run while binding are acted on. SetTargetDirectoryEditText
 * relies on targetT0_ and targetTail_, which only FormShown sets.
 */
#include "dialogs/dialog_pages.h"

#include <algorithm>
#include <stdexcept>

#include "components/component_views.h"
#include "components/size_format.h"
#include "core/integers.h"
#include "forms/form_stream.h"
#include "dialogs/page_rules.h"
#include "platform/file_utils.h"
#include "platform/path_handoff.h"
#include "state/message_table.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;

// A progress value: integers are clamped to 0..100, anything else shows as complete.
std::int64_t progressPosition(std::string_view value) {
    // Non-integers, and any text parseInt32 rejects, give 100. Integers are clamped: "150" gives
    // 100, "-5" gives 0 and "42" stays 42.
    const auto number = parseInt32(value);
    if (!number) return 100;
    return std::clamp<std::int64_t>(*number, 0, 100);
}

// Drops the trailing backslash, takes the folder part, then adds a backslash again. An empty
// folder part stays empty. Callers stop walking up when the result is empty or unchanged, so a
// root cannot loop forever.
std::string parentFolder(const std::string& folder) {
    const std::string parent = platform::folderPart(platform::removeTrailingBackslash(folder));
    return parent.empty() ? parent : platform::addTrailingBackslash(parent);
}

// Splits on CR, LF or CRLF. "a\r\nb\n\nc" gives "a", "b", "", "c". A line break at the very end
// adds no empty last line, and empty input gives no lines at all.
std::vector<std::string> splitLines(std::string_view textValue) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < textValue.size()) {
        std::size_t end = textValue.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = textValue.size();
        lines.emplace_back(textValue.substr(pos, end - pos));
        pos = end + 1;
        // Skips the LF of a CRLF pair so that it counts as one break. Without this, "a\r\nb" would
        // give an extra empty line between "a" and "b".
        if (end < textValue.size() && textValue[end] == '\r' && pos < textValue.size() && textValue[pos] == '\n') ++pos;
    }
    return lines;
}

// Walks from the end so that erasing an item does not shift the indexes still to be visited.
// setLines is only called when at least one item was removed.
void removeEmptyItems(Control& control) {
    std::vector<std::string> items = control.lines();
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i].empty()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    if (items.size() != control.lines().size()) control.setLines(std::move(items));
}

// The model's tree nodes and list items as the component views fill them.
class TreeAdapter : public ComponentTreeView {
public:
    // Node handles are one-based: handle n is nodes()[n - 1], and parent handle 0 becomes parent
    // -1 (a top-level node). The first node added under 0 returns 1; a child added under that node
    // gets parent 0 and returns 2.
    explicit TreeAdapter(Control& tree) : tree_(tree) {}
    void removeAllNodes() override { tree_.nodes().clear(); }
    Node addNode(Node parent, const std::string& textValue) override {
        TreeNode node;
        node.text = textValue;
        node.parent = static_cast<std::ptrdiff_t>(parent) - 1;
        tree_.nodes().push_back(std::move(node));
        return tree_.nodes().size();
    }
    // Uses the same image for the selected state, so a node's icon does not change when it is
    // selected.
    void setNodeImage(Node node, int image) override {
        tree_.nodes()[node - 1].imageIndex = image;
        tree_.nodes()[node - 1].selectedIndex = image;
    }
    void setNodeData(Node node, std::intptr_t data) override { tree_.nodes()[node - 1].data = data; }

private:
    Control& tree_;
};

class CheckListAdapter : public ComponentCheckList {
public:
    explicit CheckListAdapter(Control& list) : list_(list) {}
    void clearItems() override { list_.setLines({}); }
    // Copies the check marks before setLines and writes every one back afterwards, the new item's
    // included. Each add therefore rewrites all checks, so filling n items costs on the order of n
    // squared calls.
    void addItem(const std::string& textValue, bool checked) override {
        std::vector<std::string> items = list_.lines();
        std::vector<bool> checks = list_.checks();
        items.push_back(textValue);
        checks.push_back(checked);
        list_.setLines(std::move(items));
        for (std::size_t i = 0; i < checks.size(); ++i) list_.setChecked(i, checks[i]);
    }
    std::size_t itemCount() const override { return list_.lines().size(); }
    std::string itemText(std::size_t item) const override { return list_.lines()[item]; }
    bool isChecked(std::size_t item) const override { return list_.checks()[item]; }
    void setChecked(std::size_t item, bool checked) override { list_.setChecked(item, checked); }

private:
    Control& list_;
};

} // namespace

// Sets DialogBinding for a scope and clears it on every way out, so that a failure in the
// middle of a binding does not leave every handler of the run switched off.
class DialogPages::BindingScope {
public:
    // Restores the value the flag had on entry rather than forcing false. A scope opened inside an
    // outer binding therefore leaves the flag set when it ends.
    BindingScope(bool& flag, bool value) : flag_(flag), previous_(flag) { flag_ = value; }
    ~BindingScope() { flag_ = previous_; }
    BindingScope(const BindingScope&) = delete;
    BindingScope& operator=(const BindingScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

// --- loading ---

void DialogPages::InitDialogEngine(std::string supportFolder) {
    // The support folder with a trailing backslash is the prefix of every readme, license, index,
    // movie and flash path. The registry is emptied, but templates_ is kept until
    // FreeDialogEngine.
    supportFolder_ = supportFolder;
    supportFolderWithSlash_ = platform::addTrailingBackslash(supportFolder);
    registry_.clear();
    binding_ = false;
}

Form& DialogPages::LoadDialog(std::string_view key, const std::string& definitionPath) {
    // The old page of the key goes first (its row stays), so a failing load never leaves it
    // registered.
    const std::string upperKey = text::upper(key);
    // A replaced key's row keeps its place but holds a null form until AddDialog succeeds, so Find
    // returns nullptr for it after a failed load.
    for (Row& row : registry_)
        if (row.key == upperKey) row.form.reset();
    const auto definition = s_.files.ReadWholeFile(definitionPath);
    if (!definition) throw std::runtime_error("Cannot open file \"" + definitionPath + "\"");
    // The definition is read as raw bytes, so the text is handed to the component reader as a byte
    // span.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(definition->data());
    const forms::FormObject root = forms::ReadComponentResource({bytes, definition->size()});
    auto form = Form::FromDefinition(root, platform::fileNamePart(definitionPath));
    // The rules live next to the definition, in the same file name with ".kelf" appended. Its
    // lines are split with splitLines and turned into comma text for the form.
    const auto rules = s_.files.ReadWholeFile(definitionPath + ".kelf");
    if (!rules) throw std::runtime_error("Cannot open file \"" + definitionPath + ".kelf\"");
    form->rules = RulesCommaText(splitLines(*rules));
    return AddDialog(key, std::move(form));
}

// Keys are uppercased, so "Welcome" and "WELCOME" share one row. Replacing a form keeps the row's
// position. The returned reference stays valid until that row is replaced or the registry is
// cleared.
Form& DialogPages::AddDialog(std::string_view key, std::unique_ptr<Form> form) {
    const std::string upperKey = text::upper(key);
    for (Row& row : registry_)
        if (row.key == upperKey) {
            row.form = std::move(form);
            return *row.form;
        }
    registry_.push_back({upperKey, std::move(form)});
    return *registry_.back().form;
}

void DialogPages::FreeDialogEngine() {
    // Clearing templates_ here means the next binding takes the design texts anew, instead of
    // reusing those cached from earlier forms.
    registry_.clear();
    templates_.clear();
}

Form* DialogPages::Find(std::string_view key) const {
    const std::string upperKey = text::upper(key);
    for (const Row& row : registry_)
        if (row.key == upperKey) return row.form.get();
    return nullptr;
}

std::optional<std::string> DialogPages::Template(std::string_view key) const {
    // Template keys are looked up exactly as given, unlike page keys, which are uppercased.
    const auto found = templates_.find(std::string(key));
    if (found == templates_.end()) return std::nullopt;
    return found->second;
}

// --- reading and writing bound variables ---

std::string DialogPages::variableName(const Control& control) const {
    // A hint of "$NAME$" gives "NAME". "$$" gives the empty string, and a single "$" is kept as it
    // is.
    std::string hint = control.hint();
    if (hint.size() >= 2 && hint.front() == '$' && hint.back() == '$') hint = hint.substr(1, hint.size() - 2);
    return hint;
}

// Returns nullopt when there is no hint. When the hint names a variable that does not exist, it
// returns an empty string and exists is false. Callers only read the content when exists is true.
std::optional<std::string> DialogPages::boundValue(const Control& control, bool& exists) const {
    exists = false;
    if (control.hint().empty()) return std::nullopt;
    const std::string name = variableName(control);
    exists = s_.vars.HasVariable(name);
    // Expanded: a value a handler wrote with $NEWLINE$ markers reads back as lines.
    return exists ? s_.vars.ExpandText(s_.vars.FetchValue(name)) : std::string();
}

void DialogPages::writeVariable(const Control& control, std::string_view value) {
    if (control.hint().empty()) return;
    // The variable name is uppercased on write. Controls without a hint write nothing.
    s_.vars.AssignVariable(text::upper(variableName(control)), value, AssignmentOrigin::PageControl);
}

// --- templates ---

std::string DialogPages::controlKey(const Form& form, const Control& control) const {
    // Builds "<page hint>.<control name>", for example "Welcome.Label1". The page itself uses its
    // hint twice, giving "Welcome.Welcome".
    return form.self().hint() + "." + (&control == &form.self() ? form.self().hint() : control.name());
}

// A translation for the control wins. Otherwise the text falls back to the cached template, and
// then to the empty string.
std::string DialogPages::translationLookUp(const Form& form, std::string_view control, const std::string& key) const {
    if (auto translated = s_.translations.LookUp(form.self().hint(), control)) return *translated;
    return Template(key).value_or(std::string());
}

// The first call for a key caches the design text, or its translation when a language is active.
// Later calls ignore current, so text that binding wrote into the control, such as a variable's
// value, never becomes the template. With expand false the raw cached text is returned. Otherwise
// the translation is looked up again when a language is active, and the result goes through
// ExpandText.
std::string DialogPages::applyTemplate(Form& form, Control& control, std::string_view current, std::string_view key,
                                       bool expand) {
    const std::string k(key);
    const std::string controlName = &control == &form.self() ? form.self().hint() : control.name();
    // A text the language has no row for keeps its design: an empty control helps no one.
    if (!templates_.contains(k)) {
        std::optional<std::string> translated;
        if (s_.translations.LanguageActive()) translated = s_.translations.LookUp(form.self().hint(), controlName);
        templates_[k] = translated.value_or(std::string(current));
    }
    const std::string stored = templates_[k];
    if (!expand) return stored;
    return s_.vars.ExpandText(s_.translations.LanguageActive() ? translationLookUp(form, controlName, k) : stored);
}

// --- binding ---

void DialogPages::computeNearestTargetFolder() {
    // Walks up from the expanded TARGETDIR to its first ancestor that exists. The walk stops early
    // when the parent is empty or unchanged, so the result may still be a missing folder;
    // bindFolder checks that before using it.
    std::string folder = s_.vars.HasVariable("TARGETDIR") ? s_.vars.ExpandPath(s_.vars.FetchValue("TARGETDIR")) : "";
    while (!folder.empty() && !folderExists(folder)) {
        const std::string parent = parentFolder(folder);
        if (parent.empty() || parent == folder) break;
        folder = parent;
    }
    nearestTargetFolder_ = folder;
}

// Empty paths count as missing without asking the file system.
bool DialogPages::folderExists(const std::string& path) const { return !path.empty() && s_.files.FolderExists(path); }
bool DialogPages::fileExists(const std::string& path) const { return !path.empty() && s_.files.FileExists(path); }

void DialogPages::BindDialog(std::string_view key) {
    // In silent mode no page is shown, so there is nothing to bind.
    if (s_.vars.SilentMode()) return;
    computeNearestTargetFolder();
    Form* form = Find(key);
    if (!form) return;
    std::vector<Control*> views;
    {
        BindingScope scope(binding_, true);
        // Components are bound before the page itself. Information texts and rules are evaluated
        // while the binding flag is still set.
        for (const auto& control : form->components()) bindControl(*form, *control, views);
        bindControl(*form, form->self(), views);
        RefreshInfoTexts(*form);
        EvaluateRules(*form);
    }
    // Check lists and trees run their handlers after the scope has closed. Handlers that binding
    // held back now run, so their initial state reaches the variables and the information texts.
    for (Control* view : views) runViewHandlers(*view);
}

// A folder control shows the folder of its bound value, and a Tag 1 one the target folder (or
// what of it exists).
void DialogPages::bindFolder(Control& c, BindRule rule, const std::optional<std::string>& value, bool exists) {
    // Each case applies the bound value first and the Tag 1 target folder second. When both apply,
    // the target folder wins.
    const bool tag1 = c.tag() == 1;
    const std::string& nearest = nearestTargetFolder_;
    const bool nearestExists = folderExists(nearest);
    switch (rule) {
    case BindRule::FileFolder:
        if (exists && folderExists(platform::folderPart(*value))) c.setFolder(platform::folderPart(*value));
        if (tag1 && nearestExists) c.setFolder(nearest);
        break;
    case BindRule::BrowsedFolder:
        if (exists && folderExists(*value)) c.setFolder(*value);
        if (tag1) {
            if (nearestExists) c.setFolder(nearest);
            else if (folderExists(platform::folderPart(nearest))) c.setFolder(platform::folderPart(nearest));
        }
        break;
    case BindRule::Drive:
        // Only the first character of the value is used as the drive: "D:\Games" gives "D:\",
        // provided that drive root exists.
        if (exists && !value->empty() && folderExists(value->substr(0, 1) + ":\\")) c.setFolder(value->substr(0, 1) + ":\\");
        if (tag1 && nearestExists) c.setFolder(nearest.substr(0, 1) + ":\\");
        break;
    case BindRule::Folder:
        if (exists && folderExists(*value)) c.setFolder(*value);
        if (tag1 && nearestExists) c.setFolder(nearest);
        break;
    default:
        break;
    }
}

void DialogPages::bindControl(Form& form, Control& c, std::vector<Control*>& views) {
    const ControlKindRow& kind = KindOf(c.kind());
    const std::string key = controlKey(form, c);
    bool exists = false;
    const auto value = boundValue(c, exists);
    const bool bound = !c.hint().empty();

    for (const HandlerBinding& h : kind.handlers) {
        if (h.handler == Handler::None) continue;
        // The kind table decides per event: attach always, only when bound (hint set), only for
        // Tag 1, or for either of those.
        const bool attach = h.when == Attach::Always || (h.when == Attach::Bound && bound) ||
                            (h.when == Attach::Tag1 && c.tag() == 1) ||
                            (h.when == Attach::Tag1OrBound && (c.tag() == 1 || bound));
        if (attach) c.attach(h.event, h.handler);
    }
    if (kind.traits.showsSelection) c.setFlag(prop::HideSelection, false);
    if (kind.textTemplate == TextTemplate::Caption)
        c.setText(prop::Caption, applyTemplate(form, c, c.text(prop::Caption), key, true));
    // The whole item list is templated as one text. Blank lines, from the design or a translation,
    // are then dropped so they do not become empty items.
    if (kind.textTemplate == TextTemplate::Items) {
        c.setJoinedLines(applyTemplate(form, c, c.joinedLines(), key, true));
        removeEmptyItems(c);
    }

    switch (kind.binding) {
    case BindRule::None: break;
    case BindRule::ProgressText:
        // Only Tag 1 controls follow the PROGRESSTEXT and PROGRESS references. Here an empty
        // PROGRESS leaves the position unchanged.
        if (c.tag() == 1) c.setText(prop::Caption, s_.vars.ResolveReference("PROGRESSTEXT", ""));
        break;
    case BindRule::ProgressBar:
        if (c.tag() == 1) {
            const std::string progress = s_.vars.ResolveReference("PROGRESS", "");
            if (!progress.empty()) c.setInteger(prop::Position, progressPosition(progress));
        }
        break;
    case BindRule::ProgressGauge:
        // The gauge needs PROGRESS to exist. Its value is then clamped by progressPosition.
        if (c.tag() == 1 && s_.vars.HasVariable("PROGRESS"))
            c.setInteger(prop::Progress, progressPosition(s_.vars.ResolveReference("PROGRESS", "")));
        break;
    case BindRule::Position:
        // A value that is not an integer leaves the position as it was.
        if (exists)
            if (const auto position = parseInt32(*value)) c.setInteger(prop::Position, *position);
        break;
    case BindRule::Checked:
        if (exists) c.setFlag(prop::Checked, ParseBool(*value));
        break;
    case BindRule::SelectItem:
        // Selects the first item equal to the value, ignoring case. When no item matches, the
        // previous index stays.
        if (exists)
            for (std::size_t i = 0; i < c.lines().size(); ++i)
                if (text::equalsIgnoreCase(c.lines()[i], *value)) {
                    c.setItemIndex(static_cast<std::ptrdiff_t>(i));
                    break;
                }
        break;
    case BindRule::CheckItems:
        // Each line of the value checks the items equal to it, ignoring case. Items that are not
        // named are never unchecked.
        if (exists) {
            const std::vector<std::string> lines = splitLines(*value);
            for (std::size_t i = 0; i < c.lines().size(); ++i)
                for (const std::string& line : lines)
                    if (text::equalsIgnoreCase(c.lines()[i], line)) c.setChecked(i, true);
        }
        // A Tag 1 check list is filled from the setup's components through the adapter, after the
        // variable's checks were applied.
        if (c.tag() == 1) {
            CheckListAdapter adapter(c);
            FillComponentList(s_.components, adapter);
        }
        // Every check list is queued for runViewHandlers, whatever its tag or binding.
        views.push_back(&c);
        break;
    case BindRule::ComboText:
        if (bound && exists) {
            // A drop-down list only takes a value that is among its items. With no match, the
            // index becomes -1 and the text is emptied. Other combo styles take the value as
            // typed.
            if (c.text(prop::Style) == "csDropDownList") {
                std::ptrdiff_t selected = -1;
                for (std::size_t i = 0; i < c.lines().size() && selected < 0; ++i)
                    if (text::equalsIgnoreCase(c.lines()[i], *value)) selected = static_cast<std::ptrdiff_t>(i);
                c.setItemIndex(selected);
                c.setText(prop::Text, selected >= 0 ? c.lines()[static_cast<std::size_t>(selected)] : "");
            } else {
                c.setText(prop::Text, *value);
            }
        }
        break;
    case BindRule::EditText:
    case BindRule::MaskedText: {
        // A masked edit keeps doubled backslashes: its values are expanded, not tidied as paths.
        const bool masked = kind.binding == BindRule::MaskedText;
        auto expand = [&](std::string_view v) { return masked ? s_.vars.ExpandText(v) : s_.vars.ExpandPath(v); };
        // The text is settled in order: cached design text, then translation when a language is
        // active, then the bound value. Each step overwrites the one before.
        c.setText(prop::Text, applyTemplate(form, c, c.text(prop::Text), key, false));
        if (s_.translations.LanguageActive()) c.setText(prop::Text, translationLookUp(form, c.name(), key));
        if (exists) c.setText(prop::Text, expand(*value));
        if (c.text(prop::Text).empty()) {
            // Entry 0 is never read, because only Tags 1 to 4 index the table. For example, an
            // empty Tag 2 edit gets "$TARGETDIR$", which the next line expands.
            static constexpr std::string_view kDefaults[] = {"", "$STARTMENU$", "$TARGETDIR$", "$USERNAME$", "$USERCOMPANY$"};
            const std::int64_t tag = c.tag();
            if (tag >= 1 && tag <= 4) c.setText(prop::Text, kDefaults[tag]);
            c.setText(prop::Text, expand(c.text(prop::Text)));
        }
        break;
    }
    case BindRule::Memo:
    case BindRule::RichEdit: bindMemo(form, c, kind.binding == BindRule::RichEdit); break;
    case BindRule::IndexPage:
        if (c.tag() == 1) loadSupportFile(c);
        break;
    case BindRule::Movie:
        // The flash control path is set for every movie control, whatever its tag.
        flashControlPath_ = supportFolderWithSlash_ + "flash.ocx";
        if (c.tag() == 1) loadSupportFile(c);
        break;
    case BindRule::Animation: c.setFlag(prop::Active, true); break;
    case BindRule::Tree:
        // Node texts are expanded in place. A Tag 1 tree is then filled from the components, with
        // every node opened. nodesChanged runs after all edits, and the first node is selected
        // only on a non-empty Tag 1 tree.
        c.setFlag(prop::ReadOnly, true);
        for (TreeNode& node : c.nodes()) node.text = s_.vars.ExpandText(node.text);
        if (c.tag() == 1) {
            TreeAdapter adapter(c);
            FillComponentTree(s_.components, adapter);
            for (TreeNode& node : c.nodes()) node.expanded = true;
        }
        c.nodesChanged();
        if (c.tag() == 1 && !c.nodes().empty()) c.setSelectedNode(0);
        views.push_back(&c);
        break;
    case BindRule::FileFolder:
    case BindRule::BrowsedFolder:
    case BindRule::Folder:
    case BindRule::Drive: bindFolder(c, kind.binding, value, exists); break;
    }
}

void DialogPages::bindMemo(Form& form, Control& c, bool rich) {
    const std::string key = controlKey(form, c);
    // Clears any document from an earlier binding first, so a rich file loaded before does not
    // outlive a rebinding.
    c.setDocument("");
    c.setJoinedLines(applyTemplate(form, c, c.joinedLines(), key, true));
    bool exists = false;
    const auto value = boundValue(c, exists);
    const bool bound = !c.hint().empty();
    // A memo without a variable is read-only. Only read-only memos are watched by watchReadToEnd.
    c.setFlag(prop::ReadOnly, !bound);
    if (rich) c.setText(prop::ScrollBars, "ssBoth");
    if (bound) {
        // A bound memo shows the path-expanded variable, and only when it exists. An unbound one
        // shows its own expanded text. Both turn $NEWLINE$ markers into line breaks.
        if (exists) c.setJoinedLines(text::lineBreaksFromMarkers(s_.vars.ExpandPath(*value)));
    } else {
        c.setJoinedLines(text::lineBreaksFromMarkers(s_.vars.ExpandText(c.joinedLines())));
    }
    // Tag 1 loads the readme and Tag 2 the license. Either replaces the text set above.
    if (c.tag() == 1 || c.tag() == 2) loadSupportFile(c);
    watchReadToEnd(form, c);
}

void DialogPages::loadSupportFile(Control& c) {
    const std::string language = s_.vars.FetchValue("LANGUAGE");
    const std::string& dir = supportFolderWithSlash_;
    // Returns the first name that exists in the support folder, or the empty string when none
    // does.
    auto firstExisting = [&](std::initializer_list<std::string> names) -> std::string {
        for (const std::string& name : names)
            if (fileExists(dir + name)) return dir + name;
        return {};
    };
    // A support file is shown as text up to its first NUL: an edit control would stop there
    // anyway, and the rules' view of the text must match what the user sees.
    auto readText = [&](const std::string& path) {
        std::string content = s_.files.ReadWholeFile(path).value_or(std::string());
        if (const std::size_t nul = content.find('\0'); nul != std::string::npos) content.resize(nul);
        return content;
    };
    const BindRule rule = KindOf(c.kind()).binding;
    if (rule == BindRule::Memo || rule == BindRule::RichEdit) {
        // The language-specific file is tried before the generic one. With LANGUAGE "de", a Tag 1
        // rich edit tries readme.de.rtf, readme.rtf, readme.de.txt and readme.txt.
        const std::string base = c.tag() == 1 ? "readme" : "license";
        const bool rich = rule == BindRule::RichEdit;
        std::string found;
        if (rich) {
            found = firstExisting({base + "." + language + ".rtf", base + ".rtf"});
            if (!found.empty()) {
                // A found RTF file is both the document and the plain text, so the rules see the
                // same content the window shows.
                c.setJoinedLines(readText(found));
                c.setDocument(found);
                return;
            }
        }
        found = firstExisting({base + "." + language + ".txt", base + ".txt"});
        if (!found.empty()) {
            c.setJoinedLines(readText(found));
            return;
        }
        // When no file exists, the control tells the user which file names to add, in the order
        // they are searched.
        std::string message = std::string(fixed_text::kAddFile) + base + "." + language;
        message += rich ? ".rtf or " + base + ".rtf, or " + base + "." + language + ".txt or " + base + ".txt"
                        : ".txt or " + base + ".txt";
        c.setJoinedLines(message + fixed_text::kAddFileTail);
        return;
    }
    if (rule == BindRule::IndexPage) {
        // With no index page the document is cleared, so the viewer shows the hint text instead of
        // an earlier page.
        const std::string found = firstExisting({"index." + language + ".htm", "index.htm"});
        if (!found.empty()) {
            c.setDocument(found);
        } else {
            c.setDocument("");
            c.setJoinedLines({fixed_text::kAddIndexPage});
        }
        return;
    }
    if (rule == BindRule::Movie) {
        const std::string found = firstExisting({"movie." + language + ".swf", "movie.swf"});
        if (!found.empty()) c.setDocument(found);
        else c.setText(prop::Caption, fixed_text::kAddMovie);
    }
}

void DialogPages::watchReadToEnd(Form& form, Control& c) {
    if (!c.flag(prop::ReadOnly)) return;
    // Only the first read-only memo and the first read-only rich edit of a form are watched. Later
    // ones find the name already set and are skipped.
    std::string& watched = KindOf(c.kind()).binding == BindRule::RichEdit ? form.readToEndRichEdit : form.readToEndMemo;
    if (!watched.empty()) return;
    watched = c.name();
    const std::string bars = c.text(prop::ScrollBars);
    // Without a vertical scroll bar there is nothing to scroll, so the control is marked as read
    // to the end at once.
    if (bars != "ssVertical" && bars != "ssBoth") c.setInteger(prop::MaxLength, kReadToEnd);
}

void DialogPages::ScrolledToEnd(Control& control) {
    Form& form = control.form();
    if (control.name() != form.readToEndMemo && control.name() != form.readToEndRichEdit) return;
    // kReadToEnd in MaxLength marks the end as already reached, so rules are re-evaluated only the
    // first time the user scrolls there.
    if (control.integer(prop::MaxLength) == kReadToEnd) return;
    control.setInteger(prop::MaxLength, kReadToEnd);
    EvaluateRules(form);
}

void DialogPages::runViewHandlers(Control& c) {
    // Trees report their state through Change. Lists report through Click, and through ClickCheck
    // when they are Tag 1 or bound.
    if (KindOf(c.kind()).binding == BindRule::Tree) {
        RaiseEvent(c, ControlEvent::Change);
        return;
    }
    RaiseEvent(c, ControlEvent::Click);
    if (c.tag() == 1 || !c.hint().empty()) RaiseEvent(c, ControlEvent::ClickCheck);
}

void DialogPages::UnbindDialog(std::string_view key) {
    if (s_.vars.SilentMode()) return;
    Form* form = Find(key);
    if (!form) return;
    // The scope lives until the function returns, so the refresh and rule evaluation below also
    // run with binding_ set.
    lastUnboundKey_ = text::upper(key);
    BindingScope scope(binding_, true);
    for (const auto& control : form->components()) {
        Control& c = *control;
        if (KindOf(c.kind()).binding == BindRule::Movie) {
            flashControlPath_ = supportFolderWithSlash_ + "flash.ocx";
            c.setDocument("");
        }
        // Clearing the watched names lets the next binding choose the read-to-end controls again.
        if (c.name() == form->readToEndMemo) form->readToEndMemo.clear();
        if (c.name() == form->readToEndRichEdit) form->readToEndRichEdit.clear();
        // What stays attached: a combo box's click, a tree's mouse and key handlers and a
        // check-list box's check handler.
        for (std::size_t e = 0; e < kControlEventCount; ++e) {
            const auto event = static_cast<ControlEvent>(e);
            if (!HandlerOf(c.handler(event)).staysAttached) c.detach(event);
        }
    }
    RefreshInfoTexts(*form);
    EvaluateRules(*form);
}

// --- information texts and live controls ---

bool DialogPages::ComponentMenuOpens(const Control& tree, std::ptrdiff_t node) const {
    // The component menu opens only on a Tag 1 tree view whose mouse-up handler is
    // TreeView1MouseUp, and only where the components allow it for that node.
    return tree.is(C::TreeView) && tree.tag() == 1 && tree.handler(ControlEvent::MouseUp) == Handler::TreeView1MouseUp &&
           ComponentMenuApplies(tree, node, s_.components);
}

void DialogPages::ComponentMenuChosen(Control& tree, std::size_t node, ComponentMenuItem item) {
    // Applying a menu item can change the component choice, so sizes, descriptions and rules are
    // refreshed afterwards.
    ApplyComponentMenuItem(tree, node, item, s_.components);
    Form& form = tree.form();
    RefreshInfoTexts(form);
    EvaluateRules(form);
}

void DialogPages::RefreshInfoTexts(Form& form) {
    const std::string& selected = form.selectedComponent;
    const SizeUnits units = SetupLanguageUnits();
    for (const auto& control : form.components()) {
        Control& c = *control;
        if (!c.is(C::StaticText)) continue;
        const std::int64_t tag = c.tag();
        // Static texts with Tags 2 to 6 show, in order: the selected component's description, its
        // size, the required space, the available space on the target, and the remaining space.
        if (tag < 2 || tag > 6) continue;
        std::string caption;
        try {
            const std::string target =
                s_.vars.HasVariable("TARGETDIR") ? s_.vars.ExpandText(s_.vars.FetchValue("TARGETDIR")) : "";
            switch (tag) {
            case 2: caption = text::lineBreaksFromMarkers(s_.components.ComponentDescription(selected)); break;
            case 3: caption = FormatSize(s_.components.ComponentSize(selected), units); break;
            case 4: caption = FormatSize(s_.components.RequiredSpace(), units); break;
            case 5: caption = FormatSize(AvailableSpace(target, s_.freeSpace), units); break;
            case 6: caption = FormatSize(s_.components.RemainingSpace(target, s_.freeSpace), units); break;
            default: break;
            }
        } catch (const std::exception&) {
            caption.clear();
        }
        c.setText(prop::Caption, caption);
    }
}

std::optional<std::string> DialogPages::SpaceShortageMessage(const Form& form) const {
    // The shortage message is only given on pages that show space figures, that is static texts
    // with Tags 4 to 6.
    const bool showsSpace = std::any_of(form.components().begin(), form.components().end(), [](const auto& c) {
        return c->is(C::StaticText) && c->tag() >= 4 && c->tag() <= 6;
    });
    if (!showsSpace) return std::nullopt;
    const std::string target = s_.vars.HasVariable("TARGETDIR") ? s_.vars.ExpandText(s_.vars.FetchValue("TARGETDIR")) : "";
    const auto shortage = FindSpaceShortage(s_.components, target, s_.freeSpace);
    if (!shortage) return std::nullopt;
    return SpaceShortageText(*shortage, SetupLanguageUnits());
}

void DialogPages::RefreshLiveControls(Form& form) {
    // Tag 100 controls follow the variable named by their hint as it stands, without removing
    // dollar signs. Handlers that do not run while binding are held back during this refresh.
    BindingScope scope(binding_, true);
    for (const auto& control : form.components()) {
        Control& c = *control;
        if (c.tag() != 100) continue;
        try {
            const std::string name = c.hint();
            const std::string v = s_.vars.HasVariable(name) ? s_.vars.ExpandPath(s_.vars.FetchValue(name)) : "";
            switch (KindOf(c.kind()).live) {
            case LiveRule::None: break;
            case LiveRule::Text: c.setText(prop::Text, v); break;
            case LiveRule::FileOrFolder:
                if (fileExists(v) || folderExists(v)) c.setFolder(v);
                break;
            case LiveRule::Folder:
                if (folderExists(v)) c.setFolder(v);
                break;
            case LiveRule::Drive:
                // Only a drive root that exists is shown. "D:\Data" gives "D:\".
                if (!v.empty() && folderExists(v.substr(0, 1) + ":\\")) c.setFolder(v.substr(0, 1) + ":\\");
                break;
            }
        } catch (const std::exception&) {
            // one control's failure does not stop the others
        }
    }
}

// --- change handlers ---

void DialogPages::RaiseEvent(Control& c, ControlEvent event) {
    const Handler handler = c.handler(event);
    if (handler == Handler::None) return;
    const HandlerRow& row = HandlerOf(handler);
    // While binding, only handlers marked runsWhileBinding go on.
    if (binding_ && !row.runsWhileBinding) return;
    Form& form = c.form();
    // Joins the chosen items, each followed by a $NEWLINE$ marker. Checked items "A" and "C" give
    // "A$NEWLINE$C$NEWLINE$"; nothing chosen gives "".
    auto itemLines = [&](bool checkedOnly) {
        std::string out;
        for (std::size_t i = 0; i < c.lines().size(); ++i)
            if (checkedOnly ? c.checks()[i] : static_cast<std::ptrdiff_t>(i) == c.itemIndex())
                out += c.lines()[i] + "$NEWLINE$";
        return out;
    };
    const bool componentView = c.tag() == 1;
    std::optional<std::string> value;
    std::string targetFolder;   // what a Tag 1 folder control gives the target folder edits
    switch (row.writes) {
    case EventValue::Nothing: break;
    case EventValue::Text: value = c.text(prop::Text); break;
    case EventValue::Lines: value = text::lineBreaksToMarkers(c.joinedLines()); break;
    case EventValue::Checked: value = c.flag(prop::Checked) ? "TRUE" : "FALSE"; break;
    case EventValue::RadioGroup:
        // Writes TRUE or FALSE for every bound radio button of the page. value stays unset, so
        // this control writes nothing more.
        for (const auto& other : form.components())
            if (other->is(C::RzRadioButton) && !other->hint().empty())
                writeVariable(*other, other->flag(prop::Checked) ? "TRUE" : "FALSE");
        break;
    case EventValue::SelectedItem: value = itemLines(false); break;
    case EventValue::CheckedItems:
        // A Tag 1 check list passes its checks to the components instead of writing a variable.
        if (componentView) {
            CheckListAdapter adapter(c);
            ApplyComponentChecks(s_.components, adapter);
            RefreshInfoTexts(form);
        } else {
            value = itemLines(true);
        }
        break;
    case EventValue::SelectedComponent:
        // No selection returns at once, so no rules are evaluated.
        if (c.itemIndex() < 0) return;
        if (componentView) {
            form.selectedComponent = c.lines()[static_cast<std::size_t>(c.itemIndex())];
            RefreshInfoTexts(form);
        }
        break;
    case EventValue::SelectedNode: {
        const std::ptrdiff_t node = c.selectedNode();
        if (node < 0) return;
        writeVariable(c, c.nodes()[static_cast<std::size_t>(node)].text);
        if (componentView) {
            std::string path;
            // Builds the node's path from its parents, joined by backslashes. Node "Docs" under
            // "Main" gives "Main\Docs". Only this path, not the variable, changes the selected
            // component.
            for (std::ptrdiff_t n = node; n >= 0; n = c.nodes()[static_cast<std::size_t>(n)].parent)
                path = c.nodes()[static_cast<std::size_t>(n)].text + (path.empty() ? "" : "\\" + path);
            form.selectedComponent = path;
            RefreshInfoTexts(form);
        }
        break;
    }
    case EventValue::Position: value = c.text(prop::Position); break;
    case EventValue::SelectedFile:
        // Without a selection the value is empty, so the folder part used for the target edits is
        // taken from an empty path.
        value = c.itemIndex() >= 0
                    ? platform::addTrailingBackslash(c.folder()) + c.lines()[static_cast<std::size_t>(c.itemIndex())]
                    : std::string();
        targetFolder = platform::folderPart(*value);
        break;
    case EventValue::Folder:
        value = c.folder();
        targetFolder = c.folder();
        break;
    case EventValue::SelectedShellItem: {
        // The selected item, a folder or a file inside the list's location; nothing when none is.
        const std::ptrdiff_t item = c.itemIndex();
        if (item < 0 || static_cast<std::size_t>(item) >= c.lines().size() || c.folder().empty()) return;
        value = platform::addTrailingBackslash(c.folder()) + c.lines()[static_cast<std::size_t>(item)];
        targetFolder = *value;
        break;
    }
    case EventValue::Drive:
        // Only the drive root is kept: "E:\Music" gives "E:\". An empty folder gives an empty
        // value.
        value = c.folder().empty() ? std::string() : c.folder().substr(0, 1) + ":\\";
        targetFolder = *value;
        break;
    }
    if (value) writeVariable(c, *value);
    if (row.after & kInfoTexts) RefreshInfoTexts(form);
    if (row.after & kLiveControls) RefreshLiveControls(form);
    // Only Tag 1 controls push their folder into the target folder edits.
    if ((row.after & kTargetEdits) && componentView) SetTargetDirectoryEditText(form, targetFolder);
    // Click actions and the HTML viewer's events belong to the window layer; evaluating the rules
    // is all that happens for them here.
    EvaluateRules(form);
    // Moves focus on when a control with a non-zero MaxLength is full. With MaxLength 4, typing
    // "1234" advances focus.
    if ((row.after & kAdvanceWhenFull) && c.integer(prop::MaxLength) != 0 &&
        static_cast<std::int64_t>(c.text(prop::Text).size()) == c.integer(prop::MaxLength) && form.onAdvanceFocus)
        form.onAdvanceFocus(c);
}

// --- folder browsing ---

void DialogPages::FormShown(Form&) {
    // Keeps TARGETDIR as it is when the page is shown, and splits off the part below its deepest
    // existing folder. If only "C:\Apps\" exists under "C:\Apps\Tool\", the tail is "Tool\".
    targetT0_ = s_.vars.HasVariable("TARGETDIR") ? s_.vars.ExpandPath(s_.vars.FetchValue("TARGETDIR")) : "";
    std::string folder = targetT0_;
    while (!folder.empty() && !folderExists(folder)) {
        const std::string parent = parentFolder(folder);
        if (parent.empty() || parent == folder) break;
        folder = parent;
    }
    const std::size_t skip = platform::addTrailingBackslash(folder).size();
    targetTail_ = targetT0_.empty() || skip > targetT0_.size() ? "" : targetT0_.substr(skip);
}

void DialogPages::SetTargetDirectoryEditText(Form& form, std::string_view folder) {
    // A chosen folder that is a prefix of the original target keeps the original. Otherwise the
    // tail is appended: "D:\Games" with tail "Tool\" gives "D:\Games\Tool\". An empty folder
    // clears the text.
    std::string newText = targetT0_.empty() ? std::string(folder) : targetT0_;
    if (folder.empty()) newText.clear();
    else if (!text::startsWithIgnoreCase(newText, folder))
        newText = platform::addTrailingBackslash(folder) + targetTail_;
    for (const auto& control : form.components()) {
        Control& c = *control;
        // Only Tag 2 edits are target folder edits. Raising Change on each writes the new text
        // back to its variable.
        if (!c.is(C::Edit) || c.tag() != 2) continue;
        c.setText(prop::Text, newText);
        RaiseEvent(c, ControlEvent::Change);
    }
    RefreshInfoTexts(form);
    EvaluateRules(form);
}

std::string DialogPages::FolderRefusal(const Form& form) const {
    const bool choosesTarget = std::any_of(form.components().begin(), form.components().end(), [&](const auto& control) {
        return text::equalsIgnoreCase(variableName(*control), "TARGETDIR");
    });
    // Only pages with a control bound to TARGETDIR, while TARGETDIR exists, are checked. Otherwise
    // the empty string is returned.
    if (!choosesTarget || !s_.vars.HasVariable("TARGETDIR")) return {};
    const std::string target = s_.vars.ExpandPath(s_.vars.FetchValue("TARGETDIR"));
    return platform::pathRefusal(target, platform::pathFault(target));
}

void DialogPages::SetCustomDirectoryEditText(Form& form, std::string_view folder, std::string_view name) {
    // The folder is stored with a trailing backslash under the uppercased name. Live controls are
    // then refreshed so Tag 100 controls bound to that variable follow.
    s_.vars.AssignVariable(text::upper(name), platform::addTrailingBackslash(folder), AssignmentOrigin::PageControl);
    RefreshInfoTexts(form);
    RefreshLiveControls(form);
    EvaluateRules(form);
}

} // namespace velmora::dialogs
