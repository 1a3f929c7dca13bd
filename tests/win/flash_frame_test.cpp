// The Flash frame with a player control under a real window system. The player is a stand-in
// (tests/win_tools/fake_flash_player.cpp, registered under the player's class id), since Wine
// has none: a frame registers the shipped player, hosts it in place, hands it the movie, sizes
// itself from the movie header and starts and stops it with the page's binding.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/dialog_pages.h"
#include "dialogs/flash_player_win.h"
#include "forms/form_text.h"
#include "dialogs/page_screen_win.h"
#include "platform/file_system.h"
#include "script/commands/system_changes_platform.h"
#include "state/run_context.h"
#include "state/variables.h"
#include "test_folders.h"

using namespace velmora;
using namespace velmora::dialogs;
using velmora::testing::exeFolder;
namespace fs = std::filesystem;

namespace {

// The first bytes of a stored 550 x 400 pixel movie.
const std::vector<std::uint8_t> kMovieHeader = {'F', 'W', 'S', 10, 0x40, 0, 0, 0, 0x78, 0x00, 0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0, 0x00};

// A folder of its own under the temporary folder, removed afterwards.
struct TempFolder {
    std::string path;
    explicit TempFolder(const std::string& name) {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + "\\";
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);   // a player library still loaded stays
    }
};

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void handlePendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

HWND playerWindow(HWND under) { return FindWindowExA(under, nullptr, "VelmoraFakeMoviePlayer", nullptr); }

// The player window anywhere below a window.
BOOL CALLBACK findPlayer(HWND window, LPARAM found) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) != "VelmoraFakeMoviePlayer") return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

std::string windowText(HWND window) {
    char text[1024] = {};
    return std::string(text, static_cast<std::size_t>(GetWindowTextA(window, text, sizeof text)));
}

std::string registeredServer() {
    char value[MAX_PATH] = {};
    LONG size = sizeof value;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}\\InprocServer32", value, &size) !=
        ERROR_SUCCESS)
        return {};
    return value;
}

// The player class registered to nothing: every test starts from a system without a player.
void unregisterPlayer() {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}\\InprocServer32");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}");
}

struct FrameWindow {
    HWND window = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 700, 500,
                                  nullptr, nullptr, nullptr, nullptr);
    ~FrameWindow() { DestroyWindow(window); }
};

} // namespace

TEST(FlashFrame, TheShippedPlayerIsRegisteredHostedAndDriven) {
    unregisterPlayer();
    TempFolder support("flash-support"), system("flash-system");
    const std::string shipped = support.path + "flash.ocx";
    ASSERT_TRUE(CopyFileA((exeFolder() + "fake-flash-player.dll").c_str(), shipped.c_str(), FALSE));
    const std::string movie = support.path + "movie.swf";
    writeBytes(movie, kMovieHeader);
    FrameWindow frame;
    {
        FlashPlayerHost host(frame.window, system.path);
        // No player in the system folder: the shipped one (version 10.0) is newer and registered
        // from the system folder's copy.
        EXPECT_EQ(host.HighestInstalledVersion(), 0u);
        EXPECT_EQ(host.FileVersion(shipped), 0x000A0000u);
        const FlashFrameSettings settings{shipped, true, true, false};
        const FlashLoadResult loaded = LoadFlashMovie(host, settings, movie, kMovieHeader, true);
        ASSERT_TRUE(loaded.playing);
        EXPECT_EQ(registeredServer(), system.path + "flash.ocx");
        EXPECT_EQ(host.HighestInstalledVersion(), 0x000A0000u);   // now it is installed
        ASSERT_TRUE(loaded.frameSize);
        EXPECT_EQ(loaded.frameSize->width, 550);
        host.Place(loaded.playerSize);
        host.Click();
        host.Play();
        handlePendingMessages();
        const HWND player = playerWindow(frame.window);
        ASSERT_TRUE(player);
        EXPECT_EQ(windowText(player), "movie=" + movie + " loop=1 playing=1 clicks=1");
        RECT r;
        GetClientRect(player, &r);
        EXPECT_EQ(r.right, 548);   // not scaled: the movie's size less 2
        EXPECT_EQ(r.bottom, 398);
        host.Stop();
        EXPECT_EQ(windowText(player), "movie=" + movie + " loop=1 playing=0 clicks=1");
        host.DestroyPlayer();
        EXPECT_FALSE(IsWindow(player));

        // A movie the player cannot load completely: re-registered, tried once more, given up.
        const std::string partial = support.path + "partial.swf";
        writeBytes(partial, kMovieHeader);
        EXPECT_FALSE(LoadFlashMovie(host, settings, partial, kMovieHeader, false).playing);
        EXPECT_FALSE(playerWindow(frame.window));
    }
    unregisterPlayer();
    {
        // Registration switched off and no player registered: nothing plays.
        FlashPlayerHost host(frame.window, system.path);
        const FlashFrameSettings settings{shipped, false, false, true};
        EXPECT_FALSE(LoadFlashMovie(host, settings, movie, kMovieHeader, false).playing);
        EXPECT_EQ(registeredServer(), "");
    }
}

