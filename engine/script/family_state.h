// The state a command family keeps between the statements of a run (the Mathematics sequence,
// the text file being read, the machine the IIS commands address, the media session): each
// family names its own state type and reaches it through Interpreter::FamilyState<T>(), so a
// family that needs state adds a type beside its commands, not a member and an accessor to
// the interpreter. An object is made on its family's first use and lives as long as the
// interpreter.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace velmora {

class FamilyStates {
public:
    template <class State>
    State& get() {
        const std::size_t slot = slotOf<State>();
        if (slot >= states_.size()) states_.resize(slot + 1);
        std::unique_ptr<Holder>& held = states_[slot];
        if (!held) held = std::make_unique<Held<State>>();
        return static_cast<Held<State>&>(*held).value;
    }

private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class State>
    struct Held final : Holder {
        State value{};
    };

    // Each state type gets a small index once per process: a look-up is an index into a
    // vector, cheap enough for the statements the interpreter runs a million times.
    static std::size_t nextSlot() {
        static std::atomic<std::size_t> next{0};
        return next++;
    }
    template <class State>
    static std::size_t slotOf() {
        static const std::size_t slot = nextSlot();
        return slot;
    }

    std::vector<std::unique_ptr<Holder>> states_;
};

} // namespace velmora
