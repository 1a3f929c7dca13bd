// Private folders and files on the native build (see private_folder.h): an exclusive mkdir or
// open(O_EXCL), readable and writable by the owner only.
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>


namespace velmora::platform {

std::optional<std::string> createPrivateFolder(const std::string& parent, const PrivateName& name) {
    if (parent.empty()) return std::nullopt;
    // Adds one '/' unless parent already ends in either separator, so "/tmp" and "/tmp/" both give
    // "/tmp/".
    const std::string base = parent.back() == '/' || parent.back() == '\\' ? parent : parent + "/";
    const auto made = createUnderFreeName(name, [&](const std::string& candidate) {
        if (mkdir((base + candidate).c_str(), 0700) == 0) return CreateAttempt::Created;
        // Only EEXIST counts as a taken name; any other mkdir error ends the search.
        return errno == EEXIST ? CreateAttempt::NameTaken : CreateAttempt::Failed;
    });
    if (!made) return std::nullopt;
    return base + *made + "/";
}

bool writePrivateFile(const std::string& path, std::string_view bytes) {
    // O_CREAT with O_EXCL fails when anything exists at path, a symbolic link included, so an
    // existing entry is never opened.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return false;
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        // A short write continues from the unwritten rest; an error or a zero-byte write closes
        // the file and removes what was written.
        if (written <= 0) {
            close(file);
            unlink(path.c_str());
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return close(file) == 0;
}

} // namespace velmora::platform
