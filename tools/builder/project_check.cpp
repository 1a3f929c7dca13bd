// The project checks. Each finding names the line an author would edit: the parameter's own
// line where the project gives it, else the statement's.
#include "builder/project_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <tuple>
#include <unordered_set>

#include "builder/dialogs.h"
#include "builder/file_io.h"
#include "builder/package_builder.h"
#include "builder/project_paths.h"
#include "builder/translations.h"
#include "core/text.h"
#include "script/command_parameters.h"
#include "script/command_reference.h"
#include "script/compiler.h"
#include "script/predefined_variables.h"
#include "state/variables.h"

namespace velmora::builder {
namespace fs = std::filesystem;
namespace {

using NameSet = std::unordered_set<std::string, text::IgnoreCaseHash, text::IgnoreCaseEqual>;

// The digits at `from` followed by ": ": where they end, or npos when there are none.
std::size_t lineNumberEnd(const std::string& text, std::size_t from) {
    // Scans digits from `from`; for "a.dfm:12: bad" with from 6 it stops at 8 and, since ": "
    // follows, returns 8, while "a.dfm:x" or digits not followed by ": " give npos.
    std::size_t end = from;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end > from && text.compare(end, 2, ": ") == 0 ? end : std::string::npos;
}

// "FILE:LINE: message" or "FILE: line N: message" from a tool that names its place itself.
Diagnostic placedDiagnostic(const std::string& text, const std::string& fallbackFile) {
    Diagnostic d{fallbackFile, 0, Severity::Error, text};
    // The file is everything before the separator, the line is the digits and the message is what
    // follows their ": ", so "p.dfm:4: bad" gives "p.dfm", 4 and "bad".
    const auto placed = [&](std::size_t fileEnd, std::size_t lineStart, std::size_t lineEnd) {
        d.file = text.substr(0, fileEnd);
        d.line = std::stoi(text.substr(lineStart, lineEnd - lineStart));
        d.message = text.substr(lineEnd + 2);
        return d;
    };
    // The ": line N: " form is tried before any "FILE:N: " match; 7 is the length of ": line ", so
    // the digits start right after it.
    if (const std::size_t lineWord = text.find(": line "); lineWord != std::string::npos)
        if (const std::size_t end = lineNumberEnd(text, lineWord + 7); end != std::string::npos)
            return placed(lineWord, lineWord + 7, end);
    // Each colon is tried in turn and the first one followed by digits and ": " wins, so a drive
    // colon as in "C:\p\a.dfm:3: bad" is passed over because '\' is not a digit.
    for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1))
        if (const std::size_t end = lineNumberEnd(text, colon + 1); end != std::string::npos)
            return placed(colon, colon + 1, end);
    return d;
}

// The names $NAME$ in a text refers to.
std::vector<std::string> references(std::string_view text) {
    // Pairs each '$' with the next one; for "cost $5 $NAME$" the first pair encloses "5 ", which
    // is not a name, so its closing '$' is tried as an opener and yields NAME.
    std::vector<std::string> names;
    for (std::size_t open = text.find('$'); open != std::string_view::npos;) {
        const std::size_t close = text.find('$', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
        });
        if (word) {
            names.emplace_back(name);
            // After a name the search restarts past its closing '$', so "$A$$B$" gives both A and
            // B.
            open = text.find('$', close + 1);
        } else {
            open = close;
        }
    }
    return names;
}

// Collects every name a statement may refer to (page hints, compiled declarations, predefined,
// external and header variables) before any statement is checked, because checkReferences looks
// names up in that set.
class ProjectChecker {
public:
    explicit ProjectChecker(const Project& project) : project_(project), p_(project.payload) {}

