/*
 * Wraps an output target so that each of its operations, and every write, finish and destruction
 * of the files it creates, runs under the one mutex the wrapper owns. createFile hands out a
 * LockedFile that keeps a reference to that mutex, so such a file must not outlive the
 * LockedTarget that made it.
 */
#include "archive/locked_target.h"

namespace velmora::kel {
namespace {

class LockedFile : public OutputFile {
public:
    LockedFile(std::unique_ptr<OutputFile> inner, std::mutex& mutex) : inner_(std::move(inner)), mutex_(mutex) {}
    // Destroying the inner file also takes the lock, so its cleanup never runs alongside another
    // thread's call on the target.
    ~LockedFile() override {
        std::lock_guard lock(mutex_);
        inner_.reset();
    }
    void write(const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(mutex_);
        inner_->write(data, size);
    }
    void finish(std::optional<std::uint64_t> modified, std::optional<std::uint32_t> attributes) override {
        std::lock_guard lock(mutex_);
        inner_->finish(modified, attributes);
    }

private:
    std::unique_ptr<OutputFile> inner_;
    std::mutex& mutex_;
};

} // namespace

ExistingFile LockedTarget::probe(const RelativePath& path) {
    std::lock_guard lock(mutex_);
    return inner_.probe(path);
}

void LockedTarget::createFolder(const RelativePath& path) {
    std::lock_guard lock(mutex_);
    inner_.createFolder(path);
}

std::unique_ptr<OutputFile> LockedTarget::createFile(const RelativePath& path) {
    std::lock_guard lock(mutex_);
    // The inner file is created while the lock is held; the LockedFile then takes the same lock
    // again for each of its own calls.
    return std::make_unique<LockedFile>(inner_.createFile(path), mutex_);
}

void LockedTarget::removeFile(const RelativePath& path) noexcept {
    std::lock_guard lock(mutex_);
    inner_.removeFile(path);
}

void LockedTarget::setFolderInfo(const RelativePath& path, std::optional<std::uint64_t> modified,
                                 std::optional<std::uint32_t> attributes) noexcept {
    std::lock_guard lock(mutex_);
    inner_.setFolderInfo(path, modified, attributes);
}

} // namespace velmora::kel
