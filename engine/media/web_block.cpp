#include "media/web_block.h"

#include "core/integers.h"
#include "media/media_password.h"

namespace velmora {

std::vector<std::string> addressLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return out;
}

WebBlock webBlockFor(const SetupPayload& payload, const std::string& dataDir, const std::string& name,
                     const std::string& addresses) {
    WebBlock block;
    if (name.empty()) return block;
    block.name = name;
    block.addresses = addressLines(addresses);
    block.archivePath = dataDir + name + ".7zip";
    std::string stored = mediaPassword(payload, name);
    // Only a password of the block's own makes the builder encrypt its archive.
    block.encrypted = !stored.empty();
    if (stored.empty()) stored = mediaPassword(payload, "offline");
    // A stored value that is not a scrambled password opens nothing: the archive's own check
    // then reports a wrong password.
    block.password = unscrambleMediaPassword(stored).value_or(std::string());
    block.sha256 = payload.webMediaDigests.valueOfPair(name).value_or(std::string());
    // A recorded size that is not a byte count bounds nothing (the digest still checks the file).
    const auto size = parseInt64(payload.webMediaSizes.valueOfPair(name).value_or(std::string()));
    if (size && *size >= 0) block.size = static_cast<std::uint64_t>(*size);
    return block;
}

} // namespace velmora
