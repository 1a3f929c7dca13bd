// SHA-256 (FIPS 180-4), incremental: the 7z key derivation hashes a long repeated stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::kel {

class Sha256 {
public:
    Sha256();
    void update(const std::uint8_t* data, std::size_t size);
    void finish(std::uint8_t digest[32]);

private:
    void compress(const std::uint8_t* block);

    std::uint32_t h_[8];
    std::uint8_t block_[64];
    std::size_t blockUsed_ = 0;
    std::uint64_t total_ = 0;
};

// The digest of bytes as 64 lower-case hexadecimal digits (how payloads and media records
// carry it).
std::string sha256Hex(std::string_view bytes);

} // namespace velmora::kel
