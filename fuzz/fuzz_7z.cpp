// Fuzzes the 7z container parser and every coder behind it: the input is taken as an archive,
// its entry names go through the path check, and each folder it declares is decoded (up to a
// bound) and thrown away. Limits keep allocations and key derivation small. For inputs whose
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::vector<std::uint8_t> bytes = velmora::fuzz::archiveBytes(input, size);
    const std::uint8_t* data = bytes.data();
    PasswordChain passwords(velmora::fuzz::fuzzPasswords());
    try {
        SevenZipArchive archive(std::make_shared<MemorySource>(data, size), passwords, velmora::fuzz::fuzzLimits());
        for (const ArchiveEntry& e : archive.entries()) {
            try {
                safeRelativePath(e.name);
            } catch (const KelError&) {
            }
        }
        std::vector<std::uint8_t> buffer(1u << 16);
        for (std::size_t f = 0; f < archive.folders().size(); ++f) {
            try {
                ByteStreamPtr stream = archive.openFolder(f, passwords.current());
                std::size_t total = 0;
                while (total < (1u << 20)) {
                    const std::size_t n = stream->read(buffer.data(), buffer.size());
                    if (n == 0) break;
                    total += n;
                }
            } catch (const KelError&) {
            }
        }
    } catch (const KelError&) {
    }
    return 0;
}
