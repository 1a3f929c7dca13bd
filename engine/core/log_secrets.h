// What never reaches the trace log in clear: the values of variables that hold passwords, and
// the passwords the engine is handed (archive, proxy, account and address passwords). The trace
// log passes every line through here before writing it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/text_list.h"

namespace velmora {

class LogSecrets {
public:
    // What a masked value reads as: the same whatever its length, so not even that is told.
    static constexpr std::string_view kMask = "********";

    // Variables the project marks secret, besides those whose names say so.
    void setSecretNames(TextList names) { names_ = std::move(names); }
    // True for a listed name and for one containing PASSWORD, PASSWD or PWD (ignoring case).
    bool isSecretName(std::string_view name) const;

    // Whether a value is a secret's at all. The empty value and the truth values are not: a flag
    // named like a password ("SHOWPASSWORD") holds TRUE or FALSE, and masking every TRUE would
    // blank the log without hiding anything.
    static bool isMaskable(std::string_view value);
    // A maskable value masked wherever it appears in a line from now on; one with a double quote
    // also in the doubled form comma lists write it in.
    void addValue(std::string_view value);
    // The line with every known value replaced by kMask, longer values first so a value that
    // contains another is masked whole.
    std::string mask(std::string_view line) const;

private:
    TextList names_;
    std::vector<std::string> values_;   // longest first
};

} // namespace velmora
