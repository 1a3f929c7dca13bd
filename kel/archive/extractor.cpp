// The extraction procedure: check every path and that every folder's coders are known, make
// folders and empty files, then decode each folder that holds a selected file once, from its
// start to its last selected file, writing the selected byte ranges and skipping the others.
// An encrypted folder that fails before any of its data proved the password right is tried
// again with the next password offered. Independent folders decode on several threads, each
// through an extraction of its own whose callbacks are relayed to the calling thread in order;
// encrypted ones once the password is proven.
#include "archive/extractor.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "archive/folder_decoder.h"
#include "archive/locked_target.h"
#include "archive/ordered_jobs.h"
#include "common/crc32.h"

namespace velmora::kel {
namespace {

constexpr std::size_t kChunk = 1u << 20;  // decode step, also the progress interval

struct Item {
    std::size_t entry;
    RelativePath path;
    std::optional<bool> write;  // overwrite decision, once made
};

class Cancelled {};

// A folder that holds selected files: its items are items[begin, end).
struct FolderRun {
    std::uint32_t folder;
    std::size_t begin, end;
};

char16_t foldCase(char16_t c) {
    // ASCII and Latin-1 letters: the names that differ only in case the usual way.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
    return c;
}

// Whether two files being written could meet: the same output path (the second asks about the
// file the first wrote), or one file where another needs a folder. Folders on case-insensitive
// file systems meet regardless of case. Such files must be written in archive order.
bool outputPathsMeet(const std::vector<Item>& items, const EntryTable& entries) {
    std::unordered_set<std::u16string> files, folders;
    for (const Item& item : items) {
        if (!entries[item.entry].hasStream) continue;
        std::u16string key;
        for (std::size_t k = 0; k < item.path.size(); ++k) {
            if (k > 0) {
                folders.insert(key);
                key += u'/';
            }
            for (char16_t c : item.path[k]) key += foldCase(c);
        }
        if (!files.insert(std::move(key)).second) return true;
    }
    return std::any_of(files.begin(), files.end(), [&](const std::u16string& f) { return folders.count(f) != 0; });
}

class Extraction {
public:
    Extraction(const SevenZipArchive& a, OutputTarget& t, PasswordChain& p, const ExtractCallbacks& c, unsigned workers)
        : archive_(a), target_(t), passwords_(p), callbacks_(c), buffer_(kChunk), workers_(workers),
          ownDoneItems_(a.entries().size()), doneItems_(ownDoneItems_) {}

    ErrorCode run(std::vector<Item>& items) {
        const auto& entries = archive_.entries();
        for (const Item& item : items) total_ += entries[item.entry].size;
        // Files with data last, still in entry order: each folder's files are then adjacent.
        std::stable_partition(items.begin(), items.end(), [&](const Item& item) { return !entries[item.entry].hasStream; });
        try {
            if (refuseUnsupported(items)) return firstError_;
            for (Item& item : items) {
                const ArchiveEntry e = entries[item.entry];
                if (e.isAnti || !e.isDirectory) continue;
                guard(item, [&] { target_.createFolder(item.path); });
            }
            for (Item& item : items) {
                const ArchiveEntry e = entries[item.entry];
                if (e.isAnti || e.isDirectory || e.hasStream) continue;
                report(item.entry);
                if (!decide(item)) continue;
                guard(item, [&] { target_.createFile(item.path)->finish(e.modified, e.attributes); });
            }
            std::vector<FolderRun> runs;
            std::size_t i = 0;
            while (i < items.size()) {
                const ArchiveEntry e = entries[items[i].entry];
                if (!e.hasStream) {
                    ++i;
                    continue;
                }
                std::size_t end = i;
                while (end < items.size() && entries[items[end].entry].folder == e.folder) ++end;
                runs.push_back(FolderRun{e.folder, i, end});
                i = end;
            }
            // Passwords are tried and confirmed in archive order, on this thread: folders go one
            // by one until the password is proven (by the header or a folder's data) or no
            // encrypted folder is left. The parallel part then only reads the chain.
            std::size_t encryptedEnd = 0;  // just past the last encrypted folder
            for (std::size_t r = 0; r < runs.size(); ++r)
                if (archive_.folders()[runs[r].folder].encrypted()) encryptedEnd = r + 1;
            std::size_t next = 0;
            while (next < encryptedEnd && !passwords_.confirmed()) {
                extractFolder(runs[next].folder, items, runs[next].begin, runs[next].end);
                ++next;
            }
            runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(next));
            if (inParallel(items, runs)) {
                extractInParallel(items, runs);
            } else {
                for (const FolderRun& r : runs) extractFolder(r.folder, items, r.begin, r.end);
            }
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                const ArchiveEntry e = entries[it->entry];
                if (e.isDirectory && !e.isAnti) target_.setFolderInfo(it->path, e.modified, e.attributes);
            }
        } catch (const Cancelled&) {
            return firstError_ != ErrorCode::None ? firstError_ : ErrorCode::Cancelled;
        }
        return firstError_;
    }

private:
    // The extraction of one folder on a worker thread: shares the items' state with the main
    // extraction and reaches the caller only through the relayed callbacks.
    Extraction(Extraction& main, OutputTarget& target, const ExtractCallbacks& relay)
        : archive_(main.archive_), target_(target), passwords_(main.passwords_), callbacks_(relay), buffer_(kChunk),
          doneItems_(main.doneItems_) {}

