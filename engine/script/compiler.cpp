// The compile pass: checks that blocks balance, that labels are unique, defined and outside
// blocks, and that the variables conditions and some commands read were declared by an earlier
// statement; builds StatementStates and the LabelTable on the way.
#include "script/compiler.h"

#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/text.h"
#include "script/command_parameters.h"
#include "script/expression.h"
#include "script/predefined_variables.h"
#include "state/variables.h"

namespace velmora {

namespace {

// This must match the keep marker that Set Variable cuts from its variable name at run time;
// otherwise kept variables would be declared under a different name than the one assigned.
constexpr std::string_view kKeepMarker = "$QORV$QORV$";

namespace msg {
constexpr std::string_view kLabelNested = "LABEL statements cannot be nested inside loops/conditionals";
constexpr std::string_view kInsufficientEnd = "Insufficient END statements";
constexpr std::string_view kTooManyEnd = "Too many END statements";
constexpr std::string_view kLabelRedefined = "LABEL re-defined: ";
constexpr std::string_view kBlockName = "Web Media Block name must be a legal file name";
constexpr std::string_view kBlockUrl = "Web Media Block must have at least one download URL";
constexpr std::string_view kVariableRequired = "Variable required";
constexpr std::string_view kDeleteMode = "At least one delete mode must be selected";
constexpr std::string_view kTargetFolder =
    "A target folder must be specified for files that are being installed.\r"
    "The value $TARGETDIR$ represents the destination folder chosen by the user.";
// Messages that take a detail get the offending name or label appended by fail.
constexpr std::string_view kNotDefined = "Variable not defined: ";
constexpr std::string_view kExpressionSyntax =
    "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax.";
constexpr std::string_view kLabelUndefined = "LABEL undefined: ";
constexpr std::string_view kDialogName = "Dialog name not specified";
constexpr std::string_view kWizardLoopContent = "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP";
constexpr std::string_view kNoEnd = ": this block has no END";
constexpr std::string_view kNoOpener = ": this END closes no IF or WIZARD LOOP";
constexpr std::string_view kOutsideIf = "ELSE and ELSE IF must stand inside an IF";
} // namespace msg

// A media block name is used as a file name: its last path part must not hold / * ? " < > |.
bool isLegalBlockName(std::string_view name) {
    // Only the text after the last backslash or colon is checked: "C:\media\a?b" is illegal, while
    // "x/y\b" and an empty name are legal.
    const std::size_t cut = name.find_last_of("\\:");
    const std::string_view part = cut == std::string_view::npos ? name : name.substr(cut + 1);
    return part.find_first_of("/*?\"<>|") == std::string_view::npos;
}

// Evaluate Expression's text with every "$" read as a double quote, so $NAME$ parses as a
// quoted string.
bool hasExpressionSyntax(std::string text) {
    // Works on its own copy, so the statement's text stays unchanged; the evaluator returning the
    // text ERROR marks a syntax error.
    for (char& c : text)
        if (c == '$') c = '"';
    return EvaluateExpressionText(text) != "ERROR";
}

class ScriptCompiler {
public:
    ScriptCompiler(const TextList& names, const TextList& flags, const StatementParameterReader& parameter,
                   CompileMode mode, CompileResult& result)
        : names_(names), flags_(flags), parameter_(parameter), mode_(mode), result_(result) {}

    // Resets the result, maps each statement name to its command, declares the predefined
    // variables and then runs the passes in order. In FirstError mode a failing pass stops the
    // rest, so checkWizardLoops runs only when every earlier pass succeeded. In AllErrors mode
    // every pass runs, and the declared names are copied out afterwards.
    void run() {
        result_ = CompileResult{};
        result_.commands.reserve(count());
        for (std::size_t i = 0; i < count(); ++i) result_.commands.push_back(commandId(names_[i]));
        // The reserve is only a size hint and changes no result.
        declared_.reserve(predefinedVariables().size() + count() / 4);
        for (const PredefinedVariable& variable : predefinedVariables()) declare(variable.compileName);
        if (checkBlockBalance() && collectLabels() && declareKeptVariables() && checkStatements())
            checkWizardLoops();
        if (mode_ == CompileMode::AllErrors) result_.declaredNames.assign(declared_.begin(), declared_.end());
    }

private:
    std::size_t count() const { return names_.size(); }
    CommandId command(std::size_t i) const { return result_.commands[i]; }
    // A flags list shorter than the statement list leaves the extra statements uncommented, and
    // only the exact flag "C" comments a statement out.
    bool commented(std::size_t i) const { return i < flags_.size() && flags_[i] == "C"; }
    std::string param(std::size_t i, std::size_t k) const { return parameter_(i, k); }