    std::vector<Diagnostic> run() {
        readPages();
        readTranslations();
        // AllErrors mode returns the compile errors of every statement, each tied to its statement
        // index, so they land on the statement's line.
        const CompileResult compiled = CompileScript(p_, CompileMode::AllErrors);
        for (const CompileError& e : compiled.errors) statementError(e.statement, flatten(e.message));
        for (const std::string& name : compiled.declaredNames) {
            // A declared name is stored in its stripped form when StripReference yields one, else
            // exactly as declared.
            const std::string stripped = StripReference(name);
            defined_.insert(stripped.empty() ? name : stripped);
        }
        for (const PredefinedVariable& v : predefinedVariables()) defined_.insert(std::string(v.name));
        for (const std::string& name : project_.externalVariables) defined_.insert(name);
        for (std::size_t n = 0; n < p_.statementCount(); ++n) {
            // Every header's activation and exported properties exist at run time.
            if (const std::string header = commandHeader(p_, n); !header.empty()) defined_.insert("A" + header);
        }
        for (std::size_t n = 0; n < p_.statementCount(); ++n) checkStatement(n, compiled);
        // The package is only described when nothing so far is an error and no ready-made package
        // is given, so its refusals are not piled on top of earlier mistakes.
        if (!hasErrors(out_) && project_.inputs.package.empty()) checkPackage();
        // The stable sort orders by file then line and keeps findings of one line in the order
        // they were found; the unique pass then drops a finding only when it directly follows an
        // identical one.
        std::stable_sort(out_.begin(), out_.end(), [](const Diagnostic& a, const Diagnostic& b) {
            return std::tie(a.file, a.line) < std::tie(b.file, b.line);
        });
        out_.erase(std::unique(out_.begin(), out_.end(),
                               [](const Diagnostic& a, const Diagnostic& b) {
                                   return a.file == b.file && a.line == b.line && a.message == b.message;
                               }),
                   out_.end());
        // The findings are moved out, so a checker gives its result once.
        return std::move(out_);
    }

private:
    // Each carriage return becomes a space.
    static std::string flatten(std::string message) {
        std::replace(message.begin(), message.end(), '\r', ' ');
        return message;
    }
    int lineOf(std::size_t n, std::size_t k = 0) const {
        if (n >= project_.sources.size()) return 0;
        return k == 0 ? project_.sources[n].line : project_.sources[n].parameterLine(k);
    }
    // Findings name the project file unless a page or translation file is passed.
    void report(int line, Severity severity, std::string message, const std::string& file = {}) {
        out_.push_back({file.empty() ? project_.file : file, line, severity, std::move(message)});
    }
    void statementError(std::size_t n, const std::string& message, std::size_t k = 0) {
        // Messages start with the statement's command name; the line is the parameter's when k is
        // given, else the statement's.
        report(lineOf(n, k), Severity::Error, p_.statementNames[n] + ": " + message);
    }
    std::string param(std::size_t n, std::size_t k) const { return recordParameter(p_, n, k); }
    // A statement flagged "C" is treated as commented out; a statement with no flag is not.
    bool commented(std::size_t n) const { return n < p_.statementFlags.size() && p_.statementFlags[n] == "C"; }

