// Reading, writing and updating the saved state file, and picking an older build's state.
#include "components/state_file.h"

#include <algorithm>
#include <unordered_set>

#include "components/size_format.h"
#include "platform/durable_write.h"
#include "platform/file_system.h"

namespace velmora {
namespace {

// Each of the six component sections ends with a line holding just "$"; an item that is itself "$"
// is written as "$DOLLAR$" and turned back on reading, so it cannot end its section early.
constexpr std::string_view kSectionEnd = "$";
constexpr std::string_view kEscapedSectionEnd = "$DOLLAR$";
constexpr std::size_t kSectionCount = 6;
// The four lines after the sections: target folder, all-users value, start menu and data folder,
// in the order ParseStateText reads them.
constexpr std::size_t kFixedLinesAfterSections = 4;

// An item keeps to its line: a line break still in it becomes the one-line form "$NEWLINE$".
void writeLine(std::string& out, std::string_view item) {
    std::size_t pos = 0;
    for (std::size_t lf = item.find('\n'); lf != std::string_view::npos; lf = item.find('\n', pos)) {
        // A CR right before an LF is dropped with it, so a CRLF inside an item becomes a single
        // $NEWLINE$ and each item ends with exactly one CRLF.
        const std::size_t end = lf > pos && item[lf - 1] == '\r' ? lf - 1 : lf;
        out.append(item.substr(pos, end - pos));
        out.append("$NEWLINE$");
        pos = lf + 1;
    }
    out.append(item.substr(pos));
    out.append("\r\n");
}

void writeSection(std::string& out, const TextList& list) {
    for (const auto& line : list) writeLine(out, line == kSectionEnd ? kEscapedSectionEnd : std::string_view(line));
    writeLine(out, kSectionEnd);
}

// Items 11-13.
void writeVariables(std::string& out, const SavedState& state) {
    for (const auto& [name, value] : state.persistentVariables) {
        if (text::equalsIgnoreCase(name, kPlatformModeMarker)) continue; // it would read back as item 12
        writeLine(out, name);
        writeLine(out, value);
    }
    // The marker pair and the override-cache pair always close the file, because ParseStateText
    // takes the pair after the marker as the override cache whatever its name.
    writeLine(out, kPlatformModeMarker);
    writeLine(out, state.platformMode.value_or(""));
    writeLine(out, kOverrideCacheName);
    writeLine(out, state.overrideCache ? state.overrideCache->value : std::string());
}

bool hasExtension(std::string_view name, std::string_view dotExtension) {
    // Strictly longer, so a name that is only the extension does not count; the comparison ignores
    // case.
    return name.size() > dotExtension.size() &&
           text::equalsIgnoreCase(name.substr(name.size() - dotExtension.size()), dotExtension);
}

} // namespace

std::vector<std::string_view> SplitTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    // Lines split at LF with a preceding CR removed; a final line break adds no empty line and an
    // empty text gives no lines, so a two-line CRLF-terminated text yields exactly two lines.
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        if (end > pos && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(pos, end - pos));
        pos = next;
    }
    return lines;
}

SavedState ParseStateText(std::string_view text, SizeLines sizeLines) {
    const std::vector<std::string_view> lines = SplitTextLines(text);
    SavedState state;
    state.sectionsRead = 0;
    TextList* const sections[kSectionCount] = {&state.components.names,   &state.components.states,
                                                &state.components.deleted, &state.components.hidden,
                                                &state.components.choiceLocked, &state.components.sizes};
    std::size_t pos = 0;
    for (TextList* section : sections) {
        if (pos >= lines.size()) break;
        // sectionsRead counts the sections whose first line exists; a section whose "$" is missing
        // takes every remaining line.
        ++state.sectionsRead;
        for (; pos < lines.size() && lines[pos] != kSectionEnd; ++pos)
            section->add(text::equalsIgnoreCase(lines[pos], kEscapedSectionEnd) ? std::string(kSectionEnd) : std::string(lines[pos]));
        if (pos < lines.size()) ++pos; // the "$"
    }
    if (sizeLines == SizeLines::InvalidAsZero) {
        TextList& sizes = state.components.sizes;
        // Only every second size entry, from index 1, is checked: with InvalidAsZero a value that
        // parseSizeText refuses becomes "0" instead of raising later.
        for (std::size_t i = 1; i < sizes.size(); i += 2)
            if (!parseSizeText(sizes[i])) sizes.set(i, "0");
    }
    auto nextLine = [&]() -> std::optional<std::string> {
        if (pos >= lines.size()) return std::nullopt;
        return std::string(lines[pos++]);
    };
    // Each fixed line is nullopt once the text has ended, so a truncated file leaves the later
    // fields empty rather than failing.
    state.targetDir = nextLine();
    state.allUsers = nextLine();
    state.startMenu = nextLine();
    state.dataFolder = nextLine();
    // Name/value pairs to the end; a name whose value line is missing is not loaded.
    while (pos + 1 < lines.size()) {
        NameValue pair{std::string(lines[pos]), std::string(lines[pos + 1])};
        pos += 2;
        if (!text::equalsIgnoreCase(pair.name, kPlatformModeMarker)) {
            state.persistentVariables.push_back(std::move(pair));
            continue;
        }
        state.platformMode = std::move(pair.value);
        // The pair right after the marker is taken as the override cache under whatever name it
        // carries; a lone trailing line is ignored.
        if (pos + 1 < lines.size()) {
            state.overrideCache = NameValue{std::string(lines[pos]), std::string(lines[pos + 1])};
            pos += 2;
        }
    }
    return state;
}

