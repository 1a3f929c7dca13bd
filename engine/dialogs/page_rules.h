// A page's rules: one line per rule, "If (<Comp>.<Prop> = <Value>)  THEN  <Comp2>.<Prop2> :=
// <Value2>;" with " <> " for a difference. The line parser takes each piece as the text between
// fixed separators and trims nothing, so the authoring side and the engine agree on blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialogs/control_model.h"

namespace velmora::dialogs {

enum class RuleOperator : std::uint8_t { Equal, NotEqual };

struct PageRule {
    RuleOperator op = RuleOperator::Equal;
    // False when the line lacks one of its separators: such a line never acts.
    bool complete = false;
    std::string component, property, value;
    std::string targetComponent, targetProperty, targetValue;
};

PageRule ParseRuleLine(std::string_view line);

// The value a rule compares or assigns: "<Comp>.<Prop>" of an owned component that has that
// property gives its current value; any other text stands for itself.
std::string ResolveRuleValue(const Form& form, std::string_view value);

// Runs every rule of the form in file order; a later rule sees what an earlier one assigned.
void EvaluateRules(Form& form);

// The rules file's lines as the comma text the form keeps, and back.
std::string RulesCommaText(const std::vector<std::string>& lines);
std::vector<std::string> RuleLines(std::string_view commaText);

} // namespace velmora::dialogs
