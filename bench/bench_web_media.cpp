// A web block of about 100 MB fetched, extracted and placed by a silent setup under wine64,
// against `curl -o` of the same address followed by `7zz x` into a folder, in one run.
//
// The setup (build kind 2, one Install Files statement whose files all come from the web block
// "web", packed by velmora-build with 7zz -mx5 and its SHA-256 recorded) runs the script
//   Web Media Block (one address: lighttpd on a loopback port), Install Files, Terminate with Exit Code
// so its time covers Wine's and the engine's start-up, the download to the data folder, the
// digest check, the extraction by kel.lib into %TEMP%\qorv\, the moves into the cache and the
// archive's removal, and no installation. It runs twice per round: with the system download
// service (urlmon, Wine's; what a setup uses first) and with the HTTP client (WinHTTP, urlmon
// switched off for the run). The peers: curl then 7zz with its default threads, and with -mmt1.
// An empty setup (the same engine, a script of Terminate with Exit Code alone) shows the fixed
// start-up cost of an engine run under Wine, and a setup whose Extract 7Zip Archive statement
// unpacks the archive from disk shows kel.lib under Wine without the media steps. Two more give
// the floor those are measured against: velmora-write-floor, a minimal Win32 program that writes
// the same names and sizes from memory under wine64 (Wine's cost per file and byte, no decoding),
// and kel's ExtractArchive run natively on the same archive (the decoding). The goals printed at
// the end: kel.lib alone within 1.25x of the two together, the whole engine within 1.15x of
// kel.lib alone.
//
// Wall times, medians of three rounds (an engine run takes tens of seconds under Wine); every round runs each contender once, so a change in the
// machine's load meets all of them alike. Each run starts from nothing: no cache folder, no
// staging folder, an empty urlmon cache, no earlier download; the server's access log must show
// one whole transfer of the archive per run, so a cached answer cannot pass for a download.
//
// The data set (text from /usr/share, executables and libraries from /usr/lib) and the built
// setup are kept in $TMPDIR/velmora_bench_web_media (the setup is built again when the engine,
// kel.lib or velmora-build is newer). scripts/bench.sh builds the win64 engine and sets
// VELMORA_ROOT, VELMORA_WIN64_DIR and VELMORA_BUILDER.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench_7z_support.h"
#include "kel/kel_abi.h"
#include "loopback_server.h"

using namespace bench7z;
using namespace velmora::testing;

namespace {

constexpr int kRounds = 3;
constexpr int kSetupExitCode = 7;   // the scripts' last statement; anything else is a failed run
const std::string kRevision = "{7A3C1E52-0B4D-4F68-9E21-5C8D7B6A4F30}";

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The exit code of a shell command (output discarded), -1 when it did not exit normally.
int exitCode(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const fs::path& p) {
    std::string out(1, '\'');
    out.append(p.string()).push_back('\'');
    return out;
}

// A host path in its Windows form (the prefix's Z: drive).
std::string windowsPath(const fs::path& p) {
    std::string windows = "Z:" + p.string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// A command-line variable NAME=path with the path in its Windows form, quoted for the shell.
std::string pathVariable(const std::string& name, const fs::path& p) {
    std::string out(" ");
    out.append(shellQuoted(name + "=" + windowsPath(p)));
    return out;
}

// One "name<TAB>size" line per file of the flat data folder, for the floor writer.
void writeManifest(const fs::path& data, const fs::path& manifest) {
    std::ofstream out(manifest);
    for (const auto& e : fs::directory_iterator(data))
        out << e.path().filename().string() << '\t' << fs::file_size(e.path()) << '\n';
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isElf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// Install Files takes the files of one folder: the tree is flattened, each name made unique
// (also ignoring letter case) by its number and kept to characters every Windows name allows.
void flatten(const fs::path& tree, const fs::path& flat) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(tree))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    fs::create_directories(flat);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string name = files[i].filename().string();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
        char number[32];
        std::snprintf(number, sizeof number, "%05zu_", i);
        fs::rename(files[i], flat / (number + name));
    }
    fs::remove_all(tree);
}

