// The Win32 toolkit against the real system (here wine64): the library binder takes system
// libraries from the system folder, registry keys are created, listed and deleted as trees.
#include <gtest/gtest.h>

#include "test_folders.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/library_win.h"
#include "platform/registry_win.h"

using velmora::testing::exeFolder;
using namespace velmora;

TEST(LibraryBinder, SystemLibrariesComeFromTheSystemFolder) {
    char system[MAX_PATH] = {};
    const std::string systemFolder(system, GetSystemDirectoryA(system, MAX_PATH));
    for (const char* name : {"version.dll", "msi.dll", "OLEAUT32"}) {
        const HMODULE module = platform::win::systemLibrary(name);
        ASSERT_NE(module, nullptr) << name;
        char path[MAX_PATH] = {};
        const std::string file(path, GetModuleFileNameA(module, path, MAX_PATH));
        EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, file.c_str(), static_cast<int>(systemFolder.size()),
                                 systemFolder.c_str(), static_cast<int>(systemFolder.size())),
                  CSTR_EQUAL)
            << name << " from " << file;
    }
    // Only bare names: a path is not a system library.
    EXPECT_FALSE(platform::win::Library::loadSystem(exeFolder() + "kel.lib"));
    EXPECT_EQ(platform::win::systemFunction<void (*)()>("kernel32.dll", "NoSuchFunctionAnywhere"), nullptr);
}

TEST(RegistryKey, CreateWriteAndDeleteTree) {
    const std::string path = "Software\\VelmoraToolkitTest";
    platform::win::deleteRegistryTree(HKEY_CURRENT_USER, path, 0);
    {
        auto leaf = platform::win::RegKey::create(HKEY_CURRENT_USER, path + "\\One\\Two", KEY_READ | KEY_WRITE);
        ASSERT_TRUE(leaf);
        EXPECT_TRUE(leaf->writeString("Name", "value"));
        EXPECT_TRUE(leaf->writeString("", "default"));
        EXPECT_EQ(leaf->readString("Name"), "value");
        EXPECT_EQ(leaf->readString(""), "default");
        EXPECT_TRUE(leaf->deleteValue("Name"));
        EXPECT_FALSE(leaf->deleteValue("Name"));
        EXPECT_TRUE(platform::win::RegKey::create(HKEY_CURRENT_USER, path + "\\One\\Three", KEY_WRITE));
    }
    const auto one = platform::win::RegKey::open(HKEY_CURRENT_USER, path + "\\One", KEY_READ);
    ASSERT_TRUE(one);
    auto children = one->subKeyNames();
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{"Three", "Two"}));
    // A key with sub-keys is refused as a single key; the tree goes whole.
    EXPECT_FALSE(platform::win::deleteRegistryKey(HKEY_CURRENT_USER, path, 0));
    platform::win::deleteRegistryTree(HKEY_CURRENT_USER, path, 0);
    EXPECT_FALSE(platform::win::RegKey::open(HKEY_CURRENT_USER, path, KEY_READ));
}
