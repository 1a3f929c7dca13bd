/*
 * Carries out the component tree's menu on a Control tree, where a node's data links it to a
 * component. changeNode sets that component's state and the node's image indices and may walk the
 * subtree. ApplyComponentMenuItem also adds the ancestors when a choice installs.
 * ComponentMenuApplies decides whether the menu opens for a node at all.
 */
#include "dialogs/component_menu.h"

#include <array>

namespace velmora::dialogs {
namespace {

// The component a node carries: its data is the component's position + 1; npos when none.
std::size_t componentOf(const Control& tree, std::size_t node, const ComponentModel& components) {
    const std::intptr_t data = tree.nodes()[node].data;
    // Data 3 with five components gives index 2; data 0, negative data or data above the count
    // give npos.
    if (data <= 0 || static_cast<std::size_t>(data) > components.ComponentNames().size()) return std::size_t(-1);
    return static_cast<std::size_t>(data - 1);
}

void changeNode(Control& tree, std::size_t node, bool subtree, bool selected, ComponentModel& components) {
    if (const std::size_t index = componentOf(tree, node, components); index != std::size_t(-1))
        components.SetStateByIndex(index, selected);
    TreeNode& n = tree.nodes()[node];
    n.imageIndex = n.selectedIndex = selected ? 1 : 0;
    if (!subtree) return;
    // Children are found by scanning all nodes for a parent equal to node, one full pass per
    // visited node.
    for (std::size_t child = 0; child < tree.nodes().size(); ++child) {
        if (tree.nodes()[child].parent != static_cast<std::ptrdiff_t>(node)) continue;
        const std::size_t index = componentOf(tree, child, components);
        // Skipping a locked child also leaves that child's own descendants as they are.
        if (index != std::size_t(-1) && components.IsChoiceLocked(components.ComponentNames()[index])) continue;
        changeNode(tree, child, true, selected, components);
    }
}

} // namespace

std::span<const ComponentMenuEntry> ComponentMenuEntries() {
    static constexpr std::array<ComponentMenuEntry, 3> entries{{
        {ComponentMenuItem::InstallNode, Message::ContextInstallNode, false},
        {ComponentMenuItem::InstallFeature, Message::ContextInstallFeature, false},
        {ComponentMenuItem::FeatureUnavailable, Message::ContextFeatureUnavailable, true},
    }};
    return entries;
}

bool ComponentMenuApplies(const Control& tree, std::ptrdiff_t node, const ComponentModel& components) {
    if (node < 0 || static_cast<std::size_t>(node) >= tree.nodes().size()) return false;
    const std::size_t index = componentOf(tree, static_cast<std::size_t>(node), components);
    return index != std::size_t(-1) && !components.IsChoiceLocked(components.ComponentNames()[index]);
}

void ApplyComponentMenuItem(Control& tree, std::size_t node, ComponentMenuItem item, ComponentModel& components) {
    if (node >= tree.nodes().size()) return;
    const bool selects = item == ComponentMenuItem::InstallNode || item == ComponentMenuItem::InstallFeature;
    // InstallNode and LeaveOutNode change the node alone; the other three items take its subtree
    // too. Only the two Install items select.
    const bool subtree = item != ComponentMenuItem::InstallNode && item != ComponentMenuItem::LeaveOutNode;
    changeNode(tree, node, subtree, selects, components);
    // A component chosen for installation brings every level above it along.
    if (selects)
        for (std::ptrdiff_t up = tree.nodes()[node].parent; up >= 0; up = tree.nodes()[static_cast<std::size_t>(up)].parent)
            changeNode(tree, static_cast<std::size_t>(up), false, true, components);
    // Signalled once, after the node and all its ancestors have changed.
    tree.nodesChanged();
}

} // namespace velmora::dialogs
