// The text form: the framework's own syntax for stored forms.
//
//   object|inherited|inline [Name:] TClass [ '[' position ']' ]  properties, then children, then end
//   Name.Sub = value
//
// Values: integers (decimal or $hex), numbers with a point or exponent (Extended; a suffix s,
// c, d or f makes them Single, Currency in 1/10000 units, Date or Extended), strings as
// quoted runs ('' for a quote) and #n character codes with no blank between, joined by +
// across lines, True/False, nil, Null, identifiers (dotted for references), sets [a, b],
// lists ( a b ), collections < item [n] props end ... > and binary data {hex}.
//
// What the syntax cannot say, and what this module chooses:
// - A #n code is a Unicode character; it becomes the engine's single-byte text, '?' when it has
//   no single-byte form. A string that is then plain ASCII is a String, any other a WideString
//   (written out with #n codes, so the text stays ASCII). UTF-8 strings have no text form of
//   their own and come back as wide strings.
// - A Double is written like an Extended and comes back as one (the framework does the same).
// - Non-ASCII characters written directly inside quotes are taken as UTF-8 when the whole text
//   is well-formed UTF-8, else as the engine's single-byte text.
// - Null has no place in a list (on the stream it ends the list) and is refused there.
// - An object both inherited and inline is written as inherited, as the framework writes it.
// Whatever a text reads to, writing it and reading again gives the same tree.
#include "forms/form_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/text.h"
#include "core/unicode.h"
#include "forms/form_chars.h"

namespace velmora::forms {
namespace {

// Characters of a string value in one line of output before it is continued with +.
constexpr std::size_t kStringLineWidth = 64;
// Bytes of binary data per line (64 hex digits).
constexpr std::size_t kBinaryLineBytes = 32;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int hexValue(char c) { return isDigit(c) ? c - '0' : (c >= 'a' ? c - 'a' : c - 'A') + 10; }

enum class TokenKind { End, Identifier, Integer, Number, String, Binary, Symbol };

struct Token {
    TokenKind kind = TokenKind::End;
    int line = 1;
    std::string text;          // identifier, symbol, number text (without suffix), binary bytes
    char suffix = 0;           // number suffix, lower case
    std::int64_t integer = 0;  // Integer
    std::u16string wide;       // String
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") {
            s_.remove_prefix(3);
            utf8_ = true;
        } else {
            utf8_ = text::isUtf8(s_);
        }
    }

    [[noreturn]] void fail(int line, const std::string& what) const {
        throw FormError("line " + text::decimal(line) + ": " + what);
    }

    Token next() {
        skipBlanks();
        Token t;
        t.line = line_;
        if (pos_ >= s_.size()) return t;
        const char c = s_[pos_];
        if (isLetter(c)) {
            const std::size_t start = pos_;
            while (pos_ < s_.size() && (isLetter(s_[pos_]) || isDigit(s_[pos_]))) ++pos_;
            t.kind = TokenKind::Identifier;
            t.text = std::string(s_.substr(start, pos_ - start));
        } else if (isDigit(c) || (c == '-' && pos_ + 1 < s_.size() && (isDigit(s_[pos_ + 1]) || s_[pos_ + 1] == '$')) || c == '$') {
            number(t);
        } else if (c == '\'' || c == '#') {
            string(t);
        } else if (c == '{') {
            binary(t);
        } else if (std::string_view("=:.,+[]()<>").find(c) != std::string_view::npos) {
            t.kind = TokenKind::Symbol;
            t.text = std::string(1, c);
            ++pos_;
        } else {
            fail(line_, "unexpected character " + describe(c));
        }
        return t;
    }

private:
    static std::string describe(char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x21 && u < 0x7F ? "'" + std::string(1, c) + "'" : "#" + text::decimal(u);
    }

