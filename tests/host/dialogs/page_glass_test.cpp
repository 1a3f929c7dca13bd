// A page's glass from its glass component: the margins and sheet it asks for, the page Tag that
// keeps it off, and the systems on which a page counts as glass-active.
#include <gtest/gtest.h>

#include "dialogs/page_glass.h"
#include "form_fixtures.h"

namespace velmora::dialogs {
namespace {

using test::boolean;
using test::num;
using test::object;

std::unique_ptr<Form> pageWithGlass(int pageTag, bool enabled, bool sheet) {
    return Form::FromDefinition(
        object("TPoolTemplate", "Page", {{"Tag", num(pageTag)}},
               {object("TVistaGlass", "Glass1",
                       {{"GlassEnabled", boolean(enabled)}, {"SheetofGlass", boolean(sheet)}, {"GlassTop", num(48)},
                        {"GlassBottom", num(40)}, {"GlassLeft", num(2)}, {"GlassRight", num(3)}})}),
        "page.dfm");
}

TEST(PageGlass, SettingsAndGlassActivePages) {
    const auto plain = Form::FromDefinition(object("TPoolTemplate", "Page", {}, {}), "page.dfm");
    EXPECT_FALSE(PageGlass(*plain));
    EXPECT_FALSE(IsGlassActive(PageGlass(*plain), 10));

    const auto glass = PageGlass(*pageWithGlass(0, true, false));
    ASSERT_TRUE(glass);
    EXPECT_TRUE(glass->enabled);
    EXPECT_FALSE(glass->sheet);
    EXPECT_EQ(std::vector<int>({glass->left, glass->right, glass->top, glass->bottom}), std::vector<int>({2, 3, 48, 40}));
    EXPECT_TRUE(PageGlass(*pageWithGlass(0, true, true))->sheet);

    struct Case {
        int pageTag;
        bool enabled;
        unsigned osMajor;
        bool active;
    };
    const Case cases[] = {
        {0, true, 6, true},    // Vista
        {0, true, 10, true},
        {0, true, 5, false},   // XP has no glass whatever the page says
        {0, false, 6, false},
        {1, true, 6, false},   // a page tagged 1 keeps its glass off
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsGlassActive(PageGlass(*pageWithGlass(c.pageTag, c.enabled, false)), c.osMajor), c.active)
            << c.pageTag << " " << c.enabled << " " << c.osMajor;
}

} // namespace
} // namespace velmora::dialogs
