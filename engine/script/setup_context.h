// Everything one setup run works on: the run context and the component model with the
// installation cache's run state. The model and cache state are filled by the script's
// prologue, used by its statements, and saved by the script-run wrapper afterwards.
#pragma once

#include "components/cache_state.h"
#include "components/component_model.h"
#include "l10n/translations.h"
#include "state/run_context.h"

namespace velmora {

struct SetupContext : RunContext {
    ComponentModel components;
    CacheRunState cache;
    l10n::SetupTranslations translations;   // the setup language and its tables
};

} // namespace velmora
