// Libraries and the setup under wine64: a setup run from a folder holding a planted msi.dll
// never loads it, the engine's images import only libraries Windows always takes from its own
// folder, and a library whose registration crashes is a FALSE result, not the end of the setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>

#include "wine_setup.h"

using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

WineSetup builtWithScript(const std::string& name, const std::string& script) {
    WineSetup setup(name);
    writeText(setup.path("package.msi"), "package");
    setup.build("[product]\ntitle: Library Safety\nproduct-code: {2B3C4D5E-6F70-4A1B-9C2D-3E4F5A6B7C8D}\n"
                "[build]\npackage: package.msi\n[script]\n" +
                script);
    return setup;
}

std::string builtFile(const std::string& relative) { return std::string(VELMORA_WIN64_DIR) + "/" + relative; }

// Wine normally takes its own copy of a system library even when one lies beside the program;
// Windows takes the one beside the program. Preferring native copies of msi.dll makes Wine search
// as Windows does, so a planted one is found wherever the engine would let it be found.
//
// version.dll cannot be shown the same way under Wine: Wine's own user32 imports it and so loads
// a planted copy while any program starts, before the program's first instruction (on Windows
// user32 is a known system library whose imports are known ones too). For version.dll what the
// engine decides is whether its image imports it, which the import test below checks.
const std::pair<std::string, std::string> kPreferPlantedMsi{"WINEDLLOVERRIDES",
                                                           "mscoree,mshtml=;winemenubuilder.exe=d;msi=n,b"};

// --- the import directories of a PE image -------------------------------------------------

std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
    if (at + size > bytes.size()) throw std::runtime_error("truncated image");
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Names of the libraries the image imports, directly and delay-loaded, in lower case.
std::set<std::string> importedLibraries(const std::string& path) {
    const std::string image = readText(path);
    const std::size_t pe = le(image, 0x3C, 4);
    if (image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) throw std::runtime_error("not a PE image: " + path);
    const std::size_t sections = le(image, pe + 6, 2);
    const std::size_t optional = pe + 24;
    const std::size_t optionalSize = le(image, pe + 20, 2);
    const bool plus = le(image, optional, 2) == 0x20B;
    const std::size_t directories = optional + (plus ? 112 : 96);
    const auto fileOffset = [&](std::uint32_t rva) -> std::size_t {
        for (std::size_t s = 0; s < sections; ++s) {
            const std::size_t header = optional + optionalSize + s * 40;
            const std::uint32_t address = le(image, header + 12, 4), size = le(image, header + 16, 4);
            if (rva >= address && rva < address + size) return rva - address + le(image, header + 20, 4);
        }
        throw std::runtime_error("address outside the sections");
    };
    const auto nameAt = [&](std::uint32_t rva) {
        std::string name = image.c_str() + fileOffset(rva);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    };
    std::set<std::string> names;
    // Import directory (1): 20-byte descriptors, the name at +12. Delay-load directory (13):
    // 32-byte descriptors, the name at +4. Both end with an all-zero descriptor.
    for (const auto& [index, size, nameField] : {std::tuple{1, 20, 12}, std::tuple{13, 32, 4}}) {
        const std::uint32_t rva = le(image, directories + index * 8, 4);
        if (rva == 0) continue;
        for (std::size_t at = fileOffset(rva);; at += size) {
            const std::uint32_t name = le(image, at + nameField, 4);
            if (name == 0) break;
            names.insert(nameAt(name));
        }
    }
    return names;
}

} // namespace

TEST(DllPlanting, MsiLibraryBesideTheSetupIsNeverLoaded) {
    WineSetup setup = builtWithScript("dll_planting", R"(Is MSI Setup Installed
  | {0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0}
  | INSTALLED
Write to Text File
  | $EXEDIR$out.txt
  | installed=$INSTALLED$
  | FALSE
)");
    fs::copy_file(builtFile("tests/planted/msi.dll"), setup.path("msi.dll"));
    ASSERT_EQ(setup.run({"/s"}, {kPreferPlantedMsi}), 0);
    // The system's installer answered: the planted one calls every product installed.
    EXPECT_EQ(readText(setup.path("out.txt")), "installed=FALSE\r\n");
    EXPECT_FALSE(fs::exists(setup.path("planted-msi.dll.txt"))) << readText(setup.path("planted-msi.dll.txt"));
}

TEST(DllPlanting, EngineImagesImportOnlyKnownSystemLibraries) {
    // Libraries that every Windows version from 7 on lists among its known libraries (always
    // mapped from the system folder, never searched for). A library outside this set must be
    // loaded at run time through the library binder instead.
    const std::set<std::string> known = {"kernel32.dll", "user32.dll", "gdi32.dll",  "advapi32.dll",
                                         "shell32.dll",  "ole32.dll",  "oleaut32.dll", "msvcrt.dll"};
    for (const std::string& image : {WineSetup::stubPath(64), WineSetup::stubPath(32), WineSetup::kelLibraryPath()}) {
        if (!fs::exists(image)) {
            ADD_FAILURE() << "not built: " << image;
            continue;
        }
        for (const std::string& library : importedLibraries(image))
            EXPECT_TRUE(known.count(library)) << image << " imports " << library;
    }
}

TEST(RegisterLibrary, CrashingRegistrationGivesFalseAndTheSetupGoesOn) {
    WineSetup setup = builtWithScript("register_library_crash", R"(Register Library
  | $EXEDIR$faulting-server.dll
  | TRUE
  | $REGISTERED$
Register Library
  | $EXEDIR$faulting-server.dll
  | FALSE
  | $UNREGISTERED$
Write to Text File
  | $EXEDIR$out.txt
  | registered=$REGISTERED$ unregistered=$UNREGISTERED$
  | FALSE
)");
    fs::copy_file(builtFile("tests/faulting-server.dll"), setup.path("faulting-server.dll"));
    ASSERT_EQ(setup.run({"/s"}), 0);
    EXPECT_EQ(readText(setup.path("out.txt")), "registered=FALSE unregistered=TRUE\r\n");
}
