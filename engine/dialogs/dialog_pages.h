// The dialog engine's pages without windows: loading every page definition once, binding a
// page to the script's variables before it is shown (templates, bound values, support files,
// component views, handlers), unbinding it, the information texts, the live controls and the
// change handlers that write the user's edits back. The window layer renders these pages and
// reports the user's actions here.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/component_model.h"
#include "dialogs/component_menu.h"
#include "core/text.h"
#include "dialogs/control_model.h"
#include "l10n/translations.h"
#include "platform/file_system.h"
#include "state/variables.h"

namespace velmora::dialogs {

// Translated page texts of the active language. The base has no language: every text is its
// design text.
class PageTranslations {
public:
    virtual ~PageTranslations() = default;
    virtual bool LanguageActive() const { return false; }
    // The translated text of a control (or of the form's caption, control = the file name);
    // none when the table has no row for it.
    virtual std::optional<std::string> LookUp(std::string_view dialogFile, std::string_view control) const {
        return std::nullopt;
    }
};

// The page texts of the run's setup language, from its translation tables.
class LanguageTableTranslations final : public PageTranslations {
public:
    explicit LanguageTableTranslations(const l10n::SetupTranslations& translations) : t_(translations) {}
    bool LanguageActive() const override { return !t_.language.empty(); }
    std::optional<std::string> LookUp(std::string_view dialogFile, std::string_view control) const override {
        return t_.tables.DialogText(dialogFile, control);
    }

private:
    const l10n::SetupTranslations& t_;
};

struct PageServices {
    TVariableManager& vars;
    ComponentModel& components;
    const FileSystem& files;
    FreeSpaceQuery freeSpace;
    const PageTranslations& translations;
};

// The MaxLength a watched memo or rich edit gets once it counts as read to its end.
inline constexpr std::int64_t kReadToEnd = 2147483647;

// The marker a bound control reads for a variable that does not exist.
inline constexpr std::string_view kNoVariable = "$QORVNX$";

class DialogPages {
public:
    explicit DialogPages(PageServices services) : s_(services) {}

    // Stores the support folder (with a trailing backslash) and starts with no pages.
    void InitDialogEngine(std::string supportFolder);
    // Reads "<path>" and "<path>.kelf" and registers the page under key (upper-cased); a key
    // already registered has its old page replaced. Raises forms::FormError for a damaged or
    // missing definition, std::runtime_error for a missing rules file.
    Form& LoadDialog(std::string_view key, const std::string& definitionPath);
    // Registers a page read elsewhere under key, replacing one registered before.
    Form& AddDialog(std::string_view key, std::unique_ptr<Form> form);
    void FreeDialogEngine();

    Form* Find(std::string_view key) const;
    void BindDialog(std::string_view key);
    void UnbindDialog(std::string_view key);

    void RefreshInfoTexts(Form& form);
    // A page that shows the space texts (a Tag 4, 5 or 6 static text) lets the user on only when
    // the selected components fit on the target folder's drive: the message saying they do not;
    // none when they fit or the page shows no space.
    std::optional<std::string> SpaceShortageMessage(const Form& form) const;
    void RefreshLiveControls(Form& form);

    // The user changed a control: runs the handler attached to that event (the change
    // handlers, the component views' handlers). Click actions that end a page are the window
    // layer's; this runs only their rule evaluation.
    void RaiseEvent(Control& control, ControlEvent event);
    // The watched memo or rich edit was scrolled to its end.
    void ScrolledToEnd(Control& control);
    // Every Tag 2 edit of the form gets the folder kept behind the browsed one (see
    // TargetTail); the window layer calls FormShown first.
    void FormShown(Form& form);
    void SetTargetDirectoryEditText(Form& form, std::string_view folder);
    void SetCustomDirectoryEditText(Form& form, std::string_view folder, std::string_view name);
    // Why the page may not be left forward: the destination folder its controls chose cannot be
    // handed on as written (see platform/path_handoff.h); empty when it can, or when no control
    // of the page is bound to TARGETDIR.
    std::string FolderRefusal(const Form& form) const;
    // The selection menu of a component tree (Tag 1): whether it opens for the node, and the
    // user's choice applied (states, node images, the page's texts and rules).
    bool ComponentMenuOpens(const Control& tree, std::ptrdiff_t node) const;
    void ComponentMenuChosen(Control& tree, std::size_t node, ComponentMenuItem item);

    bool Binding() const { return binding_; }
    TVariableManager& Variables() const { return s_.vars; }
    const std::string& NearestTargetFolder() const { return nearestTargetFolder_; }
    const std::string& SupportFolder() const { return supportFolderWithSlash_; }
    const std::string& FlashControlPath() const { return flashControlPath_; }
    const std::string& UnboundForm() const { return lastUnboundKey_; }
    std::optional<std::string> Template(std::string_view key) const;

private:
    struct Row {
        std::string key;
        std::unique_ptr<Form> form;
    };
    class BindingScope;

    std::optional<std::string> boundValue(const Control& control, bool& exists) const;
    std::string variableName(const Control& control) const;
    void writeVariable(const Control& control, std::string_view value);
    std::string applyTemplate(Form& form, Control& control, std::string_view current, std::string_view key, bool expand);
    std::string controlKey(const Form& form, const Control& control) const;
    std::string translationLookUp(const Form& form, std::string_view control, const std::string& key) const;
    void bindControl(Form& form, Control& control, std::vector<Control*>& views);
    void bindFolder(Control& control, BindRule rule, const std::optional<std::string>& value, bool exists);
    void bindMemo(Form& form, Control& control, bool rich);
    void loadSupportFile(Control& control);
    void watchReadToEnd(Form& form, Control& control);
    void runViewHandlers(Control& control);
    void computeNearestTargetFolder();
    bool folderExists(const std::string& path) const;
    bool fileExists(const std::string& path) const;

    PageServices s_;
    std::vector<Row> registry_;
    std::unordered_map<std::string, std::string, text::IgnoreCaseHash, text::IgnoreCaseEqual> templates_;
    bool binding_ = false;
    std::string supportFolder_;
    std::string supportFolderWithSlash_;
    std::string nearestTargetFolder_;
    std::string flashControlPath_;
    std::string lastUnboundKey_;
    std::string targetT0_;
    std::string targetTail_;
};

} // namespace velmora::dialogs
