// Which folders can be handed on exactly as written. The entry points convert wide text to the
// code page without best fit, as core/text does (Windows-1252 here), so each row starts from
// the text a user could type or a system could return.
#include <gtest/gtest.h>

#include "core/text.h"
#include "platform/path_handoff.h"

using namespace velmora;
using platform::PathFault;

TEST(PathHandOff, FaultsOfFoldersAsTheyArrive) {
    struct Case { const char16_t* typed; PathFault fault; };
    const Case cases[] = {
        {uR"(C:\Program Files\Maker\Product\)", PathFault::None},
        {uR"(C:\Café\Œuvre\Straße)", PathFault::None},             // all in the code page
        {uR"(C:\App\Sub.d\v1.2\)", PathFault::None},                // dots inside names
        {uR"(C:\ App\ Leading blank)", PathFault::None},            // blanks at the start of a name are kept
        {uR"(C:\App\..\Other\.\Data)", PathFault::None},            // "." and ".." are path syntax
        {uR"(\\server\share\App)", PathFault::None},
        {uR"(\\?\C:\Very\Long\Path)", PathFault::None},             // the prefix's '?' is syntax
        {u"", PathFault::None},
        {uR"(C:\Программы\App)", PathFault::OutsideCodePage},      // Cyrillic under a Western code page
        {uR"(C:\应用程序)", PathFault::OutsideCodePage},             // CJK
        {uR"(C:\Łódź\App)", PathFault::OutsideCodePage},           // no look-alike "Lodz": refused
        {uR"(\\?\C:\Программы)", PathFault::OutsideCodePage},
        {uR"(C:\App\Sub...)", PathFault::TrailingDotOrBlank},
        {uR"(C:\App\Sub...\)", PathFault::TrailingDotOrBlank},
        {uR"(C:\App.\Sub)", PathFault::TrailingDotOrBlank},        // a middle component too
        {uR"(C:\App \Sub)", PathFault::TrailingDotOrBlank},
        {uR"(C:\App\Sub )", PathFault::TrailingDotOrBlank},
        {uR"(C:/App./Sub)", PathFault::TrailingDotOrBlank},        // forward slashes separate too
    };
    for (const Case& c : cases) {
        const std::string path = text::fromUtf16(c.typed);
        EXPECT_EQ(platform::pathFault(path), c.fault) << path;
        const std::string refusal = platform::pathRefusal(path, platform::pathFault(path));
        if (c.fault == PathFault::None) EXPECT_EQ(refusal, "") << path;
        else EXPECT_NE(refusal.find("\"" + path + "\""), std::string::npos) << refusal;   // names the folder as received
    }
}
