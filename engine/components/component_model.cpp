// The component lists, their look-ups and changes, and the size arithmetic.
#include "components/component_model.h"

#include <unordered_map>

#include "components/size_format.h"
#include "platform/file_utils.h"
#include "state/variables.h"

namespace velmora {
namespace {

// Sizes add up as the engine's 64-bit integers do: wrapping, never undefined on overflow.
std::int64_t wrappingAdd(std::int64_t a, std::int64_t b) {
    // Casting to unsigned makes the addition wrap modulo 2^64 instead of overflowing a signed
    // value, so INT64_MAX plus 1 comes back as INT64_MIN.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrappingSub(std::int64_t a, std::int64_t b) {
    // Used for RequiredSpace, where the result may be negative: selected 100 and installed 300
    // give -200.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// Only the first matching entry goes; any later duplicate stays in the list. The list is rebuilt
// by copying every other entry in order.
void removeFirst(TextList& list, std::string_view name) {
    const std::size_t at = list.indexOf(name);
    if (at == TextList::npos) return;
    TextList kept;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i != at) kept.add(list[i]);
    list = std::move(kept);
}

TextList withoutUnpairedName(TextList sizes) {
    // An even count is already paired. For an odd count the trailing name is dropped, so
    // {"A","10","B"} becomes {"A","10"}. sizeEntry's step of two relies on names staying at even
    // positions.
    if (sizes.size() % 2 == 0) return sizes;
    TextList paired;
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) paired.add(sizes[i]);
    return paired;
}

// Calls test on the name and each parent level in turn until one answers true. A level that
// does not get shorter ("C:" is its own parent) ends the walk.
template <typename Test>
bool nameOrParentLevel(std::string_view name, Test test) {
    // For "A\B\C" the test sees "A\B\C", then "A\B", then "A", and the walk stops once ParentLevel
    // returns "".
    std::string level(name);
    while (!level.empty()) {
        if (test(level)) return true;
        std::string parent = ParentLevel(level);
        // ParentLevel("C:") keeps the colon and returns "C:" again, so without this check the loop
        // would never end.
        if (parent.size() >= level.size()) break;
        level = std::move(parent);
    }
    return false;
}

} // namespace

std::string ParentLevel(std::string_view name) {
    // A trailing backslash is dropped first, so "A\B\" has the parent "A" rather than "A\B".
    if (!name.empty() && name.back() == '\\') name.remove_suffix(1);
    const std::size_t sep = name.find_last_of("\\:");
    name = sep == std::string_view::npos ? std::string_view() : name.substr(0, sep + 1);
    if (!name.empty() && name.back() == '\\') name.remove_suffix(1);
    return std::string(name);
}

std::int64_t AvailableSpace(std::string_view targetDir, const FreeSpaceQuery& freeSpace) {
    if (targetDir.empty()) return -1;
    // A missing query reads the same as a failed one, which is 0 bytes free.
    return freeSpace ? freeSpace(std::string(targetDir)) : 0;
}

std::optional<SpaceShortage> FindSpaceShortage(const ComponentModel& model, std::string_view targetDir,
                                               const FreeSpaceQuery& freeSpace) {
    std::int64_t needed = 0;
    try {
        // RequiredSpace parses every selected size line and throws on one that is not an integer.
        needed = model.RequiredSpace();
    } catch (const InvalidIntegerError&) {
        return std::nullopt;   // a size line a script broke: the pages show no sizes either
    }
    if (needed <= 0) return std::nullopt;
    const std::int64_t available = AvailableSpace(targetDir, freeSpace);
    // A negative value means there is no target folder. With needed 3000 and available 1000 a
    // shortage is reported.
    if (available < 0 || needed <= available) return std::nullopt;
    return SpaceShortage{platform::driveRoot(targetDir), needed, available};
}

std::string SpaceShortageText(const SpaceShortage& shortage, const SizeUnits& units) {
    return "There is not enough space on drive " + shortage.drive + " for the selected components: " +
           FormatSize(shortage.needed, units) + " needed, " + FormatSize(shortage.available, units) + " free.";
}

ComponentModel::ComponentModel(TextList componentSizes) : sizes_(withoutUnpairedName(std::move(componentSizes))) {}

// --- look-ups ---

