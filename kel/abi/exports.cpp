// The four exported functions of kel.lib over the archive reader. No exception crosses this
// boundary: every failure becomes a code for GetLastArchiveError. Paths in and out are ANSI
// text; entry names are converted from the archive's UTF-16 with '\' between folders.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/extractor.h"
#include "core/text.h"
#include "kel/kel_abi.h"

static_assert(sizeof(KelListEntry) == 48, "list records are 48 bytes");
static_assert(offsetof(KelListEntry, size) == 8 && offsetof(KelListEntry, packedSize) == 16, "record layout");
static_assert(offsetof(KelListEntry, modified) == 32 && offsetof(KelListEntry, attributes) == 40, "record layout");

namespace velmora::kel {
namespace {

std::atomic<int> lastError{0};

// The entries' paths as ANSI text with '\\' between folders, all in one buffer (archives may
// hold millions of entries), each ended by a zero, in entry order.
std::string listedPaths(const EntryTable& entries) {
    std::string text;
    text.reserve(entries.nameUnits());  // exact in single-byte code pages
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += text::fromUtf16(entries[i].name);
        text += '\0';
    }
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The listed paths by entry.
class ListedTexts {
public:
    explicit ListedTexts(const EntryTable& entries) : text_(listedPaths(entries)) {
        starts_.reserve(entries.size() + 1);
        starts_.push_back(0);
        for (std::size_t i = 0; i < text_.size(); ++i)
            if (text_[i] == '\0') starts_.push_back(i + 1);
    }
    const char* c_str(std::size_t i) const { return text_.data() + starts_[i]; }
    std::string_view operator[](std::size_t i) const { return {c_str(i), starts_[i + 1] - starts_[i] - 1}; }
    std::size_t size() const { return starts_.size() - 1; }

private:
    std::string text_;
    std::vector<std::size_t> starts_;
};

// A listing handed out by OpenListArchive: the records and the paths they point to.
struct Listing {
    std::string paths;
    std::vector<KelListEntry> records;
};

std::mutex listingsLock;
std::map<intptr_t, std::unique_ptr<Listing>> listings;

// The password argument first, then whatever the callback offers.
PasswordSupplier makeSupplier(const char* password, KelPasswordCallback callback) {
    auto first = std::make_shared<bool>(true);
    std::string given = password ? password : "";
    return [first, given, callback]() -> std::optional<std::u16string> {
        if (*first) {
            *first = false;
            if (!given.empty()) return text::toUtf16(given);
        }
        if (!callback) return std::nullopt;
        std::vector<char> buffer(KEL_PASSWORD_BUFFER_SIZE, '\0');
        if (callback(buffer.data()) != 1) return std::nullopt;
        buffer.back() = '\0';
        return text::toUtf16(buffer.data());
    };
}

int codeOf(const std::exception& e) {
    if (auto k = dynamic_cast<const KelError*>(&e)) return static_cast<int>(k->code());
    if (dynamic_cast<const std::bad_alloc*>(&e)) return KEL_ERROR_LIMIT;
    return KEL_ERROR_CORRUPT;
}

template <typename F>
auto guarded(F&& f, decltype(f()) onFailure) -> decltype(f()) {
    lastError = 0;
    try {
        return f();
    } catch (const std::exception& e) {
        lastError = codeOf(e);
    } catch (...) {
        lastError = KEL_ERROR_CORRUPT;
    }
    return onFailure;
}

void check(bool ok) {
    if (!ok) fail(ErrorCode::InvalidArgument, "invalid argument");
}

// The entries a file list names; every entry of the archive for a null list. A list holds
// the ANSI texts the listing gave, and several entries may share one text (names outside the
// code page turn into '?' or a look-alike). The n-th time a text appears in the list selects
// the n-th entry listed under it, so a caller passing the listing back gets every entry once;
// the files are then written under their stored UTF-16 names. A text with '*' or '?' that is
// no listed path is a wildcard, which the library refuses.
class EntryFinder {
public:
    explicit EntryFinder(const ListedTexts& texts) : texts_(texts), exact_(texts.size()), folded_(texts.size()) {
        for (std::uint32_t i = 0; i < texts.size(); ++i) exact_.order[i] = folded_.order[i] = i;
        std::stable_sort(exact_.order.begin(), exact_.order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return texts_[a] < texts_[b]; });
        std::stable_sort(folded_.order.begin(), folded_.order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return text::compareIgnoreCase(texts_[a], texts_[b]) < 0;
        });
    }

