/*
 * Turns translation sources into the files a setup carries. Language text files from one or more
 * folders are parsed into engine messages, page texts and statement texts, then merged per
 * language by case-insensitive name. buildLanguageFiles combines them with the texts read from the
 * binary page dialogs into parallel line tables: a map column, a key column, the originals and one
 * column per language. All tables are built from the same rows, so line n of each describes the
 * same item. It also writes each language's message block and the language file made of those
 * blocks.
 */
#include "builder/translations.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "builder/file_io.h"
#include "core/integers.h"
#include "core/text.h"
#include "core/unicode.h"
#include "forms/form_chars.h"
#include "forms/form_stream.h"
#include "state/message_table.h"

namespace velmora::builder {
namespace fs = std::filesystem;
namespace {

// Orders names ignoring letter case, so maps keyed with it treat "de" and "DE" as one entry.
struct LessIgnoreCase {
    bool operator()(const std::string& a, const std::string& b) const { return text::compareIgnoreCase(a, b) < 0; }
};

// The form's own caption in a page section: no control can be named with parentheses.
constexpr std::string_view kFormCaption = "(form)";

// Messages take the form file:line: text, e.g. "fr.txt:12: text outside a section".
std::runtime_error sourceError(std::string_view file, int line, const std::string& message) {
    return std::runtime_error(std::string(file) + ":" + std::to_string(line) + ": " + message);
}

// Strips only spaces and tabs at both ends; any other whitespace stays.
std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// Adds ".dfm" unless the name already ends in it in any letter case: "Welcome" becomes
// "Welcome.dfm", while "Welcome.DFM" is kept.
std::string dialogFileOf(std::string_view page) {
    std::string file(page);
    if (file.size() < 4 || !text::equalsIgnoreCase(std::string_view(file).substr(file.size() - 4), ".dfm")) file += ".dfm";
    return file;
}

// Ends every line with CRLF, the last one included; an empty list gives an empty string.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// The 115 lines of a language block: the engine's defaults with the language's texts over them.
std::vector<std::string> messageBlock(const LanguageSource* language) {
    // Every slot starts with MessageText's default, and the language then overrides the slots it
    // names. Slots are 1-based, so slot n lands at index n - 1. With no language the block is all
    // defaults.
    std::vector<std::string> block;
    for (std::size_t slot = 1; slot <= kMessageSlots; ++slot) block.push_back(MessageText(slot));
    if (language)
        for (const auto& [slot, textValue] : language->messages) block[slot - 1] = textValue;
    return block;
}

// Only the first of the four properties an object has counts: a plain text gives one row, a list
// one joined row. A plain text on the form itself is keyed by the dialog file name, and a
// control's text by the control's name.
void collectDesignTexts(const forms::FormObject& object, const std::string& dialogFile, bool isForm,
                        std::vector<PageText>& out) {
    for (const std::string_view property : {"Caption", "Text", "Lines.Strings", "Items.Strings"}) {
        const forms::FormValue* value = object.find(property);
        if (!value) continue;
        if (value->isText()) {
            out.push_back({dialogFile, isForm ? dialogFile : object.name, value->text});
            break;
        }
        // A memo's lines or a list's items: one row, the lines joined by "$NEWLINE$".
        if (value->kind != forms::ValueKind::List) continue;
        // For example, the lines "a" and "b" give "a$NEWLINE$b".
        std::string joined;
        for (std::size_t i = 0; i < value->list.size(); ++i)
            joined += (i ? "$NEWLINE$" : "") + value->list[i].text;
        out.push_back({dialogFile, object.name, std::move(joined)});
        break;
    }
    // Children are visited after their parent, so rows follow the design's tree order.
    for (const forms::FormObject& child : object.children) collectDesignTexts(child, dialogFile, false, out);
}

} // namespace

// Parses one language text made of [messages], [page name], [statement key] and [variable name]
// sections, each followed by "name: text" lines. Blank lines and lines starting with # are
// skipped. Any malformed line throws with the file and line number.
LanguageSource parseLanguageSource(std::string_view content, std::string language, std::string_view displayName) {
    LanguageSource source;
    source.language = std::move(language);
    // Authors write UTF-8 (or the engine's own single-byte text); the engine reads Windows-1252.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    // Valid UTF-8 is converted to the single-byte form; anything else is taken as already
    // single-byte.
    const std::string single =
        text::isUtf8(content) ? forms::detail::toSingleByte(text::utf8ToUtf16(content)) : std::string(content);

    enum class Section { None, Messages, Page, Statement } section = Section::None;
    std::string page, key;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < single.size()) {
        // A last line without a newline is still read; pos then steps past the end and the loop
        // stops.
        std::size_t end = single.find('\n', pos);
        if (end == std::string::npos) end = single.size();
        std::string_view line(single.data() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // CRLF lines lose the CR here, before trimming and before the colon split below.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string bare = trimmed(line);
        if (bare.empty() || bare.front() == '#') continue;
        if (bare.front() == '[') {
            if (bare.back() != ']') throw sourceError(displayName, lineNo, "unclosed section \"" + bare + "\"");
            const std::string inner = trimmed(std::string_view(bare).substr(1, bare.size() - 2));
            // The section kind is the text up to the first space, and the trimmed rest is its
            // name. [messages] must have no name; the other kinds must have one.
            const std::size_t blank = inner.find(' ');
            const std::string kind = inner.substr(0, blank);
            const std::string name = blank == std::string::npos ? std::string() : trimmed(std::string_view(inner).substr(blank));
            // Variable sections reuse the statement handling; only the key they store differs.
            if (kind == "messages" && name.empty()) section = Section::Messages;
            else if (kind == "page" && !name.empty()) section = Section::Page, page = dialogFileOf(name);
            else if (kind == "statement" && !name.empty()) section = Section::Statement, key = name;
            else if (kind == "variable" && !name.empty()) section = Section::Statement, key = "TORNBECK$" + name + "$TORNBECK";
            else throw sourceError(displayName, lineNo, "unknown section \"" + bare + "\"");
            continue;
        }
        // The first colon splits, so the text itself may contain colons. It is sought in the
        // untrimmed line, so only the name is trimmed.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) throw sourceError(displayName, lineNo, "expected \"name: text\"");
        const std::string name = trimmed(line.substr(0, colon));
        // One blank after the colon separates; every other blank belongs to the text (some
        // engine texts begin or end with one).
        std::string_view value = line.substr(colon + 1);
        // For example, "Title:  Hi " keeps " Hi " as its text.
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        switch (section) {
        case Section::None: throw sourceError(displayName, lineNo, "text outside a section");
        case Section::Messages: {
            // An unknown message name is an error, not ignored. A repeated name replaces the
            // earlier text.
            const std::optional<std::size_t> slot = MessageSlotByName(name);
            if (!slot) throw sourceError(displayName, lineNo, "unknown engine message \"" + name + "\"");
            source.messages[*slot] = std::string(value);
            break;
        }
        case Section::Page:
            // The name (form) stands for the form's caption and is stored under the dialog file
            // name, matching how design texts key the form.
            source.pages.push_back({page, name == kFormCaption ? page : name, std::string(value)});
            break;
        case Section::Statement: {
            const std::optional<std::int32_t> slot = parseInt32(name);
            // Statement slots run from 1 to 99, so "0", "100" or a non-number is rejected.
            if (!slot || *slot < 1 || *slot > 99) throw sourceError(displayName, lineNo, "a statement text's name is its slot (1, 2 ...)");
            source.statements.push_back({key, *slot, std::string(value)});
            break;
        }
        }
    }
    return source;
}

std::vector<LanguageSource> readLanguageSources(const std::vector<std::string>& folders) {
    // Keyed by file stem ignoring case, so fr.txt and FR.txt in different folders merge into one
    // language, spelled as first read.
    std::map<std::string, LanguageSource, LessIgnoreCase> byName;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(folder)) throw std::runtime_error("translations folder not found: " + folder);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
        // Sorting fixes the reading order, and with it the order of page and statement entries,
        // whatever order the folder lists.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string language = file.stem().string();
            LanguageSource read = parseLanguageSource(readFile(file.string()), language, file.string());
            auto [it, fresh] = byName.try_emplace(language, std::move(read));
            // try_emplace leaves read untouched when the language already exists, so it can still
            // be merged below.
            if (fresh) continue;
            // A later folder's texts replace the earlier ones of the same language.
            LanguageSource& into = it->second;
            // Messages replace by slot, while page and statement entries are appended. Because the
            // lookups in buildLanguageFiles take the last match, the later folder still wins.
            for (auto& [slot, textValue] : read.messages) into.messages[slot] = textValue;
            for (PageText& p : read.pages) into.pages.push_back(std::move(p));
            for (StatementText& s : read.statements) into.statements.push_back(std::move(s));
        }
    }
    std::vector<LanguageSource> out;
    for (auto& [name, source] : byName) out.push_back(std::move(source));
    return out;
}