std::ptrdiff_t ComponentModel::ComponentIndex(std::string_view name) const {
    const std::size_t at = names_.indexOf(name);
    return at == TextList::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

bool ComponentModel::IsDeleted(std::string_view name) const { return deleted_.indexOf(name) != TextList::npos; }
bool ComponentModel::IsHidden(std::string_view name) const { return hidden_.indexOf(name) != TextList::npos; }

bool ComponentModel::IsHiddenOrUnderHiddenLevel(std::string_view name) const {
    return nameOrParentLevel(name, [&](const std::string& level) { return IsHidden(level); });
}

bool ComponentModel::IsChoiceLocked(std::string_view name) const {
    return nameOrParentLevel(name, [&](const std::string& level) {
        return choiceLocked_.indexOf(level) != TextList::npos;
    });
}

bool ComponentModel::IsComponentSelected(std::string_view name) const {
    const std::ptrdiff_t i = ComponentIndex(name);
    // A deleted component keeps its stored state, but it always reads as unselected here.
    if (i == -1 || IsDeleted(name)) return false;
    return ParseBool(states_[static_cast<std::size_t>(i)]);
}

std::string ComponentModel::ComponentDescription(std::string_view name) const {
    const std::ptrdiff_t i = ComponentIndex(name);
    // Descriptions may be shorter than names, so a component past their end gets an empty
    // description.
    if (i == -1 || static_cast<std::size_t>(i) >= descriptions_.size()) return {};
    return descriptions_[static_cast<std::size_t>(i)];
}

// --- changes ---

void ComponentModel::SetComponentSelected(std::string_view name, bool selected) {
    const std::ptrdiff_t i = ComponentIndex(name);
    if (i != -1) states_.set(static_cast<std::size_t>(i), BoolText(selected));
}

void ComponentModel::SetStateByIndex(std::size_t index, bool selected) {
    if (index < states_.size()) states_.set(index, BoolText(selected));
}

void ComponentModel::DefineComponent(std::string_view name, std::string_view description, bool selected) {
    std::ptrdiff_t found = ComponentIndex(name);
    if (found != -1) {
        // Redefining a deleted component restores it. Its existing state and position stay as they
        // were.
        removeFirst(deleted_, name);
    } else {
        names_.add(std::string(name));
        states_.add("");
        found = static_cast<std::ptrdiff_t>(names_.size() - 1);
    }
    const auto i = static_cast<std::size_t>(found);
    setDescription(i, description);
    // A new component gets a "0" size pair so that later size look-ups and SetComponentSpace find
    // an entry.
    if (sizeEntry(name) == TextList::npos) {
        sizes_.add(std::string(name));
        sizes_.add("0");
    }
    if (states_[i].empty()) states_.set(i, BoolText(selected));
}

void ComponentModel::ClearComponents() {
    // Sizes and the installed size survive this, so a definition that follows finds the payload's
    // sizes again.
    names_.clear();
    states_.clear();
    descriptions_.clear();
    deleted_.clear();
    hidden_.clear();
    choiceLocked_.clear();
}

// --- sizes ---

std::size_t ComponentModel::sizeEntry(std::string_view name) const {
    // Only name positions are compared. When a name has several pairs, the first one wins.
    for (std::size_t i = 0; i + 1 < sizes_.size(); i += 2)
        if (text::equalsIgnoreCase(sizes_[i], name)) return i;
    return TextList::npos;
}

std::int64_t ComponentModel::ComponentSize(std::string_view name) const {
    const std::size_t at = sizeEntry(name);
    return at == TextList::npos ? 0 : sizeFromText(sizes_[at + 1]);
}

std::int64_t ComponentModel::SelectedSize() const {
    // One pass over the size pairs, so a page refresh stays linear in the number of components.
    std::unordered_map<std::string_view, std::size_t, text::IgnoreCaseHash, text::IgnoreCaseEqual> firstSize;
    // try_emplace keeps the first pair for each name, which matches what sizeEntry finds. The
    // string_view keys point into sizes_, which stays unchanged during this call.
    for (std::size_t i = 0; i + 1 < sizes_.size(); i += 2) firstSize.try_emplace(std::string_view(sizes_[i]), i + 1);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        // A name listed twice in names_ is counted once for each entry that is selected.
        if (!ParseBool(states_[i]) || IsDeleted(names_[i])) continue;
        const auto it = firstSize.find(std::string_view(names_[i]));
        if (it != firstSize.end()) total = wrappingAdd(total, sizeFromText(sizes_[it->second]));
    }
    return total;
}

// For example, selected 5000 with installed 2000 gives 3000 more bytes needed.
std::int64_t ComponentModel::RequiredSpace() const { return wrappingSub(SelectedSize(), installedSize_); }

std::int64_t ComponentModel::RemainingSpace(std::string_view targetDir, const FreeSpaceQuery& freeSpace) const {
    // With 10000 bytes free and 3000 required the result is 7000. An empty target starts from -1.
    return wrappingSub(AvailableSpace(targetDir, freeSpace), RequiredSpace());
}

