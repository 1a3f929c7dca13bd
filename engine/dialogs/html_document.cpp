/*
 * Turns an HTML page into an HtmlDocument made of blocks of inline items (words, spaces, breaks,
 * images) with their styles, plus a title, body colours and a meta refresh. It also offers helpers
 * for colours, hot-spot URLs, refresh targets and relative links. ParseHtml scans the page once
 * and hands each run of text, and each tag read by readTag, to a Builder. The Builder keeps a
 * stack of styles opened by tags, along with counters for centering and list depth, and always
 * appends to the last block. Comments, declarations and the contents of script, style and title
 * are not shown, and entities are decoded into single-byte characters.
 */
#include "dialogs/html_document.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

#include "core/text.h"

namespace velmora::dialogs {
namespace {

// The delay before a document's refresh: its leading digits (a delay has no sign), at most what
// a window timer can wait, so a huge or damaged number cannot wrap to a negative or short wait.
int RefreshSeconds(std::string_view content) {
    constexpr int kLongest = 2147483;   // seconds in the longest timer interval
    // Leading blanks are skipped; content made only of blanks, or starting with anything but a
    // digit, gives 0 seconds.
    std::size_t at = content.find_first_not_of(" \t");
    int seconds = 0;
    // Clamping at each digit keeps seconds at most 2147483, so seconds * 10 + 9 never overflows an
    // int; "99999999999" gives 2147483.
    for (; at < content.size() && content[at] >= '0' && content[at] <= '9'; ++at)
        seconds = std::min(kLongest, seconds * 10 + (content[at] - '0'));
    return seconds;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string lowerText(std::string_view s) { return text::lower(s); }

// Both texts are upper-cased before searching, so "FILE:" also finds "file:".
bool containsIgnoringCase(std::string_view text, std::string_view what) {
    return text::upper(text).find(text::upper(what)) != std::string::npos;
}

// The characters an entity stands for in the engine's single-byte texts.
std::string decodeEntity(std::string_view name) {
    static const std::map<std::string, unsigned char, std::less<>> kNamed = {
        {"amp", '&'},   {"lt", '<'},    {"gt", '>'},    {"quot", '"'},  {"apos", '\''}, {"nbsp", 0xA0},
        {"copy", 0xA9}, {"reg", 0xAE},  {"trade", 0x99}, {"euro", 0x80}, {"auml", 0xE4}, {"ouml", 0xF6},
        {"uuml", 0xFC}, {"Auml", 0xC4}, {"Ouml", 0xD6}, {"Uuml", 0xDC}, {"szlig", 0xDF}, {"eacute", 0xE9},
        {"egrave", 0xE8}, {"agrave", 0xE0}, {"ccedil", 0xE7}, {"middot", 0xB7}, {"laquo", 0xAB}, {"raquo", 0xBB},
    };
    // A numeric entity: "#65" is read as decimal and "#x41" as hexadecimal, and both give code 65.
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty()) return {};
        char* end = nullptr;
        const long code = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
        // Trailing characters, no digits, or a code of zero or below give an empty result, which
        // leaves the entity as written. A code of 256 or more, including one too large for long,
        // becomes '?'.
        if (*end != '\0' || code <= 0) return {};
        return std::string(1, code < 256 ? static_cast<char>(code) : '?');
    }
    // Named entities are looked up with their case kept, so "Auml" and "auml" differ; an unknown
    // name gives an empty result.
    const auto it = kNamed.find(name);
    return it == kNamed.end() ? std::string() : std::string(1, static_cast<char>(it->second));
}

// Text with its entities decoded; an unknown or unterminated entity stays as written.
std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // An entity is short: looking further for its ";" would make a page of "&"s quadratic.
            const std::size_t semicolon = text.substr(i + 1, 10).find(';');
            // Only the 10 characters after '&' are searched, so a name can have at most 9
            // characters before its ';'.
            if (semicolon != std::string_view::npos) {
                const std::string decoded = decodeEntity(text.substr(i + 1, semicolon));
                if (!decoded.empty()) {
                    out += decoded;
                    // For "&amp;x", semicolon is 3: i moves onto the ';' and the loop's step
                    // passes it, so 'x' is read next.
                    i += semicolon + 1;
                    continue;
                }
            }
        }
        // A lone '&' or an unknown entity is copied one character at a time, so "&foo;" comes out
        // unchanged.
        out += text[i];
    }
    return out;
}

