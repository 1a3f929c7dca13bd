// Fuzzes the 7z container parser and every coder behind it: the input is taken as an archive,
// its entry names go through the path check, and each folder it declares is decoded (up to a
// bound) with one thread and, unless encrypted, with two (LZMA2 blocks in parallel), which must
// agree. Limits keep allocations and key derivation small. For inputs whose
// last byte is odd the header CRCs are recomputed first, so mutations reach the parser
// instead of stopping at the checksum.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/archive.h"
#include "archive/entry_path.h"
#include "common/kel_error.h"
#include "fuzz_7z_input.h"

using namespace velmora::kel;

namespace {

// Up to 1 MiB of a folder's bytes, and the code of the failure that ended them.
struct Reading {
    std::vector<std::uint8_t> bytes;
    ErrorCode error = ErrorCode::None;
    bool operator==(const Reading&) const = default;
};

Reading readFolder(const SevenZipArchive& archive, std::size_t folder, const std::u16string* password, unsigned threads) {
    Reading r;
    std::vector<std::uint8_t> buffer(1u << 16);
    try {
        ByteStreamPtr stream = archive.openFolder(folder, password, {}, threads);
        while (r.bytes.size() < (1u << 20)) {
            const std::size_t n = stream->read(buffer.data(), buffer.size());
            if (n == 0) break;
            r.bytes.insert(r.bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        }
    } catch (const KelError& e) {
        r.error = e.code();
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::vector<std::uint8_t> bytes = velmora::fuzz::archiveBytes(input, size);
    const std::uint8_t* data = bytes.data();
    PasswordChain passwords(velmora::fuzz::fuzzPasswords());
    try {
        SevenZipArchive archive(std::make_shared<MemorySource>(data, size), passwords, velmora::fuzz::fuzzLimits());
        const EntryTable& entries = archive.entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            try {
                safeRelativePath(entries[i].name);
            } catch (const KelError&) {
            }
        }
        for (std::size_t f = 0; f < archive.folders().size(); ++f) {
            // LZMA2 blocks decoded on two threads give the bytes and the failure of one.
            const Reading one = readFolder(archive, f, passwords.current(), 1);
            if (!archive.folders()[f].encrypted() && !(readFolder(archive, f, passwords.current(), 2) == one))
                __builtin_trap();
        }
    } catch (const KelError&) {
    }
    return 0;
}
