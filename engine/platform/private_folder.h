// Folders and files that belong to this setup alone. A setup often runs elevated while the
// folder it works in (the user's TEMP) is writable by others, so everything the engine makes
// there is created exclusively: a folder or file that already exists is never adopted (the
// next free name is taken instead), and what is made carries an access list that gives the
// process user, SYSTEM and Administrators full access and nobody else, not inherited from the
// parent. The choice of names is pure logic (tested natively); the creation is Win32
// (private_folder_win.cpp) with a native stand-in (private_folder_host.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// How the names of a kind of private item are formed: prefix, a number, suffix. With
// bareFirst the first name has no number ("qorv", "qorv1", "qorv2", ...); without, numbers
// start at 1 ("kel1", "kel2", ...).
struct PrivateName {
    std::string prefix;
    std::string suffix;
    bool bareFirst = false;
};

// The name tried at attempt (0, 1, 2, ...).
std::string privateCandidateName(const PrivateName& name, int attempt);

// What one exclusive creation under a name gave.
enum class CreateAttempt {
    Created,     // made now, by this call
    NameTaken,   // something of that name exists (a folder, a file, a link): try the next name
    Failed,      // the parent refuses (missing, no access): no other name will do better
};

// Tries the names in turn until create makes one; the name made, or nullopt when create
// failed or every one of kMaxPrivateAttempts names was taken.
inline constexpr int kMaxPrivateAttempts = 10000;
std::optional<std::string> createUnderFreeName(const PrivateName& name,
                                               const std::function<CreateAttempt(const std::string&)>& create);

// A new private folder in parent (with or without its trailing backslash) under the first free
// name; its full path with a trailing separator (a backslash on Windows), or nullopt. An
// empty parent (which would be the current folder) is refused.
std::optional<std::string> createPrivateFolder(const std::string& parent, const PrivateName& name);

// A new private file at path with bytes as its content; false when anything exists there
// already (it is left alone) or the file cannot be written (a partial file is removed).
bool writePrivateFile(const std::string& path, std::string_view bytes);

} // namespace velmora::platform