// One parsed tag; a tag read without a name, as from "</>", matches no branch of Builder::tag.
struct Tag {
    std::string name;   // lower case, without "/"
    bool closing = false;
    std::map<std::string, std::string> attributes;   // lower-case names, decoded values
    // A missing attribute reads as empty text, the same as one written empty.
    std::string attribute(const char* key) const {
        const auto it = attributes.find(key);
        return it == attributes.end() ? std::string() : it->second;
    }
};

// Reads the tag that starts at html[pos] == '<'; pos ends after its '>'.
Tag readTag(std::string_view html, std::size_t& pos) {
    Tag tag;
    std::size_t i = pos + 1;
    if (i < html.size() && html[i] == '/') {
        tag.closing = true;
        ++i;
    }
    const std::size_t nameStart = i;
    while (i < html.size() && !isSpace(html[i]) && html[i] != '>' && html[i] != '/') ++i;
    tag.name = lowerText(html.substr(nameStart, i - nameStart));
    // Each pass reads one attribute; slashes between attributes are skipped like blanks.
    while (i < html.size() && html[i] != '>') {
        while (i < html.size() && (isSpace(html[i]) || html[i] == '/')) ++i;
        const std::size_t keyStart = i;
        while (i < html.size() && !isSpace(html[i]) && html[i] != '=' && html[i] != '>') ++i;
        std::string key = lowerText(html.substr(keyStart, i - keyStart));
        while (i < html.size() && isSpace(html[i])) ++i;
        std::string value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && isSpace(html[i])) ++i;
            // A quoted value runs to the same quote and may hold blanks and '>'; without a closing
            // quote, it takes the rest of the page.
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const char quote = html[i++];
                const std::size_t end = html.find(quote, i);
                const std::size_t stop = end == std::string_view::npos ? html.size() : end;
                value = html.substr(i, stop - i);
                i = stop == html.size() ? stop : stop + 1;
            } else {
                // An unquoted value ends at a blank or '>'. A key without '=' gets an empty value,
                // so "<td nowrap>" stores nowrap as "".
                const std::size_t valueStart = i;
                while (i < html.size() && !isSpace(html[i]) && html[i] != '>') ++i;
                value = html.substr(valueStart, i - valueStart);
            }
        }
        // emplace keeps the first of repeated attributes. When no key was read, stepping over one
        // character keeps each pass moving forward.
        if (!key.empty()) tag.attributes.emplace(std::move(key), decodeEntities(value));
        else if (i < html.size() && html[i] != '>') ++i;   // a stray character: step over it
    }
    // An unterminated tag ends at the end of the page, so the caller's loop stops.
    pos = i < html.size() ? i + 1 : html.size();
    return tag;
}

// Where "</name" next starts at or after pos (letter case ignored), else the end of html. Scans
// once without copying the rest of the page, so many such tags still read in linear time.
std::size_t findClosingTag(std::string_view html, std::size_t pos, std::string_view name) {
    // Compares only the name's length of characters after "</", ignoring case; the search resumes
    // two characters on, so each "</" is checked once.
    for (std::size_t at = html.find("</", pos); at != std::string_view::npos; at = html.find("</", at + 2))
        if (text::equalsIgnoreCase(html.substr(at + 2, name.size()), name)) return at;
    return html.size();
}

int attributeNumber(const Tag& tag, const char* key) {
    const std::string value = tag.attribute(key);
    // atoi reads leading digits: "100px" gives 100, "50%" gives 50, and text without digits gives
    // 0.
    return value.empty() ? 0 : std::atoi(value.c_str());
}