// About 100 MB: Wine's PE DLLs and ELF shared libraries from /usr/lib, perl modules and
// documents from /usr/share.
void makeData(const fs::path& data) {
    const fs::path tree = data.string() + ".tree";
    fs::remove_all(tree);
    copyFiles("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", tree / "pe", 35 * kMiB,
              [](const fs::path& p) { return hasExtension(p, {".dll", ".exe"}); });
    copyFiles("/usr/lib/x86_64-linux-gnu", tree / "elf", 25 * kMiB, [](const fs::path& p) {
        return p.string().find("/wine/") == std::string::npos && p.filename().string().find(".so") != std::string::npos &&
               isElf(p);
    });
    copyFiles("/usr/share/perl", tree / "perl", 22 * kMiB,
              [](const fs::path& p) { return hasExtension(p, {".pm", ".pl", ".pod"}); });
    copyFiles("/usr/share/doc", tree / "doc", 18 * kMiB, [](const fs::path& p) {
        return !hasExtension(p, {".gz", ".xz", ".bz2", ".png", ".jpg", ".gif", ".pdf", ".zip"});
    });
    flatten(tree, data);
}

enum class Script { Empty, WebBlock, ExtractOnly };

std::string project(Script script) {
    std::string text = "[product]\ntitle: Media Bench\nproduct-code: {7A3C1E52-1111-4F68-9E21-5C8D7B6A4F30}\nrevision-code: " +
                       kRevision + "\nbuild-kind: 2\n[build]\npackage: package.msi\n[script]\n";
    // The address names the port through a variable given on the command line: the server's
    // port changes from run to run, the cached setup does not.
    if (script == Script::WebBlock)
        text += "Web Media Block\n  | web\n  | http://127.0.0.1:$BENCHPORT$/web.7zip\n"
                "Install Files\n  header: 0000B001\n  media: web\\\n  | files\n  | \n  | $TARGETDIR$\n";
    // kel.lib under Wine without the media steps: the archive on disk into a folder.
    if (script == Script::ExtractOnly)
        text += "Extract 7Zip Archive\n  | $ARCHIVE$\n  | $OUTDIR$\n  | RESULT\n  | \n  | TRUE\n  | TRUE\n";
    return text + "Terminate with Exit Code\n  | " + std::to_string(kSetupExitCode) + "\n";
}

struct Tools {
    fs::path root, stub, kel, builder, floorWriter;
};

// Writes setup.exe and what goes beside it into `folder`; the project's files come from `data`.
bool buildSetup(const Tools& tools, const fs::path& folder, const fs::path& data, Script script) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "package.msi") << "package";
    if (script == Script::WebBlock) fs::create_directory_symlink(data, folder / "files");
    std::ofstream(folder / "project.txt") << project(script);
    return exitCode(shellQuoted(tools.builder) + " build " + shellQuoted(folder / "project.txt") + " --stub " + shellQuoted(tools.stub) +
                    " --out " + shellQuoted(folder) + " --kel " + shellQuoted(tools.kel)) == 0;
}

bool newerThan(const fs::path& a, const fs::path& b) {
    return !fs::exists(b) || fs::last_write_time(a) > fs::last_write_time(b);
}

// lighttpd serving `documents` on a loopback port, with an access log, for the object's life.
class Lighttpd {
public:
    Lighttpd(const fs::path& documents, const fs::path& folder)
        : port_(freeLoopbackPort()), log_(folder / "access.log"), process_(start(documents, folder, port_, log_)),
          up_(process_.started() && waitForPort(port_)) {}

    bool up() const { return up_; }
    int port() const { return port_; }