    void skipBlanks() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '\n') ++line_;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') break;
            ++pos_;
        }
    }

    void number(Token& t) {
        const std::size_t start = pos_;
        const bool negative = s_[pos_] == '-';
        if (negative) ++pos_;
        if (s_[pos_] == '$') {
            ++pos_;
            const std::size_t digits = pos_;
            std::uint64_t value = 0;
            while (pos_ < s_.size() && isHexDigit(s_[pos_])) {
                if (value >> 60) fail(line_, "hexadecimal number too large");
                value = value << 4 | static_cast<std::uint64_t>(hexValue(s_[pos_++]));
            }
            if (pos_ == digits) fail(line_, "'$' without hexadecimal digits");
            t.kind = TokenKind::Integer;
            // $FFFFFFFFFFFFFFFF and the like wrap as the framework's 64-bit parse does.
            t.integer = static_cast<std::int64_t>(negative ? 0 - value : value);
            t.text = std::string(s_.substr(start, pos_ - start));
        } else {
            bool isFloat = false;
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
            if (pos_ < s_.size() && s_[pos_] == '.' && pos_ + 1 < s_.size() && isDigit(s_[pos_ + 1])) {
                isFloat = true;
                ++pos_;
                while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
            }
            if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
                std::size_t p = pos_ + 1;
                if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
                if (p < s_.size() && isDigit(s_[p])) {
                    isFloat = true;
                    pos_ = p;
                    while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
                }
            }
            t.text = std::string(s_.substr(start, pos_ - start));
            if (pos_ < s_.size() && std::string_view("sScCdDfF").find(s_[pos_]) != std::string_view::npos) {
                t.suffix = text::toLower(s_[pos_++]);
                isFloat = true;
            }
            if (isFloat) {
                t.kind = TokenKind::Number;
            } else {
                t.kind = TokenKind::Integer;
                const auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), t.integer);
                if (ec != std::errc() || end != t.text.data() + t.text.size()) fail(line_, "integer out of range: " + t.text);
            }
        }
        if (pos_ < s_.size() && (isLetter(s_[pos_]) || isDigit(s_[pos_]) || s_[pos_] == '.'))
            fail(line_, "malformed number " + std::string(s_.substr(start, pos_ - start + 1)));
    }

    // Quoted runs and #n codes written without blanks between them make one string.
    void string(Token& t) {
        t.kind = TokenKind::String;
        while (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) {
            if (s_[pos_] == '#') {
                ++pos_;
                std::uint32_t code = 0;
                const std::size_t digits = pos_;
                if (pos_ < s_.size() && s_[pos_] == '$') {
                    ++pos_;
                    while (pos_ < s_.size() && isHexDigit(s_[pos_]) && code <= 0x10FFFF) code = code * 16 + static_cast<std::uint32_t>(hexValue(s_[pos_++]));
                    if (pos_ == digits + 1) fail(line_, "'#$' without hexadecimal digits");
                } else {
                    while (pos_ < s_.size() && isDigit(s_[pos_]) && code <= 0x10FFFF) code = code * 10 + static_cast<std::uint32_t>(s_[pos_++] - '0');
                    if (pos_ == digits) fail(line_, "'#' without a character code");
                }
                if (code > 0x10FFFF) fail(line_, "character code out of range");
                if (code >= 0x10000) {
                    t.wide.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
                    t.wide.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
                } else {
                    t.wide.push_back(static_cast<char16_t>(code));
                }
                continue;
            }
            ++pos_;
            std::string run;
            for (;;) {
                if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r') fail(line_, "unterminated string");
                if (s_[pos_] == '\'') {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                        run.push_back('\'');
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                run.push_back(s_[pos_++]);
            }
            t.wide += utf8_ ? text::utf8ToUtf16(run) : text::toUtf16(run);
        }
    }

    void binary(Token& t) {
        const int startLine = line_;
        ++pos_;
        t.kind = TokenKind::Binary;
        int high = -1;
        for (;;) {
            if (pos_ >= s_.size()) fail(startLine, "binary data without its closing '}'");
            const char c = s_[pos_++];
            if (c == '}') break;
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            if (!isHexDigit(c)) fail(line_, "binary data holds " + describe(c));
            if (high < 0) {
                high = hexValue(c);
            } else {
                t.text.push_back(static_cast<char>(high << 4 | hexValue(c)));
                high = -1;
            }
        }
        if (high >= 0) fail(line_, "binary data with an odd number of hex digits");
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool utf8_ = false;
};

bool isKeyword(const Token& t, std::string_view word) {
    return t.kind == TokenKind::Identifier && text::equalsIgnoreCase(t.text, word);
}

bool isObjectStart(const Token& t) { return isKeyword(t, "object") || isKeyword(t, "inherited") || isKeyword(t, "inline"); }

class Parser {
public:
    explicit Parser(std::string_view text) : lexer_(text) { advance(); }

    FormObject parse() {
        if (!isObjectStart(token_)) fail("expected 'object', 'inherited' or 'inline'");
        FormObject root = object();
        if (token_.kind != TokenKind::End) fail("text after the form's last 'end'");
        return root;
    }

private:
    // Objects, lists and collections each hold one level, as on the stream.
    class Level {
    public:
        explicit Level(Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxFormDepth) p_.fail("nesting deeper than " + text::decimal(kMaxFormDepth) + " levels");
        }
        ~Level() { --p_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        Parser& p_;
    };

    [[noreturn]] void fail(const std::string& what) const { lexer_.fail(token_.line, what); }

    void advance() { token_ = lexer_.next(); }

    bool isSymbol(char c) const { return token_.kind == TokenKind::Symbol && token_.text[0] == c; }

    void expect(char c, const char* context) {
        if (!isSymbol(c)) fail(std::string("expected '") + c + "' " + context + ", found " + describe());
        advance();
    }

    std::string describe() const {
        switch (token_.kind) {
        case TokenKind::End: return "the end of the text";
        case TokenKind::String: return "a string";
        case TokenKind::Binary: return "binary data";
        default: return "'" + token_.text + "'";
        }
    }

    // Names and identifiers are short strings on the stream.
    std::string identifier(const char* what) {
        if (token_.kind != TokenKind::Identifier) fail(std::string("expected ") + what + ", found " + describe());
        if (token_.text.size() > 255) fail("name longer than 255 characters");
        std::string name = token_.text;
        advance();
        return name;
    }

    std::string dotted(const char* what) {
        const int line = token_.line;
        std::string name = identifier(what);
        while (isSymbol('.')) {
            advance();
            name += "." + identifier(what);
        }
        if (name.size() > 255) lexer_.fail(line, "name longer than 255 characters");
        return name;
    }

    std::int32_t bracketedInteger(const char* what) {
        advance();  // '['
        if (token_.kind != TokenKind::Integer) fail(std::string("expected ") + what + ", found " + describe());
        if (token_.integer < std::numeric_limits<std::int32_t>::min() || token_.integer > std::numeric_limits<std::int32_t>::max())
            fail(std::string(what) + " out of range: " + token_.text);
        const auto value = static_cast<std::int32_t>(token_.integer);
        advance();
        expect(']', std::string("after ").append(what).c_str());
        return value;
    }

    FormObject object() {
        Level level(*this);
        FormObject o;
        if (isKeyword(token_, "inherited")) o.flags = kObjectInherited;
        else if (isKeyword(token_, "inline")) o.flags = kObjectInline;
        advance();
        std::string first = identifier("an object name or class");
        if (isSymbol(':')) {
            advance();
            o.name = std::move(first);
            o.className = identifier("a class name");
        } else {
            o.className = std::move(first);
        }
        if (isSymbol('[')) {
            o.childPosition = bracketedInteger("a child position");
            o.flags |= kObjectHasChildPosition;
        }
        while (!isKeyword(token_, "end") && !isObjectStart(token_)) o.properties.push_back(property());
        while (!isKeyword(token_, "end")) {
            if (!isObjectStart(token_)) fail("expected a child object or 'end' (properties come before children), found " + describe());
            o.children.push_back(object());
        }
        advance();
        return o;
    }

    FormProperty property() {
        if (token_.kind == TokenKind::End) fail("missing 'end'");
        FormProperty p;
        p.name = dotted("a property name");
        expect('=', ("after " + p.name).c_str());
        p.value = value(false);
        return p;
    }

    FormValue value(bool inList) {
        FormValue v;
        switch (token_.kind) {
        case TokenKind::Integer:
            v.kind = ValueKind::Integer;
            v.integer = token_.integer;
            advance();
            return v;
        case TokenKind::Number:
            number(v);
            advance();
            return v;
        case TokenKind::String: {
            std::u16string wide = token_.wide;
            advance();
            while (isSymbol('+')) {
                advance();
                if (token_.kind != TokenKind::String) fail("expected a string after '+', found " + describe());
                wide += token_.wide;
                advance();
            }
            // Decided on the single-byte result, so that writing the tree and reading it again
            // gives the same kind ('?' for a character without a single-byte form is ASCII).
            v.text = detail::toSingleByte(wide);
            bool ascii = true;
            for (char c : v.text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            v.kind = ascii ? ValueKind::String : ValueKind::WideString;
            return v;
        }
        case TokenKind::Binary:
            v.kind = ValueKind::Binary;
            v.text = std::move(token_.text);
            advance();
            return v;
        case TokenKind::Identifier: {
            const int line = token_.line;
            v.text = dotted("a value");
            if (text::equalsIgnoreCase(v.text, "True") || text::equalsIgnoreCase(v.text, "False")) {
                v.kind = ValueKind::Boolean;
                v.integer = text::equalsIgnoreCase(v.text, "True") ? 1 : 0;
                v.text.clear();
            } else if (text::equalsIgnoreCase(v.text, "nil")) {
                v.kind = ValueKind::Nil;
                v.text.clear();
            } else if (text::equalsIgnoreCase(v.text, "Null")) {
                if (inList) lexer_.fail(line, "Null cannot be a list element");
                v.kind = ValueKind::Null;
                v.text.clear();
            } else {
                v.kind = ValueKind::Identifier;
            }
            return v;
        }
        case TokenKind::Symbol:
            if (isSymbol('[')) return set();
            if (isSymbol('(')) return list();
            if (isSymbol('<')) return collection();
            break;
        case TokenKind::End: break;
        }
        fail("expected a value, found " + describe());
    }

    void number(FormValue& v) {
        double x = 0;
        const std::string& s = token_.text;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(x)) fail("number out of range: " + s);
        switch (token_.suffix) {
        case 's':
            if (std::fabs(x) > std::numeric_limits<float>::max()) fail("number out of range for a single: " + s);
            v.kind = ValueKind::Single;
            v.number = static_cast<float>(x);
            break;
        case 'c': {
            // The text holds the currency's 1/10000 units, as the framework writes it; whole
            // units are taken exactly, beyond a double's 53 bits too.
            v.kind = ValueKind::Currency;
            const auto [intEnd, intEc] = std::from_chars(s.data(), s.data() + s.size(), v.integer);
            if (intEc == std::errc() && intEnd == s.data() + s.size()) break;
            if (!(std::fabs(x) < 9.2e18)) fail("number out of range for a currency: " + s);
            v.integer = std::llround(x);
            break;
        }
        case 'd':
            v.kind = ValueKind::Date;
            v.number = x;
            break;
        default:
            v.kind = ValueKind::Extended;
            v.number = x;
            break;
        }
    }

    FormValue set() {
        FormValue v;
        v.kind = ValueKind::Set;
        advance();
        if (isSymbol(']')) {
            advance();
            return v;
        }
        for (;;) {
            v.elements.push_back(identifier("a set element"));
            if (isSymbol(']')) break;
            expect(',', "between set elements");
        }
        advance();
        return v;
    }

    FormValue list() {
        Level level(*this);
        FormValue v;
        v.kind = ValueKind::List;
        advance();
        while (!isSymbol(')')) {
            if (token_.kind == TokenKind::End) fail("list without its closing ')'");
            v.list.push_back(value(true));
        }
        advance();
        return v;
    }

    FormValue collection() {
        Level level(*this);
        FormValue v;
        v.kind = ValueKind::Collection;
        advance();
        while (!isSymbol('>')) {
            if (!isKeyword(token_, "item")) fail("expected 'item' or '>' in a collection, found " + describe());
            advance();
            CollectionItem item;
            if (isSymbol('[')) item.index = bracketedInteger("an item index");
            while (!isKeyword(token_, "end")) item.properties.push_back(property());
            advance();
            v.items.push_back(std::move(item));
        }
        advance();
        return v;
    }

    Lexer lexer_;
    Token token_;
    int depth_ = 0;
};

// --- writing ---

std::string shortestNumber(double x) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

std::string shortestNumber(float x) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

// Infinities and NaNs have no text form; they are written as the words a reader shows for them.
std::string floatText(double x, char suffix) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    const bool asSingle = suffix == 's' && std::fabs(x) <= std::numeric_limits<float>::max();
    std::string s = asSingle ? shortestNumber(static_cast<float>(x)) : shortestNumber(x);
    // Without a suffix the point or exponent is what makes it a number rather than an integer.
    if (suffix == 0 && s.find_first_of(".e") == std::string::npos) s += ".0";
    if (suffix != 0) s += suffix;
    return s;
}