std::string FormatStateText(const SavedState& state) {
    std::string out;
    const ComponentLists& c = state.components;
    for (const TextList* section : {&c.names, &c.states, &c.deleted, &c.hidden, &c.choiceLocked, &c.sizes})
        writeSection(out, *section);
    writeLine(out, state.targetDir.value_or(""));
    writeLine(out, state.allUsers.value_or(""));
    writeLine(out, state.startMenu.value_or(""));
    writeLine(out, state.dataFolder.value_or(""));
    writeVariables(out, state);
    return out;
}

std::optional<std::string> UpdateStateText(std::string_view existing, const SavedState& current) {
    const std::vector<std::string_view> lines = SplitTextLines(existing);
    std::size_t sectionEnds = 0;
    std::size_t pos = 0;
    while (pos < lines.size() && sectionEnds < kSectionCount)
        if (lines[pos++] == kSectionEnd) ++sectionEnds;
    // Fewer than six section ends or fewer than four fixed lines after them count as a damaged
    // file: nullopt, and the caller keeps it untouched.
    if (sectionEnds < kSectionCount || lines.size() - pos < kFixedLinesAfterSections) return std::nullopt;
    const std::size_t keep = pos + kFixedLinesAfterSections;
    std::string out;
    // Sections and fixed lines are copied from the existing file, not from current, each re-ended
    // with CRLF; only the variables after them are replaced.
    for (std::size_t i = 0; i < keep; ++i) {
        out.append(lines[i]);
        out.append("\r\n");
    }
    writeVariables(out, current);
    return out;
}

std::optional<SavedState> ReadStateFile(const std::string& path, SizeLines sizeLines) {
    const auto bytes = localFileSystem().ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return ParseStateText(*bytes, sizeLines);
}

StateFileContent PrepareStateFileContent(const std::optional<std::string>& existing, const SavedState& state,
                                         bool fullRewrite) {
    // A full rewrite ignores any existing file; an update needs one and writes nothing when it is
    // missing or damaged.
    if (fullRewrite) return {SaveOutcome::Written, FormatStateText(state)};
    if (!existing) return {SaveOutcome::NoFileToUpdate, {}};
    auto updated = UpdateStateText(*existing, state);
    if (!updated) return {SaveOutcome::DamagedFileKept, {}};
    return {SaveOutcome::Written, std::move(*updated)};
}

SaveOutcome SaveStateFile(const std::string& path, const SavedState& state, bool fullRewrite) {
    const StateFileContent prepared =
        PrepareStateFileContent(fullRewrite ? std::nullopt : localFileSystem().ReadWholeFile(path), state, fullRewrite);
    if (prepared.outcome != SaveOutcome::Written) return prepared.outcome;
    const std::string& content = prepared.text;
    const std::string temporary = path + ".~save";
    // The content goes to path + ".~save" first and only then replaces the file at path; if either
    // step fails the temporary is removed and WriteFailed is returned.
    if (!WriteFileDurably(temporary, content) || !ReplaceFileAtomically(temporary, path)) {
        RemoveFileQuietly(temporary);
        return SaveOutcome::WriteFailed;
    }
    return SaveOutcome::Written;
}

std::optional<std::string> PickOldStateFile(const std::vector<std::string>& fileNames) {
    std::vector<std::string> stateFiles;
    for (const auto& name : fileNames)
        if (hasExtension(name, ".dat") && !text::equalsIgnoreCase(name, "instance.dat")) stateFiles.push_back(name);
    // A single candidate is taken as it is, without checking companions; with none, the loop below
    // finds nothing and gives nullopt.
    if (stateFiles.size() == 1) return stateFiles.front();
    // Otherwise candidates are tried in case-insensitive name order, e.g. A.dat before b.dat, and
    // the first whose .exe, .res, .msi and .par companions all appear in fileNames wins.
    std::stable_sort(stateFiles.begin(), stateFiles.end(),
                     [](const std::string& a, const std::string& b) { return text::compareIgnoreCase(a, b) < 0; });
    const std::unordered_set<std::string_view, text::IgnoreCaseHash, text::IgnoreCaseEqual> present(fileNames.begin(), fileNames.end());
    for (const auto& stateFile : stateFiles) {
        // hasExtension guaranteed more than four characters, so dropping ".dat" leaves a non-empty
        // base.
        const std::string base = stateFile.substr(0, stateFile.size() - 4);
        if (present.count(base + ".exe") && present.count(base + ".res") && present.count(base + ".msi") && present.count(base + ".par"))
            return stateFile;
    }
    return std::nullopt;
}

} // namespace velmora
