// Writes docs/commands.md from the registry: every command by name, what it does, whether the
// installer carries it out, its parameters with their meaning, allowed values and names, and
// the variables it writes.
#include "builder/reference.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "script/command_reference.h"
#include "script/command_registry.h"

namespace velmora::builder {
namespace {

// The parameters whose named variable a command's compile rule declares: the variables it writes.
std::vector<std::size_t> declaredParameters(const CommandRow& row) {
    // Each rule stores 1-based parameter positions in ruleParameters. A 0 there names no
    // parameter, so Declare drops zeros and the writer below skips them too.
    switch (row.rule) {
    case CompileRule::Declare: {
        std::vector<std::size_t> out;
        for (std::uint8_t k : row.ruleParameters)
            if (k != 0) out.push_back(k);
        return out;
    }
    case CompileRule::DeclareRequired:
    // These rules name one variable at a fixed entry of ruleParameters: the first for the
    // required-declare and set rules, the second for expressions and dialogs.
    case CompileRule::SetVariable: return {row.ruleParameters[0]};
    case CompileRule::EvaluateExpression: return {row.ruleParameters[1]};
    case CompileRule::DisplayDialog: return {row.ruleParameters[1]};
    default: return {};
    }
}

// Escapes each pipe so a text cannot split a Markdown table cell, e.g. "a|b" becomes "a\|b". Every
// other character passes as it is.
std::string cell(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += "\\|";
        else out += c;
    }
    return out;
}

} // namespace

// Builds the document as one string: the fixed header, a summary table linking each command to its
// section, then one section per command in the same sorted order.
std::string commandReferenceText() {
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : commandRows()) rows.push_back(&row);
    // Sorting pointers by name gives the alphabetical order the header promises without copying
    // the registry rows.
    std::sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) { return a->name < b->name; });

    std::string out =
        "# Commands\n\n"
        "<!-- Written by `velmora-build reference` from the command registry; a test fails when this\n"
        "     file and the registry disagree. Edit engine/script/command_reference.cpp, not this file. -->\n\n"
        "Every command a script can use, in alphabetical order. A statement is the command's name on\n"
        "a line of its own in `[script]`, followed by its parameters, indented, as `key: value` lines\n"
        "(docs/project-format.md). Names match exactly, letter case included.\n\n"
        "- **Values.** Every parameter's value is text; `$NAME$` in it is replaced by the variable's\n"
        "  value when the statement runs (docs/variables.md lists the predefined ones). A reference to\n"
        "  a variable nothing defines is a build error.\n"
        "- **Named values.** A parameter that takes a code also takes its name (`root: HKLM`,\n"
        "  `operator: equals`); the setup stores the code and `velmora-build dump` writes the name.\n"
        "- **Required** parameters must be given; `velmora-build check` reports each one missing.\n"
        "- **Translated**: the slot under which a language file's `[statement {GUID}]` section\n"
        "  translates the parameter (docs/project-format.md, Languages). The default language's\n"
        "  file gives the originals: a slot another language translates needs one there too.\n"
        "- **Installer**: the statement changes the system through the setup's installer package.\n"
        "  Reaching it only marks it; the change is made by the next Apply Changes, and a\n"
        "  maintenance run (repair, remove) repeats or undoes it.\n\n";
    out += "| command | what it does |\n|---|---|\n";
    for (const CommandRow* row : rows) {
        const CommandReference* reference = findCommandReference(row->id);
        out.append("| [").append(row->name).append("](#").append(parameterKey(row->name)).append(") | ");
        // A command with no reference entry still gets its row, with "-" as the summary.
        out.append(cell(reference ? reference->summary : std::string_view("-"))).append(" |\n");
    }
    for (const CommandRow* row : rows) {
        const CommandReference* reference = findCommandReference(row->id);
        out.append("\n## ").append(row->name).append("\n\n");
        // Without a reference entry the section has no summary line, and its heading alone names
        // it.
        if (reference) out.append("What it does: ").append(reference->summary).append(".\n\n");
        if (row->changesSystem) out.append("Installer: yes (deferred to Apply Changes).\n\n");
        // Comment, Label and Ignore also do nothing when run, but they are kept out of this note.
        if (doesNothing(*row) && row->id != CommandId::Comment && row->id != CommandId::Label &&
            row->id != CommandId::Ignore)
            out.append("This engine accepts the command and does nothing when it runs.\n\n");
        // There are three shapes: parameters not known to the registry are positional, a known
        // empty list says none, and otherwise a table gets one row per parameter.
        if (!row->parametersKnown) {
            out.append("Parameters: given positionally, as `| value` lines.\n");
        } else if (row->parameters.empty()) {
            out.append("Parameters: none.\n");
        } else {
            out.append("| key | meaning | values | required | translated |\n|---|---|---|---|---|\n");
            // k counts from 1, as findParameterReference and the rule positions do, while the
            // registry's own list is indexed k - 1.
            for (std::size_t k = 1; k <= row->parameters.size(); ++k) {
                const ParameterReference* p = findParameterReference(row->id, k);
                out.append("| `").append(parameterKey(row->parameters[k - 1])).append("` | ");
                // Without a reference entry the meaning column falls back to the parameter's
                // registry name.
                out.append(cell(p ? p->meaning : row->parameters[k - 1])).append(" | ");
                if (p && !p->values.empty()) {
                    for (const NamedValue& v : p->values) {
                        out.append("`").append(v.name).append("`");
                        // The code is shown in parentheses only when it differs from the name, and
                        // the alias only when set and different. For example, a value whose name
                        // and code are both "equals" with no alias prints as `equals`: followed by
                        // its meaning.
                        if (v.code != v.name) out.append(" (").append(v.code).append(")");
                        if (!v.alias.empty() && v.alias != v.name) out.append(", `").append(cell(v.alias)).append("`");
                        out.append(": ").append(cell(v.meaning)).append("<br>");
                    }
                } else {
                    out.append("any");
                }
                out.append(" | ").append(p && p->required ? "yes" : "no").append(" | ");
                // A translation slot of 0 means the parameter is not translated and prints "-".
                out.append(p && p->translationSlot ? "slot " + std::to_string(p->translationSlot) : std::string("-"));
                out.append(" |\n");
            }
        }
        const std::vector<std::size_t> written = declaredParameters(*row);
        // The Writes line appears when the rule declares a variable or the reference lists
        // results. Both can share the line, with a semicolon between them.
        if (!written.empty() || (reference && !reference->results.empty())) {
            out.append("\nWrites: ");
            bool first = true;
            for (std::size_t k : written) {
                // Positions of 0, or past the end of the parameter list, name nothing printable
                // and are skipped. first tracks whether a comma is owed.
                if (k == 0 || k > row->parameters.size()) continue;
                out.append(first ? "" : ", ").append("the variable `").append(parameterKey(row->parameters[k - 1])).append("` names");
                first = false;
            }
            if (reference && !reference->results.empty()) out.append(first ? "" : "; ").append(reference->results);
            out.append(".\n");
        }
    }
    return out;
}

} // namespace velmora::builder
