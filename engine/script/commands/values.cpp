// Assignments, text commands and Mathematics: commands that compute values in variables and
// never change the system.
#include <cstdint>

#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/expression.h"
#include "core/integers.h"
#include "script/interpreter.h"
#include "core/errors.h"

namespace velmora::commands {
namespace {

// Every assignment here is a statement's own.
constexpr AssignmentOrigin kOrigin = AssignmentOrigin::Command;

// The name a parameter refers to: $NAME$ and NAME both name NAME.
std::string referenceOf(const std::string& text) {
    // An empty result from StripReference means the text was not a $NAME$ reference, so the text
    // itself is taken as the name.
    std::string name = StripReference(text);
    return name.empty() ? text : name;
}

// Creates a missing result variable (empty) before the command computes into it.
void declare(TVariableManager& v, const std::string& name) {
    // An empty name declares nothing. A new name is stored upper-cased with an empty value, and an
    // existing variable keeps its value.
    if (!name.empty() && !v.HasVariable(name)) v.DefineVariable(text::upper(name), "", kOrigin);
}

// Returns the index just past the last backslash or colon, or 0 when there is none: 7 for
// "C:\dir\file.txt", where the file name begins, and 2 for "C:file".
std::size_t nameStart(const std::string& path) {
    const std::size_t sep = path.find_last_of("\\:");
    return sep == std::string::npos ? 0 : sep + 1;
}

// An empty path stays empty rather than becoming a lone backslash.
std::string withBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

// Strips leading and trailing bytes with codes 0 to 32, which covers space, tab and line breaks;
// bytes above 127 stay because the test is made on unsigned char.
std::string trimControls(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// Characters [from, from + count) counted from 1, clipped to the text.
std::string copyOf(const std::string& s, std::int64_t from, std::int64_t count) {
    // For example, copyOf("abcdef", 3, 2) gives "cd". A count that runs past the end is clipped by
    // substr, so copyOf("abc", 2, 10) gives "bc". A start below 1 moves to 1, and a start past the
    // end gives empty text.
    if (count < 1) return {};
    if (from < 1) from = 1;
    if (from > static_cast<std::int64_t>(s.size())) return {};
    return s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

} // namespace

// For "C:\dir\file.tar.gz" the parts are: 0 "file.tar.gz", 1 "file.tar" (only the last dot
// splits), 2 "gz", 3 "C:\dir\", 4 "C:\" (the folder above) and 5 "C:\". A name with no dot has an
// empty extension and is its own base name. Unknown part numbers return the text unchanged.
std::string ExtractPathPart(const std::string& v, std::int32_t part) {
    const std::size_t start = nameStart(v);
    const std::string name = v.substr(start), folder = v.substr(0, start);
    switch (part) {
    case 0: return name;
    case 1: {
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    }
    case 2: {
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : name.substr(dot + 1);
    }
    case 3: return withBackslash(folder);
    case 4: {
        std::string f = folder;
        if (!f.empty() && f.back() == '\\') f.pop_back();
        return withBackslash(f.substr(0, nameStart(f)));
    }
    case 5:
        // A drive-letter form wins. Otherwise a UNC path keeps its server and share:
        // "\\srv\share\dir" gives "\\srv\share\" and "\\srv" alone gives "\\srv\". A relative path
        // has no root and gives empty text.
        if (v.size() >= 2 && v[1] == ':') return withBackslash(v.substr(0, 2));
        if (v.rfind("\\\\", 0) == 0) {
            const std::size_t server = v.find('\\', 2);
            if (server == std::string::npos) return withBackslash(v);
            const std::size_t share = v.find('\\', server + 1);
            return withBackslash(share == std::string::npos ? v : v.substr(0, share));
        }
        return {};
    case 6: return CollapseDoubledBackslashes(v, false);
    default: return v;
    }
}

// The value is expanded first and, when a language is active, expanded again after translation, so
// references in the translated text resolve as well.
void SetVariable(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    using P = params::SetVariable;
    std::string value = v.ExpandText(in.Param(n, P::kValue));
    if (!in.CurrentLanguage().empty()) value = v.ExpandText(in.TranslateStatementText(value, in.StatementId(n), 1));
    std::string nameText = in.Param(n, P::kVariable);
    bool keep = false;
    // This must match the marker the compiler looks for. Text after it equal to "TRUE" marks the
    // variable to be kept, and the marker and its flag are cut from the name either way.
    static constexpr std::string_view kKeepMarker = "$QORV$QORV$";
    if (const std::size_t marker = nameText.find(kKeepMarker); marker != std::string::npos) {
        keep = nameText.substr(marker + kKeepMarker.size()) == "TRUE";
        nameText.resize(marker);
    }
    const std::string name = referenceOf(nameText);
    // Declaring first lets AssignVariable work on a name that no earlier statement created.
    declare(v, name);
    v.AssignVariable(name, value, kOrigin);
    if (keep) v.AddPersistentVariable(name);
    // Setting either progress variable refreshes the display from the current values of both.
    if (text::equalsIgnoreCase(name, "PROGRESS") || text::equalsIgnoreCase(name, "PROGRESSTEXT"))
        in.UpdateProgressDisplay(v.FetchValue("PROGRESSTEXT"), toInt32(v.FetchValue("PROGRESS")));
}

// Unlike Set Variable, the name is declared before the value is expanded, and the translation key
// is built from the variable name instead of from the statement's id.
void LocalizationVariable(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    using P = params::LocalizationVariable;
    const std::string name = referenceOf(in.Param(n, P::kVariable));
    declare(v, name);
    std::string value = v.ExpandText(in.Param(n, P::kValue));
    if (!in.CurrentLanguage().empty())
        value = v.ExpandText(in.TranslateStatementText(value, "TORNBECK$" + name + "$TORNBECK", 1));
    v.AssignVariable(name, value, kOrigin);
}

void EvaluateExpression(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    using P = params::EvaluateExpression;
    // The result name is used as written, without stripping a $NAME$ reference, and the expression
    // text goes through ExpandQuoted before it is evaluated.
    const std::string name = in.Param(n, P::kResultVariable);
    declare(v, name);
    v.AssignVariable(name, EvaluateExpressionText(v.ExpandQuoted(in.Param(n, P::kExpression))), kOrigin);
}

// Matches are replaced left to right without overlapping, and an inserted replacement is never
// searched again: "aaa" with "aa" replaced by "b" gives "ba". An empty source, an empty search
// text, or a search text longer than the source returns the source unchanged.
std::string ReplaceText(const std::string& source, const std::string& find, const std::string& replacement,
                        bool ignoreCase, bool all) {
    if (source.empty() || find.empty() || source.size() < find.size()) return source;
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = ignoreCase ? text::findIgnoreCase(source, find, from) : source.find(find, from);
        if (at == std::string::npos) break;
        out.append(source, from, at - from).append(replacement);
        from = at + find.size();
        if (!all) break;
    }
    return out.append(source, from, std::string::npos);
}

// Works on the variable's stored value; DefineVariable with the upper-cased name stores the result
// whether or not the variable existed.
void ReplaceString(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    using P = params::ReplaceString;
    const std::string name = referenceOf(in.Param(n, P::kVariable));
    const std::string result =
        ReplaceText(v.FetchValue(name), EncodeNewlines(v.ExpandText(in.Param(n, P::kFind))),
                    EncodeNewlines(v.ExpandText(in.Param(n, P::kReplacement))), ParseBool(in.Param(n, P::kIgnoreCase)),
                    ParseBool(in.Param(n, P::kReplaceAll)));
    v.DefineVariable(text::upper(name), result, kOrigin);
}

void ParseString(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    using P = params::ParseString;
    // Source and pattern are expanded as text and then as paths. The source is prepared again
    // after matching, so a case-insensitive search still returns the parts in their original case.
    auto prepared = [&](std::size_t k) { return v.ExpandPath(v.ExpandText(in.Param(n, k))); };
    const std::string first = in.Param(n, P::kFirstPart), second = in.Param(n, P::kSecondPart);
    declare(v, first);
    declare(v, second);

    std::string source = prepared(P::kSource), pattern = prepared(P::kPattern);
    if (ParseBool(in.Param(n, P::kIgnoreCase))) {
        source = text::lower(source);
        pattern = text::lower(pattern);
    }
    // pos is the 1-based start of the separator, skip is 1 when the character at pos is left out
    // of the first part and 0 when it is kept, and take is the separator's length. A pos of 0
    // leaves both parts empty, which is what an unreadable count or an unknown mode produces.
    const std::int32_t mode = toInt32(in.Param(n, P::kMode));
    std::int64_t pos = 0, skip = 1, take = 1;
    const auto length = static_cast<std::int64_t>(source.size());
    switch (mode) {
    // Uses the first match: "key=value" with "=" gives pos 4, so the parts are "key" and "value".
    // With no match, pos is one past the end, so the whole source becomes the first part and the
    // second part is empty.
    case 0: {
        take = static_cast<std::int64_t>(pattern.size());
        const std::size_t at = pattern.empty() ? std::string::npos : source.find(pattern);
        pos = at == std::string::npos ? length + 1 : static_cast<std::int64_t>(at) + 1;
        break;
    }
    // Uses the last match; with none, the first part is empty and the whole source becomes the
    // second.
    case 1: {
        take = static_cast<std::int64_t>(pattern.size());
        const std::size_t at = pattern.empty() ? std::string::npos : source.rfind(pattern);
        if (at == std::string::npos) {
            pos = 1;
            take = 0;
        } else {
            pos = static_cast<std::int64_t>(at) + 1;
        }
        break;
    }
    // The pattern is read as a character count. Mode 2 splits after the first count characters and
    // mode 3 before the last count characters: for "abcdef" with 2, mode 2 gives "ab" and "cdef",
    // and mode 3 gives "abcd" and "ef".
    case 2:
    case 3: {
        const auto count = parseInt32(pattern);
        if (!count) break;
        skip = 0;
        pos = mode == 2 ? *count : length - *count;
        // A split at the very start (count 0 in mode 2, or the full length in mode 3) would make
        // pos 0. These values instead give an empty first part and the whole source as the second,
        // because start 1 plus take -1 is 0, which copyOf raises to 1.
        if ((mode == 2 && *count == 0) || (mode == 3 && pos == 0 && *count == length)) {
            pos = 1;
            skip = 1;
            take = -1;
        }
        break;
    }
    default: break;
    }
    std::string firstPart, secondPart;
    if (pos != 0) {
        source = prepared(P::kSource);
        firstPart = copyOf(source, 1, pos - skip);
        secondPart = copyOf(source, pos + take, static_cast<std::int64_t>(source.size()));
    }
    if (ParseBool(in.Param(n, P::kTrim))) {
        firstPart = trimControls(firstPart);
        secondPart = trimControls(secondPart);
    }
    // Only named targets are written; both names were declared above, before any matching.
    if (!first.empty()) v.DefineVariable(text::upper(first), firstPart, kOrigin);
    if (!second.empty()) v.DefineVariable(text::upper(second), secondPart, kOrigin);
}

void ConvertPath(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    // The redirection scope lasts for the whole statement, so the path conversion runs under the
    // platform mode that the switches select.
    const platform::RedirectionScope redirection(in.Services().system, in.Switches().platformMode);
    using P = params::ConvertPath;
    const std::string name = in.Param(n, P::kVariable);
    const std::string path = v.ExpandPath(v.FetchValue(name));
    const std::string converted = ParseBool(in.Param(n, P::kShortForm)) ? redirection.shortPath(path) : redirection.longPath(path);
    v.AssignVariable(name, converted, kOrigin);
}

void ConvertCase(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    using P = params::ConvertCase;
    const std::string name = in.Param(n, P::kVariable);
    const std::string value = v.ExpandPath(v.FetchValue(name));
    v.AssignVariable(name, ParseBool(in.Param(n, P::kUpperCase)) ? text::upper(value) : text::lower(value), kOrigin);
}

void ExtractPath(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    using P = params::ExtractPath;
    const std::string name = in.Param(n, P::kVariable);
    const std::string value = v.ExpandPath(v.FetchValue(name));
    v.AssignVariable(name, ExtractPathPart(value, toInt32(in.Param(n, P::kPart))), kOrigin);
}

// Operands are read as 64-bit integers only where the operation uses them: a for every op except
// 11, and b for ops below 10 and op 13. An unreadable operand, a zero divisor or an unknown op
// gives no value, which Mathematics stores as empty text.
std::optional<std::string> Calculate(MathematicsSequence& sequence, std::int32_t op, const std::string& a,
                                     const std::string& b) {
    auto integer = [](const std::string& s) { return parseInt64(s); };
    std::int64_t x = 0, y = 0;
    if (op != 11) {
        const auto ax = integer(a);
        if (!ax) return std::nullopt;
        x = *ax;
    }
    if (op < 10 || op == 13) {
        const auto by = integer(b);
        if (!by) return std::nullopt;
        y = *by;
    }
    // Addition, subtraction, multiplication and shifts work on unsigned copies, so overflow wraps
    // in two's complement: INT64_MAX + 1 gives INT64_MIN.
    const auto ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
    auto wrap = [](std::uint64_t u) { return static_cast<std::int64_t>(u); };
    std::int64_t r = 0;
    switch (op) {
    case 0: r = wrap(ux + uy); break;
    case 1: r = wrap(ux - uy); break;
    case 2: r = wrap(ux * uy); break;
    case 3:
    case 4:
        if (y == 0) return std::nullopt;
        if (y == -1) r = op == 3 ? wrap(0 - ux) : 0;   // INT64_MIN / -1 wraps instead of trapping
        else r = op == 3 ? x / y : x % y;
        break;
    case 5: r = x & y; break;
    case 6: r = x | y; break;
    case 7: r = x ^ y; break;
    // A shift count of 64 or more, which includes any negative b once it is read as unsigned,
    // gives 0. Right shifts are logical, so -1 >> 60 gives 15.
    case 8: r = uy < 64 ? wrap(ux << uy) : 0; break;
    case 9: r = uy < 64 ? wrap(ux >> uy) : 0; break;
    case 10: r = ~x; break;
    case 11:
        // Gives the byte code of a's first character, from 0 to 255; an empty a gives no value.
        if (a.empty()) return std::nullopt;
        r = static_cast<unsigned char>(a[0]);
        break;
    // Returns the character whose code is a's low byte; this is the only op whose result is not a
    // number.
    case 12: return std::string(1, static_cast<char>(ux & 0xFF));
    // Ops 13 and 14 store the low 32 bits of their operands into the sequence that op 15 reads. Op
    // 13 also returns a + b, and op 14 returns the new seed as a signed 32-bit value.
    case 13:
        sequence.multiplier = static_cast<std::int32_t>(static_cast<std::uint32_t>(ux));
        sequence.increment = static_cast<std::int32_t>(static_cast<std::uint32_t>(uy));
        r = wrap(ux + uy);
        break;
    case 14:
        sequence.seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(ux));
        r = sequence.seed;
        break;
    // Computes one step of a linear congruential sequence in 32-bit unsigned arithmetic: with
    // multiplier 3, increment 1 and seed 5, t is 16, the seed becomes 16, and an a of 10 gives 6.
    // The new seed keeps t's sign, and it advances even when a is 0 and no value is returned.
    case 15: {
        const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(sequence.multiplier) *
                                                     static_cast<std::uint32_t>(sequence.seed) +
                                                 static_cast<std::uint32_t>(sequence.increment));
        sequence.seed = t % 32767;
        if (x == 0) return std::nullopt;
        r = static_cast<std::int64_t>(t) % x;
        break;
    }
    default: return std::nullopt;
    }
    return std::to_string(r);
}

// An operation that is not an integer leaves the result empty. Operand b is expanded only for
// operations that read it, and nothing is assigned when the result name is empty.
void Mathematics(Interpreter& in, std::size_t n) {
    TVariableManager& v = in.Vars();
    using P = params::Mathematics;
    const std::string resultName = in.Param(n, P::kResultVariable);
    declare(v, resultName);
    std::string result;
    if (const auto op = parseInt32(in.Param(n, P::kOperation))) {
        const std::string a = v.ExpandText(in.Param(n, P::kOperandA));
        const std::string b = *op < 10 || *op == 13 ? v.ExpandText(in.Param(n, P::kOperandB)) : std::string();
        result = Calculate(in.FamilyState<MathematicsSequence>(), *op, a, b).value_or(std::string());
    }
    if (!resultName.empty()) v.AssignVariable(resultName, result, kOrigin);
}

} // namespace velmora::commands
