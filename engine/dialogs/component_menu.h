// The selection menu of a component tree: opened on a node's icon (or with the context-menu
// key), it installs or leaves out the node's component, alone or with the whole feature below
// it. Pure: the window layer shows the menu and hands the chosen item here.
#pragma once

#include <cstddef>
#include <span>

#include "components/component_model.h"
#include "dialogs/control_model.h"
#include "state/message_table.h"

namespace velmora::dialogs {

enum class ComponentMenuItem : std::uint8_t {
    InstallNode,          // the node, and every level above it
    InstallFeature,       // the node with everything below it, and every level above it
    FeatureUnavailable,   // the node with everything below it left out
    LeaveOutNode,         // the node alone left out (not offered on the menu)
    LeaveOutFeature,      // the node and everything below it left out (not offered on the menu)
};

struct ComponentMenuEntry {
    ComponentMenuItem item;
    Message caption;
    bool separatorBefore;
};

// What the menu offers, in order.
std::span<const ComponentMenuEntry> ComponentMenuEntries();

// Whether the menu opens for a node of a component tree: the node carries a component, and
// neither that component nor a level above it has its choice locked.
bool ComponentMenuApplies(const Control& tree, std::ptrdiff_t node, const ComponentModel& components);

// Applies a menu item to the node: component states and node images (1 installed, 0 left out).
// A feature's sub-components whose choice is locked keep their state.
void ApplyComponentMenuItem(Control& tree, std::size_t node, ComponentMenuItem item, ComponentModel& components);

} // namespace velmora::dialogs
