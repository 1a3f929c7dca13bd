// The language dialog: the setup's languages in a drop-down list, OK and Cancel, centred on the
// screen before the first page is shown.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmora::dialogs {

// The entry chosen with OK; none for Cancel (or closing the dialog).
std::optional<std::size_t> chooseLanguageWindow(const std::vector<std::string>& languages, std::size_t start);

} // namespace velmora::dialogs
