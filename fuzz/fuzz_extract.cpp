// Fuzzes the extraction procedure over the 7z reader: every entry of the input archive is
// extracted into an in-memory folder, with overwrite answers, failures and cancels chosen by
// the input's first bytes. Properties: every finished file has its entry's size and, when one
// is stored, its CRC; a file removed after a failure is gone; nothing lands under a path the
// path check refused.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "archive/extractor.h"
#include "common/crc32.h"
#include "fuzz_7z_input.h"
#include "fuzz_check.h"

using namespace velmora::kel;
using velmora::fuzz::check;

namespace {

constexpr std::size_t kMaxOutput = 8u << 20;  // bytes kept in memory; beyond them writes fail

struct MemoryFolder {
    std::map<RelativePath, std::vector<std::uint8_t>> files;
    std::set<RelativePath> finished, folders;
    std::size_t bytes = 0;
};

class MemoryFile : public OutputFile {
public:
    MemoryFile(MemoryFolder& folder, RelativePath path) : folder_(folder), path_(std::move(path)) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        if (folder_.bytes + size > kMaxOutput) fail(ErrorCode::WriteFailed, "the memory folder is full");
        folder_.bytes += size;
        auto& file = folder_.files[path_];
        file.insert(file.end(), data, data + size);
    }
    void finish(std::optional<std::uint64_t>, std::optional<std::uint32_t>) override { folder_.finished.insert(path_); }

private:
    MemoryFolder& folder_;
    RelativePath path_;
};

class MemoryTarget : public OutputTarget {
public:
    explicit MemoryTarget(MemoryFolder& folder) : folder_(folder) {}
    ExistingFile probe(const RelativePath& path) override {
        ExistingFile f;
        f.isDirectory = folder_.folders.count(path) != 0;
        f.exists = f.isDirectory || folder_.files.count(path) != 0;
        return f;
    }
    void createFolder(const RelativePath& path) override { folder_.folders.insert(path); }
    std::unique_ptr<OutputFile> createFile(const RelativePath& path) override {
        if (folder_.folders.count(path)) fail(ErrorCode::WriteFailed, "a folder has that name");
        folder_.files[path].clear();
        folder_.finished.erase(path);
        return std::make_unique<MemoryFile>(folder_, path);
    }
    void removeFile(const RelativePath& path) noexcept override {
        folder_.files.erase(path);
        folder_.finished.erase(path);
    }
    void setFolderInfo(const RelativePath&, std::optional<std::uint64_t>, std::optional<std::uint32_t>) noexcept override {}

private:
    MemoryFolder& folder_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::vector<std::uint8_t> bytes = velmora::fuzz::archiveBytes(input, size);
    // The answers come from the first bytes (the signature's, so they vary only in mutants).
    const std::uint8_t choices = size > 2 ? input[2] : 0;
    PasswordChain passwords(velmora::fuzz::fuzzPasswords());
    try {
        SevenZipArchive archive(std::make_shared<MemorySource>(bytes.data(), bytes.size()), passwords,
                                velmora::fuzz::fuzzLimits());
        const auto& entries = archive.entries();
        std::vector<std::size_t> selected;
        for (std::size_t i = 0; i < entries.size(); ++i) selected.push_back(i);
        MemoryFolder folder;
        MemoryTarget target(folder);
        ExtractCallbacks callbacks;
        int calls = 0;
        callbacks.progress = [&](std::size_t, std::uint64_t done, std::uint64_t total) {
            check(done <= total);
            return (choices & 1) == 0 || ++calls < 50;
        };
        callbacks.overwrite = [&](std::size_t, const ExistingFile&) {
            return static_cast<OverwriteChoice>((choices >> 1) % 5);
        };
        callbacks.entryFailed = [&](std::size_t, ErrorCode code) {
            check(code != ErrorCode::None);
            return (choices & 0x10) == 0;
        };
        const ErrorCode result = extractEntries(archive, selected, (choices & 0x20) == 0, target, passwords, callbacks);

        // Every finished file whose name only one entry has holds that entry's bytes.
        std::map<RelativePath, std::size_t> owner;
        std::set<RelativePath> shared;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].isAnti) continue;
            RelativePath path;
            try {
                path = safeRelativePath(entries[i].name);
            } catch (const KelError&) {
                check(result != ErrorCode::None);  // one unsafe name fails the extraction
                check(folder.files.empty() && folder.folders.empty());  // and nothing was written
                return 0;
            }
            if (entries[i].isDirectory) continue;
            if ((choices & 0x20) != 0) path = RelativePath{path.back()};
            if (!owner.emplace(path, i).second) shared.insert(path);
        }
        for (const RelativePath& path : folder.finished) {
            auto it = owner.find(path);
            check(it != owner.end());
            if (shared.count(path)) continue;
            const ArchiveEntry& e = entries[it->second];
            const std::vector<std::uint8_t>& data = folder.files.at(path);
            check(data.size() == e.size);
            if (e.crc) check(crc32(data.data(), data.size()) == *e.crc);
        }
    } catch (const KelError&) {
    }
    return 0;
}
