// Run Light Mode Setup's files: a light-mode setup is a setup payload without an engine, so for
// its run the engine's own image is put in front of it under its own name, with the engine's
// archive library beside it, and afterwards the file is exactly what it was.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace velmora::commands {

class RunnableLightSetup {
public:
    // P becomes the first stub-size bytes of the engine's file followed by the whole of P; the
    // original waits as P + ".nox". kel.lib is copied beside P (unless P lies beside the
    // engine, where it is already). None when a file cannot be read, written or renamed: P is
    // then as it was.
    static std::optional<RunnableLightSetup> prepare(FileSystem& files, const std::string& enginePath, const std::string& path);

    // Back as before: the copied library and the runnable P deleted, P + ".nox" renamed to P.
    // Also when the run ended with an error.
    ~RunnableLightSetup();
    RunnableLightSetup(RunnableLightSetup&& other) noexcept;
    RunnableLightSetup& operator=(RunnableLightSetup&&) = delete;
    RunnableLightSetup(const RunnableLightSetup&) = delete;
    RunnableLightSetup& operator=(const RunnableLightSetup&) = delete;

private:
    RunnableLightSetup(FileSystem& files, std::string path, std::string library)
        : files_(&files), path_(std::move(path)), library_(std::move(library)) {}
    FileSystem* files_;
    std::string path_;
    std::string library_;   // the copy beside P; empty: none was made
};

} // namespace velmora::commands
