// Listing a 7z archive of 4,194,304 directory entries (the most the reader accepts): time and
// peak memory of OpenListArchive against `7zz l` on the same archive, each in its own child
// process, taking turns five times; the medians and their ratios are printed. The archive is
// written here (a stored header, ~76 MB) and cached in $TMPDIR/velmora_bench_7z_listing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "kel/kel_abi.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kEntries = 1u << 22;

void number(std::string& out, std::uint64_t v) {  // the 9-byte form of a 7z number
    out.push_back(static_cast<char>(0xFF));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
std::uint32_t crc(const std::string& s) {
    return velmora::kel::crc32(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Directory entries "d0000000" ... with an unpacked header: files info with the empty-stream
// bits all set and the names.
std::string manyFolders() {
    std::string names(1, '\0');
    char name[16];
    for (std::uint64_t i = 0; i < kEntries; ++i) {
        std::snprintf(name, sizeof name, "d%07u", static_cast<unsigned>(i));
        for (const char* c = name; *c; ++c) names += std::string{*c, '\0'};
        names += std::string(2, '\0');
    }
    std::string h = "\x01\x05";
    number(h, kEntries);
    h += '\x0E';
    number(h, kEntries / 8);
    h += std::string(kEntries / 8, '\xFF');
    h += '\x11';
    number(h, names.size());
    h += names;
    h += std::string(2, '\0');
    std::string rest;
    for (int i = 0; i < 8; ++i) rest.push_back('\0');  // the header follows the start header
    for (int i = 0; i < 8; ++i) rest.push_back(static_cast<char>(std::uint64_t(h.size()) >> (8 * i)));
    u32(rest, crc(h));
    std::string out("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    u32(out, crc(rest));
    return out + rest + h;
}

struct Usage {
    bool ok = false;
    double wall = 0, cpu = 0, peakMb = 0;
};

// Runs `work` in a child process; its exit status 0 means success.
Usage measure(const std::function<int()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    int status = 0;
    rusage r{};
    wait4(pid, &status, 0, &r);
    Usage u;
    u.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    u.cpu = s(r.ru_utime) + s(r.ru_stime);
    u.peakMb = r.ru_maxrss / 1024.0;
    return u;
}

} // namespace

int main() {
    const fs::path root = fs::temp_directory_path() / "velmora_bench_7z_listing";
    const fs::path archive = root / "folders.7z";
    if (!fs::exists(archive)) {
        fs::create_directories(root);
        const std::string bytes = manyFolders();
        std::ofstream(archive, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::printf("%s: %llu directory entries, %.1f MB\n", archive.c_str(), static_cast<unsigned long long>(kEntries),
                fs::file_size(archive) / 1e6);
    const auto ours = [&] {
        KelListEntry* entries = nullptr;
        int32_t count = 0;
        const intptr_t h = OpenListArchive(archive.c_str(), 0, nullptr, 0, 0, 0, nullptr, &entries, &count);
        if (h == 0 || count != static_cast<int32_t>(kEntries)) return 1;
        CloseListArchive(h);
        return 0;
    };
    const auto theirs = [&] {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("7zz", "7zz", "l", archive.c_str(), static_cast<char*>(nullptr));
        return 127;
    };
    // Turn by turn, so a change in the machine's load meets both alike; medians of five.
    std::vector<Usage> runs[2];
    for (int i = 0; i < 5; ++i) {
        runs[0].push_back(measure(ours));
        runs[1].push_back(measure(theirs));
    }
    const auto median = [](std::vector<Usage> u) {
        Usage m;
        m.ok = std::all_of(u.begin(), u.end(), [](const Usage& x) { return x.ok; });
        const auto pick = [&](double Usage::*field) {
            std::sort(u.begin(), u.end(), [&](const Usage& a, const Usage& b) { return a.*field < b.*field; });
            return u[u.size() / 2].*field;
        };
        m.wall = pick(&Usage::wall);
        m.cpu = pick(&Usage::cpu);
        m.peakMb = pick(&Usage::peakMb);
        return m;
    };
    const Usage us = median(runs[0]), them = median(runs[1]);
    std::printf("%-10s %10s %10s %12s   (medians of %zu runs)\n", "", "wall s", "CPU s", "peak MB", runs[0].size());
    for (const auto& [name, u] : {std::pair<const char*, Usage>{"ours", us}, {"7zz l", them}}) {
        if (!u.ok) std::printf("%-10s failed\n", name);
        else std::printf("%-10s %10.2f %10.2f %12.0f\n", name, u.wall, u.cpu, u.peakMb);
    }
    if (us.ok && them.ok)
        std::printf("ratio theirs/ours: wall %.2fx, CPU %.2fx, peak memory %.2fx\n", them.wall / us.wall, them.cpu / us.cpu,
                    them.peakMb / us.peakMb);
    return 0;
}
