// Fuzzes the index-page reader: any text gives a document whose words are non-empty and free of
// blanks, whose headings are h1-h6, whose refresh waits no negative time, and whose links go
// through the page's link decisions.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogs/html_document.h"
#include "fuzz_check.h"

using namespace velmora::dialogs;
using velmora::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HtmlDocument doc = ParseHtml(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const HtmlBlock& block : doc.blocks) {
        check(block.indent >= 0);
        for (const HtmlInline& item : block.items) {
            check(item.style.heading >= 0 && item.style.heading <= 6);
            if (item.kind == HtmlInline::Kind::Word) {
                check(!item.text.empty());
                check(item.text.find_first_of(" \t\r\n") == std::string::npos);
            }
            if (!item.style.link.empty()) {
                ClassifyHotSpot(item.style.link);
                ResolveLink("C:\\Support\\index.htm", item.style.link);
            }
        }
    }
    if (doc.refresh) {
        check(doc.refresh->seconds >= 0);
        MetaRefreshFile(doc.refresh->url);
    }
    return 0;
}
