// Shared by the extraction benchmarks: data sets copied from the system, and timing of an
// extraction as wall time and CPU time (user + system, of this process and of the tools it
// ran), the median of five runs into an emptied folder. The machines are shared, so CPU time
// is what stays comparable when other work competes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace bench7z {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1u << 20;

inline bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Copies regular files below `from` (sorted by path, filtered) into `to` until `budget` bytes.
inline std::uint64_t copyFiles(const fs::path& from, const fs::path& to, std::uint64_t budget,
                               const std::function<bool(const fs::path&)>& take) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && take(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::uint64_t copied = 0;
    for (const fs::path& f : files) {
        const std::uint64_t size = fs::file_size(f, ec);
        if (ec || size == 0 || copied + size > budget) continue;
        const fs::path dest = to / fs::relative(f, from);
        fs::create_directories(dest.parent_path());
        if (fs::copy_file(f, dest, fs::copy_options::overwrite_existing, ec)) copied += size;
    }
    return copied;
}

inline std::uint64_t treeSize(const fs::path& root) {
    std::uint64_t total = 0;
    if (!fs::exists(root)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) total += e.file_size();
    return total;
}

// Runs make(folder) once per cache folder; later runs find the marker it leaves.
inline void buildOnce(const fs::path& folder, const std::function<void(const fs::path&)>& make) {
    const fs::path marker = folder.string() + ".done";
    if (fs::exists(marker)) return;
    std::printf("building the data set in %s\n", folder.c_str());
    std::fflush(stdout);
    fs::remove_all(folder);
    make(folder);
    std::FILE* done = std::fopen(marker.c_str(), "w");
    if (done) std::fclose(done);
}

inline bool hasExtension(const fs::path& p, std::initializer_list<const char*> extensions) {
    for (const char* e : extensions)
        if (p.extension() == e) return true;
    return false;
}

// The second data set: Wine's PE DLLs, perl modules and text documents, up to 136 MB.
inline void makeSet2(const fs::path& data) {
    copyFiles("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", data / "pe", 70 * kMiB,
              [](const fs::path& p) { return hasExtension(p, {".dll", ".exe"}); });
    const auto perl = [](const fs::path& p) { return hasExtension(p, {".pm", ".pl", ".pod"}); };
    const std::uint64_t perlShare = copyFiles("/usr/share/perl", data / "perl" / "share", 40 * kMiB, perl);
    copyFiles("/usr/lib/x86_64-linux-gnu/perl", data / "perl" / "lib", 40 * kMiB - perlShare, perl);
    copyFiles("/usr/share/doc", data / "doc", 26 * kMiB, [](const fs::path& p) {
        return !hasExtension(p, {".gz", ".xz", ".bz2", ".png", ".jpg", ".gif", ".pdf", ".zip"});
    });
}

struct Timing {
    double wall = -1, cpu = -1;  // seconds; negative when the extraction failed
};

inline double cpuSeconds() {
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return s(self.ru_utime) + s(self.ru_stime) + s(children.ru_utime) + s(children.ru_stime);
}

// Median of five runs of each extraction into an emptied `out`, wall and CPU time each. The
// extractions take turns run by run, so a change in the machine's load meets all of them
// alike instead of the one that happened to run then. A failed extraction gives Timing{}.
inline std::vector<Timing> medianTimes(const fs::path& out, const std::vector<std::function<bool()>>& extracts) {
    std::vector<std::vector<double>> walls(extracts.size()), cpus(extracts.size());
    std::vector<bool> failed(extracts.size(), false);
    for (int i = 0; i < 5; ++i) {
        for (std::size_t k = 0; k < extracts.size(); ++k) {
            if (failed[k]) continue;
            fs::remove_all(out);
            fs::create_directories(out);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = cpuSeconds();
            failed[k] = !extracts[k]();
            cpus[k].push_back(cpuSeconds() - cpuStart);
            walls[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    fs::remove_all(out);
    std::vector<Timing> result(extracts.size());
    for (std::size_t k = 0; k < extracts.size(); ++k) {
        if (failed[k]) continue;
        std::sort(walls[k].begin(), walls[k].end());
        std::sort(cpus[k].begin(), cpus[k].end());
        result[k] = Timing{walls[k][2], cpus[k][2]};
    }
    return result;
}

// Where extractions go: memory when there is some, so the disk does not blur the decoders.
inline fs::path outputFolder(const fs::path& fallback, const std::string& name) {
    return (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fallback) / name;
}

} // namespace bench7z