    // Records an error; the result says whether the pass goes on (only when collecting them all).
    bool fail(std::int64_t index, std::string_view message, std::string_view detail = {}) {
        std::string text(message);
        text.append(detail);
        if (result_.accepted()) {
            result_.index = index;
            result_.message = text;
        }
        if (mode_ == CompileMode::FirstError) return false;
        if (index >= 0 && index != CompileResult::kEndCountMismatch)
            result_.errors.push_back({static_cast<std::size_t>(index), std::move(text)});
        return true;
    }

    // Names are stored upper-cased. The set hashes and compares without regard to case, so "Path"
    // and "PATH" count as one name and a repeat is not inserted.
    void declare(std::string_view variable) {
        if (!variable.empty() && !declared_.contains(variable)) declared_.insert(text::upper(variable));
    }
    bool isDeclared(std::string_view variable) const { return !variable.empty() && declared_.contains(variable); }
    // A parameter naming a variable: $NAME$ or NAME must be declared.
    bool passesVariableTest(std::string_view text) const {
        // Both "$NAME$" and "NAME" must name a declared variable, and empty text never passes.
        const std::string stripped = StripReference(text);
        return isDeclared(stripped.empty() ? text : std::string_view(stripped));
    }
    // A parameter holding a value: a $NAME$ reference must be declared; anything else is a literal.
    bool passesValueTest(std::string_view text) const {
        // Literal values always pass, and "$NAME$" passes only when NAME is declared; text that
        // StripReference cannot reduce counts as a literal.
        const std::string stripped = StripReference(text);
        return stripped.empty() || isDeclared(stripped);
    }

    // Counts openers and ENDs over uncommented statements; depth is 0 only outside every block, so
    // in If, Label, End the label fails. In AllErrors mode the totals are not compared, and
    // nameUnbalancedBlocks reports each unmatched statement instead.
    bool checkBlockBalance() {
        std::int64_t openers = 0, closers = 0, depth = 0;
        for (std::size_t i = 0; i < count(); ++i) {
            if (commented(i)) continue;
            const CommandId c = command(i);
            if (c == CommandId::If || c == CommandId::WizardLoop) {
                ++openers;
                ++depth;
            } else if (c == CommandId::End) {
                ++closers;
                --depth;
            } else if (c == CommandId::Label && depth != 0) {
                if (!fail(static_cast<std::int64_t>(i), msg::kLabelNested)) return false;
            }
        }
        if (mode_ == CompileMode::AllErrors) return nameUnbalancedBlocks();
        // The mismatch is reported under kEndCountMismatch in place of a statement index, because
        // no single statement is at fault.
        if (openers > closers) return fail(CompileResult::kEndCountMismatch, msg::kInsufficientEnd);
        if (openers < closers) return fail(CompileResult::kEndCountMismatch, msg::kTooManyEnd);
        return true;
    }