class TextWriter {
public:
    std::string finish(const FormObject& root) {
        writeObject(root, 0);
        return std::move(out_);
    }

private:
    static std::string pad(int level) { return std::string(static_cast<std::size_t>(level) * 2, ' '); }

    void writeObject(const FormObject& o, int level) {
        out_ += pad(level);
        out_ += (o.flags & kObjectInherited) ? "inherited " : (o.flags & kObjectInline) ? "inline " : "object ";
        if (!o.name.empty()) out_ += o.name + ": ";
        out_ += o.className;
        if (o.flags & kObjectHasChildPosition) out_ += " [" + text::decimal(o.childPosition) + "]";
        out_ += '\n';
        writeProperties(o.properties, level + 1);
        for (const auto& child : o.children) writeObject(child, level + 1);
        out_ += pad(level) + "end\n";
    }

    void writeProperties(const std::vector<FormProperty>& properties, int level) {
        for (const auto& p : properties) {
            out_ += pad(level) + p.name + " = ";
            writeValue(p.value, level, false);
            out_ += '\n';
        }
    }

    // level: the indentation of the line the value starts on.
    void writeValue(const FormValue& v, int level, bool inList) {
        switch (v.kind) {
        case ValueKind::Integer: out_ += text::decimal(v.integer); break;
        case ValueKind::Extended:
        case ValueKind::Double: out_ += floatText(v.number, 0); break;
        case ValueKind::Single: out_ += floatText(v.number, 's'); break;
        case ValueKind::Date: out_ += floatText(v.number, 'd'); break;
        case ValueKind::Currency: out_ += text::decimal(v.integer) + "c"; break;
        case ValueKind::String:
        case ValueKind::WideString:
        case ValueKind::Utf8String: writeString(v.text, level, inList); break;
        case ValueKind::Identifier: out_ += v.text; break;
        case ValueKind::Boolean: out_ += v.integer != 0 ? "True" : "False"; break;
        case ValueKind::Nil: out_ += "nil"; break;
        case ValueKind::Null: out_ += "Null"; break;
        case ValueKind::Set:
            out_ += '[';
            for (std::size_t i = 0; i < v.elements.size(); ++i) out_ += (i ? ", " : "") + v.elements[i];
            out_ += ']';
            break;
        case ValueKind::List:
            out_ += '(';
            for (const auto& e : v.list) {
                out_ += '\n' + pad(level + 1);
                writeValue(e, level + 1, true);
            }
            out_ += ')';
            break;
        case ValueKind::Collection:
            out_ += '<';
            for (const auto& item : v.items) {
                out_ += '\n' + pad(level + 1) + "item";
                if (item.index) out_ += " [" + text::decimal(*item.index) + "]";
                out_ += '\n';
                writeProperties(item.properties, level + 2);
                out_ += pad(level + 1) + "end";
            }
            out_ += '>';
            break;
        case ValueKind::Binary: {
            static constexpr char digits[] = "0123456789ABCDEF";
            out_ += '{';
            for (std::size_t i = 0; i < v.text.size(); ++i) {
                if (i % kBinaryLineBytes == 0) out_ += '\n' + pad(level + 1);
                const auto b = static_cast<unsigned char>(v.text[i]);
                out_ += digits[b >> 4];
                out_ += digits[b & 0xF];
            }
            out_ += '}';
            break;
        }
        }
    }

