// The user interface's event loop as long work sees it: code that waits on the main thread for
// a worker lets the windows handle their events meanwhile.
#pragma once

namespace velmora {

class EventPump {
public:
    virtual ~EventPump() = default;
    // Lets the user interface handle every pending event.
    virtual void ProcessPendingEvents() {}
    // Lets it handle one event, waiting for one when none is pending.
    virtual void HandleOneEvent() {}
};

} // namespace velmora