TEST(FlashFrame, BindingAPagePlaysItsMovieAndUnbindingStopsIt) {
    unregisterPlayer();
    TempFolder support("flash-page");
    ASSERT_TRUE(CopyFileA((exeFolder() + "fake-flash-player.dll").c_str(), (support.path + "flash.ocx").c_str(), FALSE));
    writeBytes(support.path + "movie.swf", kMovieHeader);
    const std::string definition = R"(object Movie: TPoolTemplate
  Caption = 'Movie page'
  ClientHeight = 480
  ClientWidth = 640
  object Frame1: TFlashFrame
    Left = 20
    Top = 20
    Width = 100
    Height = 80
    Tag = 1
    AutoSize = True
    Loop = True
  end
  object Frame2: TFlashFrame
    Left = 20
    Top = 440
    Width = 300
    Height = 30
    Tag = 1
    AutoRegisterFlash = False
  end
end
)";
    TVariableManager vars;
    RunContext run;
    ComponentModel components{TextList{}};
    PageTranslations noLanguage;
    DialogPages pages{PageServices{vars, components, localFileSystem(),
                                   [](const std::string&) { return std::int64_t{1} << 30; }, noLanguage}};
    pages.InitDialogEngine(support.path);
    pages.AddDialog("movie", Form::FromDefinition(forms::ParseFormText(definition), "movie.dfm"));
    const std::unique_ptr<DialogEngine> wizard = CreateWindowsWizard(pages, vars, run);
    std::string name;
    wizard->BindDialog("movie");
    const HWND page = reinterpret_cast<HWND>(wizard->ShowDialog("movie", name, false));
    handlePendingMessages();

    HWND player = nullptr;
    EnumChildWindows(page, findPlayer, reinterpret_cast<LPARAM>(&player));
    ASSERT_TRUE(player);
    const std::string played = windowText(player);
    EXPECT_NE(played.find("movie.swf loop=1 playing=1 clicks=1"), std::string::npos) << played;
    Form& form = *pages.Find("movie");
    EXPECT_EQ(form.find("Frame1")->integer("Width"), 550);   // sized from the movie header
    EXPECT_EQ(form.find("Frame1")->integer("Height"), 400);
    RECT frameRect;
    GetClientRect(GetParent(player), &frameRect);
    EXPECT_EQ(frameRect.right, 550);
    // The second frame found the player registered by the first and plays too.
    EXPECT_EQ(form.find("Frame2")->text("Caption"), "");

    wizard->UnbindDialog("movie");
    handlePendingMessages();
    EXPECT_FALSE(IsWindow(player));
    wizard->HideCurrentDialog("");
    wizard->FreeDialogEngine();
    handlePendingMessages();
    commands::system_changes::registerLibrary(support.path + "flash.ocx", false);
    unregisterPlayer();
    DeleteFileA("C:\\windows\\system32\\flash.ocx");   // the frame registered its copy there
}