// Reads each .dfm file directly in folder, with the extension in any letter case and in sorted
// order, as a binary component resource. Subfolders are not searched.
std::vector<PageText> pageDesignTexts(const std::string& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && text::equalsIgnoreCase(entry.path().extension().string(), ".dfm"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<PageText> texts;
    for (const fs::path& file : files) {
        const std::string bytes = readFile(file.string());
        const forms::FormObject root = forms::ReadComponentResource(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        collectDesignTexts(root, file.filename().string(), true, texts);
    }
    return texts;
}

// A language that gives nothing for a row falls back to the original, so every row holds one text
// per language.
LanguageFiles buildLanguageFiles(const std::vector<LanguageSource>& languages, const std::vector<PageText>& designTexts,
                                 std::string_view defaultLanguage, std::string_view title) {
    struct Row {
        std::string map, key, original;
        std::vector<std::string> texts;   // one per language
    };
    std::vector<Row> rows;
    // The default language is matched by name ignoring case. With no match, statement originals
    // are empty and the language file begins with the engine defaults.
    const LanguageSource* defaultSource = nullptr;
    for (const LanguageSource& l : languages)
        if (text::equalsIgnoreCase(l.language, defaultLanguage)) defaultSource = &l;

    // Page rows: every design text, then what the languages translate beyond them. The last
    // entry of a language for a control counts (a project's file comes after the page set's).
    auto pageText = [](const LanguageSource& l, const std::string& dialogFile, const std::string& control) -> const std::string* {
        // Scans to the end instead of stopping at the first match, so the last entry wins.
        const std::string* found = nullptr;
        for (const PageText& p : l.pages)
            if (text::equalsIgnoreCase(p.dialogFile, dialogFile) && text::equalsIgnoreCase(p.control, control)) found = &p.text;
        return found;
    };
    // A translated control that no design text lists is appended once with an empty original, so
    // it still gets a row.
    std::vector<PageText> pages = designTexts;
    for (const LanguageSource& l : languages)
        for (const PageText& p : l.pages) {
            const bool known = std::any_of(pages.begin(), pages.end(), [&](const PageText& d) {
                return text::equalsIgnoreCase(d.dialogFile, p.dialogFile) && text::equalsIgnoreCase(d.control, p.control);
            });
            if (!known) pages.push_back({p.dialogFile, p.control, std::string()});
        }
    for (const PageText& p : pages) {
        Row row{p.dialogFile, p.control, p.text, {}};
        for (const LanguageSource& l : languages) {
            const std::string* translated = pageText(l, p.dialogFile, p.control);
            // A language with no entry for the control shows the design text.
            row.texts.push_back(translated ? *translated : p.text);
        }
        rows.push_back(std::move(row));
    }

    // Statement rows: one per slot from 1 to the highest any language gives, in a run (the
    // engine finds a slot as the key's first row + slot - 1).
    std::vector<std::string> keys;
    // slots holds each key's highest slot, while keys keeps first-seen order, so rows follow the
    // languages' order rather than the map's.
    std::map<std::string, int, LessIgnoreCase> slots;
    for (const LanguageSource& l : languages)
        for (const StatementText& s : l.statements) {
            auto [it, fresh] = slots.try_emplace(s.key, s.slot);
            if (fresh) keys.push_back(s.key);
            else it->second = std::max(it->second, s.slot);
        }
    auto statementText = [](const LanguageSource& l, const std::string& key, int slot) -> const std::string* {
        const std::string* found = nullptr;
        for (const StatementText& s : l.statements)
            if (s.slot == slot && text::equalsIgnoreCase(s.key, key)) found = &s.text;
        return found;
    };
    // For example, a key given slots 1 and 3 gets rows for 1, 2 and 3. Slot 2 then needs a
    // default-language text or every language's own, or the build throws.
    for (const std::string& key : keys) {
        for (int slot = 1; slot <= slots[key]; ++slot) {
            // Without a default source there is no original, so every language must give every
            // slot.
            const std::string* original = defaultSource ? statementText(*defaultSource, key, slot) : nullptr;
            Row row{"", key, original ? *original : std::string(), {}};
            for (const LanguageSource& l : languages) {
                const std::string* translated = statementText(l, key, slot);
                if (!translated && !original)
                    throw std::runtime_error(l.language + " has no text for slot " + std::to_string(slot) + " of " + key +
                                             ", and the default language gives none to keep");
                row.texts.push_back(translated ? *translated : *original);
            }
            rows.push_back(std::move(row));
        }
    }

    LanguageFiles out;
    std::vector<std::string> column;
    // column is reused between calls, and each call rebuilds it from rows, so the tables stay in
    // step.
    auto table = [&](auto field) {
        column.clear();
        for (const Row& r : rows) column.push_back(field(r));
        return joinLines(column);
    };
    out.supportFiles.emplace_back("translations.Map", table([](const Row& r) { return r.map; }));
    // The key table is named after the setup's title. Page rows carry their dialog file in the map
    // table; statement rows leave it empty.
    out.supportFiles.emplace_back(std::string(title) + ".mtx", table([](const Row& r) { return r.key; }));
    out.supportFiles.emplace_back("translations.Original", table([](const Row& r) { return r.original; }));
    // Language i's column is texts[i]. This holds because each row pushed one text per language,
    // in the order of languages.
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const LanguageSource& l = languages[i];
        out.supportFiles.emplace_back("translations." + l.language, table([i](const Row& r) { return r.texts[i]; }));
        out.supportFiles.emplace_back("shared.translations." + l.language, joinLines(messageBlock(&l)));
    }

    // The language file: the default language first, then every other language by name, then
    // the default language again by name, which stays in force when no name matches the user's.
    out.languageFile = joinLines(messageBlock(defaultSource));
    // Other languages follow, each with its name on a line before its block. Without a default
    // source the file starts with the engine defaults, and no named copy closes it.
    for (const LanguageSource& l : languages)
        if (&l != defaultSource) out.languageFile += l.language + "\r\n" + joinLines(messageBlock(&l));
    if (defaultSource) out.languageFile += defaultSource->language + "\r\n" + joinLines(messageBlock(defaultSource));
    return out;
}

} // namespace velmora::builder
