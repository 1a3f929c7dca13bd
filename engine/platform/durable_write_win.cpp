// Crash-safe file replacement on Windows: write, FlushFileBuffers, MoveFileExA with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH (the move is on disk when it returns).
#include "platform/durable_write.h"

#include <windows.h>

#include "platform/win_handles_win.h"

namespace velmora {

bool WriteFileDurably(const std::string& path, std::string_view bytes) {
    auto file = platform::win::fileHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file.get())) return false;
    // The close is where a delayed write can still fail, so its result counts.
    return CloseHandle(file.release()) != 0;
}

bool ReplaceFileAtomically(const std::string& source, const std::string& target) {
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFileQuietly(const std::string& path) { DeleteFileA(path.c_str()); }

} // namespace velmora