    // Printable ASCII goes into quoted runs, everything else (quotes, controls, other letters)
    // becomes #n with its Unicode value. A long string is cut into lines joined with +: a
    // property's value then starts on a line of its own one level deeper, a list element
    // continues at its own level.
    void writeString(std::string_view s, int level, bool inList) {
        if (s.empty()) {
            out_ += "''";
            return;
        }
        const std::u16string wide = text::toUtf16(s);
        std::vector<std::string> lines(1);
        std::size_t taken = 0;  // characters on the current line
        bool quoted = false;
        for (char16_t c : wide) {
            if (taken == kStringLineWidth) {
                if (quoted) lines.back() += '\'';
                quoted = false;
                lines.emplace_back();
                taken = 0;
            }
            std::string& line = lines.back();
            if (c >= 0x20 && c < 0x7F && c != '\'') {
                if (!quoted) line += '\'';
                quoted = true;
                line += static_cast<char>(c);
            } else {
                if (quoted) line += '\'';
                quoted = false;
                line += '#' + text::decimal(c);
            }
            ++taken;
        }
        if (quoted) lines.back() += '\'';
        if (lines.size() == 1) {
            out_ += lines[0];
            return;
        }
        const std::string indent = pad(inList ? level : level + 1);
        if (!inList) {
            if (!out_.empty() && out_.back() == ' ') out_.pop_back();  // "Name =" ends its line
            out_ += '\n' + indent;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i) out_ += " +\n" + indent;
            out_ += lines[i];
        }
    }

    std::string out_;
};

} // namespace

FormObject ParseFormText(std::string_view text) { return Parser(text).parse(); }

std::string WriteFormText(const FormObject& root) { return TextWriter().finish(root); }

} // namespace velmora::forms
