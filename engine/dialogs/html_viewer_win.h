// The index-page viewer: a child window that shows an HtmlDocument (words wrapped to its width,
// headings, bold, italic and underlined runs, coloured text, links, bitmaps, bullets, rules),
// scrolls it, and follows its links. A link the page wants (hotSpot answers true) is the
// page's; another page of the same folder is loaded in place; any other address opens in the
// system's program for it. A document that asks to refresh goes to metaRefresh. Windows builds
// only.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/html_document.h"
#include "dialogs/page_appearance.h"
#include "dialogs/page_resources_win.h"
#include "platform/window_handles_win.h"

namespace velmora::dialogs {

inline constexpr const char* kHtmlViewerClass = "VelmoraHtmlViewer";

class HtmlViewer {
public:
    struct Events {
        std::function<bool(const std::string& url)> hotSpot;                 // true: handled by the page
        std::function<void(int seconds, const std::string& url)> metaRefresh;
        std::function<void(const std::string& title)> refreshed;           // a scheduled refresh loaded its page
    };

    HtmlViewer(HWND window, PageResources& resources, PageFont font, Events events);

    // Reads and shows an HTML file; false when it cannot be read (the view is then empty).
    bool Load(const std::string& path);
    // Shows a plain text instead of a document.
    void ShowMessage(const std::string& text);
    // After seconds, loads target unless another document is shown by then.
    void ScheduleRefresh(std::string target, int seconds);
    const std::string& Document() const { return path_; }
    const std::string& Title() const { return document_.title; }

    // The window's messages; false for those it leaves to the default procedure.
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    struct Piece {
        RECT box{};                // in document coordinates
        const HtmlInline* item = nullptr;
        HFONT font = nullptr;
    };
    struct Picture {
        platform::win::UniqueBitmap bitmap;
        SIZE size{};
    };

    void show(HtmlDocument document, std::string path);
    void layout();
    void paint(HDC dc, const RECT& client);
    void scrollTo(int top);
    const Piece* pieceAt(POINT client) const;
    void follow(const std::string& link);
    HFONT fontFor(const HtmlStyle& style);
    Picture& picture(const std::string& source);
    COLORREF textColor(const HtmlStyle& style) const;

    HWND window_;
    PageResources& resources_;
    PageFont font_;
    Events events_;
    HtmlDocument document_;
    std::string path_;
    std::vector<Piece> pieces_;
    std::vector<RECT> rules_;
    std::vector<POINT> bullets_;
    std::map<std::string, Picture> pictures_;
    int contentHeight_ = 0;
    int top_ = 0;
    std::string refreshFrom_, refreshTo_;
};

// Carries out a link the page handles itself: a sound played without waiting, a program
// started with its parameters, an address opened in the system's program for it. File names
// are taken relative to the current document. False for links the viewer follows.
bool RunHotSpot(const HotSpot& spot, const std::string& currentDocument);

} // namespace velmora::dialogs
