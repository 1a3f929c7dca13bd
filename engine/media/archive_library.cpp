// The extract operation over kel.lib's exports and the texts of its failures. The library's
// callbacks carry no context argument, so the request of the running operation is found
// through a per-thread pointer set for the operation's duration.
#include "media/archive_library.h"

#include <cstring>
#include <exception>
#include <vector>

#include "payload/payload.h"
#include "core/text.h"

namespace velmora {
namespace {

// Lives on extractArchive's stack. The per-thread pointer refers to it only while that call's
// OperationScope exists.
struct ActiveOperation {
    const ArchiveExtractRequest* request = nullptr;
    bool passwordGiven = false;  // the stored password is offered once per library call
};

// Per thread, so callbacks from an operation on one thread never see another thread's request. It
// is null outside an operation, and the callbacks then give their default answers.
thread_local ActiveOperation* active = nullptr;

// Restores the previous operation pointer on every path out.
class OperationScope {
public:
    // Keeps the pointer it replaces, so an operation started inside another on the same thread
    // hands the outer one back when it ends.
    explicit OperationScope(ActiveOperation& op) : previous_(active) { active = &op; }
    ~OperationScope() { active = previous_; }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    ActiveOperation* previous_;
};

// Writes the password and returns 1 on the first ask of a library call. It returns 0 with no
// operation, a null buffer, or a second ask in the same call, so the stored password is never
// offered twice.
int32_t KEL_CALL supplyPassword(char* buffer) {
    if (active == nullptr || active->passwordGiven || buffer == nullptr) return 0;
    active->passwordGiven = true;
    const std::string& password = active->request->password;
    // Leaves room for the terminator: with a buffer of N bytes, at most N-1 are copied, so
    // buffer[n] stays inside it.
    const std::size_t n = password.size() < KEL_PASSWORD_BUFFER_SIZE - 1 ? password.size() : KEL_PASSWORD_BUFFER_SIZE - 1;
    std::memcpy(buffer, password.data(), n);
    buffer[n] = '\0';
    return 1;
}

// Answers 1 when no operation or progress callback exists. Otherwise the callback's false becomes
// 0, which asks the library to stop. A null path is passed on as "".
int32_t KEL_CALL reportProgress(const char* path, uint64_t done, uint64_t total) {
    if (active == nullptr || !active->request->progress) return 1;
    return active->request->progress(path ? path : "", done, total) ? 1 : 0;
}

// Every failed entry gets 1; success or failure comes from ExtractArchive's return value.
int32_t KEL_CALL entryFailed(const char*, int32_t) { return 1; }

int32_t KEL_CALL answerOverwrite(const char*, uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint32_t, uint32_t,
                                 uint32_t, uint32_t) {
    // Existing files are replaced only for an active request that asks for overwriting; otherwise
    // they are skipped.
    return active != nullptr && active->request->overwrite ? KEL_OVERWRITE_REPLACE : KEL_OVERWRITE_SKIP;
}

ArchiveExtractResult failure(std::string text) { return ArchiveExtractResult{false, std::move(text)}; }

} // namespace

std::string archiveListErrorText(int code) {
    switch (code) {
    case KEL_ERROR_NOT_FOUND: return "The archive file was not found";
    case KEL_ERROR_ILLEGAL_PATH: return "Illegal path used in a wildcard expression";
    case KEL_ERROR_CANNOT_OPEN: return "The archive cannot be opened: unsupported archive or incorrect password";
    default: return "General failure opening archive";
    }
}

ArchiveExtractResult extractArchive(const ArchiveLibraryExports& library, const ArchiveExtractRequest& request) {
    try {
        ActiveOperation op{&request, false};
        OperationScope scope(op);

        KelListEntry* entries = nullptr;
        int32_t count = 0;
        const intptr_t handle = library.openListArchive(request.archivePath.c_str(), 0, supplyPassword, 0, 0, 0,
                                                        request.password.c_str(), &entries, &count);
        // A zero handle means the listing failed, and the library's last error is turned into
        // text.
        if (handle == 0) return failure(archiveListErrorText(library.getLastArchiveError(0)));
        std::vector<std::string> paths;
        // A negative count reserves nothing, and the loop below then runs no times.
        paths.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
        std::uint64_t listedBytes = 0;
        bool plainData = false;
        for (int32_t i = 0; i < count; ++i) {
            const KelListEntry& entry = entries[i];
            paths.emplace_back(entry.path ? entry.path : "");
            if (entry.flags & KEL_ENTRY_DIRECTORY) continue;
            // Saturating sum: if listedBytes is UINT64_MAX-5 and size is 10, the total stays at
            // UINT64_MAX instead of wrapping to 4. It therefore still exceeds any byteLimit.
            listedBytes = entry.size > UINT64_MAX - listedBytes ? UINT64_MAX : listedBytes + entry.size;
            // An empty file has no data to encrypt.
            if (entry.size != 0 && !(entry.flags & KEL_ENTRY_ENCRYPTED)) plainData = true;
        }
        // Closed before the rule checks, so the early returns below leave no listing open. The
        // extraction uses the copied strings in paths.
        library.closeListArchive(handle);
        if (request.requireEncryption && plainData) return failure(kArchiveNotEncrypted);
        if (listedBytes > request.byteLimit) return failure(kArchiveTooLarge);

        // Holds pointers into paths, which must stay unchanged until ExtractArchive returns.
        std::vector<const char*> list;
        list.reserve(paths.size());
        for (const std::string& p : paths) list.push_back(p.c_str());
        const KelFileList files{list.data(), static_cast<uint32_t>(list.size())};
        // Reset so the extraction call may be offered the password once, even though the listing
        // used it.
        op.passwordGiven = false;
        const int32_t ok = library.extractArchive(request.archivePath.c_str(), 1, request.outputFolder.c_str(), &files,
                                                  request.keepPaths ? KEL_PATHS_FULL : KEL_PATHS_NONE,
                                                  request.password.c_str(), supplyPassword, reportProgress,
                                                  entryFailed, answerOverwrite);
        // The text is "#" and the decimal code, so code 12 gives "#12".
        if (ok == 0) return failure(std::string(1, '#').append(text::decimal(library.getLastArchiveError(0))));
        return ArchiveExtractResult{true, {}};
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

std::string bytesAfterImage(std::string_view fileBytes) { return std::string(peAppendedData(fileBytes)); }

ArchiveExtractResult ArchiveUnpacker::extract(const std::string& archivePath, const std::string& outputFolder,
                                              const std::string& password, bool overwrite) const {
    // The request keeps its defaults: folder paths kept, no encryption rule, no byte limit, no
    // progress.
    ArchiveExtractRequest request;
    request.archivePath = archivePath;
    request.outputFolder = outputFolder;
    request.password = password;
    request.overwrite = overwrite;
    return extract(request);
}

} // namespace velmora
