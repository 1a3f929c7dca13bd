// Index pages without windows: the small part of HTML that a setup's index page uses, read into
// blocks of styled words, images and breaks that the viewer lays out and paints; and the
// decisions the page makes when a link is clicked or the document asks to refresh.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::dialogs {

// An attribute text that many items share: a copy shares the one stored text, so a long link or
// colour covering many words is held once, and the document grows with the page, not with the
// page times the attribute.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : kEmpty; }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return !text_; }
    friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }

private:
    static inline const std::string kEmpty;
    std::shared_ptr<const std::string> text_;
};

struct HtmlStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int heading = 0;           // 1-6 inside <h1>..<h6>, else 0
    SharedText color;          // "#rrggbb" or a colour name as written; empty: the document's
    SharedText link;           // the address of the enclosing <a href>, empty outside links
    bool operator==(const HtmlStyle&) const = default;
};

// One thing on a line: a word (its trailing blank separate), an image, or a forced line break.
struct HtmlInline {
    enum class Kind { Word, Space, Image, Break };
    Kind kind = Kind::Word;
    std::string text;          // Word: the word
    HtmlStyle style;
    std::string source;        // Image: src
    int width = 0, height = 0; // Image: as the tag gives them (0: the picture's own)
};

// A paragraph, heading, list item, or horizontal rule.
struct HtmlBlock {
    std::vector<HtmlInline> items;
    bool centered = false;
    bool bullet = false;       // a list item
    int indent = 0;            // list nesting depth
    bool rule = false;         // <hr>
};

struct MetaRefresh {
    int seconds = 0;
    std::string url;
};

struct HtmlDocument {
    std::string title;
    std::string background;    // body bgcolor
    std::string textColor;     // body text
    std::string linkColor;     // body link
    std::vector<HtmlBlock> blocks;
    std::optional<MetaRefresh> refresh;
};

// Reads a document: tags it does not know are skipped with their attributes (their text is
// kept), script and style contents are dropped, entities decoded, blanks collapsed. Never
// fails: any text gives a document.
HtmlDocument ParseHtml(std::string_view html);

// An HTML colour: "#rrggbb" (or "rrggbb") or one of the sixteen basic colour names, as
// 0xRRGGBB; none for anything else.
std::optional<std::uint32_t> ParseHtmlColor(std::string_view text);

// What the page does with a clicked link.
enum class HotSpotAction {
    LeftToViewer,   // the viewer follows it (pages, pictures, secure web links ...)
    PlaySound,      // a .wav file: played without waiting
    RunProgram,     // an .exe file: started with its parameter text
    ShellOpen,      // mailto: and http: links: the system's default program
};
struct HotSpot {
    HotSpotAction action = HotSpotAction::LeftToViewer;
    std::string file;          // the link's file part (relative names are the viewer's to expand)
    std::string parameters;    // after the first blank, else after the first "?"
};
HotSpot ClassifyHotSpot(std::string_view url);

// The file a meta refresh names, relative to the support folder: percent escapes decoded, and
// a URL with "/" freed of its "file://" or "file:///" prefix with "|" as ":" and "/" as "\".
std::string MetaRefreshFile(std::string_view url);

// A link's target relative to the folder of the current document ("C:\x\index.htm" and
// "next.htm" give "C:\x\next.htm"); an absolute path or a file: URL is taken as it is.
std::string ResolveLink(std::string_view currentDocument, std::string_view link);

} // namespace velmora::dialogs