    bool inParallel(const std::vector<Item>& items, const std::vector<FolderRun>& runs) const {
        if (workers_ < 2 || runs.size() < 2) return false;
        return !outputPathsMeet(items, archive_.entries());
    }

    // Decodes the folders on up to workers_ threads. Each worker's extraction sends its
    // callbacks to this thread, where they run in archive order with this extraction's state
    // (error, overwrite answers "for all", progress), exactly as the single-threaded loop would
    // call them. When a callback stops the extraction, files that the workers finished beyond
    // that point are removed again, so the output is what the single-threaded loop leaves.
    void extractInParallel(std::vector<Item>& items, const std::vector<FolderRun>& runs) {
        LockedTarget target(target_);
        JobPlan plan;
        plan.workers = workers_;
        plan.memoryCeiling = folderMemoryCeiling(archive_.limits());
        for (const FolderRun& r : runs) {
            std::uint64_t memory = 0;
            try {
                memory = folderMemory(archive_.folders()[r.folder], archive_.limits()).total() + kChunk;
            } catch (const KelError&) {
                // The folder fails before allocating anything.
            }
            plan.memory.push_back(memory);
        }
        enum : std::uint8_t { NotWritten, Written, Delivered };
        std::vector<std::uint8_t> written(items.size(), NotWritten);
        const bool completed = runOrderedJobs(plan, [&](std::size_t job, JobChannel& channel) {
            const FolderRun& r = runs[job];
            ExtractCallbacks relay;
            relay.progress = [&](std::size_t entry, std::uint64_t done, std::uint64_t) {
                channel.post([this, entry, done] { return deliverProgress(entry, done_ + done); });
                return !channel.stopped();
            };
            relay.overwrite = [&](std::size_t entry, const ExistingFile& existing) {
                OverwriteChoice choice = OverwriteChoice::Cancel;
                channel.call([&] {
                    choice = answerOverwrite(entry, existing);
                    return choice != OverwriteChoice::Cancel;
                });
                return choice;
            };
            relay.entryFailed = [&](std::size_t entry, ErrorCode code) {
                bool goOn = false;
                channel.call([&] { return goOn = deliverFailure(entry, code); });
                return goOn;
            };
            Extraction folder(*this, target, relay);
            folder.onWritten_ = [&](const Item& item) {
                const std::size_t index = static_cast<std::size_t>(&item - items.data());
                written[index] = Written;
                channel.post([&written, index] {
                    written[index] = Delivered;
                    return true;
                });
            };
            try {
                folder.extractFolder(r.folder, items, r.begin, r.end);
            } catch (const Cancelled&) {
                return;
            }
            channel.post([this, done = folder.done_] {
                done_ += done;
                return true;
            });
        });
        for (std::size_t i = 0; i < items.size(); ++i)
            if (written[i] == Written) target_.removeFile(items[i].path);
        if (!completed) throw Cancelled{};
    }

    // An extraction holding a file of a folder this reader cannot decode would fail anyway:
    // it reports those files and stops before any folder or file is made.
    bool refuseUnsupported(const std::vector<Item>& items) {
        const auto& entries = archive_.entries();
        std::vector<std::optional<bool>> supported(archive_.folders().size());
        bool refused = false;
        for (const Item& item : items) {
            const ArchiveEntry e = entries[item.entry];
            if (!e.hasStream) continue;
            auto& known = supported[e.folder];
            if (!known) known = folderSupported(archive_.folders()[e.folder]);
            if (*known) continue;
            refused = true;
            if (firstError_ == ErrorCode::None) firstError_ = ErrorCode::UnsupportedMethod;
            if (!callbacks_.entryFailed || !callbacks_.entryFailed(item.entry, ErrorCode::UnsupportedMethod)) break;
        }
        return refused;
    }

    // Records a failure; the callback decides whether the others go on.
    void failed(std::size_t entry, ErrorCode code) {
        if (!deliverFailure(entry, code)) throw Cancelled{};
    }

