// The 7z AES coder: AES-256 in CBC mode with a key derived from the password (UTF-16LE) by
// SHA-256 iterated 2^n times over salt, password and a counter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/byte_stream.h"

namespace velmora::kel {

struct AesCoderProperties {
    unsigned cyclesPower = 0;
    std::vector<std::uint8_t> salt;
    std::array<std::uint8_t, 16> iv{};
};

AesCoderProperties parseAesProperties(const std::uint8_t* props, std::size_t size);

// Asked now and then during long work; false stops it with ErrorCode::Cancelled.
using KeepGoing = std::function<bool()>;

// The 32-byte key for a password: SHA-256 over 2^cyclesPower rounds, keepGoing asked every
// 65536 rounds. More than 2^maxCyclesPower rounds are refused as unsupported.
std::array<std::uint8_t, 32> deriveAesKey(const AesCoderProperties& props, const std::u16string& password,
                                          unsigned maxCyclesPower, const KeepGoing& keepGoing = {});

// The keys derived while one archive is in use, by password, salt and round count: folders
// repeat or rotate a few salts, the header usually shares the data's, and a wrong and a right
// password may take turns. Each key is derived once. Safe to use from several threads.
class AesKeyCache {
public:
    std::array<std::uint8_t, 32> key(const AesCoderProperties& props, const std::u16string& password,
                                     unsigned maxCyclesPower, const KeepGoing& keepGoing = {});
    // Keys derived so far (not taken from the cache).
    std::size_t derivations() const;

private:
    mutable std::mutex lock_;
    std::map<std::vector<std::uint8_t>, std::array<std::uint8_t, 32>> keys_;
    std::size_t derivations_ = 0;
};

class AesDecryptStream : public ByteStream {
public:
    AesDecryptStream(ByteStreamPtr input, const std::array<std::uint8_t, 32>& key, const std::array<std::uint8_t, 16>& iv);
    ~AesDecryptStream() override;
    std::size_t read(std::uint8_t* out, std::size_t size) override;

private:
    struct State;
    ByteStreamPtr input_;
    std::unique_ptr<State> state_;
};

} // namespace velmora::kel
