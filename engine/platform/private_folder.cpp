// The choice of names for private folders and files (see private_folder.h).
#include "platform/private_folder.h"

namespace velmora::platform {

std::string privateCandidateName(const PrivateName& name, int attempt) {
    // With bareFirst, attempt 0 gets no number; otherwise the number is attempt+1, so attempt 0 of
    // prefix "kel" and suffix ".tmp" gives "kel1.tmp".
    const int number = name.bareFirst ? attempt : attempt + 1;
    return name.prefix + (number == 0 ? std::string() : std::to_string(number)) + name.suffix;
}

std::optional<std::string> createUnderFreeName(const PrivateName& name,
                                               const std::function<CreateAttempt(const std::string&)>& create) {
    // Only NameTaken moves on to the next number; after kMaxPrivateAttempts taken names the loop
    // ends and gives nullopt.
    for (int attempt = 0; attempt < kMaxPrivateAttempts; ++attempt) {
        const std::string candidate = privateCandidateName(name, attempt);
        switch (create(candidate)) {
        case CreateAttempt::Created: return candidate;
        case CreateAttempt::NameTaken: continue;
        case CreateAttempt::Failed: return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace velmora::platform
