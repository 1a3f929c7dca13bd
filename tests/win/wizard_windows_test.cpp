// The wizard's windows under a real window system: the standard pages shown one after another
// as a setup does (non-modal, bound each time), a hundred page switches, and what is left of
// windows and drawing objects afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dialogs/dialog_pages.h"
#include "forms/form_text.h"
#include "dialogs/page_screen_win.h"
#include "platform/file_system.h"
#include "state/run_context.h"
#include "state/variables.h"

using namespace velmora;
using namespace velmora::dialogs;

namespace {

std::unique_ptr<Form> standardPage(const std::string& name) {
    std::ifstream in(std::string("Z:") + VELMORA_SOURCE_DIR + "/pages/standard/" + name + ".dfm.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return Form::FromDefinition(forms::ParseFormText(text.str()), name + ".dfm");
}

// Windows of this thread, top-level and child (callbacks with the system's calling convention,
// so that the 32-bit build compiles).
BOOL CALLBACK countChild(HWND, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

BOOL CALLBACK countTopLevel(HWND window, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    EnumChildWindows(window, countChild, counter);
    return TRUE;
}

int windowCount() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countTopLevel, reinterpret_cast<LPARAM>(&count));
    return count;
}

void handlePendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

TEST(WizardWindows, AHundredPageSwitchesLeaveNoWindowsOrDrawingObjectsBehind) {
    TVariableManager vars;
    vars.DefineVariable("TARGETDIR", R"(C:\Program Files\Sample)", AssignmentOrigin::Command);
    RunContext run;
    ComponentModel components{TextList{}};
    for (const char* name : {"Program", "Program\\Help", "Samples"}) components.DefineComponent(name, "A part", true);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    PageTranslations noLanguage;
    DialogPages pages{PageServices{vars, components, localFileSystem(),
                                   [](const std::string&) { return std::int64_t{1} << 30; }, noLanguage}};
    pages.InitDialogEngine(temp);
    const std::vector<std::string> keys = {"welcome", "license", "destination", "components", "ready", "finish"};
    for (const std::string& key : keys) pages.AddDialog(key, standardPage(key));
    const std::unique_ptr<DialogEngine> wizard = CreateWindowsWizard(pages, vars, run);

    auto show = [&](const std::string& key) {
        std::string name;
        wizard->BindDialog(key);
        wizard->ShowDialog(key, name, false);
        handlePendingMessages();   // painted, with its fonts, brushes and pictures in use
    };
    const HANDLE process = GetCurrentProcess();
    const int windowsBefore = windowCount();
    for (const std::string& key : keys) show(key);   // first use: window classes, shared resources
    const int windowsShown = windowCount();
    const DWORD gdiShown = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD userShown = GetGuiResources(process, GR_USEROBJECTS);
    ASSERT_GT(windowsShown, windowsBefore + 5);   // a page with its controls is on screen

    for (int i = 0; i < 100; ++i) show(keys[static_cast<std::size_t>(i) % keys.size()]);
    EXPECT_EQ(windowCount(), windowsShown);
    // The system's own counts where it keeps them (Wine reports none).
    if (gdiShown > 0) {
        EXPECT_LE(GetGuiResources(process, GR_GDIOBJECTS), gdiShown + 2);
    }
    if (userShown > 0) {
        EXPECT_LE(GetGuiResources(process, GR_USEROBJECTS), userShown + 2);
    }

    wizard->HideCurrentDialog("");
    wizard->FreeDialogEngine();
    handlePendingMessages();
    EXPECT_EQ(windowCount(), windowsBefore);
}
