/*
 * Parses and runs a page's rules. Each line is split at fixed separators into a condition on one
 * control property and an assignment to another. EvaluateRules reads the form's comma text line by
 * line and compares the named property with the resolved expected value. When the comparison
 * holds, it writes the resolved target value into the target control. RulesCommaText and RuleLines
 * convert between the list of lines and the comma text the form keeps.
 */
#include "dialogs/page_rules.h"

#include "core/text_list.h"
#include "state/variables.h"

namespace velmora::dialogs {
namespace {

constexpr std::string_view kNotEqual = " <> ";
constexpr std::string_view kEqual = " = ";
constexpr std::string_view kThen = ")  THEN  ";
constexpr std::string_view kAssign = " := ";

// Takes the text before the next separator and moves past it; false when there is none.
bool takeUntil(std::string_view& rest, std::string_view separator, std::string& piece) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) return false;
    piece = std::string(rest.substr(0, at));
    rest.remove_prefix(at + separator.size());
    return true;
}

std::string readProperty(const Form& form, std::string_view component, std::string_view property) {
    const Control* control = form.find(component);
    if (!control) return {};
    return control->property(property).value_or(std::string());
}

} // namespace

PageRule ParseRuleLine(std::string_view line) {
    PageRule rule;
    // The first four characters, the "If (" opening of the format, are skipped without being
    // checked; a shorter line gives an incomplete rule.
    if (line.size() < 4) return rule;
    std::string_view rest = line.substr(4);
    // A " <> " anywhere in the rest of the line makes the rule NotEqual, even one inside the
    // assignment part.
    rule.op = rest.find(kNotEqual) != std::string_view::npos ? RuleOperator::NotEqual : RuleOperator::Equal;
    const std::string_view op = rule.op == RuleOperator::NotEqual ? kNotEqual : kEqual;
    // The pieces are taken left to right, and && stops at the first missing separator, so later
    // fields stay empty and complete stays false. Example: "If (Edit1.Text = yes)  THEN
    // Button1.Enabled := True;" gives Edit1, Text, yes, Button1, Enabled, True.
    rule.complete = takeUntil(rest, ".", rule.component) && takeUntil(rest, op, rule.property) &&
                    takeUntil(rest, kThen, rule.value) && takeUntil(rest, ".", rule.targetComponent) &&
                    takeUntil(rest, kAssign, rule.targetProperty) && takeUntil(rest, ";", rule.targetValue);
    return rule;
}

std::string ResolveRuleValue(const Form& form, std::string_view value) {
    // Only the first dot splits, so "A.B.C" asks control A for property "B.C". A missing control
    // or property returns the whole text, so "1.5" stays "1.5" unless a control named "1" has
    // property "5".
    const std::size_t dot = value.find('.');
    if (dot == std::string_view::npos) return std::string(value);
    const Control* control = form.find(value.substr(0, dot));
    if (!control) return std::string(value);
    const auto current = control->property(value.substr(dot + 1));
    return current ? *current : std::string(value);
}

void EvaluateRules(Form& form) {
    for (const std::string& line : RuleLines(form.rules)) {
        const PageRule rule = ParseRuleLine(line);
        if (!rule.complete) continue;
        const std::string expected = ResolveRuleValue(form, rule.value);
        const std::string current = readProperty(form, rule.component, rule.property);
        // A match is compared with whether the operator is Equal. Example: current "a", expected
        // "b", NotEqual gives false == false, so the rule holds.
        const bool holds = (current == expected) == (rule.op == RuleOperator::Equal);
        if (!holds) continue;
        // A target name that matches no control skips the assignment without any error.
        if (Control* target = form.find(rule.targetComponent))
            target->setProperty(rule.targetProperty, ResolveRuleValue(form, rule.targetValue));
    }
}

std::string RulesCommaText(const std::vector<std::string>& lines) {
    return CommaText(TextList(lines));
}

std::vector<std::string> RuleLines(std::string_view commaText) {
    return ParseCommaText(commaText).toVector();
}

} // namespace velmora::dialogs
