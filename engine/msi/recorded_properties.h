// The recorded properties of earlier runs, handed to a maintenance run's package: the folders
// and values of statements that ran before and not now, so that the installer finds what it
// removes for them.
#pragma once

#include "core/text_list.h"
#include "msi/pending_properties.h"

namespace velmora::msi {

// Queues the recorded pairs (name, value as recorded) whose names this run has not queued,
// each with its last recorded value; what this run queued stays as queued.
void QueueRecordedProperties(PendingProperties& pending, const TextList& recorded);

} // namespace velmora::msi
