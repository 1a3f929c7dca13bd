// Property parsing, key derivation and the CBC decryption stream of the 7z AES coder.
#include "crypto/seven_zip_aes.h"

#include <algorithm>
#include <cstring>

#include "common/kel_error.h"
#include "crypto/aes256.h"
#include "crypto/sha256.h"

namespace velmora::kel {

// Low six bits of the first byte are the round exponent; bits 7 and 6 each add one to the salt and
// IV sizes, and the second byte's high and low nibbles add the rest. Example: bytes 0xD3 0x0F give
// cyclesPower 19, a 1-byte salt and a 16-byte IV, so at least 19 bytes are needed.
AesCoderProperties parseAesProperties(const std::uint8_t* props, std::size_t size) {
    AesCoderProperties p;
    if (size < 1) corrupt("AES properties are missing");
    const unsigned first = props[0];
    p.cyclesPower = first & 0x3F;
    // With neither top bit set, the second byte is never read and the result keeps an empty salt
    // and the default IV.
    if ((first & 0xC0) == 0) return p;
    if (size < 2) corrupt("invalid AES properties");
    const unsigned second = props[1];
    const std::size_t saltSize = ((first >> 7) & 1) + (second >> 4);
    const std::size_t ivSize = ((first >> 6) & 1) + (second & 0x0F);
    if (2 + saltSize + ivSize > size || ivSize > 16) corrupt("invalid AES properties");
    p.salt.assign(props + 2, props + 2 + saltSize);
    // An IV shorter than 16 bytes fills only the front of p.iv; the remaining bytes stay zero.
    std::copy(props + 2 + saltSize, props + 2 + saltSize + ivSize, p.iv.begin());
    return p;
}

namespace {

// Each UTF-16 unit becomes two bytes, low byte first, so u"A" gives 0x41 0x00; no terminator is
// added.
std::vector<std::uint8_t> utf16le(const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

} // namespace

std::array<std::uint8_t, 32> deriveAesKey(const AesCoderProperties& props, const std::u16string& password,
                                          unsigned maxCyclesPower, const KeepGoing& keepGoing) {
    const std::vector<std::uint8_t> pw = utf16le(password);
    std::array<std::uint8_t, 32> key{};
    // Exponent 0x3F skips hashing: the key is the salt followed by the password bytes, cut to 32
    // bytes or zero-padded. This branch comes before the maxCyclesPower check, so the limit does
    // not apply to it.
    if (props.cyclesPower == 0x3F) {
        std::vector<std::uint8_t> raw = props.salt;
        raw.insert(raw.end(), pw.begin(), pw.end());
        std::copy_n(raw.begin(), std::min<std::size_t>(raw.size(), 32), key.begin());
        return key;
    }
    if (props.cyclesPower > maxCyclesPower) fail(ErrorCode::UnsupportedMethod, "AES key derivation is too costly");

    // One buffer of salt, password and counter, hashed 2^n times with the counter stepping.
    std::vector<std::uint8_t> round(props.salt);
    round.insert(round.end(), pw.begin(), pw.end());
    // The trailing 8 bytes are a little-endian round counter starting at zero.
    const std::size_t counterAt = round.size();
    round.resize(counterAt + 8, 0);
    Sha256 sha;
    // Here cyclesPower is at most 62 (six bits, with 0x3F handled above), so the shift fits in 64
    // bits.
    const std::uint64_t rounds = std::uint64_t(1) << props.cyclesPower;
    constexpr std::uint64_t kAskEvery = 1u << 16;
    for (std::uint64_t i = 0; i < rounds; ++i) {
        // keepGoing is asked at rounds 65535, 131071 and so on. Fewer than 65536 rounds never ask
        // it, and 2^19 rounds ask it 8 times.
        if (keepGoing && i % kAskEvery == kAskEvery - 1 && !keepGoing()) fail(ErrorCode::Cancelled, "cancelled");
        // All rounds feed one running hash, and the key is its single final digest.
        sha.update(round.data(), round.size());
        // Increments the counter with carry: 0xFF in the first counter byte rolls over to 0 and
        // bumps the next byte.
        for (std::size_t k = counterAt; k < round.size() && ++round[k] == 0; ++k) {
        }
    }
    sha.finish(key.data());
    return key;
}

std::array<std::uint8_t, 32> AesKeyCache::key(const AesCoderProperties& props, const std::u16string& password,
                                              unsigned maxCyclesPower, const KeepGoing& keepGoing) {
    // The lookup id is salt length, salt, exponent, then password bytes. The length byte keeps a
    // salt byte from being read as a password byte. maxCyclesPower and keepGoing are not part of
    // the id, so a cached key is returned whatever limit a later call passes.
    std::vector<std::uint8_t> id{static_cast<std::uint8_t>(props.salt.size())};
    id.insert(id.end(), props.salt.begin(), props.salt.end());
    id.push_back(static_cast<std::uint8_t>(props.cyclesPower));
    const std::vector<std::uint8_t> pw = utf16le(password);
    id.insert(id.end(), pw.begin(), pw.end());
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (auto it = keys_.find(id); it != keys_.end()) return it->second;
    }
    // Derived outside the lock: another thread may derive the same key meanwhile, which costs
    // time but gives the same key.
    const std::array<std::uint8_t, 32> key = deriveAesKey(props, password, maxCyclesPower, keepGoing);
    // A derivation that threw (over the limit or cancelled) never gets here, so nothing is stored
    // for it.
    std::lock_guard<std::mutex> lock(lock_);
    // Every finished derivation is counted, so two threads racing on one id count two. emplace
    // then keeps the first stored key, which is the same key anyway.
    ++derivations_;
    keys_.emplace(std::move(id), key);
    return key;
}

std::size_t AesKeyCache::derivations() const {
    std::lock_guard<std::mutex> lock(lock_);
    return derivations_;
}

struct AesDecryptStream::State {
    Aes256Decryptor aes;
    std::uint8_t iv[16];
    // Input is decrypted 64 KiB at a time.
    std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(1u << 16);
    std::size_t begin = 0, end = 0;  // decrypted bytes not yet handed out
    // Bytes of an incomplete block lie right after end.
    std::size_t carry = 0;           // bytes of an incomplete block after end
    bool done = false;
    explicit State(const std::uint8_t* key) : aes(key) {}
};

AesDecryptStream::AesDecryptStream(ByteStreamPtr input, const std::array<std::uint8_t, 32>& key,
                                   const std::array<std::uint8_t, 16>& iv)
    : input_(std::move(input)), state_(std::make_unique<State>(key.data())) {
    std::memcpy(state_->iv, iv.data(), 16);
}

AesDecryptStream::~AesDecryptStream() = default;

std::size_t AesDecryptStream::read(std::uint8_t* out, std::size_t size) {
    State& s = *state_;
    // Refills only once every decrypted byte has been handed out. After input has ended, an empty
    // buffer means 0 is returned.
    while (s.begin == s.end) {
        if (s.done) return 0;
        // Moves the leftover bytes of an incomplete block to the front, ahead of the new input.
        std::memmove(s.buf.data(), s.buf.data() + s.end, s.carry);
        std::size_t filled = s.carry;
        // Reads until the buffer is full or input returns 0. Before the end, filled is therefore
        // 65536, already a whole number of blocks.
        while (filled < s.buf.size()) {
            const std::size_t n = input_->read(s.buf.data() + filled, s.buf.size() - filled);
            if (n == 0) {
                s.done = true;
                break;
            }
            filled += n;
        }
        // Rounds down to whole 16-byte blocks. With 100 bytes filled, 96 are decrypted and 4 are
        // left; at the end of input those 4 raise the error below.
        const std::size_t whole = filled & ~std::size_t(15);
        if (s.done && whole != filled) corrupt("encrypted data is not a whole number of blocks");
        // s.iv is kept in State and passed to every call, with buffers decrypted in input order.
        aesCbcDecrypt(s.aes, s.iv, s.buf.data(), whole);
        s.begin = 0;
        s.end = whole;
        s.carry = filled - whole;
    }
    // Hands out at most what is already decrypted, so a call can return fewer bytes than asked
    // even before the end.
    const std::size_t n = std::min(size, s.end - s.begin);
    std::memcpy(out, s.buf.data() + s.begin, n);
    s.begin += n;
    return n;
}

} // namespace velmora::kel
