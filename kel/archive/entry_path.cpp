// Entry name checks. Windows drops trailing dots and blanks from each path component, so
// ".. " or "a." would name ".." or "a"; and a component whose base name is a device (CON,
// NUL, COM1 ...) opens the device wherever it stands and whatever its extension. Both are
// refused like "..", so no entry can reach outside its own file.
#include "archive/entry_path.h"

#include <array>

#include "common/kel_error.h"

namespace velmora::kel {
namespace {

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The device names Windows reserves in every folder, compared case-insensitively against the
// part before the first dot with trailing blanks removed.
bool isDeviceName(const std::u16string& part) {
    std::u16string base = part.substr(0, part.find(u'.'));
    while (!base.empty() && base.back() == u' ') base.pop_back();
    for (char16_t& c : base) c = upper(c);
    static const std::array<std::u16string, 6> kFixed = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    for (const std::u16string& name : kFixed)
        if (base == name) return true;
    if (base.size() != 4 || (base.compare(0, 3, u"COM") != 0 && base.compare(0, 3, u"LPT") != 0)) return false;
    const char16_t digit = base[3];
    // Superscript one to three count as digits here too.
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

} // namespace

RelativePath safeRelativePath(std::u16string_view name) {
    auto unsafe = [] { fail(ErrorCode::UnsafePath, "an archive entry path is unsafe"); };
    if (name.empty() || name[0] == u'/' || name[0] == u'\\') unsafe();
    RelativePath parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(u"/\\", start);
        if (end == std::u16string_view::npos) end = name.size();
        std::u16string part(name.substr(start, end - start));
        start = end + 1;
        if (part.empty() || part == u".") continue;
        if (part.find(u':') != std::u16string::npos) unsafe();
        if (part.back() == u'.' || part.back() == u' ') unsafe();
        if (isDeviceName(part)) unsafe();
        parts.push_back(std::move(part));
    }
    if (parts.empty()) unsafe();
    return parts;
}

} // namespace velmora::kel