    // Whole transfers of `bytes` the log shows (status 200 and that many body bytes). The log
    // is written a moment after the response, so a count lower than `atLeast` is read again
    // for up to two seconds.
    int wholeTransfers(std::uint64_t bytes, int atLeast) const {
        const std::string mark = "\" 200 " + std::to_string(bytes) + " ";
        int count = 0;
        for (int i = 0; i < 40; ++i) {
            const std::string text = readAll(log_);
            count = 0;
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
            if (count >= atLeast) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return count;
    }

private:
    // The configuration is written before the server starts with it.
    static velmora::testing::ServerProcess start(const fs::path& documents, const fs::path& folder, int port,
                                                 const fs::path& log) {
        fs::remove(log);
        const fs::path conf = folder / "lighttpd.conf";
        std::ofstream(conf) << "server.modules = (\"mod_accesslog\")\nserver.document-root = \"" << documents.string()
                            << "\"\nserver.port = " << port << "\nserver.bind = \"127.0.0.1\"\nserver.errorlog = \""
                            << (folder / "error.log").string() << "\"\naccesslog.filename = \"" << log.string() << "\"\n";
        return velmora::testing::ServerProcess({"lighttpd", "-D", "-f", conf.string()});
    }

    int port_;
    fs::path log_;
    velmora::testing::ServerProcess process_;
    bool up_;
};

struct Contender {
    std::string name;
    std::function<void()> prepare;   // untimed: clears what the last run left
    std::function<bool()> run;           // timed
    std::function<std::string()> check;  // untimed: what is wrong with the run's result, empty when nothing
};

// Median wall time of each contender over the rounds; nullopt for one that failed a run or
// its check (which is then reported and left out of later rounds).
std::vector<std::optional<double>> medianWalls(const std::vector<Contender>& contenders) {
    std::vector<std::vector<double>> walls(contenders.size());
    std::vector<bool> failed(contenders.size(), false);
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            if (failed[k]) continue;
            contenders[k].prepare();
            const auto start = std::chrono::steady_clock::now();
            const bool ran = contenders[k].run();
            walls[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            const std::string fault = ran ? contenders[k].check() : "the command failed";
            if (!fault.empty()) {
                std::printf("  %s: run %d failed: %s\n", contenders[k].name.c_str(), round + 1, fault.c_str());
                failed[k] = true;
            }
        }
        std::printf("  round %d of %d done\n", round + 1, kRounds);
        std::fflush(stdout);
    }
    std::vector<std::optional<double>> medians(contenders.size());
    for (std::size_t k = 0; k < contenders.size(); ++k) {
        if (failed[k]) continue;
        std::sort(walls[k].begin(), walls[k].end());
        medians[k] = walls[k][walls[k].size() / 2];
    }
    return medians;
}

std::string seconds(const std::optional<double>& t) {
    char text[32] = "failed";
    if (t) std::snprintf(text, sizeof text, "%7.2f s", *t);
    return text;
}

// Peer time / engine time: above 1 the engine is faster.
std::string ratio(const std::optional<double>& peer, const std::optional<double>& ours) {
    char text[32] = "n/a";
    if (peer && ours && *ours > 0) std::snprintf(text, sizeof text, "%6.2fx", *peer / *ours);
    return text;
}

} // namespace

