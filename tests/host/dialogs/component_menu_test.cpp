// The selection menu of a component tree: when it opens and what each item does to component
// states and node images, with a choice-locked sub-component inside a feature.
#include <gtest/gtest.h>

#include "dialogs/component_menu.h"
#include "form_fixtures.h"

using namespace velmora;
using namespace velmora::dialogs;
using namespace velmora::test;

namespace {

// Main (Docs (Api), Tools), a folder node without a component, Extra; Api's choice is locked.
struct ComponentTree {
    ComponentTree() {
        for (const char* name : {"Main", "Main\\Docs", "Main\\Docs\\Api", "Main\\Tools", "Extra"})
            components.DefineComponent(name, "", false);
        components.SetComponentChoice("Main\\Docs\\Api", false);
        form = Form::FromDefinition(object("TPoolTemplate", "Page", {}, {object("TTreeView", "TreeView1")}), "page.dfm");
        tree = form->find("TreeView1");
        const std::pair<const char*, std::ptrdiff_t> shape[] = {{"Main", -1}, {"Docs", 0}, {"Api", 1}, {"Tools", 0},
                                                                {"Folder", -1}, {"Extra", 4}};
        const std::intptr_t data[] = {1, 2, 3, 4, 0, 5};
        for (std::size_t i = 0; i < std::size(shape); ++i) {
            TreeNode node;
            node.text = shape[i].first;
            node.parent = shape[i].second;
            node.imageIndex = node.selectedIndex = 0;
            node.data = data[i];
            tree->nodes().push_back(node);
        }
        tree->nodesChanged();
    }
    // "1" per selected component in model order, and the node images, e.g. "10010 / 100100".
    std::string states() const {
        std::string out;
        for (const char* name : {"Main", "Main\\Docs", "Main\\Docs\\Api", "Main\\Tools", "Extra"})
            out += components.IsComponentSelected(name) ? '1' : '0';
        out += " / ";
        for (const TreeNode& node : tree->nodes()) out += std::to_string(node.imageIndex);
        return out;
    }

    ComponentModel components;
    std::unique_ptr<Form> form;
    Control* tree = nullptr;
};

} // namespace

TEST(ComponentMenu, OpensOnlyForANodeWhoseChoiceIsFree) {
    ComponentTree t;
    EXPECT_TRUE(ComponentMenuApplies(*t.tree, 0, t.components));
    EXPECT_TRUE(ComponentMenuApplies(*t.tree, 1, t.components));
    EXPECT_FALSE(ComponentMenuApplies(*t.tree, 2, t.components));    // locked itself
    EXPECT_FALSE(ComponentMenuApplies(*t.tree, 4, t.components));    // no component
    EXPECT_FALSE(ComponentMenuApplies(*t.tree, -1, t.components));
    EXPECT_FALSE(ComponentMenuApplies(*t.tree, 6, t.components));
    t.components.SetComponentChoice("Main\\Docs", false);              // a level above locked
    EXPECT_FALSE(ComponentMenuApplies(*t.tree, 2, t.components));
    EXPECT_FALSE(ComponentMenuApplies(*t.tree, 1, t.components));
}

TEST(ComponentMenu, ItemsChangeTheNodeItsFeatureAndTheLevelsAbove) {
    struct Case {
        const char* what;
        bool startSelected;
        std::size_t node;
        ComponentMenuItem item;
        const char* after;
    };
    const Case cases[] = {
        // The levels above come along; the sibling and the sub-component stay as they were.
        {"install node", false, 1, ComponentMenuItem::InstallNode, "11000 / 110000"},
        // The whole feature except its locked sub-component.
        {"install feature", false, 0, ComponentMenuItem::InstallFeature, "11010 / 110100"},
        {"feature unavailable", true, 0, ComponentMenuItem::FeatureUnavailable, "00101 / 001011"},
        {"leave out node", true, 1, ComponentMenuItem::LeaveOutNode, "10111 / 101111"},
        // A folder node without a component passes the change to its children.
        {"leave out feature below a folder", true, 4, ComponentMenuItem::LeaveOutFeature, "11110 / 111100"},
    };
    for (const Case& c : cases) {
        ComponentTree t;
        if (c.startSelected) {
            for (std::size_t i = 0; i < 5; ++i) t.components.SetStateByIndex(i, true);
            for (TreeNode& node : t.tree->nodes()) node.imageIndex = node.selectedIndex = 1;
        }
        ApplyComponentMenuItem(*t.tree, c.node, c.item, t.components);
        EXPECT_EQ(t.states(), c.after) << c.what;
    }
}

TEST(ComponentMenu, OffersTheThreeVisibleItemsWithTheirTexts) {
    std::vector<std::string> captions;
    for (const ComponentMenuEntry& entry : ComponentMenuEntries()) captions.push_back(MessageText(entry.caption));
    const std::vector<std::string> want = {"Will be &installed on local hard drive",
                                           "&Entire feature will be installed on local hard drive",
                                           "Entire feature will be &unavailable"};
    EXPECT_EQ(captions, want);
}
