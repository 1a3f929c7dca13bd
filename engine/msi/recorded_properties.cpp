/*
 * Merges name/value pairs into the pending queue: a name queued before the call keeps its value, a
 * new name is appended, and a repeat overwrites the appended value.
 */
#include "msi/recorded_properties.h"

namespace velmora::msi {

void QueueRecordedProperties(PendingProperties& pending, const TextList& recorded) {
    const std::size_t queued = pending.names.size();
    // A trailing name without a value is skipped; recorded {A,1,A,3} leaves one A with value 3.
    for (std::size_t i = 0; i + 1 < recorded.size(); i += 2) {
        bool ownValue = false;
        for (std::size_t j = 0; j < queued && !ownValue; ++j) ownValue = pending.names[j] == recorded[i];
        if (ownValue) continue;
        std::size_t earlier = TextList::npos;
        for (std::size_t j = queued; j < pending.names.size() && earlier == TextList::npos; ++j)
            if (pending.names[j] == recorded[i]) earlier = j;
        if (earlier != TextList::npos) {
            pending.values.set(earlier, recorded[i + 1]);
        } else {
            pending.names.add(recorded[i]);
            pending.values.add(recorded[i + 1]);
        }
    }
}

} // namespace velmora::msi