int main() {
    const Tools tools{env("VELMORA_ROOT"), fs::path(env("VELMORA_WIN64_DIR")) / "engine" / "velmora-stub.exe",
                      fs::path(env("VELMORA_WIN64_DIR")) / "kel" / "kel.lib", env("VELMORA_BUILDER"),
                      fs::path(env("VELMORA_WIN64_DIR")) / "tests" / "velmora-write-floor.exe"};
    for (const fs::path& p : {tools.root / "scripts" / "wine-run.sh", tools.stub, tools.kel, tools.builder, tools.floorWriter})
        if (!fs::exists(p)) {
            std::printf("missing %s: run this benchmark through scripts/bench.sh\n", p.c_str());
            return 1;
        }
    const fs::path prefix = env("WINEPREFIX").empty() ? tools.root / "build" / "wineprefix" : fs::path(env("WINEPREFIX"));
    const passwd* user = getpwuid(getuid());
    const fs::path profile = prefix / "drive_c" / "users" / (user ? user->pw_name : "root");

    const fs::path root = fs::temp_directory_path() / "velmora_bench_web_media";
    const fs::path data = root / "data";
    buildOnce(data, makeData);
    const std::uint64_t dataBytes = treeSize(data);
    const auto fileCount = std::distance(fs::directory_iterator(data), fs::directory_iterator());

    // The setup with the web block; its archive goes to the server's folder, so the engine finds
    // none beside the setup and downloads it.
    const fs::path setup = root / "setup", www = root / "www", archive = www / "web.7zip";
    if (newerThan(tools.stub, setup / "setup.exe") || newerThan(tools.kel, setup / "setup.exe") ||
        newerThan(tools.builder, setup / "setup.exe") || !fs::exists(archive)) {
        std::printf("building the setup (7zz packs the web block) ...\n");
        std::fflush(stdout);
        fs::remove_all(www);
        if (!buildSetup(tools, setup, data, Script::WebBlock)) {
            std::printf("velmora-build failed\n");
            return 1;
        }
        fs::create_directories(www);
        fs::rename(setup / "web.7zip", archive);
    }
    const fs::path empty = root / "empty", extractOnly = root / "extract";
    if (!buildSetup(tools, empty, data, Script::Empty) || !buildSetup(tools, extractOnly, data, Script::ExtractOnly)) {
        std::printf("velmora-build failed for the empty or the extracting setup\n");
        return 1;
    }
    const std::uint64_t archiveBytes = fs::file_size(archive);

    const fs::path work = root / "run";
    fs::create_directories(work);
    const Lighttpd server(www, work);
    if (!server.up()) {
        std::printf("lighttpd did not start\n");
        return 1;
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/web.7zip";

    // The engine's moves and 7zz's output go to the same file system (a move across file
    // systems would be a copy the peers do not make).
    struct stat workStat{}, prefixStat{};
    if (stat(work.c_str(), &workStat) == 0 && stat(prefix.c_str(), &prefixStat) == 0 && workStat.st_dev != prefixStat.st_dev)
        std::printf("note: %s and the wine prefix are on different file systems\n", work.c_str());

    const std::string wine = shellQuoted(tools.root / "scripts" / "wine-run.sh");
    const fs::path cache = work / "cache", download = work / "download.7zip", out = work / "out";
    const auto runSetup = [&](const fs::path& folder, const std::string& overrides, const std::string& variables = "") {
        return exitCode((overrides.empty() ? "" : "WINEDLLOVERRIDES='" + overrides + "' ") + wine + " " +
                        shellQuoted(folder / "setup.exe") + " /s" + pathVariable("OVERRIDECACHE", cache) +
                        " BENCHPORT=" + std::to_string(server.port()) + variables) == kSetupExitCode;
    };
    // Each run starts from nothing: no cache, no staging folder, nothing in urlmon's cache.
    const auto clearEngineState = [&] {
        fs::remove_all(cache);
        fs::remove_all(profile / "Temp" / "qorv");
        fs::remove_all(profile / "AppData" / "Local" / "Microsoft" / "Windows" / "INetCache");
    };
    const auto clearPeerState = [&] {
        fs::remove_all(out);
        fs::remove(download);
    };
    int transfers = 0;   // whole transfers the server has logged so far
    const auto transferred = [&]() -> std::string {
        const int logged = server.wholeTransfers(archiveBytes, ++transfers);
        if (logged == transfers) return {};
        transfers = logged;
        return "the server did not log one whole transfer of the archive";
    };
    const auto complete = [&](const fs::path& folder) -> std::string {
        const std::uint64_t bytes = treeSize(folder);
        return bytes == dataBytes ? std::string() : "placed " + std::to_string(bytes) + " of " + std::to_string(dataBytes) + " bytes";
    };
    const auto placed = [&]() -> std::string {
        // The marker of complete media holds the placed files' digests: it is not data.
        const fs::path marker = cache / kRevision / "web" / kRevision;
        if (!fs::exists(marker)) return "no marker of complete media";
        const std::uint64_t bytes = treeSize(cache) - fs::file_size(marker);
        if (bytes != dataBytes) return "placed " + std::to_string(bytes) + " of " + std::to_string(dataBytes) + " bytes";
        if (fs::exists(cache / kRevision / "web.7zip")) return "the download was left behind";
        return transferred();
    };
    const auto extracted = [&]() -> std::string {
        const std::string fault = complete(out);
        return fault.empty() ? transferred() : fault;
    };
    const auto peer = [&](const std::string& threads) {
        return exitCode("curl -sSf -o " + shellQuoted(download) + " " + address) == 0 &&
               exitCode("7zz x -y " + threads + "-o" + shellQuoted(out) + " " + shellQuoted(download)) == 0;
    };

    // The prefix is made ready (and the server kept alive between runs) before anything is timed.
    runSetup(empty, "");
    exitCode("WINEPREFIX=" + shellQuoted(prefix) + " /usr/lib/wine/wineserver -p 60");

    std::printf("data set: %.1f MB in %ld files; web block archive (7zz -mx5): %.1f MB; served at %s\n", dataBytes / 1e6,
                static_cast<long>(fileCount), archiveBytes / 1e6, address.c_str());
    std::printf("wall time, medians of %d rounds (each round runs every contender once)\n", kRounds);
    std::fflush(stdout);
    const auto nothing = [] { return std::string(); };
    const fs::path manifest = work / "manifest.txt";
    writeManifest(data, manifest);
    const std::vector<Contender> contenders = {
        {"empty setup", [] {}, [&] { return runSetup(empty, ""); }, nothing},
        {"kel alone: Extract 7Zip Archive of the archive on disk", clearPeerState,
         [&] { return runSetup(extractOnly, "", pathVariable("ARCHIVE", archive) + pathVariable("OUTDIR", out)); },
         [&] { return complete(out); }},
        {"engine, urlmon", clearEngineState, [&] { return runSetup(setup, ""); }, placed},
        {"engine, WinHTTP", clearEngineState, [&] { return runSetup(setup, "urlmon=d;mscoree,mshtml="); }, placed},
        {"curl + 7zz", clearPeerState, [&] { return peer(""); }, extracted},
        {"curl + 7zz -mmt1", clearPeerState, [&] { return peer("-mmt1 "); }, extracted},
        // The floor under Wine: the same names and sizes written from memory by a minimal Win32
        // program (start-up of a Wine process included, as in every engine run).
        {"floor: the files written from memory under wine64", clearPeerState,
         [&] {
             return exitCode(wine + " " + shellQuoted(tools.floorWriter) + " " + shellQuoted(windowsPath(manifest)) + " " +
                             shellQuoted(windowsPath(out))) == 0;
         },
         [&] { return complete(out); }},
        // kel's decoder natively, into the same folder.
        {"kel natively: ExtractArchive of the archive on disk", clearPeerState,
         [&] {
             return ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, KEL_PATHS_FULL, nullptr, nullptr, nullptr,
                                   nullptr, nullptr) == 1;
         },
         [&] { return complete(out); }},
    };
    const auto t = medianWalls(contenders);
    clearEngineState();
    clearPeerState();

    std::printf("\n%-60s %s\n", "empty setup run (Wine and engine start-up)", seconds(t[0]).c_str());
    for (std::size_t k = 1; k < contenders.size(); ++k)
        std::printf("%-60s %s\n", contenders[k].name.c_str(), seconds(t[k]).c_str());
    const auto lessStartUp = [&](const std::optional<double>& engine) {
        return engine && t[0] ? std::optional<double>(*engine - *t[0]) : std::nullopt;
    };
    std::printf("\nratio = peer's time / engine's time (above 1: the engine is faster)\n");
    std::printf("%-60s %14s %14s\n", "", "vs curl + 7zz", "vs -mmt1");
    for (std::size_t k : {1u, 2u, 3u}) {
        std::printf("%-60s %14s %14s\n", contenders[k].name.c_str(), ratio(t[4], t[k]).c_str(), ratio(t[5], t[k]).c_str());
        std::printf("%-60s %14s %14s\n", ("  the same, start-up taken off"),
                    ratio(t[4], lessStartUp(t[k])).c_str(), ratio(t[5], lessStartUp(t[k])).c_str());
    }
    // The goals: kel.lib under Wine within 1.25x of the floor plus kel's native time; the whole
    // engine within 1.15x of kel.lib alone.
    const auto sum = [](const std::optional<double>& a, const std::optional<double>& b) {
        return a && b ? std::optional<double>(*a + *b) : std::nullopt;
    };
    std::printf("\nagainst the floor (ratio = ours / floor: at most the goal is met)\n");
    const auto against = [](const char* what, const std::optional<double>& ours, const std::optional<double>& floor, double goal) {
        char text[32] = "n/a";
        if (ours && floor && *floor > 0) std::snprintf(text, sizeof text, "%6.2fx", *ours / *floor);
        std::printf("%-60s %14s  (goal %.2fx)\n", what, text, goal);
    };
    against("kel alone / (floor + kel natively)", t[1], sum(t[6], t[7]), 1.25);
    against("engine, urlmon / kel alone", t[2], t[1], 1.15);
    against("engine, WinHTTP / kel alone", t[3], t[1], 1.15);
    const bool allRan = std::all_of(t.begin(), t.end(), [](const std::optional<double>& x) { return x.has_value(); });
    return allRan ? 0 : 1;
}
