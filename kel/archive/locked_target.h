// An output target shared by the threads of a parallel extraction: a target keeps state of its
// own (the folders it made or checked), so its operations and its files' writes take one lock
// in turn. Writing is brief beside decoding, so the decoders still run side by side.
#pragma once

#include <mutex>

#include "archive/extractor.h"

namespace velmora::kel {

class LockedTarget : public OutputTarget {
public:
    explicit LockedTarget(OutputTarget& inner) : inner_(inner) {}
    ExistingFile probe(const RelativePath& path) override;
    void createFolder(const RelativePath& path) override;
    std::unique_ptr<OutputFile> createFile(const RelativePath& path) override;
    void removeFile(const RelativePath& path) noexcept override;
    void setFolderInfo(const RelativePath& path, std::optional<std::uint64_t> modified,
                       std::optional<std::uint32_t> attributes) noexcept override;

private:
    OutputTarget& inner_;
    std::mutex mutex_;
};

} // namespace velmora::kel
