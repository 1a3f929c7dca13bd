/*
 * Evaluates the test of an If or Else If statement. EvaluateCondition reads the variable, value,
 * operator and negate parameters and translates the two texts when a language is set. Operator "5"
 * only asks whether the variable exists. Any other operator fetches the variable's value, expands
 * both sides and hands them to CompareCondition. The negate flag then flips the answer.
 */
#include "script/conditions.h"

#include "core/integers.h"
#include "script/command_parameters.h"
#include "script/interpreter.h"

namespace velmora {
namespace {

// Only the letters A-Z fold.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

} // namespace

// Only "0" to "4" are compared here; anything else yields false. "5" never arrives from
// EvaluateCondition, which answers it first.
bool CompareCondition(std::string_view op, std::string_view left, std::string_view right) {
    if (op.size() != 1 || op[0] < '0' || op[0] > '4') return false;
    const auto l = parseInt32(left), r = parseInt32(right);
    // When both sides parse as 32-bit integers, "2" means greater-than and every other operator
    // means equality. So "10" against "9" with "2" is true, though it is false as text, and "12"
    // against "1" with "1" is false.
    if (l && r) return op[0] == '2' ? *l > *r : *l == *r;
    switch (op[0]) {
    case '0': return left == right;
    case '1': return !left.empty() && !right.empty() && left.find(right) != std::string_view::npos;
    case '2': return left.compare(right) > 0;   // char_traits<char> compares bytes as unsigned
    case '3': return !right.empty() && text::findIgnoreCase(left, right) != std::string_view::npos;
    // Only "4" reaches here.
    default: return equalsIgnoringAsciiCase(left, right);
    }
}

bool EvaluateCondition(Interpreter& in, std::size_t statement) {
    using P = params::If;   // Else If reads the same parameters
    std::string p1 = in.Param(statement, P::kVariable);
    std::string p3 = in.Param(statement, P::kValue);
    if (!in.CurrentLanguage().empty()) {
        p1 = in.TranslateStatementText(p1, in.StatementId(statement), 1);
        p3 = in.TranslateStatementText(p3, in.StatementId(statement), 2);
    }
    const bool negate = ParseBool(in.Param(statement, P::kNegate));
    const std::string op = in.Param(statement, P::kOperator);
    if (op == "5") return in.Vars().HasVariable(p1) != negate;
    // A name that strips to nothing is looked up as written. The left side is always the
    // variable's value; the right side is the literal text, expanded.
    const std::string stripped = StripReference(p1);
    const std::string left = in.Vars().ExpandText(in.Vars().FetchValue(stripped.empty() ? p1 : stripped));
    const std::string right = in.Vars().ExpandText(p3);
    return CompareCondition(op, left, right) != negate;
}

} // namespace velmora