    bool deliverFailure(std::size_t entry, ErrorCode code) {
        if (firstError_ == ErrorCode::None) firstError_ = code;
        return callbacks_.entryFailed && callbacks_.entryFailed(entry, code);
    }

    template <typename F>
    void guard(const Item& item, F&& f) {
        try {
            f();
        } catch (const KelError& e) {
            failed(item.entry, e.code());
        }
    }

    void report(std::size_t entry) {
        if (!deliverProgress(entry, done_)) throw Cancelled{};
    }

    bool deliverProgress(std::size_t entry, std::uint64_t done) {
        if (!callbacks_.progress || callbacks_.progress(entry, done, total_)) return true;
        if (firstError_ == ErrorCode::None) firstError_ = ErrorCode::Cancelled;
        return false;
    }

    // The answer about an existing file, from the "for all" answer once one was given.
    OverwriteChoice answerOverwrite(std::size_t entry, const ExistingFile& existing) {
        if (policy_) return *policy_ ? OverwriteChoice::Overwrite : OverwriteChoice::Skip;
        const OverwriteChoice c = callbacks_.overwrite ? callbacks_.overwrite(entry, existing) : OverwriteChoice::Skip;
        if (c == OverwriteChoice::SkipAll) policy_ = false;
        if (c == OverwriteChoice::OverwriteAll) policy_ = true;
        if (c == OverwriteChoice::Cancel && firstError_ == ErrorCode::None) firstError_ = ErrorCode::Cancelled;
        return c;
    }

    // Whether to write an item's file, asking about an existing one at most once.
    bool decide(Item& item) {
        if (item.write) return *item.write;
        const ExistingFile existing = target_.probe(item.path);
        bool write = true;
        if (existing.exists) {
            if (existing.isDirectory) {
                write = false;
                failed(item.entry, ErrorCode::WriteFailed);
            } else {
                switch (answerOverwrite(item.entry, existing)) {
                case OverwriteChoice::Cancel: throw Cancelled{};
                case OverwriteChoice::Skip:
                case OverwriteChoice::SkipAll: write = false; break;
                case OverwriteChoice::OverwriteAll:
                case OverwriteChoice::Overwrite: break;
                }
            }
        }
        item.write = write;
        return write;
    }