// Receives text runs and tags in page order and appends them to the last block of document.
class Builder {
public:
    // Public because ParseHtml writes the title into it directly.
    HtmlDocument document;

    // Text is split from tags before entities are decoded, so "&lt;b&gt;" shows as the word "<b>".
    // "&nbsp;" stays inside its word, because its byte is not one that isSpace accepts. "a  b\n c"
    // gives word a, space, word b, space, word c.
    void text(std::string_view raw) {
        const std::string decoded = decodeEntities(raw);
        std::size_t i = 0;
        while (i < decoded.size()) {
            if (isSpace(decoded[i])) {
                space();
                while (i < decoded.size() && isSpace(decoded[i])) ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < decoded.size() && !isSpace(decoded[i])) ++i;
            HtmlInline word;
            word.text = decoded.substr(start, i - start);
            word.style = style();
            current().items.push_back(std::move(word));
        }
    }

    // Opening and closing block tags alike start a new block, so "<p>a</p>b" puts a and b in
    // separate blocks.
    void tag(const Tag& t) {
        const std::string& n = t.name;
        if (n == "br") {
            HtmlInline br;
            br.kind = HtmlInline::Kind::Break;
            current().items.push_back(br);
        } else if (n == "p" || n == "div" || n == "center" || n == "tr" || n == "table" || n == "blockquote") {
            newBlock();
            // centered_ counts the <center> tags still open.
            if (n == "center") centered_ += t.closing ? -1 : 1;
            // An opening tag centres its block when it is inside <center> or when its align is
            // "center", letter case ignored.
            if (!t.closing) current().centered = centered_ > 0 || lowerText(t.attribute("align")) == "center";
        } else if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') {
            newBlock();
            push(t, [&](HtmlStyle& s) {
                s.heading = n[1] - '0';
                s.bold = true;
            });
            if (!t.closing) current().centered = centered_ > 0 || lowerText(t.attribute("align")) == "center";
        } else if (n == "b" || n == "strong") {
            push(t, [](HtmlStyle& s) { s.bold = true; });
        } else if (n == "i" || n == "em") {
            push(t, [](HtmlStyle& s) { s.italic = true; });
        } else if (n == "u") {
            push(t, [](HtmlStyle& s) { s.underline = true; });
        } else if (n == "font") {
            // An empty color or href leaves the inherited value, yet the tag still pushes an
            // entry, which its closing tag removes.
            const SharedText color = t.attribute("color");
            push(t, [&](HtmlStyle& s) {
                if (!color.empty()) s.color = color;
            });
        } else if (n == "a") {
            const SharedText href = t.attribute("href");
            push(t, [&](HtmlStyle& s) {
                if (!href.empty()) s.link = href;
            });
        } else if (n == "ul" || n == "ol") {
            newBlock();
            // depth_ counts nested lists and never goes below zero on extra closing tags.
            depth_ += t.closing ? (depth_ > 0 ? -1 : 0) : 1;
        } else if (n == "li") {
            newBlock();
            if (!t.closing) {
                current().bullet = true;
                // An item outside any list is indented one level.
                current().indent = depth_ > 0 ? depth_ : 1;
            }
        } else if (n == "hr" && !t.closing) {
            // The rule gets a block of its own: the second newBlock appends a fresh block, because
            // a rule block is never reused.
            newBlock();
            current().rule = true;
            newBlock();
        } else if (n == "img" && !t.closing) {
            HtmlInline image;
            image.kind = HtmlInline::Kind::Image;
            image.source = t.attribute("src");
            // width and height are 0 when absent or not numeric.
            image.width = attributeNumber(t, "width");
            image.height = attributeNumber(t, "height");
            image.style = style();
            current().items.push_back(std::move(image));
        } else if (n == "td" || n == "th") {
            // Table cells are separated by one space, while rows (tr) start blocks above.
            space();
        } else if (n == "body" && !t.closing) {
            // Colours are kept as written and are empty when the attribute is absent.
            document.background = t.attribute("bgcolor");
            document.textColor = t.attribute("text");
            document.linkColor = t.attribute("link");
        } else if (n == "meta" && !t.closing && lowerText(t.attribute("http-equiv")) == "refresh") {
            meta(t.attribute("content"));
        }
    }

    HtmlDocument finish() {
        newBlock();
        // newBlock trims trailing spaces and may leave an empty block at the end; that block is
        // dropped unless it holds a rule.
        if (!document.blocks.empty() && document.blocks.back().items.empty() && !document.blocks.back().rule)
            document.blocks.pop_back();
        return std::move(document);
    }

