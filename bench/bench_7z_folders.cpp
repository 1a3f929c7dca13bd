// Parallel decoding: an archive of two balanced folders (the second data set of bench_7z, its
// bytes joined and cut into two halves, archived non-solid at -mx5), and one folder of that
// set's text whose LZMA2 stream is cut into blocks (-mx1 with two encoder threads), each
// extracted by the library with its default workers against 7zz with its default threads and
// with one thread, in one run. Wall time is the goal here (folders or blocks decode side by
// side); CPU time is printed too. The two folders are also timed encrypted with an encrypted
// header: the header proves the password, so both folders run at once (without it, folders
// wait until a file's CRC has proven the password).
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "bench_7z_support.h"
#include "kel/kel_abi.h"

using namespace bench7z;

namespace {

// Joins every file below `from` (in path order) and writes the bytes as two files of equal size.
void makeHalves(const fs::path& from, const fs::path& to) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(from))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string all;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::create_directories(to);
    const std::size_t half = all.size() / 2;
    std::ofstream(to / "first.bin", std::ios::binary).write(all.data(), static_cast<std::streamsize>(half));
    std::ofstream(to / "second.bin", std::ios::binary).write(all.data() + half, static_cast<std::streamsize>(all.size() - half));
}

// Extracts the archive with the library (default workers), 7zz (default threads) and 7zz with
// one thread, taking turns, and prints the medians; false when one of them failed.
bool compare(const fs::path& archive, const fs::path& out, const char* title, const char* password = nullptr) {
    const std::string pw = password ? std::string(" -p").append(password) : std::string();
    const std::vector<Timing> times = medianTimes(out, {
        [&] {
            return ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, KEL_PATHS_FULL, password, nullptr, nullptr,
                                  nullptr, nullptr) == 1;
        },
        [&] { return run("7zz x -y" + pw + " -o'" + out.string() + "' '" + archive.string() + "'"); },
        [&] { return run("7zz x -mmt1 -y" + pw + " -o'" + out.string() + "' '" + archive.string() + "'"); },
    });
    const Timing ours = times[0], sevenZip = times[1], sevenZipOne = times[2];
    if (ours.wall < 0 || sevenZip.wall < 0 || sevenZipOne.wall < 0) {
        std::printf("an extraction failed (our error %d)\n", GetLastArchiveError(0));
        return false;
    }
    std::printf("%s, %u processors; medians of 5, seconds wall | CPU\n", title, std::thread::hardware_concurrency());
    auto row = [&](const char* name, const Timing& t) {
        std::printf("%-16s %7.2f | %7.2f   ours faster by %5.2fx wall | %5.2fx CPU\n", name, t.wall, t.cpu,
                    t.wall / ours.wall, t.cpu / ours.cpu);
    };
    std::printf("%-16s %7.2f | %7.2f\n", "ours", ours.wall, ours.cpu);
    row("7zz", sevenZip);
    row("7zz -mmt1", sevenZipOne);
    std::fflush(stdout);
    return true;
}

// Made by 7zz when missing; false when it failed.
bool makeArchive(const fs::path& archive, const std::string& command) {
    if (fs::exists(archive)) return true;
    std::printf("creating %s ...\n", archive.filename().c_str());
    std::fflush(stdout);
    if (run(command)) return true;
    std::printf("7zz failed\n");
    return false;
}

} // namespace

int main() {
    const fs::path root = fs::temp_directory_path() / "velmora_bench_7z";
    buildOnce(root / "data2", makeSet2);
    buildOnce(root / "halves", [&](const fs::path& to) { makeHalves(root / "data2", to); });
    const fs::path out = outputFolder(root, "velmora_bench_7z_out");

    // One thread per folder: each half is one LZMA2 block, so only the folders can run in parallel.
    const fs::path halves = root / "halves-ms_off-mx5.7z";
    if (!makeArchive(halves, "cd '" + (root / "halves").string() + "' && 7zz a -ms=off -mx5 -mmt1 '" + halves.string() + "' ."))
        return 1;
    char title[96];
    std::snprintf(title, sizeof title, "two folders of %.1f MB each", treeSize(root / "halves") / 2e6);
    if (!compare(halves, out, title)) return 1;

    const fs::path sealed = root / "halves-ms_off-mx5-aes-mhe.7z";
    if (!makeArchive(sealed, "cd '" + (root / "halves").string() + "' && 7zz a -ms=off -mx5 -mmt1 -pbench -mhe=on '" +
                                 sealed.string() + "' ."))
        return 1;
    std::printf("\n");
    std::snprintf(title, sizeof title, "two encrypted folders of %.1f MB each", treeSize(root / "halves") / 2e6);
    if (!compare(sealed, out, title, "bench")) return 1;

    // One folder of text whose LZMA2 stream two encoder threads cut into blocks of about 1 MB:
    // only the blocks can run in parallel.
    const fs::path text = root / "text2-mx1-mmt2.7z";
    if (!makeArchive(text, "cd '" + (root / "data2").string() + "' && 7zz a -mx1 -mmt2 '" + text.string() + "' perl doc"))
        return 1;
    std::printf("\n");
    std::snprintf(title, sizeof title, "one folder of %.1f MB of text in LZMA2 blocks",
                  (treeSize(root / "data2" / "perl") + treeSize(root / "data2" / "doc")) / 1e6);
    return compare(text, out, title) ? 0 : 1;
}