    void skipBytes(ByteStream& stream, std::uint64_t n) {
        while (n > 0) {
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, buffer_.size()));
            if (readFully(stream, buffer_.data(), step) != step) corrupt("the data ends before its declared size");
            n -= step;
        }
    }

    // Decodes the folder's files items[begin, end). A password failure before the folder's
    // data proved the password right makes the whole folder start again with the next one.
    void extractFolder(std::uint32_t folderIndex, std::vector<Item>& items, std::size_t begin, std::size_t end) {
        const Folder& folder = archive_.folders()[folderIndex];
        const bool encrypted = folder.encrypted();
        const std::uint64_t doneAtStart = done_;
        for (;;) {
            done_ = doneAtStart;
            const std::u16string* password = encrypted ? passwords_.current() : nullptr;
            const ErrorCode result = decodeFolderFiles(folderIndex, items, begin, end, password, encrypted);
            if (result == ErrorCode::None) {
                if (encrypted) passwords_.confirm();
                return;
            }
            const bool passwordSuspect = encrypted && !passwords_.confirmed();
            if (passwordSuspect && passwords_.next()) continue;
            const ErrorCode code = passwordSuspect ? ErrorCode::WrongPassword : result;
            for (std::size_t i = begin; i < end; ++i)
                if (!doneItems_[items[i].entry]) failed(items[i].entry, code);
            return;
        }
    }

    // Returns None, or the error that stopped the folder (a data error, or a CRC mismatch
    // while the password is unproven). Files already finished stay finished.
    ErrorCode decodeFolderFiles(std::uint32_t folderIndex, std::vector<Item>& items, std::size_t begin,
                                std::size_t end, const std::u16string* password, bool encrypted) {
        const auto& entries = archive_.entries();
        std::unique_ptr<OutputFile> out;
        const Item* writing = nullptr;
        try {
            // A key derivation may take seconds: the progress callback may stop it.
            const std::size_t first = items[begin].entry;
            // The folders' extractions on worker threads decode their blocks on one thread each.
            ByteStreamPtr stream = archive_.openFolder(
                folderIndex, password, [&] { return !callbacks_.progress || callbacks_.progress(first, done_, total_); },
                workers_);
            std::uint64_t pos = 0;
            for (std::size_t i = begin; i < end; ++i) {
                Item& item = items[i];
                const ArchiveEntry e = entries[item.entry];
                if (e.offsetInFolder < pos) corrupt("overlapping files in a folder");
                skipBytes(*stream, e.offsetInFolder - pos);
                pos = e.offsetInFolder;
                if (doneItems_[item.entry]) {  // finished on an earlier attempt
                    skipBytes(*stream, e.size);
                    pos += e.size;
                    done_ += e.size;
                    continue;
                }
                report(item.entry);
                bool write = decide(item);
                if (write) {
                    try {
                        out = target_.createFile(item.path);
                        writing = &item;
                    } catch (const KelError& err) {
                        failed(item.entry, err.code());
                        write = false;
                    }
                }
                std::uint32_t crc = 0;
                std::uint64_t left = e.size;
                std::uint64_t sinceReport = 0;
                while (left > 0) {
                    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size()));
                    if (readFully(*stream, buffer_.data(), step) != step) corrupt("the data ends before its declared size");
                    crc = crc32Update(crc, buffer_.data(), step);
                    if (out) {
                        try {
                            out->write(buffer_.data(), step);
                        } catch (const KelError& err) {
                            out.reset();
                            target_.removeFile(item.path);
                            writing = nullptr;
                            failed(item.entry, err.code());
                        }
                    }
                    left -= step;
                    done_ += step;
                    sinceReport += step;
                    if (left > 0 && sinceReport >= kChunk) {
                        sinceReport = 0;
                        report(item.entry);
                    }
                }
                pos += e.size;
                if (e.crc && crc != *e.crc) {
                    if (out) {
                        out.reset();
                        target_.removeFile(item.path);
                        writing = nullptr;
                    }
                    if (encrypted && !passwords_.confirmed()) return ErrorCode::CrcMismatch;
                    failed(item.entry, ErrorCode::CrcMismatch);
                    doneItems_[item.entry] = true;
                    continue;
                }
                if (encrypted && e.crc) passwords_.confirm();
                if (out) {
                    bool finished = false;
                    try {
                        out->finish(e.modified, e.attributes);
                        finished = true;
                    } catch (const KelError& err) {
                        target_.removeFile(item.path);
                        failed(item.entry, err.code());
                    }
                    out.reset();
                    writing = nullptr;
                    if (finished && onWritten_) onWritten_(item);
                }
                doneItems_[item.entry] = true;
            }
            return ErrorCode::None;
        } catch (const KelError& err) {
            if (out) {
                out.reset();
                target_.removeFile(writing->path);
            }
            if (err.code() == ErrorCode::Cancelled) {
                if (firstError_ == ErrorCode::None) firstError_ = ErrorCode::Cancelled;
                throw Cancelled{};
            }
            if (err.code() == ErrorCode::LimitExceeded || err.code() == ErrorCode::UnsupportedMethod) {
                for (std::size_t i = begin; i < end; ++i)
                    if (!doneItems_[items[i].entry]) {
                        doneItems_[items[i].entry] = true;
                        failed(items[i].entry, err.code());
                    }
                return ErrorCode::None;
            }
            return err.code();
        } catch (...) {
            if (out) {
                out.reset();
                target_.removeFile(writing->path);
            }
            throw;
        }
    }

    const SevenZipArchive& archive_;
    OutputTarget& target_;
    PasswordChain& passwords_;
    const ExtractCallbacks& callbacks_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t total_ = 0, done_ = 0;
    std::optional<bool> policy_;  // "all" answer to the overwrite question
    ErrorCode firstError_ = ErrorCode::None;
    unsigned workers_ = 1;
    // By entry index: finished (or failed for good). Bytes, not bits: the folders' threads
    // each write their own entries.
    std::vector<std::uint8_t> ownDoneItems_;
    std::vector<std::uint8_t>& doneItems_;
    std::function<void(const Item&)> onWritten_;  // a file was written completely
};

} // namespace

ErrorCode extractEntries(const SevenZipArchive& archive, std::vector<std::size_t> selected, bool keepPaths,
                         OutputTarget& target, PasswordChain& passwords, const ExtractCallbacks& callbacks,
                         unsigned workers) {
    const auto& entries = archive.entries();
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::vector<Item> items;
    try {
        for (std::size_t index : selected) {
            if (index >= entries.size()) return ErrorCode::IllegalPath;
            const ArchiveEntry e = entries[index];
            if (e.isAnti) continue;
            RelativePath path = safeRelativePath(e.name);
            if (!keepPaths) {
                if (e.isDirectory) continue;
                path = RelativePath{path.back()};
            }
            items.push_back(Item{index, std::move(path), std::nullopt});
        }
    } catch (const KelError& e) {
        return e.code();
    }
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    Extraction extraction(archive, target, passwords, callbacks, workers);
    return extraction.run(items);
}

} // namespace velmora::kel
