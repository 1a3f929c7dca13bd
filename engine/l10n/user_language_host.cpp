// The native build has no Windows locale: no user language is known.
#include "l10n/user_language.h"

namespace velmora::l10n {

UserLanguages ReadUserLanguages() { return {}; }

} // namespace velmora::l10n
