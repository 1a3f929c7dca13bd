// Extraction speed of the archive library's 7z decoder against 7zz (one thread) and bsdtar on
// the same archives, in one run, on two data sets:
//   1: >= 100 MB of text (C headers) and executables (ELF from /usr/bin, PE DLLs of mingw);
//   2: up to 136 MB of Wine's PE DLLs, perl modules and text documents (what the system has);
// each archived by 7zz at -mx5 (LZMA2, BCJ on the executables), -mx9 (BCJ2) and -mx1, and
// set 1 also with a password and an encrypted header. The data sets and archives are cached
// in $TMPDIR/velmora_bench_7z (delete it to rebuild). Times are medians of five runs, the
// three readers taking turns.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_7z_support.h"
#include "kel/kel_abi.h"

using namespace bench7z;

namespace {

bool isElf(const fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    char magic[4] = {};
    const bool elf = std::fread(magic, 1, 4, f) == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
    std::fclose(f);
    return elf;
}

void makeSet1(const fs::path& data) {
    copyFiles("/usr/include", data / "text", 56 * kMiB, [](const fs::path&) { return true; });
    copyFiles("/usr/lib/gcc/x86_64-w64-mingw32", data / "pe", 18 * kMiB, [](const fs::path& p) { return p.extension() == ".dll"; });
    copyFiles("/usr/x86_64-w64-mingw32/lib", data / "pe", 18 * kMiB, [](const fs::path& p) { return p.extension() == ".dll"; });
    copyFiles("/usr/bin", data / "elf", 30 * kMiB, isElf);
}

} // namespace

int main(int argc, char** argv) {
    // Arguments, when given, choose the archives whose names start with one of them ("2" for set 2).
    auto chosen = [&](const char* name) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(name).rfind(argv[i], 0) == 0) return true;
        return false;
    };
    const fs::path root = fs::temp_directory_path() / "velmora_bench_7z";
    buildOnce(root / "data", makeSet1);
    buildOnce(root / "data2", makeSet2);

    struct Set {
        const char* name;
        const char* data;
        const char* switches;
        const char* password;
    };
    const Set sets[] = {
        {"1 -mx5 LZMA2", "data", "-mx5", nullptr},
        {"1 -mx9 BCJ2", "data", "-mx9", nullptr},
        {"1 -mx1", "data", "-mx1", nullptr},
        {"1 -mx5 AES -mhe=on", "data", "-mx5 -pbench -mhe=on", "bench"},
        {"2 -mx5 LZMA2", "data2", "-mx5", nullptr},
        {"2 -mx9 BCJ2", "data2", "-mx9", nullptr},
        {"2 -mx1", "data2", "-mx1", nullptr},
    };
    for (const char* d : {"data", "data2"})
        std::printf("data set %s: %.1f MB\n", d, treeSize(root / d) / 1e6);
    const fs::path out = outputFolder(root, "velmora_bench_7z_out");
    std::printf("\nthroughput in MB/s of output, wall time | CPU time (medians of 5); ratio = our throughput / theirs\n");
    std::printf("%-20s %8s %17s %17s %17s %15s %15s\n", "archive", "packed", "ours", "7zz -mmt1", "bsdtar", "vs 7zz",
                "vs bsdtar");
    for (const Set& s : sets) {
        if (!chosen(s.name)) continue;
        const fs::path data = root / s.data;
        const std::uint64_t bytes = treeSize(data);
        std::string file = std::string(s.data) + s.switches + ".7z";
        std::replace(file.begin(), file.end(), ' ', '_');
        const fs::path archive = root / file;
        if (!fs::exists(archive)) {
            std::printf("creating %s ...\n", s.name);
            std::fflush(stdout);
            if (!run("cd '" + data.string() + "' && 7zz a " + s.switches + " '" + archive.string() + "' .")) {
                std::printf("7zz failed for %s\n", s.name);
                return 1;
            }
        }
        const std::string pw = s.password ? std::string(" -p").append(s.password) : std::string();
        std::vector<std::function<bool()>> extracts = {
            [&] {
                return ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, KEL_PATHS_FULL, s.password, nullptr,
                                      nullptr, nullptr, nullptr) == 1;
            },
            [&] { return run("7zz x -mmt1 -y" + pw + " -o'" + out.string() + "' '" + archive.string() + "'"); },
        };
        if (!s.password)
            extracts.push_back([&] { return run("bsdtar -xf '" + archive.string() + "' -C '" + out.string() + "'"); });
        const std::vector<Timing> times = medianTimes(out, extracts);
        const Timing ours = times[0], sevenZip = times[1], bsdtar = s.password ? Timing{} : times[2];
        if (ours.wall < 0) {
            std::printf("%-20s our extraction failed: error %d\n", s.name, GetLastArchiveError(0));
            continue;
        }
        auto speeds = [&](const Timing& t) {
            char text[32] = "n/a";
            if (t.wall > 0) std::snprintf(text, sizeof text, "%7.1f | %7.1f", bytes / 1e6 / t.wall, bytes / 1e6 / t.cpu);
            return std::string(text);
        };
        auto ratios = [&](const Timing& t) {
            char text[32] = "n/a";
            if (t.wall > 0) std::snprintf(text, sizeof text, "%5.2fx | %5.2fx", t.wall / ours.wall, t.cpu / ours.cpu);
            return std::string(text);
        };
        std::printf("%-20s %6.1fMB %17s %17s %17s %15s %15s\n", s.name, fs::file_size(archive) / 1e6, speeds(ours).c_str(),
                    speeds(sevenZip).c_str(), speeds(bsdtar).c_str(), ratios(sevenZip).c_str(), ratios(bsdtar).c_str());
        std::fflush(stdout);
    }
    std::printf("\n(bsdtar cannot read encrypted 7z archives)\n");
    return 0;
}
