/*
 * Turns a control's stored design values into the colours and fonts the window layer paints with.
 * ParseColor tries the named table, then clNone and clDefault, then a decimal or "$" hexadecimal
 * number that fromNumber splits into system, RGB, none or default. ResolveFont builds the topmost
 * parent's font first and lets each control down the chain override what it stores.
 * BackgroundColor climbs the parents of see-through kinds until one has a colour of its own.
 */
#include "dialogs/page_appearance.h"

#include <array>
#include <cstdlib>

#include "core/integers.h"
#include "core/text.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;

struct NamedColor {
    std::string_view name;
    PageColor color;
};

constexpr PageColor sys(std::uint32_t index) { return {PageColor::Kind::System, index}; }
constexpr PageColor rgb(std::uint32_t value) { return {PageColor::Kind::Rgb, value}; }

// RGB entries use PageColor's 0x00BBGGRR order, so clRed is 0x0000FF and clBlue 0xFF0000.
constexpr std::array<NamedColor, 52> kNamedColors = {{
    {"clScrollBar", sys(0)}, {"clBackground", sys(1)}, {"clActiveCaption", sys(2)},
    {"clInactiveCaption", sys(3)}, {"clMenu", sys(4)}, {"clWindow", sys(5)}, {"clWindowFrame", sys(6)},
    {"clMenuText", sys(7)}, {"clWindowText", sys(8)}, {"clCaptionText", sys(9)}, {"clActiveBorder", sys(10)},
    {"clInactiveBorder", sys(11)}, {"clAppWorkSpace", sys(12)}, {"clHighlight", sys(13)},
    {"clHighlightText", sys(14)}, {"clBtnFace", sys(15)}, {"clBtnShadow", sys(16)}, {"clGrayText", sys(17)},
    {"clBtnText", sys(18)}, {"clInactiveCaptionText", sys(19)}, {"clBtnHighlight", sys(20)},
    {"cl3DDkShadow", sys(21)}, {"cl3DLight", sys(22)}, {"clInfoText", sys(23)}, {"clInfoBk", sys(24)},
    {"clHotLight", sys(26)}, {"clGradientActiveCaption", sys(27)}, {"clGradientInactiveCaption", sys(28)},
    {"clMenuHighlight", sys(29)}, {"clMenuBar", sys(30)},
    {"clBlack", rgb(0x000000)}, {"clMaroon", rgb(0x000080)}, {"clGreen", rgb(0x008000)},
    {"clOlive", rgb(0x008080)}, {"clNavy", rgb(0x800000)}, {"clPurple", rgb(0x800080)},
    {"clTeal", rgb(0x808000)}, {"clGray", rgb(0x808080)}, {"clSilver", rgb(0xC0C0C0)},
    {"clRed", rgb(0x0000FF)}, {"clLime", rgb(0x00FF00)}, {"clYellow", rgb(0x00FFFF)},
    {"clBlue", rgb(0xFF0000)}, {"clFuchsia", rgb(0xFF00FF)}, {"clAqua", rgb(0xFFFF00)},
    {"clLtGray", rgb(0xC0C0C0)}, {"clDkGray", rgb(0x808080)}, {"clWhite", rgb(0xFFFFFF)},
    {"clMoneyGreen", rgb(0xC0DCC0)}, {"clSkyBlue", rgb(0xF0CAA6)}, {"clCream", rgb(0xF0FBFF)},
    {"clMedGray", rgb(0xA4A0A0)},
}};

// These are checked before the high-byte test in fromNumber; otherwise 0x1FFFFFFF would read as
// RGB white.
constexpr std::uint32_t kNoneValue = 0x1FFFFFFF;
constexpr std::uint32_t kDefaultValue = 0x20000000;

PageColor fromNumber(std::uint32_t value) {
    if (value == kNoneValue) return {PageColor::Kind::None, 0};
    if (value == kDefaultValue) return {PageColor::Kind::Default, 0};
    // A high byte of 0xFF gives a system index from the low byte (0xFF00000F is index 15); any
    // other high byte is dropped, so 0x020000FF becomes rgb(0x0000FF).
    if ((value & 0xFF000000u) == 0xFF000000u) return sys(value & 0xFF);
    return rgb(value & 0x00FFFFFF);
}

