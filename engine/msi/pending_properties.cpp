/*
 * Queues one property: the name and the newline-encoded value go into parallel lists, matched by
 * index, which WritePendingProperties later decodes and writes.
 */
#include "msi/pending_properties.h"

#include "state/variables.h"

namespace velmora {

void PendingProperties::QueuePendingProperty(const std::string& name, const std::string& value) {
    names.add(name);
    values.add(EncodeNewlines(value));
}

} // namespace velmora
