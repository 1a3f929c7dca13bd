// Index pages without windows: what the viewer is given to lay out, and what the page does with
// a clicked link or a refresh.
#include <gtest/gtest.h>

#include <functional>

#include "allocation_meter.h"
#include "dialogs/html_document.h"

using namespace velmora::dialogs;
using Kind = HtmlInline::Kind;

namespace {

// The words of a block joined with their blanks and breaks: "a b|c" for a, blank, b, break, c.
std::string words(const HtmlBlock& block) {
    std::string out;
    for (const HtmlInline& item : block.items) {
        if (item.kind == Kind::Word) out += item.text;
        else if (item.kind == Kind::Space) out += ' ';
        else if (item.kind == Kind::Break) out += '|';
        else out += "[img " + item.source + "]";
    }
    return out;
}

} // namespace

TEST(HtmlDocument, BlocksWordsStylesLinksAndImages) {
    const HtmlDocument doc = ParseHtml(R"(<!DOCTYPE html><html><head><title> Welcome   to
        Sample &amp; Co </title><style>p { color: red }</style><script>var a = "<p>no</p>";</script>
        <meta http-equiv="Refresh" content="3; URL=next%20page.htm"></head>
        <body bgcolor="#FFFFEE" text=navy link='#0000FF'>
        <h1 align=center>Sample   Product</h1>
        <p>Read <b>the <i>notes</i></b> or <a href="setup.exe /q">install
        now</a>.<br>Second&nbsp;line &lt;here&gt;</p><!-- a <p>comment</p> -->
        <ul><li>One</li><li>Two <img src="pic.bmp" width=32 height="16"></li></ul><hr>
        <p>5 < 6</p></body></html>)");
    EXPECT_EQ(doc.title, "Welcome to Sample & Co");
    EXPECT_EQ(doc.background, "#FFFFEE");
    EXPECT_EQ(doc.textColor, "navy");
    EXPECT_EQ(doc.linkColor, "#0000FF");
    ASSERT_TRUE(doc.refresh);
    EXPECT_EQ(doc.refresh->seconds, 3);
    EXPECT_EQ(doc.refresh->url, "next%20page.htm");
    // A delay is its leading digits, never negative, at most what a window timer can wait.
    const auto delay = [](const char* content) {
        const HtmlDocument page = ParseHtml(std::string("<meta http-equiv=\"refresh\" content=\"") + content + "\">");
        return page.refresh ? page.refresh->seconds : -1;
    };
    EXPECT_EQ(delay("-5; url=a.htm"), 0);
    EXPECT_EQ(delay("3444444444444444444444; url=a.htm"), 2147483);
    EXPECT_EQ(delay(" 7;url=a.htm"), 7);

    ASSERT_EQ(doc.blocks.size(), 6u);
    EXPECT_EQ(words(doc.blocks[0]), "Sample Product");
    EXPECT_TRUE(doc.blocks[0].centered);
    EXPECT_EQ(doc.blocks[0].items[0].style.heading, 1);
    EXPECT_TRUE(doc.blocks[0].items[0].style.bold);
    EXPECT_EQ(words(doc.blocks[1]), "Read the notes or install now.|Second\xA0line <here>");
    const auto& items = doc.blocks[1].items;
    EXPECT_FALSE(items[0].style.bold);                                      // Read
    EXPECT_TRUE(items[2].style.bold && !items[2].style.italic);             // the
    EXPECT_TRUE(items[4].style.bold && items[4].style.italic);              // notes
    EXPECT_FALSE(items[6].style.bold);                                      // or: both closed
    EXPECT_EQ(items[8].style.link, "setup.exe /q");                         // install
    EXPECT_EQ(items[10].style.link, "setup.exe /q");                        // now
    EXPECT_EQ(items[11].text, ".");
    EXPECT_EQ(items[11].style.link, "");
    EXPECT_EQ(words(doc.blocks[2]), "One");
    EXPECT_TRUE(doc.blocks[2].bullet);
    EXPECT_EQ(doc.blocks[2].indent, 1);
    EXPECT_EQ(words(doc.blocks[3]), "Two [img pic.bmp]");
    EXPECT_EQ(doc.blocks[3].items.back().width, 32);
    EXPECT_EQ(doc.blocks[3].items.back().height, 16);
    EXPECT_TRUE(doc.blocks[4].rule);
    EXPECT_EQ(words(doc.blocks[5]), "5 < 6");
}

TEST(HtmlDocument, AnyTextGivesADocument) {
    for (const char* text : {"", "<", "<p", "<a href=\"x", "plain words", "&#x;&#99999;&bogus;", "</b></i><p></p>", "<!--",
                             "<title>never closed", "<img src=a.bmp><hr"}) {
        const HtmlDocument doc = ParseHtml(text);
        for (const HtmlBlock& block : doc.blocks) EXPECT_TRUE(!block.items.empty() || block.rule) << text;
    }
    EXPECT_EQ(words(ParseHtml("plain   words\n here").blocks.at(0)), "plain words here");
    EXPECT_EQ(words(ParseHtml("a &#65;&#x42; &bogus; &amp").blocks.at(0)), "a AB &bogus; &amp");
}

