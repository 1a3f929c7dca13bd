/*
 * Keeps the variable names and values the log must hide, and rewrites lines so that each known
 * value reads as kMask. addValue keeps values_ free of duplicates and sorted longest first. mask
 * depends on that order to replace a longer value before any shorter value inside it.
 */
#include "core/log_secrets.h"

#include <algorithm>

#include "core/text.h"

namespace velmora {

bool LogSecrets::isSecretName(std::string_view name) const {
    if (name.empty()) return false;
    if (names_.indexOf(name) != TextList::npos) return true;
    const std::string upper = text::upper(name);
    for (const std::string_view part : {"PASSWORD", "PASSWD", "PWD"})
        if (upper.find(part) != std::string::npos) return true;
    return false;
}

bool LogSecrets::isMaskable(std::string_view value) {
    return !value.empty() && !text::equalsIgnoreCase(value, "TRUE") && !text::equalsIgnoreCase(value, "FALSE");
}

void LogSecrets::addValue(std::string_view value) {
    if (!isMaskable(value)) return;
    const auto insert = [this](std::string_view v) {
        if (std::find(values_.begin(), values_.end(), v) != values_.end()) return;
        // Inserted before the first shorter entry, so values of equal length keep arrival order:
        // adding "abc" to ["abcd", "ab"] gives ["abcd", "abc", "ab"].
        const auto at = std::find_if(values_.begin(), values_.end(), [&](const std::string& known) { return known.size() < v.size(); });
        values_.emplace(at, v);
    };
    insert(value);
    if (value.find('"') == std::string_view::npos) return;
    std::string doubled;
    // Each quote is written twice, so a"b is also stored as a""b.
    for (const char c : value) doubled.append(c == '"' ? 2 : 1, c);
    insert(doubled);
}

std::string LogSecrets::mask(std::string_view line) const {
    std::string out(line);
    for (const std::string& value : values_) {
        std::string next;
        std::size_t from = 0;
        for (std::size_t at = out.find(value); at != std::string::npos; at = out.find(value, from)) {
            next.append(out, from, at - from).append(kMask);
            from = at + value.size();
        }
        // Values are never empty, so any match moves from past 0; from still 0 here means no
        // occurrence, and out stays as it is.
        if (from == 0) continue;
        next.append(out, from);
        out = std::move(next);
    }
    return out;
}

} // namespace velmora