    // The entry the text names next; nothing when no entry lists under it.
    std::optional<std::size_t> find(std::string_view path) {
        if (auto i = take(exact_, path, [](std::string_view a, std::string_view b) { return a < b; })) return i;
        if (path.find_first_of("*?") != std::string_view::npos) fail(ErrorCode::IllegalPath, "wildcards are not supported");
        return take(folded_, path, [](std::string_view a, std::string_view b) { return text::compareIgnoreCase(a, b) < 0; });
    }

private:
    // Entries sorted by their text (ties in listing order), and for the first of each run of
    // equal texts how often the list named that text so far.
    struct Index {
        explicit Index(std::size_t n) : order(n), used(n, 0) {}
        std::vector<std::uint32_t> order, used;
    };

    template <typename Less>
    std::optional<std::size_t> take(Index& index, std::string_view path, Less less) {
        const auto lo = std::lower_bound(index.order.begin(), index.order.end(), path,
                                         [&](std::uint32_t e, std::string_view p) { return less(texts_[e], p); });
        const auto hi = std::upper_bound(lo, index.order.end(), path,
                                         [&](std::string_view p, std::uint32_t e) { return less(p, texts_[e]); });
        if (lo == hi) return std::nullopt;
        const std::size_t run = static_cast<std::size_t>(lo - index.order.begin());
        const std::size_t k = std::min<std::size_t>(index.used[run]++, static_cast<std::size_t>(hi - lo) - 1);
        return *(lo + static_cast<std::ptrdiff_t>(k));
    }

    const ListedTexts& texts_;
    Index exact_, folded_;
};

std::vector<std::size_t> selectEntries(const ListedTexts& texts, const KelFileList* files) {
    std::vector<std::size_t> selected;
    if (files == nullptr) {
        for (std::size_t i = 0; i < texts.size(); ++i) selected.push_back(i);
        return selected;
    }
    check(files->count == 0 || files->paths != nullptr);
    EntryFinder finder(texts);
    for (std::uint32_t k = 0; k < files->count; ++k) {
        const char* p = files->paths[k];
        if (p == nullptr || *p == '\0') fail(ErrorCode::IllegalPath, "illegal path in the file list");
        std::string path(p);
        std::replace(path.begin(), path.end(), '/', '\\');
        const std::optional<std::size_t> entry = finder.find(path);
        if (!entry) fail(ErrorCode::IllegalPath, "a file list entry is not in the archive");
        selected.push_back(*entry);
    }
    return selected;
}

OverwriteChoice overwriteChoice(int32_t answer) {
    switch (answer) {
    case KEL_OVERWRITE_CANCEL: return OverwriteChoice::Cancel;
    case KEL_OVERWRITE_SKIP_ALL: return OverwriteChoice::SkipAll;
    case KEL_OVERWRITE_ALL: return OverwriteChoice::OverwriteAll;
    case KEL_OVERWRITE_REPLACE: return OverwriteChoice::Overwrite;
    default: return OverwriteChoice::Skip;
    }
}

} // namespace
} // namespace velmora::kel

using namespace velmora::kel;

extern "C" intptr_t KEL_CALL OpenListArchive(const char* archivePath, int32_t, KelPasswordCallback passwordCallback,
                                             int32_t, int32_t, int32_t, const char* password, KelListEntry** entries,
                                             int32_t* count) {
    return guarded(
        [&]() -> intptr_t {
            check(archivePath != nullptr && entries != nullptr && count != nullptr);
            *entries = nullptr;
            *count = 0;
            PasswordChain passwords(makeSupplier(password, passwordCallback));
            SevenZipArchive archive(openFileSource(archivePath), passwords);
            const EntryTable& list = archive.entries();
            if (list.size() > 0x7FFFFFFF) fail(ErrorCode::LimitExceeded, "too many entries");
            auto listing = std::make_unique<Listing>();
            listing->paths = listedPaths(list);
            // The records are the largest part of a listing: the archive's UTF-16 names go
            // before they are made, so that two copies of the names never meet them.
            archive.releaseNames();
            listing->records.reserve(list.size());
            std::vector<bool> folderSeen(archive.folders().size());
            const char* path = listing->paths.data();
            for (std::size_t i = 0; i < list.size(); ++i) {
                const ArchiveEntry e = list[i];
                KelListEntry r{};
                r.path = path;
                path += std::strlen(path) + 1;
                r.size = e.size;
                if (e.crc) {
                    r.crc = *e.crc;
                    r.flags |= KEL_ENTRY_HAS_CRC;
                }
                if (e.isDirectory) r.flags |= KEL_ENTRY_DIRECTORY;
                if (e.hasStream) {
                    const Folder& folder = archive.folders()[e.folder];
                    if (folder.encrypted()) r.flags |= KEL_ENTRY_ENCRYPTED;
                    if (!folderSeen[e.folder]) {
                        folderSeen[e.folder] = true;
                        r.packedSize = archive.folderPackedSize(e.folder);
                    }
                }
                r.modified = e.modified.value_or(0);
                r.attributes = e.attributes.value_or(e.isDirectory ? 0x10u : 0u);
                if (e.isDirectory) r.attributes |= 0x10u;
                listing->records.push_back(r);
            }
            *entries = listing->records.data();
            *count = static_cast<int32_t>(list.size());
            const intptr_t handle = reinterpret_cast<intptr_t>(listing.get());
            std::lock_guard<std::mutex> lock(listingsLock);
            listings.emplace(handle, std::move(listing));
            return handle;
        },
        0);
}