private:
    // An opened style tag pushes a changed copy of the style; its closing tag pops back to the
    // style before the last tag of that name (tags closed out of order are forgiven).
    template <class Change>
    void push(const Tag& t, Change change) {
        // A closing tag pops back to just below the most recent entry of its name, dropping
        // anything opened after it, so "<b><i>x</b>y" leaves y plain. A closing tag with no open
        // entry does nothing.
        if (t.closing) {
            for (std::size_t i = stack_.size(); i-- > 0;)
                if (stack_[i].first == t.name) {
                    stack_.resize(i);
                    return;
                }
            return;
        }
        // The new style is a changed copy of the one in effect, so nested tags combine: <b><i>
        // gives bold italic.
        HtmlStyle next = style();
        change(next);
        stack_.emplace_back(t.name, next);
    }

    // Gives kPlain when no style tag is open.
    const HtmlStyle& style() const { return stack_.empty() ? kPlain : stack_.back().second; }

    HtmlBlock& current() {
        // The first block is created on demand, so every method can append to current().
        if (document.blocks.empty()) document.blocks.emplace_back();
        return document.blocks.back();
    }

    // A blank between words: one, and none at the start of a line.
    void space() {
        HtmlBlock& b = current();
        // No space is added at a block's start, after another space or after a break, so "<br> x"
        // gives no leading blank.
        if (b.items.empty() || b.items.back().kind == HtmlInline::Kind::Space || b.items.back().kind == HtmlInline::Kind::Break)
            return;
        HtmlInline blank;
        blank.kind = HtmlInline::Kind::Space;
        blank.style = style();
        b.items.push_back(blank);
    }

    // Trailing spaces are trimmed first. An empty block without a rule or bullet is reused and
    // only its centering is updated, so "<p><p><div>" leaves one block, not three.
    void newBlock() {
        HtmlBlock& b = current();
        while (!b.items.empty() && b.items.back().kind == HtmlInline::Kind::Space) b.items.pop_back();
        if (b.items.empty() && !b.rule && !b.bullet) {
            b.centered = centered_ > 0;
            return;
        }
        document.blocks.emplace_back();
        document.blocks.back().centered = centered_ > 0;
    }

    void meta(const std::string& content) {
        // "5; URL=next.htm" or "5;url=next.htm"
        MetaRefresh refresh;
        // Seconds are read even when no url follows, but without "url=" nothing is written to
        // document.refresh.
        refresh.seconds = RefreshSeconds(content);
        const std::string lower = lowerText(content);
        // The search runs on a lower-case copy, so "URL=" counts; the url itself is cut from
        // content with its case kept.
        const std::size_t at = lower.find("url=");
        if (at == std::string::npos) return;
        std::string url = content.substr(at + 4);
        while (!url.empty() && (url.back() == ' ' || url.back() == '\'' || url.back() == '"')) url.pop_back();
        while (!url.empty() && (url.front() == ' ' || url.front() == '\'' || url.front() == '"')) url.erase(0, 1);
        // "5; URL='next.htm'" gives 5 seconds and "next.htm": blanks and quotes are trimmed from
        // both ends.
        refresh.url = url;
        document.refresh = refresh;
    }

    static inline const HtmlStyle kPlain{};
    // Holds each open style tag's name with the style in effect inside it; the top entry is the
    // current style.
    std::vector<std::pair<std::string, HtmlStyle>> stack_;
    int centered_ = 0;
    int depth_ = 0;
};

} // namespace

