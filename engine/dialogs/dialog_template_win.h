// The engine's own small dialogs (retry, language) are built from an in-memory template: no
// resource to ship or translate, their texts come from the message table.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace velmora::dialogs {

inline constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kComboBox = 0x0085;

// A DLGTEMPLATE with its items, laid out as the dialog manager reads it: DWORD-aligned items,
// UTF-16 texts.
class DialogTemplate {
public:
    DialogTemplate(const std::string& caption, short width, short height) {
        DLGTEMPLATE head{};
        head.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        head.cx = width;
        head.cy = height;
        append(&head, sizeof head);
        word(0);   // no menu
        word(0);   // the standard dialog class
        text(caption);
        word(8);
        text("MS Shell Dlg");
    }

    void item(WORD kind, DWORD style, short x, short y, short cx, short cy, int id, const std::string& label) {
        align();
        DLGITEMTEMPLATE entry{};
        entry.style = style | WS_CHILD | WS_VISIBLE;
        entry.x = x;
        entry.y = y;
        entry.cx = cx;
        entry.cy = cy;
        entry.id = static_cast<WORD>(id);
        append(&entry, sizeof entry);
        word(0xFFFF);
        word(kind);
        text(label);
        word(0);   // no creation data
        ++count();
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    WORD& count() { return reinterpret_cast<DLGTEMPLATE*>(bytes_.data())->cdit; }
    void append(const void* data, std::size_t size) {
        const auto* p = static_cast<const WORD*>(data);
        bytes_.insert(bytes_.end(), p, p + size / sizeof(WORD));
    }
    void word(WORD w) { bytes_.push_back(w); }
    void align() {
        if (bytes_.size() % 2 != 0) bytes_.push_back(0);
    }
    void text(const std::string& s) {
        const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, wide.data(), n);
        for (const wchar_t c : wide) bytes_.push_back(static_cast<WORD>(c));
    }

    std::vector<WORD> bytes_;   // WORD elements keep the start aligned for the dialog manager
};

} // namespace velmora::dialogs
