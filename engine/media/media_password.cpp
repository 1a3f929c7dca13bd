/*
 * Turns a password into a line of characters and back: each byte becomes two hexadecimal digits,
 * low half first, and each digit character is XORed with its own position in the output, mod 256.
 * Scrambling picks the upper- or lower-case letter for each digit so that no CR or LF appears, and
 * unscrambling accepts either case. A worked pair: "A" (0x41) gives digits '1' and '4', and
 * position 1 turns '4' (0x34) into '5', so the stored form is "15".
 */
#include "media/media_password.h"

namespace velmora {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

char masked(char c, std::size_t position) {
    // The same XOR both masks and unmasks, so scramble and unscramble share it; positions from 256
    // on wrap back to 0.
    return static_cast<char>(static_cast<unsigned char>(c) ^ static_cast<unsigned char>(position % 256));
}

bool breaksLine(char c) { return c == '\r' || c == '\n'; }

} // namespace

std::optional<std::string> unscrambleMediaPassword(std::string_view stored) {
    if (stored.size() % 2 != 0) return std::nullopt;
    std::string password;
    password.reserve(stored.size() / 2);
    for (std::size_t i = 0; i < stored.size(); i += 2) {
        // The even position holds the low half and the odd one the high half, matching the order
        // scrambleMediaPassword writes them in; "15" unmasks to '1' and '4', giving 0x41.
        const int low = hexValue(masked(stored[i], i));
        const int high = hexValue(masked(stored[i + 1], i + 1));
        if (low < 0 || high < 0) return std::nullopt;
        password.push_back(static_cast<char>(high << 4 | low));
    }
    return password;
}

std::optional<std::string> scrambleMediaPassword(std::string_view password) {
    static constexpr char kUpper[] = "0123456789ABCDEF";
    static constexpr char kLower[] = "0123456789abcdef";
    std::string stored;
    stored.reserve(password.size() * 2);
    for (const char c : password) {
        const auto byte = static_cast<unsigned char>(c);
        for (const int digit : {byte & 0x0F, byte >> 4}) {
            // Each digit is masked with its index in the output, which is the same index
            // unscrambleMediaPassword unmasks it with.
            const std::size_t position = stored.size();
            char out = masked(kUpper[digit], position);
            // Upper and lower case letters differ by 0x20, so when one masks to CR (0x0D) or LF
            // (0x0A) the other masks to 0x2D or 0x2A.
            if (breaksLine(out)) out = masked(kLower[digit], position);
            // Only digits 0 to 9 reach this, since they have no second case; for example '0'
            // (0x30) at position 58 (0x3A) masks to LF.
            if (breaksLine(out)) return std::nullopt;
            stored.push_back(out);
        }
    }
    return stored;
}

} // namespace velmora