HtmlDocument ParseHtml(std::string_view html) {
    Builder builder;
    std::size_t pos = 0;
    // Each pass sends the text before the next '<' to the builder, then handles one comment,
    // declaration or tag.
    while (pos < html.size()) {
        const std::size_t open = html.find('<', pos);
        const std::size_t textEnd = open == std::string_view::npos ? html.size() : open;
        if (textEnd > pos) builder.text(html.substr(pos, textEnd - pos));
        if (open == std::string_view::npos) break;
        if (html.substr(open, 4) == "<!--") {
            // An unterminated comment hides the rest of the page.
            const std::size_t end = html.find("-->", open + 4);
            pos = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        // Declarations such as "<!DOCTYPE html>" and "<?xml ...?>" are skipped up to the next '>'.
        if (open + 1 < html.size() && (html[open + 1] == '!' || html[open + 1] == '?')) {
            const std::size_t end = html.find('>', open);
            pos = end == std::string_view::npos ? html.size() : end + 1;
            continue;
        }
        // A '<' at the end, or not followed by a letter or '/', is text: "a < b" and "<3" keep
        // their '<'.
        if (open + 1 >= html.size() || !(std::isalpha(static_cast<unsigned char>(html[open + 1])) || html[open + 1] == '/')) {
            builder.text("<");   // a lone "<" is text
            pos = open + 1;
            continue;
        }
        pos = open;
        const Tag tag = readTag(html, pos);
        if (!tag.closing && (tag.name == "script" || tag.name == "style" || tag.name == "title")) {
            // Their contents are not shown; a title's is the document's title.
            const std::size_t end = findClosingTag(html, pos, tag.name);
            if (tag.name == "title") {
                std::string title = decodeEntities(html.substr(pos, end - pos));
                std::string collapsed;
                // Runs of whitespace become one space and leading ones are dropped, so "  My \n
                // Page " gives "My Page".
                for (char c : title) {
                    if (isSpace(c)) {
                        if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
                    } else {
                        collapsed += c;
                    }
                }
                while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
                builder.document.title = collapsed;
            }
            // pos continues after the closing tag's '>', or at the page's end when there is no
            // closing tag, which consumes the rest of the page.
            const std::size_t after = html.find('>', end);
            pos = after == std::string_view::npos ? html.size() : after + 1;
            continue;
        }
        builder.tag(tag);
    }
    return builder.finish();
}

std::optional<std::uint32_t> ParseHtmlColor(std::string_view text) {
    static const std::map<std::string, std::uint32_t, std::less<>> kNames = {
        {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
        {"maroon", 0x800000}, {"red", 0xFF0000},   {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
        {"green", 0x008000}, {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},
        {"navy", 0x000080},  {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},
    };
    // Names and hex digits are compared in lower case, after blanks are trimmed from both ends.
    std::string value = text::lower(text);
    while (!value.empty() && isSpace(value.back())) value.pop_back();
    while (!value.empty() && isSpace(value.front())) value.erase(0, 1);
    if (const auto it = kNames.find(value); it != kNames.end()) return it->second;
    if (!value.empty() && value[0] == '#') value.erase(0, 1);
    // Only six hexadecimal digits, with or without '#', are accepted: "#FF8000" gives 0xFF8000,
    // while "#fff" and "FF80" give none.
    if (value.size() != 6 || value.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
    return static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
}

HotSpot ClassifyHotSpot(std::string_view url) {
    HotSpot spot;
    const std::size_t colon = url.find(':');
    // No colon, a colon at index 0 or 1 as in "C:\x.wav", or "FILE:" anywhere means a local file.
    if (colon == std::string_view::npos || colon <= 1 || containsIgnoringCase(url, "FILE:")) {
        // At most 255 characters are used. Parameters follow the first blank or, when there is no
        // blank, the first '?'. "setup.exe /s" gives file "setup.exe", parameters "/s" and
        // RunProgram.
        const std::string_view taken = url.substr(0, 255);
        std::size_t cut = taken.find(' ');
        if (cut == std::string_view::npos) cut = taken.find('?');
        spot.file = taken.substr(0, cut);
        if (cut != std::string_view::npos) spot.parameters = taken.substr(cut + 1);
        const std::size_t dot = spot.file.find_last_of('.');
        // The extension is compared in upper case, so ".wav" plays too; other extensions keep the
        // default action.
        const std::string extension = dot == std::string::npos ? std::string() : text::upper(spot.file.substr(dot));
        if (extension == ".WAV") spot.action = HotSpotAction::PlaySound;
        else if (extension == ".EXE") spot.action = HotSpotAction::RunProgram;
        return spot;
    }
    // Any other URL gets ShellOpen, with the whole url as its file, only when it contains
    // "MAILTO:" or "HTTP:", letter case ignored; otherwise spot keeps its defaults.
    if (containsIgnoringCase(url, "MAILTO:") || containsIgnoringCase(url, "HTTP:")) {
        spot.action = HotSpotAction::ShellOpen;
        spot.file = url;
    }
    return spot;
}

std::string MetaRefreshFile(std::string_view url) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string decoded;
    std::size_t i = 0;
    for (; i < url.size(); ++i) {
        if (url[i] != '%') {
            decoded += url[i];
            continue;
        }
        // A "%" first, too near the end, or without two hexadecimal digits ends the decoding.
        if (i == 0 || i + 2 >= url.size() || hex(url[i + 1]) < 0 || hex(url[i + 2]) < 0) break;
        // "my%20page.htm" gives "my page.htm".
        decoded += static_cast<char>(hex(url[i + 1]) * 16 + hex(url[i + 2]));
        i += 2;
    }
    // After a break, the rest is appended undecoded; after a full pass, i equals the size and
    // nothing is added.
    decoded.append(url.substr(i < url.size() ? i : url.size()));
    if (decoded.find('/') != std::string::npos) {
        const std::string lower = text::lower(decoded);
        if (lower.rfind("file:///", 0) == 0) decoded.erase(0, 8);
        else if (lower.rfind("file://", 0) == 0) decoded.erase(0, 7);
        for (char& c : decoded) {
            if (c == '|') c = ':';
            else if (c == '/') c = '\\';
        }
    }
    return decoded;
}

std::string ResolveLink(std::string_view currentDocument, std::string_view link) {
    std::string target(link);
    const std::string lower = text::lower(target);
    if (lower.rfind("file:", 0) == 0) {
        target.erase(0, lower.rfind("file:///", 0) == 0 ? 8 : lower.rfind("file://", 0) == 0 ? 7 : 5);
        for (char& c : target) {
            if (c == '|') c = ':';
            else if (c == '/') c = '\\';
        }
        return target;
    }
    for (char& c : target)
        if (c == '/') c = '\\';
    // A drive letter ("C:...") or a leading "\\" makes the link absolute, and it is returned as it
    // is.
    const bool absolute = (target.size() > 1 && target[1] == ':') || target.rfind("\\\\", 0) == 0;
    if (absolute) return target;
    const std::size_t slash = currentDocument.find_last_of('\\');
    // The current document's folder keeps its trailing backslash; a name without any backslash
    // gives an empty folder, so the link stays relative.
    std::string folder = slash == std::string_view::npos ? std::string() : std::string(currentDocument.substr(0, slash + 1));
    // Each leading "..\" drops one level: current "C:\web\docs\a.htm" with "../img/p.gif" gives
    // "C:\web\img\p.gif".
    while (target.rfind("..\\", 0) == 0) {
        target.erase(0, 3);
        if (folder.size() > 1) {
            // The search starts before the folder's own trailing backslash; at "C:\" none is
            // found, so extra ".." steps stay at the root.
            const std::size_t up = folder.find_last_of('\\', folder.size() - 2);
            if (up != std::string::npos) folder.erase(up + 1);
        }
    }
    // Only one ".\" is removed, and only after every "..\".
    if (target.rfind(".\\", 0) == 0) target.erase(0, 2);
    return folder + target;
}

} // namespace velmora::dialogs