    // The pages of the page set and the resources: their names, and the variables their
    // controls are bound to (a control's Hint names its variable).
    void readPages() {
        // The page set and the resources folder are scanned the same way, so a page in either
        // counts as packed.
        for (const std::string* source : {&project_.inputs.pages, &project_.inputs.resources}) {
            if (source->empty()) continue;
            const std::string folder = projectPath(project_.inputs, *source);
            if (!fs::is_directory(folder)) {
                report(0, Severity::Error, "resources folder not found: " + folder);
                continue;
            }
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (!entry.is_regular_file()) continue;
                const std::string name = entry.path().filename().string();
                // "Welcome.dfm.txt" is a text form and "Welcome.dfm" a binary one; both record the
                // page "Welcome", and other files are passed over.
                const bool textByName = name.size() > 8 && text::equalsIgnoreCase(name.substr(name.size() - 8), ".dfm.txt");
                const bool binary = name.size() > 4 && text::equalsIgnoreCase(name.substr(name.size() - 4), ".dfm");
                if (!textByName && !binary) continue;
                // The name shown in findings is the folder as the project wrote it plus the path
                // below it, e.g. "pages/standard/sub/Welcome.dfm".
                const std::string display = (fs::path(*source) / fs::relative(entry.path(), folder)).generic_string();
                const std::string bytes = readFile(entry.path().string());
                try {
                    compileDialog(bytes, display, textByName);
                    scanHints(dumpForm(bytes, display));
                } catch (const std::exception& e) {
                    out_.push_back(placedDiagnostic(e.what(), display));
                }
                // The page is recorded even when its form failed, so a statement naming it gets no
                // second "not packed" finding.
                pages_.insert(name.substr(0, name.size() - (textByName ? 8 : 4)));
            }
        }
    }
    void scanHints(const std::string& form) {
        // Takes the text between each "Hint = '" and the next quote; "$USERNAME$" becomes
        // USERNAME, and a hint without surrounding dollars, or "$$" itself, is added as written.
        for (std::size_t at = form.find("Hint = '"); at != std::string::npos; at = form.find("Hint = '", at + 1)) {
            const std::size_t start = at + 8, end = form.find('\'', start);
            if (end == std::string::npos) break;
            std::string name = form.substr(start, end - start);
            if (name.size() > 2 && name.front() == '$' && name.back() == '$') name = name.substr(1, name.size() - 2);
            defined_.insert(std::move(name));
        }
    }

    void readTranslations() {
        // The count before reading tells whether any translation file failed, which decides
        // whether the default-language check runs.
        const std::size_t before = out_.size();
        std::vector<std::string> folders;
        for (const std::string& folder : project_.inputs.translations) {
            folders.push_back(projectPath(project_.inputs, folder));
            const std::string path = projectPath(project_.inputs, folder);
            if (!fs::is_directory(path)) {
                report(0, Severity::Error, "translations folder not found: " + path);
                continue;
            }
            for (const auto& entry : fs::directory_iterator(path)) {
                // Only .txt files directly inside the folder are read, and the file's stem is the
                // language name: "German.txt" is read as German.
                if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
                const std::string display = (fs::path(folder) / entry.path().filename()).generic_string();
                try {
                    parseLanguageSource(readFile(entry.path().string()), entry.path().stem().string(), display);
                } catch (const std::exception& e) {
                    out_.push_back(placedDiagnostic(e.what(), display));
                }
            }
        }
        // With no translation folders, or after any error in them, the cross-language check is
        // skipped.
        if (folders.empty() || out_.size() != before) return;
        // Every statement text a language gives needs the default language's original.
        try {
            // The built files are discarded; the call only matters for whether it throws.
            buildLanguageFiles(readLanguageSources(folders), {}, p_.defaultLanguage, p_.title);
        } catch (const std::exception& e) {
            // This finding goes on the default-language: line, since that is the setting the
            // author would change.
            report(project_.defaultLanguageLine, Severity::Error,
                   std::string(e.what()) + ": the default language (" + p_.defaultLanguage + ") must give every slot");
        }
    }

    void checkStatement(std::size_t n, const CompileResult& compiled) {
        // Commented-out statements get no check at all, not even for variable references.
        if (commented(n)) return;
        const std::string& name = p_.statementNames[n];
        // Statements past the compiled list fall back to looking the command up by name.
        const CommandId command = n < compiled.commands.size() ? compiled.commands[n] : commandId(name);
        // Plug-in commands are known only by name, so they pass with no command id.
        const bool plugin = p_.pluginCommands.indexOf(name) != TextList::npos;
        if (command == CommandId::kNone && !plugin) {
            report(lineOf(n), Severity::Error, unknownCommandMessage(name));
            return;
        }
        checkReferences(n);
        // Plug-in and Ignore statements get only the reference check, since they have no parameter
        // table to check against.
        if (command == CommandId::kNone || command == CommandId::Ignore) return;
        const CommandRow& row = commandRow(command);
        // Parameters are numbered from 1, and only those with a reference entry are checked.
        for (std::size_t k = 1; k <= row.parameters.size(); ++k) {
            const ParameterReference* reference = findParameterReference(command, k);
            if (!reference) continue;
            const std::string value = param(n, k);
            const std::string key = parameterKey(row.parameters[k - 1]);
            // A missing parameter has no line of its own, so it is reported at the statement's
            // line.
            if (value.empty()) {
                if (reference->required && !checkedByCompilePass(row, k))
                    statementError(n, "the parameter \"" + key + "\" must be given (" + std::string(reference->meaning) + ")");
            } else if (!valueAllowed(*reference, value)) {
                // A wrong value is reported at the line the parameter was given on.
                statementError(n, "\"" + value + "\" is not a value of \"" + key + "\"; it takes " + describeValues(*reference),
                               k);
            }
        }
        switch (command) {
        case CommandId::DisplayDialog: checkPage(n, params::DisplayDialog::kDialog); break;
        case CommandId::ApplyChanges: checkPage(n, params::ApplyChanges::kProgressDialog); break;
        case CommandId::InstallFiles: checkSource(n); break;
        case CommandId::SetVariable: checkTargetDirOverwrite(n); break;
        default: break;
        }
    }

    // The compile pass reports these empty parameters itself, in the engine's words.
    static bool checkedByCompilePass(const CommandRow& row, std::size_t k) {
        // Only the one parameter the compile rule covers is skipped; for a rule whose
        // ruleParameters[0] is 2, an empty required parameter 3 is still reported here.
        switch (row.rule) {
        case CompileRule::DeclareRequired:
        case CompileRule::RequireTarget:
        case CompileRule::Condition:
        case CompileRule::DisplayDialog:
        case CompileRule::GoToLabel: return static_cast<std::size_t>(row.ruleParameters[0]) == k;
        default: return false;
        }
    }

    // The number of parameter lines statement n's record holds.
    std::size_t recordLength(std::size_t n) const {
        // A record starts at the line holding the statement's id and runs until the next line that
        // is some statement's id: with lines [ID1, a, b, ID2, c], ID1's record has 2 parameter
        // lines.
        const TextList& lines = p_.statementParameters;
        const std::size_t at = lines.indexOf(p_.statementIds[n]);
        if (at == TextList::npos) return 0;
        std::size_t k = 0;
        while (at + k + 1 < lines.size() && p_.statementIds.indexOf(lines[at + k + 1]) == TextList::npos) ++k;
        return k;
    }

    void checkReferences(std::size_t n) {
        // Every line of the record is scanned, not only the parameters the command's table names.
        for (std::size_t k = 1, last = recordLength(n); k <= last; ++k) {
            for (const std::string& name : references(param(n, k))) {
                // The engine's own run-time variables (worker progress, markers) all start so.
                if (defined_.contains(name) || text::startsWithIgnoreCase(name, "QORV")) continue;
                statementError(n,
                               "$" + name + "$ is defined nowhere: no statement sets it, the engine does not define it, "
                               "and neither [command-line-variables] nor [plugin-variables] lists it (at run time it stays as "
                               "literal text)",
                               k);
            }
        }
    }

    // A page a statement names (Display Dialog's page, Apply Changes' progress page).
    void checkPage(std::size_t n, std::size_t k) {
        const std::string page = param(n, k);
        // A page named through a variable is only known at run time, so it is not checked.
        if (page.empty() || page.find('$') != std::string::npos) return;
        // Page names are compared ignoring case.
        if (pages_.contains(page)) return;
        statementError(n,
                       "the page \"" + page + "\" is not packed: no " + page + ".dfm or " + page +
                           ".dfm.txt in the folders that [build] pages: and resources: name",
                       k);
    }

    void checkSource(std::size_t n) {
        const std::string source = param(n, params::InstallFiles::kSource);
        // installFilesSources is called only to see whether it throws; what it finds is not used
        // here.
        if (source.empty() || source.find('$') != std::string::npos) return;
        try {
            installFilesSources(project_, source);
        } catch (const std::exception&) {
            statementError(n,
                           "the source \"" + source + "\" is neither a file nor a folder (looked for " +
                               projectPath(project_.inputs, source) + ")",
                           params::InstallFiles::kSource);
        }
    }

    // A Set Variable of TARGETDIR that runs on every start also runs in a maintenance run,
    // where it replaces the folder the product was installed to.
    void checkTargetDirOverwrite(std::size_t n) {
        const std::string variable = param(n, params::SetVariable::kVariable);
        // Only the part before "$QORV$QORV$" is compared, and the name is accepted with or without
        // its dollars.
        const std::string name = variable.substr(0, variable.find("$QORV$QORV$"));
        if (!text::equalsIgnoreCase(name, "TARGETDIR") && !text::equalsIgnoreCase(name, "$TARGETDIR$")) return;
        // Counts the If and Wizard Loop blocks still open before statement n: If then Set Variable
        // gives depth 1 and no warning, If, End, Set Variable gives 0 and a warning.
        int depth = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (commented(i)) continue;
            const CommandId c = commandId(p_.statementNames[i]);
            if (c == CommandId::If || c == CommandId::WizardLoop) ++depth;
            else if (c == CommandId::End && depth > 0) --depth;
        }
        if (depth == 0)
            report(lineOf(n), Severity::Warning,
                   "Set Variable: TARGETDIR is set on every run, so a maintenance run (modify, repair, remove) replaces "
                   "the folder the product was installed to; set it inside an If that only a first installation takes");
    }

    // The package's own refusals (a root it cannot write, a file it cannot find), at the line
    // of the statement that made the row.
    void checkPackage() {
        try {
            describePackage(project_);
        } catch (const StatementError& e) {
            if (e.statement() < p_.statementCount()) statementError(e.statement(), e.message());
            else report(0, Severity::Error, e.message());
        } catch (const std::exception& e) {
            report(0, Severity::Error, e.what());
        }
    }

    // The checker holds references, so it must not outlive the project it checks.
    const Project& project_;
    const SetupPayload& p_;
    // Both name sets compare ignoring case, as text::IgnoreCaseEqual does.
    NameSet defined_;
    NameSet pages_;
    std::vector<Diagnostic> out_;
};

} // namespace

