// Parsing and writing the readable project format.
#include "builder/project.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/text.h"
#include "script/command_reference.h"
#include "script/command_registry.h"

namespace velmora::builder {
namespace {

// One [script] statement as it is read: its command line, then its detail lines, gathered here
// until finishStatements writes it into the payload. Parameter k, counted from 1, is kept at index
// k - 1 in parameters, given and lines.
struct Statement {
    std::string name;
    std::string id;
    std::string flag;
    std::string media;
    std::string header;
    std::vector<std::string> parameters;
    std::vector<bool> given;        // which parameters a line has set (a second one is an error)
    std::vector<int> lines;         // the line that set each parameter
    bool unknownReported = false;   // its command is unknown and said so: its fields are not read
    std::size_t next = 1;           // the parameter a "| value" line sets: the one after the last set
    // The line of the command name. Errors about the whole statement (duplicate id or header,
    // unknown command) are reported here, and finishStatements records it in the project's
    // sources.
    int line = 0;
};

// The text after a parameter line's marker ("|" or "name:"): one blank after it separates it
// from the value; everything else, trailing blanks included, is the value. Carriage returns at
// the end are line ends, however many there are: a value cannot end in one, or its dump would
// read back shorter.
std::string_view parameterValue(std::string_view afterMarker) {
    while (!afterMarker.empty() && afterMarker.back() == '\r') afterMarker.remove_suffix(1);
    // Only one leading blank is removed, so "|  x" keeps the value " x". This matches the writer,
    // which puts exactly one blank after "|" or "name:".
    if (!afterMarker.empty() && afterMarker.front() == ' ') afterMarker.remove_prefix(1);
    return afterMarker;
}

// Builds the comma-separated keys of a command's parameters for an error message, for example
// "path, value".
std::string knownKeys(const CommandRow& row) {
    std::string keys;
    for (std::string_view name : row.parameters) keys.append(keys.empty() ? "" : ", ").append(parameterKey(name));
    return keys;
}

// Strips only blanks and tabs. A carriage return at the start is part of the text.
std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Also strips carriage returns, so a line is trimmed the same whether the file uses LF or CRLF
// endings.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) { return trimRight(trimLeft(s)); }

// Splits at each LF and drops one CR before it. A final newline adds no empty last line, because
// the loop stops once the text is used up. "a\r\nb\n" gives {"a", "b"}, and empty text gives no
// lines.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// Checks the braced 8-4-4-4-12 form: 38 characters, with dashes at 9, 14, 19 and 24. Hex digits of
// either case pass; callers upper-case the id afterwards.
bool isGuid(std::string_view s) {
    if (s.size() != 38 || s[0] != '{' || s[37] != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

// Only upper-case hex passes, the same form hex8 produces, so written headers and derived headers
// compare as equal strings.
bool isHeaderId(std::string_view s) {
    if (s.size() != 8) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// "key: value" -> {key, value}; value loses the blanks after the colon.
std::pair<std::string, std::string> splitAt(std::string_view line, char separator, int lineNo) {
    const std::size_t at = line.find(separator);
    if (at == std::string_view::npos)
        throw ProjectError(lineNo, std::string("expected '") + separator + "' in \"" + std::string(line) + "\"");
    return {std::string(trim(line.substr(0, at))), std::string(trimLeft(line.substr(at + 1)))};
}

// Writes the nibbles from the right, least significant first, so 0x1A2B becomes "00001A2B".
std::string hex8(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 15];
    return out;
}

// A header ID derived from the statement's GUID, so rebuilding a project keeps its IDs.
std::string headerFor(const std::string& guid, std::set<std::string>& used) {
    // FNV-1a over the upper-cased GUID, so the letter case of an id does not change its header.
    std::uint32_t h = 2166136261u;
    for (char c : text::upper(guid)) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    while (used.count(hex8(h))) ++h;
    used.insert(hex8(h));
    return hex8(h);
}

// The edit distance of two names, letter case ignored.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = text::equalsIgnoreCase(a.substr(i - 1, 1), b.substr(j - 1, 1));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

// Finds the registered command nearest by edit distance. The strict < keeps the first of equally
// near rows. With no rows, best stays npos and no hint is given.
std::string unknownCommandMessage(std::string_view name) {
    std::string_view nearest;
    std::size_t best = std::string_view::npos;
    for (const CommandRow& row : commandRows()) {
        const std::size_t d = editDistance(name, row.name);
        if (d < best) {
            best = d;
            nearest = row.name;
        }
    }
    std::string message = "unknown command \"" + std::string(name) + "\"";
    // A distance of 0 means the names differ only in letter case, because editDistance ignores
    // case.
    if (best == 0) return message + " (letter case matters: write \"" + std::string(nearest) + "\")";
    // The threshold grows with the name: a 9-letter name gets hints up to distance 3, and any name
    // up to distance 2.
    if (best <= std::max<std::size_t>(2, name.size() / 3)) message += " (did you mean \"" + std::string(nearest) + "\"?)";
    return message + "; a plug-in's command must be listed under [plugin-commands]";
}

namespace {

// Holds string_views into the caller's text, so that text must outlive parse(). readProject builds
// and parses in one expression, which keeps it alive long enough.
class ProjectParser {
public:
    ProjectParser(std::string_view text, std::string baseDir, std::string file) : lines_(splitLines(text)) {
        project_.inputs.baseDir = std::move(baseDir);
        project_.file = std::move(file);
    }

    // Reads line by line, keeping the current section. Errors become diagnostics instead of
    // stopping the read, and statements are checked and written only after the last line.
    ProjectReading parse() {
        std::string section;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // Line numbers count from 1 and include blank and comment lines, so they match an
            // editor's numbering.
            lineNo_ = static_cast<int>(i) + 1;
            const std::string_view raw = trimRight(lines_[i]);
            const std::string_view content = trimLeft(raw);
            if (content.empty() || content.front() == '#') continue;
            // A "[" starts a section wherever it stands, so no list entry can begin with one: the
            // dump writes entries unindented, where they would read as sections.
            if (content.front() == '[') {
                const std::size_t close = content.find(']');
                // A "[" with no "]" takes the rest of the line as the section name.
                section = std::string(trim(content.substr(1, close == std::string_view::npos ? content.size() : close - 1)));
                // The unknown section still becomes current, and its lines are then skipped
                // silently by line(), so the mistake is reported once.
                if (!knownSection(section)) error(lineNo_, "unknown section [" + section + "]");
                continue;
            }
            if (section.empty()) {
                error(lineNo_, "text before the first [section]");
                continue;
            }
            // A mistake spoils its own line only: reading goes on, so one run reports them all.
            try {
                // content is raw trimmed on the left. raw keeps the leading blanks that tell a
                // statement's detail lines from its command line.
                line(section, raw, content);
            } catch (const ProjectError& e) {
                error(e.line(), e.what());
            }
        }
        // Runs after all lines are read, so duplicate ids and headers are found across the whole
        // script.
        finishStatements();
        return {std::move(project_), std::move(diagnostics_)};
    }

private:
    // ProjectError's text starts "line N: "; a diagnostic carries the line apart.
    void error(int line, std::string message) {
        // Removes a leading "line N: " so the formatted diagnostic does not show the line number
        // twice.
        const std::string prefix = "line " + std::to_string(line) + ": ";
        if (message.starts_with(prefix)) message.erase(0, prefix.size());
        diagnostics_.push_back({project_.file, line, Severity::Error, std::move(message)});
    }

    static bool knownSection(const std::string& s) {
        for (const char* k : {"product", "build", "plugin-commands", "media-passwords", "component-sizes", "media-files",
                              "archive-passwords", "compiler-variables", "secret-variables", "command-line-variables",
                              "plugin-variables", "script"})
            if (s == k) return true;
        return false;
    }

    // Sends the line to the handler for its section. Each handler throws ProjectError for a
    // malformed line, and parse turns that into a diagnostic.
    void line(const std::string& section, std::string_view raw, std::string_view content) {
        SetupPayload& p = project_.payload;
        if (section == "product") return product(content);
        if (section == "build") return build(content);
        if (section == "plugin-commands") return p.pluginCommands.add(std::string(content));
        if (section == "media-passwords") return pair(p.mediaPasswords, content);
        if (section == "component-sizes") return componentSize(content);
        if (section == "compiler-variables") return pair(p.compilerVariables, content);
        if (section == "media-files") return mediaFile(content);
        if (section == "secret-variables") return p.secretVariables.add(std::string(content));
        if (section == "command-line-variables" || section == "plugin-variables") {
            std::string name(content);
            // "$NAME$" is stored as "NAME". The size check leaves "$$" and "$" as they are.
            if (name.size() > 2 && name.front() == '$' && name.back() == '$') name = name.substr(1, name.size() - 2);
            project_.externalVariables.push_back(std::move(name));
            return;
        }
        // An unknown section's lines are dropped here; the section's own line already carries the
        // error.
        if (section.empty() || !knownSection(section)) return;   // reported at the section's line
        if (section == "archive-passwords") {
            auto [media, password] = splitAt(content, '=', lineNo_);
            project_.inputs.archivePasswords.emplace_back(std::move(media), std::move(password));
            return;
        }
        // Only the script section reaches this point.
        script(raw, content);
    }

    void product(std::string_view content) {
        auto [key, value] = splitAt(content, ':', lineNo_);
        SetupPayload& p = project_.payload;
        if (key == "title") p.title = value;
        else if (key == "product-code") p.productCode = value;
        else if (key == "revision-code") p.revisionCode = value;
        else if (key == "company") p.company = value;
        else if (key == "contact") p.contact = value;
        else if (key == "help-link") p.helpLink = value;
        else if (key == "update-info") p.updateInfo = value;
        else if (key == "comments") p.comments = value;
        else if (key == "version") p.version = value;
        else if (key == "default-language") {
            p.defaultLanguage = value;
            project_.defaultLanguageLine = lineNo_;
        }
        else if (key == "choose-language") p.chooseLanguage = value == "TRUE";
        else if (key == "build-kind") {
            int kind = 0;
            // The whole value must be an integer: "2" passes, "2x" and "+2" are rejected.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), kind);
            if (ec != std::errc() || end != value.data() + value.size()) throw ProjectError(lineNo_, "build-kind must be a number");
            p.buildKind = static_cast<BuildKind>(kind);
        } else {
            throw ProjectError(lineNo_, "unknown product field \"" + key + "\"");
        }
    }

    void build(std::string_view content) {
        auto [key, value] = splitAt(content, ':', lineNo_);
        BuildInputs& b = project_.inputs;
        if (key == "exe-name") b.exeName = value;
        else if (key == "package") b.package = value;
        else if (key == "resources") b.resources = value;
        else if (key == "pages") b.pages = value;
        else if (key == "language-file") b.languageFile = value;
        else if (key == "translations") {
            // Several folders, separated by ";".
            std::string_view rest = value;
            // Empty pieces are dropped, so "a; ;b;" gives {"a", "b"}.
            while (!rest.empty()) {
                const std::size_t semicolon = rest.find(';');
                const std::string folder(trim(rest.substr(0, semicolon)));
                if (!folder.empty()) b.translations.push_back(folder);
                rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
            }
        }
        else if (key == "plugins") b.plugins = value;
        else throw ProjectError(lineNo_, "unknown build field \"" + key + "\"");
    }

    // The list is flat, name then value. putPairs reads it back two entries at a time.
    void pair(TextList& list, std::string_view content) {
        auto [name, value] = splitAt(content, '=', lineNo_);
        list.add(std::move(name));
        list.add(std::move(value));
    }

    void componentSize(std::string_view content) {
        auto [name, value] = splitAt(content, '=', lineNo_);
        long long size = 0;
        // The size is only checked as a whole integer; the text itself is stored, so it is written
        // back unchanged.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
        if (ec != std::errc() || end != value.data() + value.size())
            throw ProjectError(lineNo_, "component size of " + name + " must be a number");
        project_.payload.componentSizes.add(std::move(name));
        project_.payload.componentSizes.add(std::move(value));
    }

    void mediaFile(std::string_view content) {
        std::vector<std::string> parts;
        // Splits at every "|" and trims each part. Empty parts are allowed, but there must be
        // exactly three, so "a | b" throws.
        for (std::size_t start = 0;;) {
            const std::size_t bar = content.find('|', start);
            parts.emplace_back(trim(content.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        if (parts.size() != 3) throw ProjectError(lineNo_, "a media file is: media | path in media | destination");
        // Stored flat as triples, which writeProject reads back three at a time.
        for (auto& part : parts) project_.payload.mediaFiles.add(std::move(part));
    }

    void script(std::string_view raw, std::string_view content) {
        // An unindented line starts a new statement. raw is right-trimmed, so the command name has
        // no trailing blanks.
        if (raw.front() != ' ' && raw.front() != '\t') {
            Statement statement;
            statement.name = std::string(raw);
            statement.line = lineNo_;
            statements_.push_back(std::move(statement));
            return;
        }
        if (statements_.empty()) throw ProjectError(lineNo_, "a statement's detail before its command name");
        Statement& s = statements_.back();
        // Once a statement's command is reported as unknown, its other lines are skipped, so it is
        // reported only once.
        if (s.unknownReported) return;
        // The untrimmed line: trailing blanks belong to a parameter's value.
        const std::string_view full = trimLeft(lines_[static_cast<std::size_t>(lineNo_ - 1)]);
        // A "|" line sets the parameter after the last one set. After a named parameter 2, the
        // next "| x" sets parameter 3.
        if (content.front() == '|') {
            setParameter(s, s.next, parameterValue(full.substr(1)));
            return;
        }
        // "commented" and "flag:" both set the flag, and the later line wins.
        if (content == "commented") {
            s.flag = "C";
            return;
        }
        auto [key, value] = splitAt(content, ':', lineNo_);
        if (key == "id") {
            if (!isGuid(value)) throw ProjectError(lineNo_, "id must be a GUID in braces");
            // Ids are upper-cased so duplicate checks and record matching ignore letter case.
            s.id = text::upper(value);
        } else if (key == "header") {
            if (!isHeaderId(value)) throw ProjectError(lineNo_, "header must be eight upper-case hexadecimal digits");
            s.header = value;
        } else if (key == "media") {
            s.media = value;
        } else if (key == "flag") {
            s.flag = value;
        } else {
            // Any other key is taken as the name of one of the command's parameters.
            namedParameter(s, key, full);
        }
    }

    // "name: value" under a statement: the parameter of that name in the command's row.
    void namedParameter(Statement& s, const std::string& key, std::string_view full) {
        // A command named under [plugin-commands] has no row. It is accepted, but only with "|
        // value" lines.
        const CommandRow* row = findCommand(s.name);
        if (!row && project_.payload.pluginCommands.indexOf(s.name) == TextList::npos) {
            s.unknownReported = true;
            // Reported at the command's line, since the command name is what is wrong.
            throw ProjectError(s.line, unknownCommandMessage(s.name));
        }
        if (!row || !row->parametersKnown)
            throw ProjectError(lineNo_, "unknown statement field \"" + key + "\" (" + s.name +
                                            " has no named parameters: give them as \"| value\" lines)");
        const std::size_t k = parameterNumberOfKey(*row, key);
        if (k == 0)
            throw ProjectError(lineNo_, "unknown parameter \"" + key + "\" of " + s.name + " (its parameters: " +
                                            (row->parameters.empty() ? std::string("none") : knownKeys(*row)) + ")");
        // The first colon ends the key, as in splitAt. The value is taken from the untrimmed line,
        // so its trailing blanks stay.
        setParameter(s, k, parameterValue(full.substr(full.find(':') + 1)));
    }

    // k counts from 1. The vectors grow to k and never shrink, so setting parameter 3 first leaves
    // parameters 1 and 2 empty and not given.
    void setParameter(Statement& s, std::size_t k, std::string_view value) {
        if (s.parameters.size() < k) {
            s.parameters.resize(k);
            s.given.resize(k);
            s.lines.resize(k);
        }
        if (s.given[k - 1]) throw ProjectError(lineNo_, parameterTitle(s.name, k) + " of " + s.name + " is given twice");
        // A named value ("HKLM", "equals") is stored as the code the engine reads.
        const ParameterReference* reference = findParameterReference(commandId(s.name), k);
        // With no reference for this position, the text is stored as written.
        s.parameters[k - 1] = reference ? valueCode(*reference, value) : std::string(value);
        s.given[k - 1] = true;
        s.lines[k - 1] = lineNo_;
        s.next = k + 1;
    }

    // Falls back to the number for a position past the row's parameters and for commands without a
    // row.
    static std::string parameterTitle(const std::string& command, std::size_t k) {
        const CommandRow* row = findCommand(command);
        if (row && k <= row->parameters.size()) return "parameter \"" + parameterKey(row->parameters[k - 1]) + "\"";
        return "parameter " + std::to_string(k);
    }

    // Checks explicit ids and headers for duplicates, fills in missing ones, and writes each
    // statement into the payload lists at its index.
    void finishStatements() {
        SetupPayload& p = project_.payload;
        std::set<std::string> usedHeaders;
        std::unordered_set<std::string> usedIds;
        for (auto& s : statements_) {
            // Explicit values are all collected first, so generated ids and headers can never take
            // one written later in the file.
            if (!s.header.empty() && !usedHeaders.insert(s.header).second) error(s.line, "header " + s.header + " is used twice");
            if (!s.id.empty() && !usedIds.insert(s.id).second) error(s.line, "id " + s.id + " is used twice");
        }
        for (std::size_t i = 0; i < statements_.size(); ++i) {
            Statement& s = statements_[i];
            if (s.id.empty()) {
                // Draws GUIDs until one is unused.
                do s.id = newGuid();
                while (!usedIds.insert(s.id).second);
            }
            // Only system-changing commands get a header. It is derived from the id, so a
            // statement whose id is written in the file keeps the same header on every rebuild.
            if (s.header.empty() && needsCommandHeader(s.name)) s.header = headerFor(s.id, usedHeaders);
            // Every parameter the command has is written, empty when not given: the engine reads
            // a parameter by its position after the statement's GUID, so a short record would
            // hand it the next statement's lines.
            if (const CommandRow* row = findCommand(s.name); row && row->parametersKnown && !s.parameters.empty() &&
                                                             s.parameters.size() < row->parameters.size())
                s.parameters.resize(row->parameters.size());
            // One entry per statement, parallel to the payload lists: the command's line and the
            // line of each parameter.
            project_.sources.push_back({s.line, s.lines});
            p.statementNames.add(s.name);
            p.statementIds.add(s.id);
            p.statementFlags.add(s.flag);
            p.statementMedia.add(s.media);
            if (!s.parameters.empty()) {
                // A record is the statement's GUID followed by its parameters. writeProject finds
                // records by that GUID line.
                p.statementParameters.add(s.id);
                for (auto& param : s.parameters) p.statementParameters.add(std::move(param));
            }
            if (!s.header.empty()) {
                p.commandHeaders.add(s.header);
                // The header is paired with the statement's index, written as text.
                p.commandHeaders.add(std::to_string(i));
            }
        }
    }

    // Views into the text given to the constructor.
    std::vector<std::string_view> lines_;
    Project project_;
    std::vector<Statement> statements_;
    std::vector<Diagnostic> diagnostics_;
    int lineNo_ = 0;
};

// An empty value writes "key: ". The trailing blank is trimmed on reading, so the value reads back
// empty.
void put(std::string& out, std::string_view key, std::string_view value) {
    out.append(key).append(": ").append(value).append("\n");
}

void putPairs(std::string& out, const char* section, const TextList& list) {
    out.append("\n[").append(section).append("]\n");
    // Reads the flat list in pairs. An odd last entry is not written, and the section header is
    // written even when the list is empty.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) out.append(list[i]).append(" = ").append(list[i + 1]).append("\n");
}

} // namespace

// False for commands without a row, plug-in commands included.
bool needsCommandHeader(std::string_view command) {
    const CommandRow* row = findCommand(command);
    return row && row->changesSystem;
}

std::string newGuid() {
    // One generator for all calls, seeded once from random_device.
    static std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t a = random(), b = random();
    std::string hex = hex8(static_cast<std::uint32_t>(a >> 32)) + hex8(static_cast<std::uint32_t>(a)) +
                      hex8(static_cast<std::uint32_t>(b >> 32)) + hex8(static_cast<std::uint32_t>(b));
    // Index 12 is the first digit of the third group, the version nibble.
    hex[12] = '4';                                    // version 4
    // Index 16 is the first digit of the fourth group. It becomes 8, 9, A or B, chosen by b's top
    // two bits, which gives the variant bits 10. All digits are upper case, as isGuid and the
    // upper-cased ids expect.
    hex[16] = "89AB"[(b >> 62) & 3];                  // variant 1
    return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20) + "}";
}

ProjectReading readProject(std::string_view text, const std::string& baseDir, const std::string& file) {
    return ProjectParser(text, baseDir, file).parse();
}

// Throws the first error in the order it was reported, so errors from finishStatements come after
// all line errors. Warnings are ignored.
Project parseProject(std::string_view text, const std::string& baseDir) {
    ProjectReading reading = readProject(text, baseDir);
    for (const Diagnostic& d : reading.diagnostics)
        if (d.severity == Severity::Error) throw ProjectError(d.line, d.message);
    return std::move(reading.project);
}

std::string formatDiagnostic(const Diagnostic& d) {
    // Gives the form "file:line: error: message".
    return d.file + ":" + std::to_string(d.line) + (d.severity == Severity::Error ? ": error: " : ": warning: ") + d.message;
}

bool hasErrors(const std::vector<Diagnostic>& diagnostics) {
    for (const Diagnostic& d : diagnostics)
        if (d.severity == Severity::Error) return true;
    return false;
}

// Writes the payload back in the form ProjectParser reads. Only the payload is written, so the
// build inputs, archive passwords and external variables are not.
std::string writeProject(const SetupPayload& p) {
    std::string out = "# Velmora setup project\n\n[product]\n";
    put(out, "title", p.title);
    put(out, "product-code", p.productCode);
    put(out, "revision-code", p.revisionCode);
    put(out, "company", p.company);
    put(out, "contact", p.contact);
    put(out, "help-link", p.helpLink);
    put(out, "update-info", p.updateInfo);
    put(out, "comments", p.comments);
    put(out, "version", p.version);
    put(out, "build-kind", std::to_string(static_cast<int>(p.buildKind)));
    put(out, "choose-language", p.chooseLanguage ? "TRUE" : "FALSE");
    put(out, "default-language", p.defaultLanguage);

    out.append("\n[plugin-commands]\n");
    for (const auto& c : p.pluginCommands) out.append(c).append("\n");
    putPairs(out, "media-passwords", p.mediaPasswords);
    putPairs(out, "component-sizes", p.componentSizes);
    out.append("\n[media-files]\n");
    for (std::size_t i = 0; i + 2 < p.mediaFiles.size(); i += 3)
        out.append(p.mediaFiles[i]).append(" | ").append(p.mediaFiles[i + 1]).append(" | ").append(p.mediaFiles[i + 2]).append("\n");
    putPairs(out, "compiler-variables", p.compilerVariables);
    if (!p.secretVariables.empty()) {
        out.append("\n[secret-variables]\n");
        for (const auto& name : p.secretVariables) out.append(name).append("\n");
    }

    // Parameter records: a record runs from its statement's GUID to the next record's GUID.
    std::unordered_set<std::string> ids;
    // Ids are compared upper-cased, matching how the parser stores them.
    for (const auto& id : p.statementIds) ids.insert(text::upper(id));
    std::unordered_map<std::string, std::vector<std::string>> records;
    std::vector<std::string>* current = nullptr;
    for (const auto& line : p.statementParameters) {
        // A line that matches a statement's id starts that statement's record, but only the first
        // time. A later matching line is an ordinary value, and lines before the first record are
        // dropped. [id1, a, b, id2, c] gives id1: {a, b} and id2: {c}.
        if (ids.count(text::upper(line)) && !records.count(text::upper(line))) {
            current = &records[text::upper(line)];
            continue;
        }
        if (current) current->push_back(line);
    }

    out.append("\n[script]\n");
    // The id and flag lists may be shorter than the names; missing entries are written as empty.
    for (std::size_t i = 0; i < p.statementCount(); ++i) {
        out.append(p.statementNames[i]).append("\n");
        const std::string id = i < p.statementIds.size() ? p.statementIds[i] : std::string();
        out.append("  id: ").append(id).append("\n");
        const std::string flag = i < p.statementFlags.size() ? p.statementFlags[i] : std::string();
        // Flag "C" is written as "commented", which the parser turns back into "C".
        if (flag == "C") out.append("  commented\n");
        else if (!flag.empty()) out.append("  flag: ").append(flag).append("\n");
        const std::string header = commandHeader(p, i);
        if (!header.empty()) out.append("  header: ").append(header).append("\n");
        if (i < p.statementMedia.size() && !p.statementMedia[i].empty())
            out.append("  media: ").append(p.statementMedia[i]).append("\n");
        if (auto it = records.find(text::upper(id)); it != records.end()) {
            // Named where the command's parameters are known; lines past the known ones (and all
            // of an unknown command's) stay positional and follow on from the last named one.
            const CommandRow* row = findCommand(p.statementNames[i]);
            // With a row whose parameters are known, the first parameters.size() values are named;
            // every other value is positional.
            const std::size_t named = row && row->parametersKnown ? row->parameters.size() : 0;
            for (std::size_t k = 0; k < it->second.size(); ++k) {
                const std::string& param = it->second[k];
                if (k < named) {
                    out.append("  ").append(parameterKey(row->parameters[k])).append(":");
                    const ParameterReference* reference = findParameterReference(row->id, k + 1);
                    // An empty value gets no blank after the colon. valueName turns an engine code
                    // back into the name the parser maps to that code.
                    if (!param.empty()) out.append(" ").append(reference ? valueName(*reference, param) : param);
                    out.append("\n");
                } else {
                    // The parser strips exactly the one blank after "|". A value that begins with
                    // a blank keeps it, and these lines follow on from the last named position
                    // through the parser's next.
                    out.append("  | ").append(param).append("\n");
                }
            }
        }
    }
    return out;
}

} // namespace velmora::builder