// --- the component commands ---

void ComponentModel::AddTranslatedSize(std::string_view untranslatedName, std::string_view translatedName) {
    const std::int64_t size = ComponentSize(untranslatedName);
    // A zero size adds no pair: ComponentSize already returns 0 for a name that has no entry.
    if (size == 0 || sizeEntry(translatedName) != TextList::npos) return;
    sizes_.add(std::string(translatedName));
    sizes_.add(text::decimal(size));
}

void ComponentModel::DeleteComponent(std::string_view name) {
    if (ComponentExists(name) && !IsDeleted(name)) deleted_.add(std::string(name));
}

std::string ComponentModel::ComponentSpaceText(std::string_view name) const {
    // An empty name asks for the whole selection against the installed size, not for a single
    // component.
    return text::decimal(name.empty() ? RequiredSpace() : ComponentSize(name));
}

bool ComponentModel::SetComponentSpace(std::string_view name, std::string_view sizeText) {
    const auto size = parseSizeText(sizeText);
    // Nothing is changed unless both the size text and the component are valid.
    if (!size || !ComponentExists(name)) return false;
    const std::size_t at = sizeEntry(name);
    if (at != TextList::npos) {
        sizes_.set(at + 1, text::decimal(*size));
    } else {
        sizes_.add(std::string(name));
        sizes_.add(text::decimal(*size));
    }
    return true;
}

void ComponentModel::SetComponentChoice(std::string_view name, bool userMayChange) {
    if (userMayChange) {
        // Unlocking needs no existing component. The lock is only ever added once, so removing the
        // first entry clears it.
        removeFirst(choiceLocked_, name);
    } else if (ComponentExists(name) && choiceLocked_.indexOf(name) == TextList::npos) {
        choiceLocked_.add(std::string(name));
    }
}

void ComponentModel::SetComponentVisibility(std::string_view name, bool visible) {
    if (visible) {
        removeFirst(hidden_, name);
    } else if (ComponentExists(name) && !IsHidden(name)) {
        hidden_.add(std::string(name));
    }
}

// --- saved state ---

ComponentLists ComponentModel::SavedLists() const {
    return {names_, states_, deleted_, hidden_, choiceLocked_, sizes_};
}

void ComponentModel::LoadSavedLists(const ComponentLists& saved, std::size_t sectionsRead, ComponentLoadOptions options) {
    if (options.merge) {
        if (sectionsRead >= 2) {
            for (std::size_t i = 0; i < saved.names.size() && i < saved.states.size(); ++i) {
                // Saved entries are matched by name, not by position. Names that no longer exist
                // are skipped.
                const std::ptrdiff_t now = ComponentIndex(saved.names[i]);
                if (now != -1) states_.set(static_cast<std::size_t>(now), saved.states[i]);
            }
        }
    } else if (sectionsRead >= 1) {
        // Descriptions are not saved: each keeps following its component by name.
        TextList descriptions;
        // This must run before names_ is replaced, because ComponentDescription looks names up in
        // the current list.
        for (const auto& name : saved.names) descriptions.add(ComponentDescription(name));
        names_ = saved.names;
        descriptions_ = std::move(descriptions);
        // A file holding only the names section gives empty states, which padStates extends to one
        // per name.
        states_ = sectionsRead >= 2 ? saved.states : TextList{};
        padStates();
    }
    if (sectionsRead >= 3) deleted_ = saved.deleted;
    if (sectionsRead >= 4) hidden_ = saved.hidden;
    if (sectionsRead >= 5) choiceLocked_ = saved.choiceLocked;
    // Merge and keepSizes both leave the current sizes in place. Saved sizes are paired again
    // before use.
    if (sectionsRead >= 6 && !options.merge && !options.keepSizes) sizes_ = withoutUnpairedName(saved.sizes);
}

void ComponentModel::setDescription(std::size_t index, std::string_view description) {
    while (descriptions_.size() <= index) descriptions_.add("");
    descriptions_.set(index, std::string(description));
}

// States stay parallel to names: a short saved list gets empty states, which the next
// definition of each component fills; surplus states are dropped.
void ComponentModel::padStates() {
    if (states_.size() == names_.size()) return;
    TextList states;
    // For three names and one state the result is {state0, "", ""}.
    for (std::size_t i = 0; i < names_.size(); ++i) states.add(i < states_.size() ? states_[i] : std::string());
    states_ = std::move(states);
}

} // namespace velmora