TEST(HtmlDocument, Colours) {
    EXPECT_EQ(ParseHtmlColor("#FFFFEE"), 0xFFFFEEu);
    EXPECT_EQ(ParseHtmlColor("0000ff"), 0x0000FFu);
    EXPECT_EQ(ParseHtmlColor(" Navy "), 0x000080u);
    for (const char* bad : {"", "#12345", "#GGGGGG", "bluish", "#1234567"}) EXPECT_FALSE(ParseHtmlColor(bad)) << bad;
}

TEST(HtmlDocument, HotSpotsTheEngineHandles) {
    struct Case {
        const char* url;
        HotSpotAction action;
        const char* file;
        const char* parameters;
    };
    const Case cases[] = {
        {"setup.exe /q", HotSpotAction::RunProgram, "setup.exe", "/q"},
        {"tools\\run.EXE?mode=full", HotSpotAction::RunProgram, "tools\\run.EXE", "mode=full"},
        {"C:\\Sounds\\ding.wav", HotSpotAction::PlaySound, "C:\\Sounds\\ding.wav", ""},
        {"file:///C:/x/setup.exe", HotSpotAction::RunProgram, "file:///C:/x/setup.exe", ""},
        {"readme.htm", HotSpotAction::LeftToViewer, "readme.htm", ""},
        {"http://example.test/", HotSpotAction::ShellOpen, "http://example.test/", ""},
        {"MAILTO:support@example.test", HotSpotAction::ShellOpen, "MAILTO:support@example.test", ""},
        {"https://example.test/", HotSpotAction::LeftToViewer, "", ""},   // followed by the viewer
    };
    for (const Case& c : cases) {
        const HotSpot spot = ClassifyHotSpot(c.url);
        EXPECT_EQ(spot.action, c.action) << c.url;
        EXPECT_EQ(spot.file, c.file) << c.url;
        EXPECT_EQ(spot.parameters, c.parameters) << c.url;
    }
}

TEST(HtmlDocument, RefreshTargetsAndLinkTargets) {
    const std::pair<const char*, const char*> refreshes[] = {
        {"next%20page.htm", "next page.htm"},
        {"file:///pages/two.htm", "pages\\two.htm"},
        {"FILE://C|/x.htm", "C:\\x.htm"},
        {"%41bc.htm", "%41bc.htm"},         // a "%" first stops the decoding
        {"a%4", "a%4"},                      // too near the end
        {"a%zz%41.htm", "a%zz%41.htm"},      // not hexadecimal: the rest stays as written
    };
    for (const auto& [url, file] : refreshes) EXPECT_EQ(MetaRefreshFile(url), file) << url;

    EXPECT_EQ(ResolveLink("C:\\Temp\\kel1\\index.htm", "next.htm"), "C:\\Temp\\kel1\\next.htm");
    EXPECT_EQ(ResolveLink("C:\\Temp\\kel1\\index.htm", "docs/a.htm"), "C:\\Temp\\kel1\\docs\\a.htm");
    EXPECT_EQ(ResolveLink("C:\\Temp\\kel1\\docs\\a.htm", "../index.htm"), "C:\\Temp\\kel1\\index.htm");
    EXPECT_EQ(ResolveLink("C:\\Temp\\index.htm", "D:\\other.htm"), "D:\\other.htm");
    EXPECT_EQ(ResolveLink("C:\\Temp\\index.htm", "file:///C|/y/z.htm"), "C:\\y\\z.htm");
}

// Pages whose one long attribute or many hidden sections made the reader's memory grow with the
// square of the page (each word kept its own copy of a 40 kB link: 120 kB of page took 4 GB).
// Doubling such a page must at most double what the reader asks of the heap, and the heap it
// asks stays within a fixed multiple of the page.
TEST(HtmlDocument, MemoryGrowsLinearlyWithThePage) {
    const auto repeat = [](const std::string& piece, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    struct Case {
        const char* name;
        std::function<std::string(std::size_t)> page;   // the hostile page at scale k
    };
    const Case cases[] = {
        {"long link, many words", [&](std::size_t k) { return "<a href=\"" + std::string(4000 * k, 'x') + "\">" + repeat("w ", 2000 * k); }},
        {"long colour, many words", [&](std::size_t k) { return "<font color=" + std::string(4000 * k, 'c') + ">" + repeat("w ", 2000 * k); }},
        {"long link, nested tags", [&](std::size_t k) { return "<a href=" + std::string(4000 * k, 'x') + ">" + repeat("<b>", 1000 * k); }},
        {"many hidden sections", [&](std::size_t k) { return repeat("<script>s</script>", 1000 * k) + std::string(4000 * k, 'x'); }},
    };
    for (const Case& c : cases) {
        std::size_t bytes[2] = {};
        std::size_t pageSize = 0;
        for (std::size_t k : {1, 2}) {
            const std::string page = c.page(k);
            if (k == 1) pageSize = page.size();
            const velmora::testing::AllocationMeter meter;
            const HtmlDocument doc = ParseHtml(page);
            bytes[k - 1] = meter.bytes();
        }
        EXPECT_LT(bytes[1], 3 * bytes[0]) << c.name << ": " << bytes[0] << " then " << bytes[1] << " bytes";
        EXPECT_LT(bytes[0], 512 * pageSize) << c.name << ": " << bytes[0] << " bytes for " << pageSize;
    }
}