extern "C" int32_t KEL_CALL CloseListArchive(intptr_t handle) {
    return guarded(
        [&]() -> int32_t {
            std::lock_guard<std::mutex> lock(listingsLock);
            check(listings.erase(handle) == 1);
            return 1;
        },
        0);
}

extern "C" int32_t KEL_CALL ExtractArchive(const char* archivePath, int32_t, const char* outputFolder,
                                           const KelFileList* files, int32_t pathMode, const char* password,
                                           KelPasswordCallback passwordCallback, KelProgressCallback progressCallback,
                                           KelEntryErrorCallback entryErrorCallback,
                                           KelOverwriteCallback overwriteCallback) {
    return guarded(
        [&]() -> int32_t {
            check(archivePath != nullptr && outputFolder != nullptr);
            check(pathMode == KEL_PATHS_FULL || pathMode == KEL_PATHS_NONE);
            PasswordChain passwords(makeSupplier(password, passwordCallback));
            SevenZipArchive archive(openFileSource(archivePath), passwords);
            const EntryTable& entries = archive.entries();
            const ListedTexts paths(entries);
            const std::vector<std::size_t> selected = selectEntries(paths, files);

            std::unique_ptr<OutputTarget> target = makeFolderTarget(outputFolder);
            ExtractCallbacks callbacks;
            if (progressCallback)
                callbacks.progress = [&](std::size_t entry, std::uint64_t done, std::uint64_t total) {
                    return progressCallback(paths.c_str(entry), done, total) != 0;
                };
            callbacks.overwrite = [&](std::size_t entry, const ExistingFile& existing) {
                if (!overwriteCallback) return OverwriteChoice::Skip;
                const ArchiveEntry e = entries[entry];
                const std::uint64_t newTime = e.modified.value_or(0), oldTime = existing.modified.value_or(0);
                std::string existingPath = outputFolder;
                if (!existingPath.empty() && existingPath.back() != '\\' && existingPath.back() != '/') existingPath += '\\';
                const std::string_view inArchive = paths[entry];
                existingPath += pathMode == KEL_PATHS_NONE ? inArchive.substr(inArchive.find_last_of('\\') + 1) : inArchive;
                return overwriteChoice(overwriteCallback(
                    existingPath.c_str(), static_cast<uint32_t>(existing.size), static_cast<uint32_t>(existing.size >> 32),
                    static_cast<uint32_t>(oldTime), static_cast<uint32_t>(oldTime >> 32), paths.c_str(entry),
                    static_cast<uint32_t>(e.size), static_cast<uint32_t>(e.size >> 32), static_cast<uint32_t>(newTime),
                    static_cast<uint32_t>(newTime >> 32)));
            };
            callbacks.entryFailed = [&](std::size_t entry, ErrorCode code) {
                return entryErrorCallback && entryErrorCallback(paths.c_str(entry), static_cast<int32_t>(code)) == 1;
            };
            const ErrorCode result = extractEntries(archive, selected, pathMode == KEL_PATHS_FULL, *target, passwords, callbacks);
            if (result != ErrorCode::None) fail(result, "extraction failed");
            return 1;
        },
        0);
}

extern "C" int32_t KEL_CALL GetLastArchiveError(int32_t) { return lastError.load(); }
