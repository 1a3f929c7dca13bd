// Fuzzes the exported functions as a caller drives them: the input is written to a file in a
// scratch folder, listed, and extracted into that folder with the listed paths handed back
// (every entry, or every other one), callbacks answering from the input's bytes. Properties:
// the listing's records are readable and match their count; nothing appears in the scratch
// folder outside the output folder; every call leaves a known error code.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_7z_input.h"
#include "fuzz_check.h"
#include "kel/kel_abi.h"

using velmora::fuzz::check;
namespace fs = std::filesystem;

namespace {

std::uint8_t gChoices = 0;

int32_t KEL_CALL password(char* buffer) {
    static const char kSecret[] = "secret";
    std::copy(kSecret, kSecret + sizeof kSecret, buffer);
    return (gChoices & 1) ? 1 : 0;
}
int32_t KEL_CALL progress(const char* path, uint64_t done, uint64_t total) {
    check(path != nullptr && done <= total);
    return (gChoices & 2) ? 0 : 1;
}
int32_t KEL_CALL entryError(const char* path, int32_t code) {
    check(path != nullptr && code >= 1001 && code <= 1012);
    return (gChoices & 4) ? 0 : 1;
}
int32_t KEL_CALL overwrite(const char* existing, uint32_t, uint32_t, uint32_t, uint32_t, const char* entry, uint32_t,
                           uint32_t, uint32_t, uint32_t) {
    check(existing != nullptr && entry != nullptr);
    return (gChoices >> 3) % 5;
}

bool knownCode(int32_t code) { return code == 0 || (code >= 1001 && code <= 1012); }

const fs::path& scratch() {
    static const fs::path path = fs::temp_directory_path() / ("kel_fuzz_exports_" + std::to_string(::getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::vector<std::uint8_t> bytes = velmora::fuzz::archiveBytes(input, size);
    gChoices = size > 3 ? input[3] : 0;
    fs::remove_all(scratch());
    fs::create_directories(scratch());
    const std::string archive = (scratch() / "in.7z").string(), out = (scratch() / "out").string();
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    KelListEntry* entries = nullptr;
    int32_t count = 0;
    const intptr_t handle = OpenListArchive(archive.c_str(), 0, password, 0, 0, 0, nullptr, &entries, &count);
    check(knownCode(GetLastArchiveError(0)));
    if (handle == 0) {
        check(count == 0 && GetLastArchiveError(0) != 0);
        return 0;
    }
    check(count >= 0 && (count == 0 || entries != nullptr));
    std::vector<std::string> paths;
    for (int32_t i = 0; i < count; ++i) {
        check(entries[i].path != nullptr);
        if ((gChoices & 0x80) == 0 || i % 2 == 0) paths.emplace_back(entries[i].path);
    }
    check(CloseListArchive(handle) == 1);
    if (count > 4096) return 0;  // listed; extracting that many files to disk is too slow here

    std::vector<const char*> list;
    for (const std::string& p : paths) list.push_back(p.c_str());
    const KelFileList files{list.data(), static_cast<uint32_t>(list.size())};
    const int32_t ok = ExtractArchive(archive.c_str(), 1, out.c_str(), (gChoices & 0x40) ? nullptr : &files,
                                      (gChoices & 0x20) ? KEL_PATHS_NONE : KEL_PATHS_FULL, nullptr, password, progress,
                                      entryError, overwrite);
    const int32_t code = GetLastArchiveError(0);
    check(knownCode(code) && (ok == 1) == (code == 0));
    for (const auto& e : fs::directory_iterator(scratch())) check(e.path().filename() == "in.7z" || e.path().filename() == "out");
    return 0;
}