    // The statements that leave blocks unbalanced, found by pairing each End with the nearest
    // open If or Wizard Loop; Else and Else If must stand in an If.
    bool nameUnbalancedBlocks() {
        // Each END closes the most recent open block, so in If, Wizard Loop, Else, End, End the
        // Else is reported, because its nearest open block is the Wizard Loop. Blocks still open
        // at the end are reported at their openers. This always returns true, so the later passes
        // still run.
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < count(); ++i) {
            if (commented(i)) continue;
            const CommandId c = command(i);
            if (c == CommandId::If || c == CommandId::WizardLoop) {
                open.push_back(i);
            } else if (c == CommandId::End) {
                if (open.empty()) fail(static_cast<std::int64_t>(i), msg::kTooManyEnd, msg::kNoOpener);
                else open.pop_back();
            } else if ((c == CommandId::Else || c == CommandId::ElseIf) &&
                       (open.empty() || command(open.back()) != CommandId::If)) {
                fail(static_cast<std::int64_t>(i), msg::kOutsideIf);
            }
        }
        for (std::size_t i : open) fail(static_cast<std::int64_t>(i), msg::kInsufficientEnd, msg::kNoEnd);
        return true;
    }

    // Commented-out labels count too: a GoTo may still name them.
    bool collectLabels() {
        // Keys are upper-cased, which makes labels case-insensitive. A repeated label is reported
        // in its own spelling, and the first definition stays in the table.
        for (std::size_t i = 0; i < count(); ++i) {
            if (command(i) != CommandId::Label) continue;
            const std::string label = param(i, params::Label::kLabel);
            std::string key = text::upper(label);
            if (result_.labelTable.indexOf(key) != TextList::npos) {
                if (!fail(static_cast<std::int64_t>(i), msg::kLabelRedefined, label)) return false;
                continue;
            }
            result_.labelTable.add(std::move(key));
        }
        return true;
    }

    // A Set Variable marked for keeping declares its name for the whole script, so statements
    // before it may read it.
    bool declareKeptVariables() {
        // Runs before checkStatements, so a kept variable counts as declared even for statements
        // above it. Only a flag of exactly "TRUE" after the marker counts, and commented-out Set
        // Variable statements are not skipped here.
        for (std::size_t i = 0; i < count(); ++i) {
            if (command(i) != CommandId::SetVariable) continue;
            const std::string target = param(i, params::SetVariable::kVariable);
            const std::size_t marker = target.find(kKeepMarker);
            if (marker == std::string::npos) continue;
            const std::string_view variable = std::string_view(target).substr(0, marker);
            if (target.compare(marker + kKeepMarker.size(), std::string::npos, "TRUE") == 0 && !isDeclared(variable))
                declare(variable);
        }
        return true;
    }

    // Declarations happen in script order: statement n sees only names declared before it.
    bool checkStatements() {
        // Adds one state per statement: "FALSE" for an uncommented statement whose command changes
        // the system, and "SKIP" otherwise. When a check stops the pass, the failing statement
        // gets "SKIP" and the list ends there, shorter than the script.
        result_.statementStates = TextList();
        for (std::size_t i = 0; i < count(); ++i) {
            bool changing = false;
            // Commented-out statements and unknown commands are not checked and declare no names.
            if (!commented(i) && command(i) != CommandId::kNone) {
                const CommandRow& row = commandRow(command(i));
                if (!checkStatement(i, row)) {
                    result_.statementStates.add("SKIP");
                    return false;
                }
                changing = row.changesSystem;
            }
            result_.statementStates.add(changing ? "FALSE" : "SKIP");
        }
        return true;
    }