std::optional<std::int64_t> parseHex(std::string_view digits) {
    // Allowing at most eight digits keeps the value within 0xFFFFFFFF; no sign or further prefix
    // is accepted.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// Kinds whose background is their parent's while they keep their class's default colour.
bool seeThrough(const Control& c) { return KindOf(c.kind()).traits.seeThrough; }

std::string classDefault(const Control& c, std::string_view property) {
    for (const PropertyDef& def : PublishedProperties(c.kind()))
        if (text::equalsIgnoreCase(def.name, property)) return def.defaultText;
    return {};
}

int charsetNumber(const forms::FormValue& value) {
    // An integer value is used unchanged; an unknown identifier falls back to 1, DEFAULT_CHARSET.
    if (value.kind == forms::ValueKind::Integer) return static_cast<int>(value.integer);
    static constexpr std::pair<std::string_view, int> kCharsets[] = {
        {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
        {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130}, {"GB2312_CHARSET", 134},
        {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161}, {"TURKISH_CHARSET", 162},
        {"VIETNAMESE_CHARSET", 163}, {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186},
        {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222}, {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
    };
    for (const auto& [name, number] : kCharsets)
        if (text::equalsIgnoreCase(value.text, name)) return number;
    return 1;
}

} // namespace

std::optional<PageColor> ParseColor(std::string_view value) {
    for (const NamedColor& named : kNamedColors)
        if (text::equalsIgnoreCase(named.name, value)) return named.color;
    if (text::equalsIgnoreCase(value, "clNone")) return PageColor{PageColor::Kind::None, 0};
    if (text::equalsIgnoreCase(value, "clDefault")) return PageColor{PageColor::Kind::Default, 0};
    std::optional<std::int64_t> number;
    if (!value.empty() && value.front() == '$') number = parseHex(value.substr(1));
    else number = parseInt64(value);
    // Values from INT32_MIN up are accepted and wrap through the uint32 cast, so -16777201 becomes
    // 0xFF00000F, system colour 15, the same as "$FF00000F".
    if (!number || *number < INT32_MIN || *number > UINT32_MAX) return std::nullopt;
    return fromNumber(static_cast<std::uint32_t>(*number));
}

PageFont ResolveFont(const Control& control) {
    // A control that stores no Font entries returns exactly its parent's font; the topmost control
    // starts from PageFont's defaults.
    PageFont font = control.parent() ? ResolveFont(*control.parent()) : PageFont{};
    if (const auto* name = control.design(prop::FontName); name && name->isText() && !name->text.empty())
        font.name = name->text;
    if (const auto* size = control.design(prop::FontSize); size && size->kind == forms::ValueKind::Integer)
        font.height = -static_cast<int>((size->integer * 96 + 36) / 72);
    // This is applied after FontSize, so FontHeight wins when both are stored.
    if (const auto* height = control.design(prop::FontHeight); height && height->kind == forms::ValueKind::Integer)
        font.height = static_cast<int>(height->integer);
    if (const auto* style = control.design(prop::FontStyle); style && style->kind == forms::ValueKind::Set) {
        // A stored set replaces all four inherited flags, so an empty set clears a parent's bold;
        // unknown elements are ignored.
        font.bold = font.italic = font.underline = font.strikeOut = false;
        for (const std::string& element : style->elements) {
            if (text::equalsIgnoreCase(element, "fsBold")) font.bold = true;
            else if (text::equalsIgnoreCase(element, "fsItalic")) font.italic = true;
            else if (text::equalsIgnoreCase(element, "fsUnderline")) font.underline = true;
            else if (text::equalsIgnoreCase(element, "fsStrikeOut")) font.strikeOut = true;
        }
    }
    if (const auto* charset = control.design(prop::FontCharset)) font.charset = charsetNumber(*charset);
    if (const auto* color = control.design(prop::FontColor)) {
        // An integer colour goes back to decimal text so it follows the ParseColor rules; text
        // that does not parse keeps the inherited colour.
        const std::string colorText =
            color->kind == forms::ValueKind::Integer ? text::decimal(color->integer) : color->text;
        if (const auto parsed = ParseColor(colorText)) font.color = *parsed;
    }
    return font;
}

PageColor BackgroundColor(const Control& control) {
    const std::string own = control.text(prop::Color);
    // The class default is compared as exact text, so a differently cased default counts as the
    // control's own colour.
    if (control.parent() && seeThrough(control) && (own.empty() || own == classDefault(control, prop::Color)))
        return BackgroundColor(*control.parent());
    // clDefault or unparsable text ends at system colour 15.
    if (const auto parsed = ParseColor(own); parsed && parsed->kind != PageColor::Kind::Default) return *parsed;
    return sys(15);   // clBtnFace
}

} // namespace velmora::dialogs