// A new checker per call, since run() hands over its findings.
std::vector<Diagnostic> checkProject(const Project& project) { return ProjectChecker(project).run(); }

ProjectReading checkProjectFile(const std::string& path) {
    // The project file's folder becomes the base for relative paths, and its path is the name
    // findings give it.
    ProjectReading reading = readProject(readFile(path), fs::path(path).parent_path().string(), path);
    // Reading goes on past a mistake, so the checks still see every statement.
    const std::vector<Diagnostic> more = checkProject(reading.project);
    reading.diagnostics.insert(reading.diagnostics.end(), more.begin(), more.end());
    // The first tuple element is false for the project file, so its findings sort before those of
    // every page and translation file.
    std::stable_sort(reading.diagnostics.begin(), reading.diagnostics.end(),
                     [&](const Diagnostic& a, const Diagnostic& b) {
                         // The project file first, then the page and translation files.
                         return std::tuple(a.file != path, a.file, a.line) < std::tuple(b.file != path, b.file, b.line);
                     });
    // The text's reading and the checks both name an unknown command that has named parameters.
    reading.diagnostics.erase(std::unique(reading.diagnostics.begin(), reading.diagnostics.end(),
                                          [](const Diagnostic& a, const Diagnostic& b) {
                                              // Only an identical finding that directly follows
                                              // its twin after the sort is dropped.
                                              return a.file == b.file && a.line == b.line && a.message == b.message;
                                          }),
                              reading.diagnostics.end());
    // The result holds the project as read plus every finding from the reading and from the
    // checks.
    return reading;
}

} // namespace velmora::builder