    // The row's rule, reading the parameters the row names.
    bool checkStatement(std::size_t i, const CommandRow& row) {
        // p(slot) reads the parameter whose index the row lists in that slot, so one rule serves
        // commands that keep their parameters at different indices.
        const auto at = static_cast<std::int64_t>(i);
        const auto p = [&](int slot) { return param(i, row.ruleParameters[slot]); };
        switch (row.rule) {
        case CompileRule::None:
            return true;
        case CompileRule::Declare:
            // Uses up to three slots, and a zero entry ends the list.
            for (int slot = 0; slot < 3 && row.ruleParameters[slot] != 0; ++slot) declare(p(slot));
            return true;
        case CompileRule::DeclareRequired: {
            const std::string variable = p(0);
            if (variable.empty()) return fail(at, msg::kVariableRequired);
            declare(variable);
            return true;
        }
        // A named block must have a URL. An empty name passes both tests, because the URL test
        // applies only to a name and an empty name holds no illegal character.
        case CompileRule::WebMediaBlock: {
            const std::string block = p(0);
            if (!block.empty() && p(1).empty()) return fail(at, msg::kBlockUrl);
            if (!isLegalBlockName(block)) return fail(at, msg::kBlockName);
            return true;
        }
        case CompileRule::DeleteMode:
            if (!ParseBool(p(0)) && !ParseBool(p(1))) return fail(at, msg::kDeleteMode);
            return true;
        case CompileRule::RequireTarget:
            if (p(0).empty()) return fail(at, msg::kTargetFolder);
            return true;
        // The name is looked up as written, with no $NAME$ stripping, and must already be
        // declared.
        case CompileRule::MustExist: {
            const std::string variable = p(0);
            if (!isDeclared(variable)) return fail(at, msg::kNotDefined, variable);
            return true;
        }
        // The result variable is declared before the syntax check, so it counts as declared even
        // when the expression fails.
        case CompileRule::EvaluateExpression:
            declare(p(1));
            if (!hasExpressionSyntax(p(0))) return fail(at, msg::kExpressionSyntax);
            return true;
        case CompileRule::SetVariable: {
            const std::string target = p(0);
            // Declares the text before the keep marker, or all of it when there is no marker,
            // because substr with npos takes the whole string.
            declare(std::string_view(target).substr(0, target.find(kKeepMarker)));
            return true;
        }
        case CompileRule::GoToLabel: {
            // The label table was filled from the whole script by an earlier pass, so a GoTo may
            // name a label further down as well as one above.
            const std::string label = p(0);
            if (result_.labelTable.indexOf(text::upper(label)) == TextList::npos)
                return fail(at, msg::kLabelUndefined, label);
            return true;
        }
        // The value is tested before the variable, so when both are undeclared, the value's name
        // is the one reported.
        case CompileRule::Condition: {
            const std::string variable = p(0);
            if (variable.empty()) return fail(at, msg::kVariableRequired);
            const std::string value = p(1);
            if (!passesValueTest(value)) return fail(at, msg::kNotDefined, value);
            if (!passesVariableTest(variable)) return fail(at, msg::kNotDefined, variable);
            return true;
        }
        // A dialog name is required. The second parameter is declared, and a non-empty third
        // parameter must name a declared variable.
        case CompileRule::DisplayDialog: {
            if (p(0).empty()) return fail(at, msg::kDialogName);
            declare(p(1));
            const std::string condition = p(2);
            if (!condition.empty() && !passesVariableTest(condition)) return fail(at, msg::kNotDefined, condition);
            return true;
        }
        }
        return true;
    }

    // Inside a Wizard Loop only Display Dialog, Comment, Ignore and commented-out statements
    // may stand.
    bool checkWizardLoops() {
        // A Wizard Loop statement sets the state and any End clears it, and both do so even when
        // commented out; only the other statements are excused by being commented.
        bool inside = false;
        for (std::size_t i = 0; i < count(); ++i) {
            const CommandId c = command(i);
            if (c == CommandId::WizardLoop) {
                inside = true;
            } else if (c == CommandId::End) {
                inside = false;
            } else if (inside && c != CommandId::DisplayDialog && c != CommandId::Comment && !commented(i) &&
                       c != CommandId::Ignore) {
                if (!fail(static_cast<std::int64_t>(i), msg::kWizardLoopContent)) return false;
            }
        }
        return true;
    }

    // These members are references to the caller's lists, reader and result; CompileScript keeps
    // all of them alive for the whole life of the compiler.
    const TextList& names_;
    const TextList& flags_;
    const StatementParameterReader& parameter_;
    CompileMode mode_;
    CompileResult& result_;
    std::unordered_set<std::string, text::IgnoreCaseHash, text::IgnoreCaseEqual> declared_;
};

} // namespace

// Builds a compiler over a local result, runs the passes once and returns that result.
CompileResult CompileScript(const TextList& statementNames, const TextList& statementFlags,
                            const StatementParameterReader& parameter, CompileMode mode) {
    CompileResult result;
    ScriptCompiler(statementNames, statementFlags, parameter, mode, result).run();
    return result;
}

} // namespace velmora
