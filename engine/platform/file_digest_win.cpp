/*
 * Computes a file's SHA-256 with the bcrypt functions, looked up by name in bcrypt.dll rather than
 * linked. A process-wide table of function pointers is built on the first call, and a missing
 * function means no digest at all. A process-wide algorithm provider is also opened once. Each
 * call opens the file, creates its own hash object, feeds it the file in chunks through a
 * per-thread buffer, and turns the 32-byte result into 64 lower-case hex digits. Any failure along
 * the way gives nullopt.
 */
#include "platform/file_digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "platform/library_win.h"
#include "platform/win_handles_win.h"

namespace velmora::platform {
namespace {

// Each pointer is null when its lookup fails; complete() requires all six, so a partial set counts
// as no SHA-256.
struct Bcrypt {
    decltype(&::BCryptOpenAlgorithmProvider) openAlgorithm = win::systemFunction<decltype(&::BCryptOpenAlgorithmProvider)>("bcrypt.dll", "BCryptOpenAlgorithmProvider");
    decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithm = win::systemFunction<decltype(&::BCryptCloseAlgorithmProvider)>("bcrypt.dll", "BCryptCloseAlgorithmProvider");
    decltype(&::BCryptCreateHash) createHash = win::systemFunction<decltype(&::BCryptCreateHash)>("bcrypt.dll", "BCryptCreateHash");
    decltype(&::BCryptHashData) hashData = win::systemFunction<decltype(&::BCryptHashData)>("bcrypt.dll", "BCryptHashData");
    decltype(&::BCryptFinishHash) finishHash = win::systemFunction<decltype(&::BCryptFinishHash)>("bcrypt.dll", "BCryptFinishHash");
    decltype(&::BCryptDestroyHash) destroyHash = win::systemFunction<decltype(&::BCryptDestroyHash)>("bcrypt.dll", "BCryptDestroyHash");
    bool complete() const { return openAlgorithm && closeAlgorithm && createHash && hashData && finishHash && destroyHash; }
};

} // namespace

std::optional<std::string> sha256OfFile(const std::string& path) {
    // A function-local static, so it is built once, on the first call, even with several threads
    // calling.
    static const Bcrypt api;
    if (!api.complete()) return std::nullopt;
    // Sharing only reads means an open fails while another handle holds the file for writing, and
    // that gives nullopt.
    const auto file = win::fileHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return std::nullopt;

    // One provider for the process: media records hash every placed file, thousands in a row.
    static const struct Provider {
        const Bcrypt& api;
        BCRYPT_ALG_HANDLE h = nullptr;
        explicit Provider(const Bcrypt& a) : api(a) {
            // A nonzero status is a failure; h stays null, so every later call returns nullopt
            // without trying again.
            if (api.openAlgorithm(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) h = nullptr;
        }
        ~Provider() {
            if (h) api.closeAlgorithm(h, 0);
        }
    } provider(api);
    if (!provider.h) return std::nullopt;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The hash is created per file; when creation fails there is nothing to destroy, so this
    // returns before the owner exists.
    if (api.createHash(provider.h, &hash, nullptr, 0, nullptr, 0, 0) != 0) return std::nullopt;
    // Destroys the hash on every return after this point, read failures included.
    struct HashOwner {
        const Bcrypt& api;
        BCRYPT_HASH_HANDLE h;
        ~HashOwner() { api.destroyHash(h); }
    } hashOwner{api, hash};

    // Reused by the thread's later files rather than allocated (and zeroed) for each one.
    thread_local std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        DWORD read = 0;
        // A read error gives nullopt rather than the digest of part of the file.
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return std::nullopt;
        // Zero bytes read is the end of the file; an empty file hashes no data at all.
        if (read == 0) break;
        if (api.hashData(hash, buffer.data(), read, 0) != 0) return std::nullopt;
    }
    unsigned char digest[32];
    if (api.finishHash(hash, digest, sizeof digest, 0) != 0) return std::nullopt;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // Each byte becomes two digits, high half first: 0xA3 gives "a3".
    for (const unsigned char b : digest) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

} // namespace velmora::platform
